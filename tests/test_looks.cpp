// SPDX-License-Identifier: GPL-3.0-or-later
// How the camera window and the viewer windows look on a stock desktop:
// texts fit their labels in the fonts the program really uses, captions are
// plain text, the classic colours hold under a dark theme, the keyboard
// clicks buttons and shows the focus, every control has an accessible name,
// and message boxes have room for their titles.

#include <QApplication>
#include <QGridLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include "browse/lists.h"
#include "browse/titleline.h"
#include "platform/desktopplatform.h"
#include "platform/helpwindow.h"
#include "support/contrast.h"
#include "support/harness.h"
#include "viewers/roriruv2.h"
#include "viewers/roriruv3.h"

using namespace testing;
using app::Roriruv1;

namespace {

// How a text must sit in its label: whole on one line, or (for the title
// lines) possibly too wide, and then left-aligned so that its start, the
// picture's name, is read.
enum Rule { Fits, KeepStart };

// The label (or list, or button) of a window that shows `text`.
QWidget *control(Roriruv1 &w, const QString &name)
{
    if (name.startsWith(QLatin1String("zoom "))) {
        if (!w.Zoomed)
            w.Zoomed = new viewers::Roriruv2(w);
        return w.Zoomed->findChild<QWidget *>(name.mid(5));
    }
    if (name.startsWith(QLatin1String("multi "))) {
        if (!w.MultiView)
            w.MultiView = new viewers::Roriruv3(w);
        return w.MultiView->findChild<QWidget *>(name.mid(6));
    }
    return w.findChild<QWidget *>(name);
}

// Width in which a control shows one line of text.
int textWidth(QWidget *c)
{
    if (auto *label = qobject_cast<QLabel *>(c))
        return label->contentsRect().width();
    if (auto *edit = qobject_cast<QLineEdit *>(c))
        return edit->contentsRect().width() - 4; // the line edit's own side margins
    if (auto *button = qobject_cast<QPushButton *>(c))
        return button->width() - 4; // inside the 2-pixel raised border
    return c->width();
}

bool isDark(const QColor &c)
{
    return c.lightness() < 128;
}

// A dark desktop theme: light text on dark faces.
QPalette darkTheme()
{
    QPalette dark(QColor(230, 230, 230), QColor(53, 53, 53), QColor(80, 80, 80), QColor(20, 20, 20),
                  QColor(40, 40, 40), QColor(230, 230, 230), Qt::white, QColor(30, 30, 30),
                  QColor(45, 45, 45));
    dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    return dark;
}

} // namespace

class TestLooks : public QObject
{
    Q_OBJECT

  private slots:
    void textsFitTheirLabels_data();
    void textsFitTheirLabels();
    void viewfinderHoldsFiveLines();
    void fileListShowsWholeNamesAndElidesInTheMiddle();
    void captionsArePlainText();
    void classicColoursUnderADarkTheme();
    void enterAndSpaceClickTheFocusedButton_data();
    void enterAndSpaceClickTheFocusedButton();
    void focusIsADottedMarkInsideTheFace();
    void everyControlHasAnAccessibleName();
    void messageBoxIsWideEnoughForItsTitleAndPlain();
    void helpWindowPlace_data();
    void helpWindowPlace();
    void helpWindowStaysAboveTheCameraWindow();
};

