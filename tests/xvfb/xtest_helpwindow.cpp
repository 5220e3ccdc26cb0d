// SPDX-License-Identifier: GPL-3.0-or-later
// Starts the real program in an X server and opens its help window with the
// help icon: a help file that names devices, pipes and files elsewhere
// leaves the program answering, small and on its own page; under a dark
// desktop theme the help text keeps its contrast on the screen.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include "support/contrast.h"
#include "xprogram.h"

namespace {

// The help icon, 10785, 225 twips (825 x 765), on the camera window; the
// zoom button, 3435, 735 twips.
constexpr QPoint HelpIcon(746, 40);
constexpr QPoint ZoomButton(246, 55);
const QString HelpTitle = QStringLiteral("TarvoProX1 Help");

// The visible window named `title`, on the screen.
bool windowNamed(const QString &title, QRect *rect)
{
    QPoint at;
    QString id;
    if (!xtest::findWindow(title, &at, &id))
        return false;
    *rect = xtest::geometryOf(id);
    return rect->width() > 0;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

bool writePicture(const QString &path, const QColor &colour)
{
    QImage picture(800, 600, QImage::Format_RGB32);
    picture.fill(colour);
    return picture.save(path, "JPEG", 95);
}

qint64 residentKilobytes(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

// The centres of the lines of link text in `area` of the screen, top to
// bottom: rows holding the links' blue.
QList<QPoint> linkCentres(const QImage &screen, const QRect &area, const QColor &link)
{
    QList<QPoint> centres;
    int top = -1, bottom = 0, left = 0, right = 0;
    for (int y = area.top(); y <= area.bottom() + 5; ++y) {
        int first = -1, last = -1;
        if (y <= area.bottom()) {
            for (int x = area.left(); x <= area.right(); ++x) {
                if (xtest::near(screen.pixelColor(x, y), link, 40)) {
                    if (first < 0)
                        first = x;
                    last = x;
                }
            }
        }
        if (first >= 0 && top < 0) {
            top = bottom = y;
            left = first;
            right = last;
        } else if (first >= 0) {
            left = std::min(left, first);
            right = std::max(right, last);
            bottom = y;
        } else if (top >= 0 && y - bottom > 4) { // past the underline's gap
            centres << QPoint((left + right) / 2, (top + bottom) / 2);
            top = -1;
        }
    }
    return centres;
}

} // namespace

class XTestHelpWindow : public QObject
{
    Q_OBJECT

  private slots:
    void hostileHelpFileKeepsTheProgramAnswering()
    {
        QTemporaryDir dir, elsewhere;
        const QColor green(0, 192, 0), magenta(255, 0, 255);
        const QColor colours[2] = {QColor(220, 0, 0), QColor(0, 0, 220)};
        for (int i = 0; i < 8; ++i)
            QVERIFY(writePicture(dir.filePath(QStringLiteral("PIC0000%1.JPG").arg(i + 1)),
                                 colours[i % 2]));
        QVERIFY(writeFile(elsewhere.filePath(QStringLiteral("secret.html")),
                          "<html><body bgcolor=\"#ff00ff\"><p>SECRET</p></body></html>"));
        for (const char *pipe : {"pipe.css", "pipe.png"})
            QVERIFY(::mkfifo(QFile::encodeName(dir.filePath(QLatin1String(pipe))).constData(),
                             0600) == 0);
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), dir.filePath(QStringLiteral("zero.png"))));
        // A green band on top, then one link a line.
        const QStringList links{
            QStringLiteral("/dev/zero"), QStringLiteral("pipe.png"),
            QStringLiteral("file:///etc/shadow"),
            QUrl::fromLocalFile(elsewhere.filePath(QStringLiteral("secret.html"))).toString()};
        QString html = QStringLiteral(
            "<html><head><link rel=\"stylesheet\" href=\"pipe.css\"></head>"
            "<body style=\"font-size: 28px\"><table width=\"100%\" bgcolor=\"#00c000\">"
            "<tr><td height=\"60\">&nbsp;</td></tr></table>"
            "<img src=\"/dev/zero\"><img src=\"pipe.png\"><img src=\"zero.png\">");
        for (const QString &link : links)
            html += QStringLiteral("<p><a href=\"%1\">link link link</a></p>").arg(link);
        // Last, a link within the page, which a click does follow.
        html += QStringLiteral("<p><a href=\"#bottom\">link link link</a></p>") +
                QStringLiteral("<p>filler</p>").repeated(100) +
                QStringLiteral("<a name=\"bottom\"></a><p>the bottom</p></body></html>");
        QVERIFY(writeFile(dir.filePath(QStringLiteral("Tarvo.hlp")), html.toUtf8()));

        xtest::Program program;
        QVERIFY2(program.start(dir.path()), qPrintable(program.why));
        const qint64 pid = program.process.processId();
        const QPoint origin = program.origin;

        // The program answers a press of plus by showing the next picture.
        int shown = -1;
        const auto answers = [&] {
            xtest::click(origin + xtest::PlusButton);
            ++shown;
            return xtest::waitUntil([&] {
                return xtest::near(xtest::screen().pixelColor(origin + xtest::LandscapeFrame),
                                   colours[shown % 2]);
            });
        };

