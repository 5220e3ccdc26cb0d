// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen reader hears: the real program on a bus of its own with the
// desktop's accessibility bus, read by a small pyatspi script as Orca would
// read it. The title line and the viewfinder give their text, and plus and
// OK (the keys + and O) change it and send text-changed events. Orca passes
// over text changes of labels that do not have the focus, so each new text
// also shows the label's notice, which Orca speaks as it appears: "notification
// PIC00001 24 Oct 1998 07:42:13".

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include "app/roriruv1.h"
#include "browse/titleline.h"
#include "details/exif.h"
#include "details/infoblock.h"
#include "details/summary.h"
#include "tools/cameragen/cameragen.h"
#include "xprogram.h"

namespace {

// A session bus of the test's own and the accessibility bus on it, as a
// desktop session has them; both end with this.
struct AccessibilityBus {
    QProcess session;
    QProcess launcher;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QString why; // what start() found wrong

    ~AccessibilityBus()
    {
        for (QProcess *p : {&launcher, &session}) {
            if (p->state() == QProcess::NotRunning)
                continue;
            p->terminate();
            if (!p->waitForFinished(3000)) {
                p->kill();
                p->waitForFinished();
            }
        }
    }

    bool start()
    {
        session.start(QStringLiteral("dbus-daemon"),
                      {"--session", "--nofork", "--print-address=1"});
        if (!session.waitForStarted(5000)) {
            why = QStringLiteral("dbus-daemon could not be started: ") + session.errorString();
            return false;
        }
        QByteArray address;
        xtest::waitUntil(
            [&] {
                address += session.readAllStandardOutput();
                return address.contains('\n') || session.state() == QProcess::NotRunning;
            },
            10000);
        address = address.trimmed();
        if (address.isEmpty()) {
            why = QStringLiteral("dbus-daemon gave no address: ") +
                  QString::fromLocal8Bit(session.readAllStandardError());
            return false;
        }
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(address));
        // The accessibility bus is found through the session bus alone.
        env.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
        env.remove(QStringLiteral("NO_AT_BRIDGE"));

        launcher.setProcessEnvironment(env);
        launcher.start(QStringLiteral("/usr/libexec/at-spi-bus-launcher"),
                       {"--launch-immediately"});
        if (!launcher.waitForStarted(5000)) {
            why = QStringLiteral("/usr/libexec/at-spi-bus-launcher (at-spi2-core) could not be "
                                 "started: ") +
                  launcher.errorString();
            return false;
        }
        // Up once it answers for the accessibility bus's address.
        QString reply;
        const bool up = xtest::waitUntil(
            [&] {
                QProcess ask;
                ask.setProcessEnvironment(env);
                ask.start(QStringLiteral("dbus-send"),
                          {"--session", "--print-reply", "--reply-timeout=2000",
                           "--dest=org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus.GetAddress"});
                if (!ask.waitForFinished(5000)) {
                    ask.kill();
                    ask.waitForFinished();
                    return false;
                }
                reply = QString::fromLocal8Bit(ask.readAllStandardOutput() +
                                               ask.readAllStandardError());
                return ask.exitCode() == 0 && reply.contains(QLatin1String("unix:"));
            },
            15000);
        if (!up) {
            why = QStringLiteral("the AT-SPI bus did not come up within 15 s: ") + reply +
                  QString::fromLocal8Bit(launcher.readAllStandardError());
            return false;
        }
        return true;
    }
};

QString scriptPath()
{
    return qEnvironmentVariable("TARVO_SOURCE_DIR") + QStringLiteral("/tests/xvfb/atspi_read.py");
}

// The title line of a picture as the program writes it.
QString titleOf(const QString &path)
{
    QDateTime stamp = details::dateTaken(path);
    if (!stamp.isValid())
        stamp = QFileInfo(path).lastModified();
    return browse::titleLineText(QFileInfo(path).fileName(), stamp, QLocale::system());
}

// The viewfinder's summary of a picture with an info block, as shown.
QString summaryOf(const QString &path)
{
    return details::buildSummary(details::readInfoBlock(path).entries, QFileInfo(path).size(),
                                 QLocale::system())
        .replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

} // namespace

class XTestAtspi : public QObject
{
    Q_OBJECT