void TestLooks::textsFitTheirLabels_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("rule");

    // The viewfinder panel (MS Sans Serif): the worked example of the
    // summary, then the longest lines the summary makes.
    const char *summary[] = {"r9=F5.6",          "Shutter= 1/125",   "Zoom= 56mm-1.5x",
                             " HQ - Kb  128",    "Flash = NO",       "Zoom= 77mm-1.5x",
                             "Zoom= 150mm-3x",   "Zoom= 107mm-2.9x", "Zoom= 107mm-2,9x",
                             "Zoom= 110mm-3.0x", "Shutter= 1/32767", " SHQ- Kb  32767",
                             "Flash = YES",      "perture=F11"};
    for (const char *line : summary)
        QTest::addRow("viewfinder: %s", line) << "Label2" << line << int(Fits);
    // The zoom window's copy of the summary (Arial), its longest lines.
    for (const char *line : {"Zoom= 107mm-2,9x", "Zoom= 110mm-3.0x", "Shutter= 1/32767"})
        QTest::addRow("zoom summary: %s", line) << "zoom Label1(0)" << line << int(Fits);
    QTest::newRow("remarks heading") << "zoom Label1(2)"
                                     << "REMARKS:" << int(Fits);

    // The title line and its copy: the en_US example is wider than the line;
    // then it is left-aligned and the picture's name stays readable.
    QTest::newRow("title line, start") << "Label3"
                                       << "Tarvo Pro by Vornak" << int(Fits);
    const QDateTime taken(QDate(1998, 10, 29), QTime(14, 5, 9));
    const QString enUS = browse::titleLineText(QStringLiteral("PIC00012.JPG"), taken,
                                               QLocale(QLocale::English, QLocale::UnitedStates));
    const QString c = browse::titleLineText(QStringLiteral("PIC00012.JPG"), taken, QLocale::c());
    QCOMPARE(enUS, QStringLiteral("PIC00012 10/29/98 2:05:09 PM"));
    QTest::newRow("title line, en_US") << "Label3" << enUS << int(KeepStart);
    QTest::newRow("title line, C locale") << "Label3" << c << int(KeepStart);
    QTest::newRow("zoom title copy, en_US") << "zoom Label1(1)" << enUS << int(KeepStart);
    QTest::newRow("zoom title copy, C locale") << "zoom Label1(1)" << c << int(KeepStart);

    QTest::newRow("power label") << "Label1"
                                 << "OFF/_" << int(Fits);
    QTest::newRow("transfer button, download") << "Command3"
                                               << "DownLoad" << int(Fits);
    QTest::newRow("transfer button, rename") << "Command3"
                                             << "Rename" << int(Fits);
    QTest::newRow("name box, new name") << "Text1"
                                        << "ABC_____" << int(Fits);
    QTest::newRow("name box, wait") << "Text1"
                                    << "    WAIT" << int(Fits);

    // The picture list and the multi view's names.
    QTest::newRow("file list, camera name") << "File1"
                                            << "PIC00012.JPG" << int(Fits);
    QTest::newRow("file list, typed name") << "File1"
                                           << "ABC_____.jpg" << int(Fits);
    QTest::newRow("multi view name, camera") << "multi Label1(0)"
                                             << "PIC00012" << int(Fits);
    QTest::newRow("multi view name, widest") << "multi Label1(0)"
                                             << "WWWWWWWW" << int(Fits);
}

// Measured with the font each control really has, against the width in
// which it shows text.
void TestLooks::textsFitTheirLabels()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(int, rule);
    Harness h;
    Roriruv1 &w = h.start();
    QWidget *c = control(w, name);
    QVERIFY(c);

    int width = textWidth(c);
    if (c == w.File1) {
        // With enough pictures to scroll: the scroll bar takes no width.
        w.Command1_Click();
        for (int i = 0; i < 12; ++i)
            w.File1->addItem(text);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.File1->verticalScrollBar()->maximum() > 0);
        QCOMPARE(app::WholeNameDelegate::shownText(w.File1, 11), text);
        width = w.File1->viewport()->width() - 2 * app::WholeNameDelegate::Margin;
    }
    // Up to the last ink: a colon's empty right side may pass the edge.
    const QFontMetricsF metrics(c->font());
    const qreal advance =
        metrics.horizontalAdvance(text) - std::max(0.0, metrics.rightBearing(text.back()));
    const QString measured = QStringLiteral("\"%1\" is %2 px in %3 %4 px; room %5 px")
                                 .arg(text)
                                 .arg(advance, 0, 'f', 1)
                                 .arg(QFontInfo(c->font()).family())
                                 .arg(c->font().pixelSize())
                                 .arg(width);
    if (rule == Fits) {
        QVERIFY2(advance <= width, qPrintable(measured));
        return;
    }
    auto *label = qobject_cast<app::CaptionLabel *>(c);
    QVERIFY(label);
    label->setCaption(text);
    if (advance > width)
        QVERIFY2(label->alignment() & Qt::AlignLeft, qPrintable(measured));
    // The picture's name, up to the first space, is readable either way.
    const QString base = text.section(QLatin1Char(' '), 0, 0);
    QVERIFY2(QFontMetricsF(c->font()).horizontalAdvance(base) <= width, qPrintable(measured));
    qInfo("%s", qPrintable(measured));
}

