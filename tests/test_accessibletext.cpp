// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen reader learns of the caption labels: the title line and the
// viewfinder give their shown text through the text interface, and each new
// caption is announced as a text update. The title line and the viewfinder
// also show their notice, which readers speak though the label has no focus.

#include <QAccessible>
#include <QTest>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>

#include "app/widgets/captionaccess.h"
#include "app/widgets/controls.h"
#include "details/infoblock.h"
#include "details/summary.h"
#include "support/harness.h"
#include "tools/cameragen/cameragen.h"

using namespace testing;

namespace {

struct Update {
    QObject *object;
    QAccessible::Event type;
    QString removed;
    QString inserted;
    int position;
    QString name; // of a shown object, when it was shown
    QAccessible::Role role = QAccessible::NoRole;
};

// The updates the widgets announced, while a Recorder lives.
QList<Update> &updates()
{
    static QList<Update> list;
    return list;
}

void record(QAccessibleEvent *event)
{
    Update u{event->object(), event->type(), {}, {}, -1, {}, QAccessible::NoRole};
    if (event->type() == QAccessible::TextUpdated) {
        const auto *text = static_cast<QAccessibleTextUpdateEvent *>(event);
        u.removed = text->textRemoved();
        u.inserted = text->textInserted();
        u.position = text->changePosition();
    } else if (event->type() == QAccessible::ObjectShow) {
        QAccessibleInterface *iface = event->accessibleInterface();
        u.name = iface ? iface->text(QAccessible::Name) : QStringLiteral("<no interface>");
        u.role = iface ? iface->role() : QAccessible::NoRole;
    }
    updates().append(u);
}

struct Recorder {
    Recorder()
    {
        updates().clear();
        // Updates reach the handler only while accessibility is active, as
        // it is once a screen reader runs.
        platformAccessibility()->setActive(true);
        QAccessible::installUpdateHandler(record);
    }
    ~Recorder()
    {
        QAccessible::installUpdateHandler(nullptr);
        platformAccessibility()->setActive(false);
    }
    static QPlatformAccessibility *platformAccessibility()
    {
        QPlatformAccessibility *a = QGuiApplicationPrivate::platformIntegration()->accessibility();
        if (!a)
            qFatal("the platform has no accessibility");
        return a;
    }
    // The text updates of `object`, in order.
    QList<Update> textUpdatesOf(QObject *object) const
    {
        QList<Update> found;
        for (const Update &u : updates()) {
            if (u.object == object && u.type == QAccessible::TextUpdated)
                found.append(u);
        }
        return found;
    }
    // What the notices of `label` said as they were shown, in order.
    QStringList noticesOf(QObject *label) const
    {
        QStringList said;
        for (const Update &u : updates()) {
            if (u.type == QAccessible::ObjectShow && u.object && u.object->parent() == label) {
                said << (u.role == QAccessible::Notification
                             ? u.name
                             : QStringLiteral("<not a notification>"));
            }
        }
        return said;
    }
};

QAccessibleTextInterface *textOf(QWidget *w)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
    return iface ? iface->textInterface() : nullptr;
}

QString wholeText(QWidget *w)
{
    QAccessibleTextInterface *text = textOf(w);
    return text ? text->text(0, text->characterCount()) : QStringLiteral("<no text interface>");
}

} // namespace

class TestAccessibleText : public QObject
{
    Q_OBJECT