        xtest::click(origin + HelpIcon);
        QRect help;
        QVERIFY2(xtest::waitUntil([&] { return windowNamed(HelpTitle, &help); }), "no help window");
        const QPoint band = help.topLeft() + QPoint(help.width() / 2, 30);
        QVERIFY2(
            xtest::waitUntil([&] { return xtest::near(xtest::screen().pixelColor(band), green); }),
            "the help window does not show its page");
        QVERIFY2(answers(), "the program stopped answering after opening the help");

        const QList<QPoint> centres =
            linkCentres(xtest::screen(), help.adjusted(4, 4, -24, -4), QColor(0, 0, 238));
        QCOMPARE(centres.size(), links.size() + 1);
        for (int i = 0; i < links.size(); ++i) {
            xtest::click(centres[i]);
            QVERIFY2(answers(),
                     qPrintable("the program stopped answering after the link " + links[i]));
            // Still the help page: its green band, and nothing of the file elsewhere.
            const QImage screen = xtest::screen();
            QVERIFY2(xtest::near(screen.pixelColor(band), green), qPrintable(links[i]));
            QVERIFY2(!xtest::near(screen.pixelColor(help.center()), magenta), qPrintable(links[i]));
        }
        xtest::click(centres.last());
        QVERIFY2(
            xtest::waitUntil([&] { return !xtest::near(xtest::screen().pixelColor(band), green); }),
            "the link within the page did not move it");
        const qint64 resident = residentKilobytes(pid);
        qInfo("resident memory after the help window: %lld KB", resident);
        QVERIFY2(resident > 0 && resident < 200 * 1024, qPrintable(QString::number(resident)));

        program.kill();
    }

    // Under a dark desktop theme (Qt's own KDE theme reading a dark colour
    // scheme): the program's message boxes follow it and stay readable, and
    // the help window's heading and text keep 4.5 : 1 against their
    // background, measured on the screen.
    void helpIsReadableUnderADarkTheme()
    {
        QTemporaryDir dir, config;
        QVERIFY(writeFile(
            config.filePath(QStringLiteral("kdeglobals")),
            "[Colors:Window]\nBackgroundNormal=49,54,59\nForegroundNormal=239,240,241\n"
            "[Colors:View]\nBackgroundNormal=35,38,41\nForegroundNormal=239,240,241\n"
            "BackgroundAlternate=49,54,59\nForegroundLink=41,128,185\n"
            "ForegroundVisited=127,140,141\n"
            "[Colors:Button]\nBackgroundNormal=49,54,59\nForegroundNormal=239,240,241\n"
            "[Colors:Selection]\nBackgroundNormal=61,174,233\nForegroundNormal=252,252,252\n"
            "[Colors:Tooltip]\nBackgroundNormal=49,54,59\nForegroundNormal=239,240,241\n"));
        xtest::Program program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORMTHEME"), QStringLiteral("kde"));
        env.insert(QStringLiteral("KDE_SESSION_VERSION"), QStringLiteral("5"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        program.process.setProcessEnvironment(env);
        QVERIFY2(program.start(dir.path()),
                 qPrintable(program.why)); // no help file there: the program's own
        const QPoint origin = program.origin;

        xtest::click(origin + HelpIcon);
        QRect help;
        QVERIFY2(xtest::waitUntil([&] { return windowNamed(HelpTitle, &help); }), "no help window");
        // The page without its frame and scroll bar: the heading, the lines
        // of the introduction, the next heading and the first links.
        const QRect page = help.adjusted(6, 6, -30, -6);
        QList<testing::TextLine> lines;
        QVERIFY2(xtest::waitUntil([&] {
                     lines = testing::textLines(xtest::screen().copy(page));
                     return lines.size() >= 12;
                 }),
                 "the help window shows no text");
        for (int i = 0; i < 12; ++i)
            QVERIFY2(lines[i].contrast >= 4.5,
                     qPrintable(QStringLiteral("line %1: %2").arg(i).arg(lines[i].contrast)));

        // The zoom button without a picture: a message box, in the dark theme.
        xtest::click(origin + ZoomButton);
        QRect box;
        const QString boxTitle = QStringLiteral("^TarvoProX1$");
        QVERIFY2(xtest::waitUntil([&] {
                     return windowNamed(boxTitle, &box) && box.width() > 100 &&
                            xtest::screen().pixelColor(box.topRight() + QPoint(-3, 3)).lightness() <
                                80;
                 }),
                 "no message box in the dark theme");
        // Its text, above the button row.
        const QList<testing::TextLine> message =
            testing::textLines(xtest::screen().copy(box.adjusted(2, 2, -2, -box.height() / 2)));
        QVERIFY(!message.isEmpty());
        QVERIFY2(message[0].contrast >= 4.5, qPrintable(QString::number(message[0].contrast)));

        program.kill();
    }
};

XTEST_MAIN(XTestHelpWindow)

#include "xtest_helpwindow.moc"