void TestLooks::viewfinderHoldsFiveLines()
{
    Harness h;
    Roriruv1 &w = h.start();
    const QFontMetrics m(w.Label2->font());
    QVERIFY2(
        5 * m.lineSpacing() <= w.Label2->height(),
        qPrintable(QStringLiteral("5 x %1 > %2").arg(m.lineSpacing()).arg(w.Label2->height())));
}

void TestLooks::fileListShowsWholeNamesAndElidesInTheMiddle()
{
    Harness h;
    for (int i = 1; i <= 12; ++i)
        QVERIFY(writeJpeg(h.picture(QStringLiteral("PIC%1.JPG").arg(i, 5, 10, QLatin1Char('0'))), 8,
                          8));
    const QString longName = QStringLiteral("PIC00099 from the summer holiday.jpg");
    QVERIFY(writeJpeg(h.picture(longName), 8, 8));
    Roriruv1 &w = h.start();
    w.Command1_Click();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.File1->count(), 13);
    QVERIFY(w.File1->verticalScrollBar()->maximum() > 0);

    QCOMPARE(app::WholeNameDelegate::shownText(w.File1, 0), QStringLiteral("PIC00001.JPG"));
    const QString shown = app::WholeNameDelegate::shownText(w.File1, 12);
    QVERIFY2(shown.startsWith(QLatin1String("PIC0009")) && shown.endsWith(QLatin1String(".jpg")) &&
                 shown.contains(QChar(0x2026)),
             qPrintable(shown));

    // And on the screen: the name's last letter is drawn, right of where
    // a scroll bar of its own would begin.
    const QImage list = w.File1->viewport()->grab().toImage();
    const QRect row = w.File1->visualRect(w.File1->model()->index(1, 0));
    const int nameEnd =
        app::WholeNameDelegate::Margin +
        QFontMetrics(w.File1->font()).horizontalAdvance(QStringLiteral("PIC00002.JPG"));
    bool inkNearEnd = false;
    for (int x = nameEnd - 5; x < nameEnd; ++x)
        for (int y = row.top(); y <= row.bottom(); ++y)
            inkNearEnd |= isDark(list.pixelColor(x, y));
    QVERIFY2(inkNearEnd, "the end of PIC00002.JPG is not drawn");
    QVERIFY(nameEnd > w.File1->width() - 14);

    // The slim scroll bar over the list's edge still scrolls: a click below
    // its thumb pages down.
    QScrollBar *bar = w.File1->verticalScrollBar();
    QVERIFY(bar->isVisible() && bar->width() <= 5);
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() - 2));
    QVERIFY(bar->value() > 0);
}

// A file named like markup, and info-block text with markup, show literally
// in every label: title line, viewfinder, the zoom window's copies, the
// multi view's names.
void TestLooks::captionsArePlainText()
{
    Harness h;
    QVERIFY(writeJpeg(h.picture(QStringLiteral("<b>x.jpg")), 64, 48));
    Roriruv1 &w = h.start();
    w.Command2_Click(0);
    QVERIFY(w.Label3->caption().startsWith(QLatin1String("<b>x ")));
    w.Label2->setCaption(QStringLiteral("<i>F5.6</i>\r\nShutter= 1/125"));
    w.Command6_Click();
    w.Command8_Click();
    QVERIFY(w.Zoomed && w.MultiView);
    QCOMPARE(w.Zoomed->Label1[1]->caption(), w.Label3->caption());
    QCOMPARE(w.MultiView->Label1[0]->caption(), QStringLiteral("<b>x.jpg"));

    for (QWidget *window : {static_cast<QWidget *>(&w), static_cast<QWidget *>(w.Zoomed.data()),
                            static_cast<QWidget *>(w.MultiView.data())}) {
        for (QLabel *label : window->findChildren<app::CaptionLabel *>()) {
            QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->objectName()));
        }
    }
    // Drawn literally: the tag takes room on the screen.
    QVERIFY(w.Label3->sizeHint().width() >
            QFontMetrics(w.Label3->font()).horizontalAdvance(w.Label3->caption().mid(3)));
    QVERIFY(w.Label2->text().contains(QLatin1String("<i>F5.6</i>")));
}