  private slots:
    void titleLineAndViewfinderAreReadAfterPlusAndOk()
    {
        QTemporaryDir dir;
        QStringList paths;
        for (int i = 0; i < 2; ++i) {
            cameragen::InfoRows rows;
            rows.exposureMicros = i == 0 ? 8000 : 1000;
            rows.aperture = i == 0 ? "F5.6" : "F2.8";
            rows.pictureNumber = i + 1;
            cameragen::CameraJpegOptions o;
            o.width = 640;
            o.height = 480;
            o.seed = quint32(i + 1);
            o.infoBlock = cameragen::infoBlockText(rows);
            paths << dir.filePath(QStringLiteral("PIC0000%1.JPG").arg(i + 1));
            QVERIFY(cameragen::writeCameraJpeg(paths.last(), o));
        }

        AccessibilityBus bus;
        QVERIFY2(bus.start(), qPrintable(bus.why));

        xtest::Program program;
        QProcessEnvironment env = bus.env;
        env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        program.process.setProcessEnvironment(env);
        QVERIFY2(program.start(dir.path()), qPrintable(program.why));

        QProcess reader;
        reader.setProcessEnvironment(bus.env);
        reader.start(QStringLiteral("/usr/bin/python3"),
                     {scriptPath(), QString::number(program.process.processId()), program.id,
                      "plus:Title line", "o:Viewfinder", "plus:Title line", "o:Viewfinder"});
        QVERIFY2(reader.waitForStarted(5000), "/usr/bin/python3 could not be started");
        if (!reader.waitForFinished(120000)) {
            reader.kill();
            reader.waitForFinished();
            QFAIL(qPrintable("the reader did not finish within 120 s: " +
                             QString::fromUtf8(reader.readAll())));
        }
        const QByteArray output = reader.readAllStandardOutput();
        const QString errors = QString::fromUtf8(reader.readAllStandardError());
        QList<QJsonObject> lines;
        for (const QByteArray &line : output.split('\n')) {
            if (!line.trimmed().isEmpty())
                lines << QJsonDocument::fromJson(line).object();
        }
        qInfo("read on the bus:\n%s", output.constData());
        for (const QJsonObject &line : lines) {
            if (line.contains("error"))
                QFAIL(qPrintable("on the bus: " + line["error"].toString() + "\n" + errors));
        }
        QVERIFY2(reader.exitCode() == 0 && lines.size() == 6,
                 qPrintable(QString::fromUtf8(output) + errors));

        const QString title[] = {titleOf(paths[0]), titleOf(paths[1])};
        const QString summary[] = {summaryOf(paths[0]), summaryOf(paths[1])};
        QCOMPARE(summary[0].count('\n'), 4); // five lines
        QVERIFY(summary[0] != summary[1]);
        struct Expected {
            const char *step;
            QString title;
            QString viewfinder;
        };
        const Expected expected[] = {
            {"start", app::TitleStartText, QString()},
            {"plus", title[0], QString()},
            {"o", title[0], summary[0]},
            {"plus", title[1], QString()},
            {"o", title[1], summary[1]},
        };
        for (int i = 0; i < 5; ++i) {
            const QJsonObject &read = lines[i];
            QCOMPARE(read["step"].toString(), QString::fromLatin1(expected[i].step));
            QCOMPARE(read["Title line"].toString(), expected[i].title);
            QCOMPARE(read["Viewfinder"].toString(), expected[i].viewfinder);
        }

        // Each new text was sent as inserted text of its object.
        const QJsonArray events = lines[5]["events"].toArray();
        auto inserted = [&](const QString &source, const QString &text) {
            for (const QJsonValue &e : events) {
                const QJsonObject o = e.toObject();
                if (o["source"].toString() == source && o["kind"].toString() == "insert" &&
                    o["text"].toString() == text)
                    return true;
            }
            return false;
        };
        const QString seen =
            QString::fromUtf8(QJsonDocument(events).toJson(QJsonDocument::Compact));
        QVERIFY2(inserted("Title line", title[0]), qPrintable(seen));
        QVERIFY2(inserted("Title line", title[1]), qPrintable(seen));
        QVERIFY2(inserted("Viewfinder", summary[0]), qPrintable(seen));
        QVERIFY2(inserted("Viewfinder", summary[1]), qPrintable(seen));

        // Each new text came to show as a notification of its label, and
        // the viewfinder cleared by plus showed none.
        QStringList shown[2];
        for (const QJsonValue &e : events) {
            const QJsonObject o = e.toObject();
            if (o["kind"].toString() != "showing")
                continue;
            QCOMPARE(o["role"].toString(), QStringLiteral("notification"));
            const int which = o["parent"].toString() == "Title line"   ? 0
                              : o["parent"].toString() == "Viewfinder" ? 1
                                                                       : -1;
            QVERIFY2(which >= 0, qPrintable(seen));
            shown[which] << o["source"].toString();
        }
        QCOMPARE(shown[0], (QStringList{title[0], title[1]}));
        QCOMPARE(shown[1], (QStringList{summary[0], summary[1]}));

        program.kill();
    }
};

XTEST_MAIN(XTestAtspi)

#include "xtest_atspi.moc"
