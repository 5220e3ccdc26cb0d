// SPDX-License-Identifier: GPL-3.0-or-later
// The real program decodes the next picture while the user looks at the
// current one. A file replaced after that (same name, length and times, only
// a new file) must show its new content, not what was decoded ahead.

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

#include "xprogram.h"

namespace {

// A picture of one colour, padded after its end to `length` bytes, with a
// modification time of 2020 (a file changed just now is never kept).
bool writePicture(const QString &path, const QColor &colour, int length)
{
    QImage picture(800, 600, QImage::Format_RGB32);
    picture.fill(colour);
    const QString tmp = path + QStringLiteral(".new");
    if (!picture.save(tmp, "JPEG", 95))
        return false;
    QFile f(tmp);
    if (!f.open(QIODevice::Append) || f.size() > length ||
        !f.write(QByteArray(length - f.size(), '\0')))
        return false;
    f.close();
    const timespec times[2] = {{1580000000, 0}, {1580000000, 5}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(tmp).constData(), times, 0) == 0 &&
           ::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(path).constData()) == 0;
}

} // namespace

class XTestPreload : public QObject
{
    Q_OBJECT

  private slots:
    void aFileReplacedAfterItWasDecodedAheadShowsItsNewContent()
    {
        QTemporaryDir dir;
        const QColor red(220, 0, 0), green(0, 200, 0), blue(0, 0, 220), yellow(230, 230, 0);
        const int length = 40000;
        QVERIFY(writePicture(dir.filePath("PIC00001.JPG"), red, length));
        QVERIFY(writePicture(dir.filePath("PIC00002.JPG"), green, length));
        QVERIFY(writePicture(dir.filePath("PIC00003.JPG"), blue, length));

        // The program says which pictures it decoded ahead.
        xtest::Program program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("tarvo.loader.debug=true"));
        program.process.setProcessEnvironment(env);
        QByteArray log;
        auto decodedAhead = [&](const QString &name) {
            log += program.process.readAllStandardError();
            for (const QByteArray &line : log.split('\n')) {
                if (line.contains("decoded ahead: ") &&
                    line.endsWith("/" + name.toUtf8() + " (kept)"))
                    return true;
            }
            return false;
        };
        QVERIFY2(program.start(dir.path()), qPrintable(program.why));
        const QPoint origin = program.origin;
        const QPoint plus = origin + xtest::PlusButton;
        const QPoint minus = origin + QPoint(290, 226);      // 4080, 3300, 555 x 195 twips
        const QPoint frame = origin + xtest::LandscapeFrame; // inside the landscape frame
        auto shows = [&](const QColor &c) {
            return xtest::waitUntil(
                [&] { return xtest::near(xtest::screen().pixelColor(frame), c); });
        };

        xtest::click(plus);
        QVERIFY2(shows(red), "the first picture did not show");
        // Once the second picture was decoded ahead and kept, it is replaced
        // by a file of the same name, length and times.
        QVERIFY2(xtest::waitUntil([&] { return decodedAhead(QStringLiteral("PIC00002.JPG")); }),
                 log.constData());
        QVERIFY(writePicture(dir.filePath("PIC00002.JPG"), yellow, length));
        xtest::click(plus);
        QVERIFY2(shows(yellow), "the replaced picture showed its old content");
        QVERIFY(!xtest::near(xtest::screen().pixelColor(frame), green));
        xtest::click(plus);
        QVERIFY2(shows(blue), "the third picture did not show");
        xtest::click(minus);
        QVERIFY2(shows(yellow), "minus did not show the replaced picture again");

        program.kill();
    }
};

XTEST_MAIN(XTestPreload)

#include "xtest_preload.moc"