// The window's colours are the classic ones whatever the desktop theme: the
// viewfinder's text stays black on its light panel, and the frame's hover
// light goes back to the classic button face, pixel for pixel.
void TestLooks::classicColoursUnderADarkTheme()
{
    struct RestorePalette {
        QPalette before = QApplication::palette();
        ~RestorePalette() { QApplication::setPalette(before); }
    } restore;
    QApplication::setPalette(darkTheme());
    Harness h;
    Roriruv1 &w = h.start();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    QCOMPARE(w.Label2->palette().color(QPalette::WindowText), QColor(0, 0, 0));
    QCOMPARE(w.File1->palette().color(QPalette::Text), QColor(0, 0, 0));
    QCOMPARE(w.File1->palette().color(QPalette::Base), QColor(255, 255, 255));
    QCOMPARE(w.Command1->palette().color(QPalette::Button), QColor(192, 192, 192));

    // The top edge of the viewfinder frame, and the desktop right of the art.
    const QPoint frameTop = w.Shape3->geometry().topLeft() + QPoint(w.Shape3->width() / 2, 0);
    const QPoint desktop(650, 450);
    const auto pixel = [&](QPoint at) { return w.grab().toImage().pixelColor(at); };
    QCOMPARE(pixel(frameTop), QColor(192, 192, 192));
    QCOMPARE(pixel(desktop), QColor(0, 128, 128));

    w.Label2->setCaption(QStringLiteral("Shutter= 1/125"));
    w.Label2_MouseMove();
    QCOMPARE(pixel(frameTop), QColor(255, 255, 255));
    w.Form_MouseMove();
    QCOMPARE(pixel(frameTop), QColor(192, 192, 192));

    // Black text on the light-cyan panel.
    const QImage panel = w.Label2->grab().toImage();
    bool blackInk = false;
    for (int y = 0; y < panel.height(); ++y)
        for (int x = 0; x < panel.width(); ++x)
            blackInk |= panel.pixelColor(x, y).lightness() < 60;
    QVERIFY(blackInk);

    // The transfer button's caption: black on its yellow face.
    w.Label3_DblClick();
    QVERIFY(!w.Frame1->isHidden());
    const QImage face = w.Command3->grab().toImage();
    const QList<TextLine> caption = textLines(face.copy(face.rect().adjusted(4, 4, -4, -4)));
    QCOMPARE(caption.size(), 1);
    QVERIFY2(caption[0].contrast >= 4.5, qPrintable(QString::number(caption[0].contrast)));
}

void TestLooks::enterAndSpaceClickTheFocusedButton_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter on the keypad") << int(Qt::Key_Enter);
    QTest::newRow("Space") << int(Qt::Key_Space);
}

void TestLooks::enterAndSpaceClickTheFocusedButton()
{
    QFETCH(int, key);
    Harness h;
    QVERIFY(writeJpeg(h.picture(QStringLiteral("P1.jpg")), 64, 48));
    Roriruv1 &w = h.start();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.focusWidget(), static_cast<QWidget *>(w.Command1));

    // The menu button opens the browser panel; the plus button shows a picture.
    QTest::keyClick(w.Command1, Qt::Key(key));
    QVERIFY(!w.Dir1->isHidden());
    w.Command2[0]->setFocus();
    QTest::keyClick(w.Command2[0], Qt::Key(key));
    QVERIFY(w.pictureIsShown());
}

void TestLooks::focusIsADottedMarkInsideTheFace()
{
    Harness h;
    Roriruv1 &w = h.start();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const auto darkPixelsOnRow = [](QWidget *button, int y) {
        const QImage face = button->grab().toImage();
        int n = 0;
        for (int x = 0; x < face.width(); ++x)
            n += isDark(face.pixelColor(x, y));
        return n;
    };
    // The menu button has the focus: a dotted line 3 pixels inside its face.
    QVERIFY(w.Command1->hasFocus());
    const int focused = darkPixelsOnRow(w.Command1, 3);
    const int unfocused = darkPixelsOnRow(w.Command4, 3);
    QVERIFY2(focused >= 10 && unfocused == 0,
             qPrintable(QStringLiteral("%1 and %2 dark pixels").arg(focused).arg(unfocused)));
}