  private slots:
    void labelGivesItsCaptionAsText()
    {
        QWidget window;
        auto *label = new app::CaptionLabel(&window);
        label->setAccessibleName(QStringLiteral("Viewfinder"));
        label->setCaption(QStringLiteral("1/125\r\nF5.6\r\n\r\n312 KB\r\nHQ"));

        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(label);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::StaticText);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Viewfinder"));
        QVERIFY(iface->state().readOnly);
        QAccessibleTextInterface *text = iface->textInterface();
        QVERIFY(text);
        const QString shown = QStringLiteral("1/125\nF5.6\n\n312 KB\nHQ");
        QCOMPARE(text->characterCount(), int(shown.size()));
        QCOMPARE(text->text(0, text->characterCount()), shown);
        // Offsets from a reader that run past the text or back.
        QCOMPARE(text->text(6, 10), QStringLiteral("F5.6"));
        QCOMPARE(text->text(0, -1), shown);
        QCOMPARE(text->text(-5, 5), QStringLiteral("1/125"));
        QCOMPARE(text->text(19, 500), QStringLiteral("HQ"));
        QCOMPARE(text->text(10, 3), QString());
        QCOMPARE(text->text(500, 600), QString());
        // Line by line, as a reader goes through the summary.
        int start = -1, end = -1;
        QCOMPARE(text->textAtOffset(7, QAccessible::LineBoundary, &start, &end).trimmed(),
                 QStringLiteral("F5.6"));
        QCOMPARE(start, 6);
        QCOMPARE(text->selectionCount(), 0);
        int attrStart = -1, attrEnd = -1;
        QCOMPARE(text->attributes(3, &attrStart, &attrEnd), QString());
        QCOMPARE(attrStart, 0);
        QCOMPARE(attrEnd, int(shown.size()));
    }

    // Each character's place on the screen holds its ink, and the point in
    // its middle names it again: for the title line's one centred line, the
    // viewfinder's five lines from the top, a wrapped caption and framed ones.
    void charactersLieWhereTheLabelDrawsThem_data()
    {
        QTest::addColumn<int>("alignment");
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("framed");
        QTest::newRow("title line") << int(Qt::AlignCenter) << false
                                    << QStringLiteral("PIC00001 10/04/2015 20:12:33") << false;
        QTest::newRow("viewfinder")
            << int(Qt::AlignHCenter | Qt::AlignTop) << false
            << QStringLiteral("Aperture=F5.6\r\nShutter= 1/125\r\nZoom= 56mm-1.5x\r\n HQ - "
                              "Kb  25\r\nFlash = NO")
            << false;
        QTest::newRow("wrapped") << int(Qt::AlignLeft | Qt::AlignVCenter) << true
                                 << QStringLiteral("A name long enough to wrap twice over here")
                                 << false;
        // The zoom window's framed captions: the text keeps an indent from
        // the frame.
        QTest::newRow("framed, top left")
            << int(Qt::AlignLeft | Qt::AlignTop) << true
            << QStringLiteral("Aperture=F5.6\r\nShutter= 1/125") << true;
        // A set indent keeps the text from the edges it is aligned to.
        QTest::newRow("indented, bottom right")
            << int(Qt::AlignRight | Qt::AlignBottom) << false << QStringLiteral("PIC00001") << true;
    }

    void charactersLieWhereTheLabelDrawsThem()
    {
        QFETCH(int, alignment);
        QFETCH(bool, wrap);
        QFETCH(QString, caption);
        QFETCH(bool, framed);
        QWidget window;
        window.setGeometry(40, 30, 300, 200);
        auto *label = new app::CaptionLabel(&window);
        label->setGeometry(20, 10, 150, 90);
        label->setFont(app::msSansSerif());
        label->setAlignment(Qt::Alignment(alignment));
        label->setWordWrap(wrap);
        if (framed) {
            label->setFrameShape(QFrame::Box);
            label->setLineWidth(1);
        }
        if (QByteArray(QTest::currentDataTag()).startsWith("indented"))
            label->setIndent(12);
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, Qt::black);
        pal.setColor(QPalette::Window, Qt::white);
        label->setPalette(pal);
        label->setAutoFillBackground(true);
        label->setCaption(caption);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QAccessibleTextInterface *text = textOf(label);
        QVERIFY(text);
        const QString shown = text->text(0, text->characterCount());
        const QRect labelOnScreen(label->mapToGlobal(QPoint(0, 0)), label->size());
        QRegion inked;
        QRect previous;
        for (int i = 0; i < shown.size(); ++i) {
            if (shown[i].isSpace())
                continue;
            const QRect r = text->characterRect(i);
            QVERIFY2(!r.isEmpty() && labelOnScreen.contains(r.center()),
                     qPrintable(QStringLiteral("%1 at %2").arg(shown[i]).arg(i)));
            QCOMPARE(text->offsetAtPoint(r.center()), i);
            // Along a line to the right, lines downwards.
            if (!previous.isNull() && r.top() == previous.top())
                QVERIFY(r.left() >= previous.right() - 1);
            else if (!previous.isNull())
                QVERIFY(r.top() >= previous.bottom());
            previous = r;
            inked += r.translated(-labelOnScreen.topLeft()).adjusted(-1, -1, 1, 1);
        }
        // Every dark pixel inside the label lies in some character's place.
        const QImage drawn = label->grab().toImage();
        int dark = 0;
        const QRect inside = label->contentsRect(); // not the frame
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            for (int x = inside.left(); x <= inside.right(); ++x) {
                if (qGray(drawn.pixel(x, y)) >= 128)
                    continue;
                ++dark;
                QVERIFY2(inked.contains(QPoint(x, y)),
                         qPrintable(
                             QStringLiteral("ink at %1,%2 outside the characters").arg(x).arg(y)));
            }
        }
        QVERIFY(dark > 20);
        QCOMPARE(text->offsetAtPoint(labelOnScreen.bottomRight() + QPoint(5, 5)), -1);
        QCOMPARE(text->offsetAtPoint(labelOnScreen.topLeft()), -1);
        QCOMPARE(text->characterRect(-1), QRect());
        QCOMPARE(text->characterRect(text->characterCount()), QRect());
    }

    // Each new caption is one update from the old text to the new; the same
    // caption again is none. A label with markup characters is plain text.
    void newCaptionIsAnnounced()
    {
        QWidget window;
        auto *label = new app::CaptionLabel(&window);
        Recorder recorder;
        struct Step {
            QString caption;
            QString removed;
            QString inserted;
        };
        const QList<Step> steps = {
            {QStringLiteral("PIC00001 10/04/2015 20:12:33"), QString(),
             QStringLiteral("PIC00001 10/04/2015 20:12:33")},
            {QStringLiteral("<b>x</b> 1/1/2000"), QStringLiteral("PIC00001 10/04/2015 20:12:33"),
             QStringLiteral("<b>x</b> 1/1/2000")},
            {QStringLiteral("a\r\nb"), QStringLiteral("<b>x</b> 1/1/2000"), QStringLiteral("a\nb")},
            {QString(), QStringLiteral("a\nb"), QString()},
        };
        for (const Step &step : steps) {
            updates().clear();
            label->setCaption(step.caption);
            const QList<Update> found = recorder.textUpdatesOf(label);
            QCOMPARE(found.size(), 1);
            QCOMPARE(found[0].removed, step.removed);
            QCOMPARE(found[0].inserted, step.inserted);
            QCOMPARE(found[0].position, 0);
            QCOMPARE(wholeText(label), step.inserted);
            updates().clear();
            label->setCaption(step.caption);
            QVERIFY(recorder.textUpdatesOf(label).isEmpty());
        }
    }

    // A label spoken when it changes shows its notice for each new caption
    // that is not empty, while it is visible; other labels never do. The
    // notice is the label's one child, says the label's text and takes no
    // room.
    void spokenLabelShowsNotice_data()
    {
        QTest::addColumn<bool>("spoken");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QStringList>("said");
        const QStringList captions = {QStringLiteral("PIC00001 10/04/2015 20:12:33"),
                                      QStringLiteral("PIC00001 10/04/2015 20:12:33"), QString(),
                                      QStringLiteral("Aperture=F5.6\r\nShutter= 1/125")};
        QTest::newRow("spoken") << true << true << captions
                                << QStringList{QStringLiteral("PIC00001 10/04/2015 20:12:33"),
                                               QStringLiteral("Aperture=F5.6\nShutter= 1/125")};
        QTest::newRow("not spoken") << false << true << captions << QStringList();
        QTest::newRow("hidden") << true << false << captions << QStringList();
    }

    void spokenLabelShowsNotice()
    {
        QFETCH(bool, spoken);
        QFETCH(bool, visible);
        QFETCH(QStringList, captions);
        QFETCH(QStringList, said);
        QWidget window;
        auto *label = new app::CaptionLabel(&window);
        label->setSpokenWhenChanged(spoken);
        if (visible)
            window.show();
        Recorder recorder;
        for (const QString &caption : captions)
            label->setCaption(caption);
        QCOMPARE(recorder.noticesOf(label), said);

        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(label);
        QCOMPARE(iface->childCount(), said.isEmpty() ? 0 : 1);
        if (said.isEmpty())
            return;
        QAccessibleInterface *notice = iface->child(0);
        QVERIFY(notice);
        QCOMPARE(notice->role(), QAccessible::Notification);
        QCOMPARE(notice->text(QAccessible::Name), label->text());
        QCOMPARE(notice->parent(), iface);
        QCOMPARE(iface->indexOfChild(notice), 0);
        QVERIFY(notice->state().invisible);
        QCOMPARE(notice->childCount(), 0);
        QVERIFY(!iface->child(1));
        // The text interface still holds the caption alone.
        QCOMPARE(wholeText(label), label->text());
    }

    // The camera window: plus shows a picture and the title line says its
    // name and date; OK reads its details and the viewfinder says the five
    // summary lines; the next picture clears the viewfinder and names
    // itself.
    void cameraAnnouncesTitleAndSummary()
    {
        Harness h;
        const QStringList names = {QStringLiteral("PIC00001.JPG"), QStringLiteral("PIC00002.JPG")};
        for (int i = 0; i < names.size(); ++i) {
            cameragen::InfoRows rows;
            rows.exposureMicros = i == 0 ? 8000 : 2000;
            rows.aperture = i == 0 ? "F5.6" : "F2.8";
            cameragen::CameraJpegOptions o;
            o.width = 160;
            o.height = 120;
            o.seed = quint32(i + 1);
            o.infoBlock = cameragen::infoBlockText(rows);
            QVERIFY(cameragen::writeCameraJpeg(h.picture(names[i]), o));
        }
        app::Roriruv1 &w = h.start();
        Recorder recorder;

        w.Command2[0]->click();
        QCOMPARE(w.Label3->caption().section(' ', 0, 0), QStringLiteral("PIC00001"));
        QCOMPARE(wholeText(w.Label3), w.Label3->caption());
        QList<Update> title = recorder.textUpdatesOf(w.Label3);
        QVERIFY(!title.isEmpty());
        QCOMPARE(title.last().inserted, w.Label3->caption());
        QCOMPARE(QAccessible::queryAccessibleInterface(w.Label3)->text(QAccessible::Name),
                 QStringLiteral("Title line"));
        QCOMPARE(recorder.noticesOf(w.Label3), QStringList{w.Label3->caption()});

        w.Command4->click();
        const QString summary =
            details::buildSummary(details::readInfoBlock(h.picture(names[0])).entries,
                                  QFileInfo(h.picture(names[0])).size(), QLocale::system())
                .replace(QLatin1String("\r\n"), QLatin1String("\n"));
        QCOMPARE(summary.count('\n'), 4); // five lines
        QCOMPARE(wholeText(w.Label2), summary);
        QList<Update> viewfinder = recorder.textUpdatesOf(w.Label2);
        QCOMPARE(viewfinder.size(), 1);
        QCOMPARE(viewfinder[0].removed, QString());
        QCOMPARE(viewfinder[0].inserted, summary);
        QCOMPARE(recorder.noticesOf(w.Label2), QStringList{summary});

        updates().clear();
        w.Command2[0]->click();
        QCOMPARE(wholeText(w.Label2), QString());
        viewfinder = recorder.textUpdatesOf(w.Label2);
        QCOMPARE(viewfinder.size(), 1);
        QCOMPARE(viewfinder[0].removed, summary);
        QCOMPARE(recorder.noticesOf(w.Label2), QStringList()); // cleared: nothing to say
        title = recorder.textUpdatesOf(w.Label3);
        QVERIFY(!title.isEmpty());
        QVERIFY(title.last().inserted.startsWith(QStringLiteral("PIC00002 ")));
        QCOMPARE(recorder.noticesOf(w.Label3), QStringList{w.Label3->caption()});
        QCOMPARE(wholeText(w.Label3), title.last().inserted);
    }
};

QTEST_MAIN(TestAccessibleText)

#include "test_accessibletext.moc"