void TestLooks::everyControlHasAnAccessibleName()
{
    Harness h;
    QVERIFY(writeJpeg(h.picture(QStringLiteral("P1.jpg")), 64, 48));
    Roriruv1 &w = h.start();
    w.Command2_Click(0);
    w.Command6_Click();
    w.Command8_Click();
    QCOMPARE(w.Command2[0]->accessibleName(), QStringLiteral("Plus"));
    QCOMPARE(w.Command2[0]->accessibleDescription(), QStringLiteral("Next picture"));
    int controls = 0;
    for (QWidget *window : {static_cast<QWidget *>(&w), static_cast<QWidget *>(w.Zoomed.data()),
                            static_cast<QWidget *>(w.MultiView.data())}) {
        for (QWidget *c : window->findChildren<QWidget *>()) {
            const QString name = c->objectName();
            // The design's controls; not the parts Qt builds inside them.
            if (name.isEmpty() || name.startsWith(QLatin1String("qt_")) ||
                name == QLatin1String("client"))
                continue;
            ++controls;
            QVERIFY2(!c->accessibleName().isEmpty() && !c->accessibleDescription().isEmpty(),
                     qPrintable(name));
            // Tooltips are checked, control by control, with the desktop input.
        }
    }
    QCOMPARE(controls, 35 + 4 + 27);
}

// The narrowest box, the zoom button's "No image to Zoom", has room for its
// title in the title bar's bold font; and a name in a text shows literally.
void TestLooks::messageBoxIsWideEnoughForItsTitleAndPlain()
{
    platform::DesktopPlatform desktop;
    QWidget owner;
    struct Shown {
        int width = 0;
        Qt::TextFormat format = Qt::AutoText;
    };
    const auto show = [&](const QString &text, const QString &title) {
        Shown shown;
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            shown.width = box->width();
            shown.format = box->textFormat();
            box->button(QMessageBox::Ok)->click();
        });
        desktop.messageBox(&owner, text, title, platform::MsgIcon::None, platform::MsgButtons::Ok);
        return shown;
    };
    QFont bold = QApplication::font();
    bold.setBold(true);
    const int title = QFontMetrics(bold).horizontalAdvance(platform::AppTitle);
    const Shown narrowest = show(QStringLiteral("No image to Zoom"), platform::AppTitle);
    QVERIFY2(narrowest.width >= title + 120,
             qPrintable(QStringLiteral("%1 for %2").arg(narrowest.width).arg(title)));
    QCOMPARE(
        show(QStringLiteral("Move \u201C<b>x.jpg\u201D to the trash?"), platform::AppTitle).format,
        Qt::PlainText);
}

void TestLooks::helpWindowPlace_data()
{
    QTest::addColumn<QRect>("camera"); // its frame
    QTest::addColumn<QRect>("screen"); // free area
    QTest::addColumn<QRect>("help");   // where the help window goes
    const QRect atTopLeft(0, 0, 796, 580);
    QTest::newRow("room on the right")
        << atTopLeft << QRect(0, 0, 1920, 1050) << QRect(796, 0, 560, 640);
    QTest::newRow("some room on the right: narrower")
        << atTopLeft << QRect(0, 0, 1280, 1000) << QRect(796, 0, 484, 640);
    QTest::newRow("room on the left only")
        << QRect(1000, 100, 796, 580) << QRect(0, 0, 1920, 1050) << QRect(440, 100, 560, 640);
    QTest::newRow("no room: right edge, below the help icon")
        << atTopLeft << QRect(0, 0, 1024, 768) << QRect(464, 120, 560, 640);
    QTest::newRow("low screen: as high as it is")
        << atTopLeft << QRect(0, 0, 1600, 500) << QRect(796, 0, 560, 500);
}

void TestLooks::helpWindowPlace()
{
    QFETCH(QRect, camera);
    QFETCH(QRect, screen);
    QFETCH(QRect, help);
    QCOMPARE(platform::HelpWindow::placeBeside(camera, platform::HelpWindow::WantedSize, screen),
             help);
}

// The help window belongs to the camera window: a window manager keeps it
// above its owner while both are shown.
void TestLooks::helpWindowStaysAboveTheCameraWindow()
{
    Harness h;
    Roriruv1 &w = h.start();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    platform::HelpWindow help(&w);
    help.open(QStringLiteral("Tarvo.hlp"));
    QVERIFY(help.isVisible() && help.isWindow());
    QVERIFY(help.windowHandle());
    QCOMPARE(help.windowHandle()->transientParent(), w.windowHandle());
    help.open(QStringLiteral("Tarvo.hlp"));
    QVERIFY(help.isVisible());
}

QTEST_MAIN(TestLooks)
#include "test_looks.moc"
