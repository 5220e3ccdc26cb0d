// SPDX-License-Identifier: GPL-3.0-or-later
// Printing through the real print system: a private CUPS server (its own
// cupsd on a socket in a temporary folder) with one queue that writes each
// job into a file and whose default colour mode is greyscale. The zoom window
// and the multi view print through DesktopPlatform; the spooled job must be
// one page, in colour, holding the window's picture.

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>
#include <sys/stat.h>

#include "platform/desktopplatform.h"
#include "support/harness.h"
#include "support/viewerwindows.h"
#include "viewers/viewerwindow.h"

using namespace testing;

namespace {

// A colour PDF printer whose queue defaults to greyscale. The driver passes
// the PDF through, so the job file is what the program sent.
const char *const GreyDefaultPpd = R"ppd(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "TESTPDF.PPD"
*Manufacturer: "Test"
*Product: "(Test PDF)"
*ModelName: "Test PDF Printer"
*ShortNickName: "Test PDF Printer"
*NickName: "Test PDF Printer"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: True
*DefaultColorSpace: RGB
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsFilter: "application/vnd.cups-pdf 0 -"
*OpenUI *PageSize/Page Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]/ImagingBBox null>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion/Page Region: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: A4
*PageRegion A4/A4: "<</PageSize[595 842]/ImagingBBox null>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea A4/A4: "18 18 577 824"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
*OpenUI *ColorModel/Color Mode: PickOne
*OrderDependency: 10 AnySetup *ColorModel
*DefaultColorModel: Gray
*ColorModel RGB/Color: ""
*ColorModel Gray/Grayscale: ""
*CloseUI: *ColorModel
)ppd";

// Opening with WriteOnly truncates any existing file; the result is false only when the open fails
// or the write returns -1, and the text is written as UTF-8.
bool writeText(const QString &path, const QString &text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text.toUtf8()) >= 0;
}

// exitCode stays -1 when the program could not start, timed out or did not exit normally, so a
// caller's test for exitCode != 0 treats all three as failure; text then holds the reason instead
// of the tool's output.
struct Output {
    int exitCode = -1;
    QString text;
};

Output runTool(const QString &program, const QStringList &args, int ms = 30000)
{
    QProcess p;
    // Merged channels let text carry stderr too, which is what the failure messages quote.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    Output o;
    if (!p.waitForStarted(ms)) {
        o.text = program + QStringLiteral(": ") + p.errorString();
        return o;
    }
    // On a timeout the child is killed and reaped before returning, so it does not outlive the
    // QProcess.
    if (!p.waitForFinished(ms)) {
        p.kill();
        p.waitForFinished();
        o.text = program + QStringLiteral(": timed out");
        return o;
    }
    // An abnormal exit is reported as -1 rather than whatever exitCode() happens to hold.
    o.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    o.text = QString::fromLocal8Bit(p.readAll());
    return o;
}

// A cupsd of our own on a socket in a temporary folder.
class CupsServer
{
  public:
    // Stops cupsd with terminate() and falls back to kill() if it has not exited within five
    // seconds.
    ~CupsServer()
    {
        if (m_cupsd.state() != QProcess::NotRunning) {
            m_cupsd.terminate();
            if (!m_cupsd.waitForFinished(5000)) {
                m_cupsd.kill();
                m_cupsd.waitForFinished();
            }
        }
    }

    QString root() const { return m_dir.path(); }
    QString socket() const { return m_dir.filePath(QStringLiteral("cups.sock")); }
    QString jobFile() const { return m_dir.filePath(QStringLiteral("out/job.pdf")); }
    // Returns an empty string when the log cannot be opened; it serves both for failure messages
    // and for reading the filter arguments the test checks.
    QString errorLog() const
    {
        QFile f(m_dir.filePath(QStringLiteral("log/error_log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // False with the reason when cupsd cannot be started here.
    bool start(QString *why)
    {
        const QString cupsd = QStandardPaths::findExecutable(
            QStringLiteral("cupsd"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
        if (cupsd.isEmpty()) {
            *why = QStringLiteral("cupsd is not installed (package cups-daemon)");
            return false;
        }
        // Unix domain socket paths fit in a buffer of about a hundred bytes, so a longer path
        // could not be bound.
        if (!m_dir.isValid() || socket().toUtf8().size() > 100) {
            *why = QStringLiteral("no temporary folder for a socket");
            return false;
        }
        const QString t = root();
        // The filters run as the print user: they must reach the folders.
        QFile::setPermissions(t, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                     QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                     QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                     QFileDevice::ExeOther);
        // Results of mkdir are not checked; a missing folder shows up later as a cupsd or lpadmin
        // failure.
        for (const char *sub : {"spool", "tmp", "state", "cache", "log", "out"})
            QDir(t).mkdir(QString::fromLatin1(sub));
        ::chmod(QFile::encodeName(t + QStringLiteral("/tmp")).constData(), 01777);
        ::chmod(QFile::encodeName(t + QStringLiteral("/out")).constData(), 0777);
        // The server listens only on the socket. Debug logging makes the error log record each
        // filter's argv, which the test parses, and "Allow all" lets unauthenticated requests
        // through.
        const QString conf = QStringLiteral("Listen %1\nLogLevel debug\nWebInterface No\n"
                                            "Browsing No\nMaxJobs 0\n"
                                            "<Location />\n  Order allow,deny\n  Allow all\n"
                                            "</Location>\n")
                                 .arg(socket());
        const QString files =
            QStringLiteral("ServerRoot %1\nRequestRoot %1/spool\nTempDir %1/tmp\n"
                           "StateDir %1/state\nCacheDir %1/cache\nErrorLog %1/log/error_log\n"
                           "AccessLog %1/log/access_log\nPageLog %1/log/page_log\n"
                           "FileDevice Yes\nSandboxing Relaxed\n")
                .arg(t);
        if (!writeText(t + QStringLiteral("/cupsd.conf"), conf) ||
            !writeText(t + QStringLiteral("/cups-files.conf"), files) ||
            !writeText(t + QStringLiteral("/grey.ppd"), QString::fromLatin1(GreyDefaultPpd))) {
            *why = QStringLiteral("cannot write the server's configuration");
            return false;
        }
        m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
        // -f keeps cupsd in the foreground as this QProcess's child, so the destructor can stop
        // it; -c and -s name the two files written above.
        m_cupsd.start(cupsd, {QStringLiteral("-f"), QStringLiteral("-c"),
                              t + QStringLiteral("/cupsd.conf"), QStringLiteral("-s"),
                              t + QStringLiteral("/cups-files.conf")});
        if (!m_cupsd.waitForStarted(10000)) {
            *why = QStringLiteral("cupsd did not start: ") + m_cupsd.errorString();
            return false;
        }
        // Polls every 50 ms for up to 15 s, stopping early if cupsd exits, because the socket
        // appears only once the server is ready.
        QDeadlineTimer deadline(15000);
        while (!QFile::exists(socket()) && m_cupsd.state() == QProcess::Running &&
               !deadline.hasExpired())
            QThread::msleep(50);
        if (!QFile::exists(socket())) {
            // A short wait lets an exiting cupsd finish so its output can be read; the reason
            // joins that output with the last 600 characters of the error log.
            m_cupsd.waitForFinished(100);
            *why = QStringLiteral("cupsd did not open its socket: ") +
                   QString::fromLocal8Bit(m_cupsd.readAll()).trimmed() + QLatin1Char(' ') +
                   errorLog().right(600);
            return false;
        }
        // Every client of this process talks to this server.
        qputenv("CUPS_SERVER", socket().toLocal8Bit());
        qunsetenv("PRINTER");
        qunsetenv("LPDEST");
        return true;
    }

    // Adds the default queue `q` that writes into jobFile(). Empty on
    // success, else what went wrong.
    QString addQueue()
    {
        const QString lpadmin = QStandardPaths::findExecutable(
            QStringLiteral("lpadmin"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
        if (lpadmin.isEmpty())
            return QStringLiteral("lpadmin is not installed (package cups-client)");
        // -E enables the queue and makes it accept jobs, -v sets the file device, and -P installs
        // the greyscale-default PPD; the second call makes q the server default.
        Output o = runTool(lpadmin, {"-h", socket(), "-p", "q", "-E", "-v", "file://" + jobFile(),
                                     "-P", root() + "/grey.ppd"});
        if (o.exitCode != 0)
            return QStringLiteral("lpadmin -p: ") + o.text;
        o = runTool(lpadmin, {"-h", socket(), "-d", "q"});
        if (o.exitCode != 0)
            return QStringLiteral("lpadmin -d: ") + o.text;
        return {};
    }

    // Waits until no job is pending; false when one is still there.
    bool waitForJobs(QString *pending)
    {
        // lpstat -o lists unfinished jobs, so exit code 0 with empty output means the queue is
        // drained. The loop runs at least once, polls every 100 ms for up to 60 s, and leaves the
        // last listing in pending for the failure message.
        QDeadlineTimer deadline(60000);
        do {
            const Output o = runTool(QStringLiteral("lpstat"), {"-h", socket(), "-o"});
            *pending = o.text.trimmed();
            if (o.exitCode == 0 && pending->isEmpty())
                return true;
            QThread::msleep(100);
        } while (!deadline.hasExpired());
        return false;
    }

  private:
    QTemporaryDir m_dir{QStringLiteral("/tmp/tarvo-cups-XXXXXX")};
    QProcess m_cupsd;
};

// The bounding box of what is not paper white.
QRect inkBox(const QImage &page)
{
    // Bounds start inverted, so right stays -1 and a null QRect comes back when no pixel has any
    // channel below 245; a single inked pixel at (3,4) gives QRect(3,4,1,1).
    int left = page.width(), top = page.height(), right = -1, bottom = -1;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            if (c.red() < 245 || c.green() < 245 || c.blue() < 245) {
                left = qMin(left, x);
                right = qMax(right, x);
                top = qMin(top, y);
                bottom = qMax(bottom, y);
            }
        }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// Mean difference per channel of two images of the same size.
double meanDifference(const QImage &a, const QImage &b)
{
    // The sum of absolute channel differences is divided by three times the pixel count, giving a
    // value from 0 to 255; every pixel off by 30 in red only yields 10. Pixels are read by a's
    // size, so b must be at least as large.
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            sum +=
                qAbs(p.red() - q.red()) + qAbs(p.green() - q.green()) + qAbs(p.blue() - q.blue());
        }
    return sum / (3.0 * a.width() * a.height());
}

} // namespace

class TestCupsPrint : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase()
    {
        // One server serves every row; when cupsd cannot start the whole test is skipped, while a
        // failed queue or a missing tool fails it.
        m_server = std::make_unique<CupsServer>();
        QString why;
        if (!m_server->start(&why))
            QSKIP(qPrintable(QStringLiteral("cupsd cannot start here: ") + why));
        const QString problem = m_server->addQueue();
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        for (const char *tool : {"pdfinfo", "pdftoppm", "lpstat"})
            QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(), tool);
    }

    // Resetting runs the destructor, so cupsd is stopped before the process exits.
    void cleanupTestCase() { m_server.reset(); }

    // The rows supply the zoom flag, which decides how openViewer opens the window.
    void onePageInColourHoldingTheWindow_data() { addViewerRows(); }

    void onePageInColourHoldingTheWindow()
    {
        QFETCH(bool, zoom);
        // Removing the previous row's job keeps pdfinfo from reading stale output.
        QFile::remove(m_server->jobFile());
        Harness h;
        // A 64×48 solid green picture, whose colour is checked on the printed page.
        QVERIFY(writeJpeg(h.picture(QStringLiteral("PIC00001.JPG")), 64, 48, QColor(0, 200, 0)));
        h.start();
        viewers::ViewerWindow *window = openViewer(h, zoom);
        QVERIFY(window);
        // The window is grabbed before printing and serves as the reference for aspect ratio and
        // pixels.
        const QImage shown = window->clientArea()->grab().toImage();

        platform::DesktopPlatform desktop;
        QString error;
        QVERIFY2(desktop.printWindow(window->clientArea(), &error), qPrintable(error));
        QString pending;
        QVERIFY2(m_server->waitForJobs(&pending),
                 qPrintable(pending + QLatin1Char('\n') + m_server->errorLog().right(2000)));

        // The printer was asked for colour, not left at its greyscale default.
        const QString log = m_server->errorLog();
        // With debug logging cupsd writes each filter's argv, and argv[5] is the CUPS option
        // string; the log accumulates across rows, so the last occurrence belongs to this row's
        // job.
        const qsizetype lastJob = log.lastIndexOf(QStringLiteral("argv[5]="));
        QVERIFY(lastJob >= 0);
        const QString options = log.mid(lastJob, log.indexOf(QLatin1Char('\n'), lastJob) - lastJob);
        // The spaces around the option make it match only as a whole word in the option list.
        QVERIFY2(options.contains(QStringLiteral(" print-color-mode=color ")), qPrintable(options));
        QVERIFY2(!options.contains(QStringLiteral("ColorModel=Gray")), qPrintable(options));

        // One page.
        const Output info = runTool(QStringLiteral("pdfinfo"), {m_server->jobFile()});
        QVERIFY2(info.exitCode == 0, qPrintable(info.text));
        // The pattern demands exactly "1" before the newline, so 10 or 11 pages do not match.
        QVERIFY2(info.text.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))),
                 qPrintable(info.text));

        // Rendered, the page holds the window's picture, in colour.
        const QString pagePng = m_server->root() + QStringLiteral("/page");
        // At 50 dpi with -singlefile only the first page is rendered, written to page.png without
        // a page-number suffix.
        const Output render =
            runTool(QStringLiteral("pdftoppm"),
                    {"-r", "50", "-png", "-singlefile", m_server->jobFile(), pagePng});
        QVERIFY2(render.exitCode == 0, qPrintable(render.text));
        const QImage page(pagePng + QStringLiteral(".png"));
        QVERIFY(!page.isNull());
        const QRect ink = inkBox(page);
        QVERIFY(ink.isValid());
        const double shownAspect = double(shown.width()) / shown.height();
        const double pageAspect = double(ink.width()) / ink.height();
        // The inked area must keep the window's aspect within 3%: a shown ratio of 1.333 against
        // an ink ratio of 1.30 gives 1.025 and passes.
        QVERIFY2(qAbs(shownAspect / pageAspect - 1) < 0.03,
                 qPrintable(QStringLiteral("%1 against %2").arg(shownAspect).arg(pageAspect)));
        // The page is cropped to the ink and stretched to the window's size so its pixels line up
        // with the grab.
        const QImage printed =
            page.copy(ink).scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // The sample point depends on the viewer, since each shows the picture at a different
        // place and size.
        const QPoint inPicture = zoom ? QPoint(200, 200) : QPoint(50, 50);
        const QColor green = printed.pixelColor(inPicture);
        // Green must exceed both red and blue by more than 80, which a greyscale page with equal
        // channels cannot reach.
        QVERIFY2(green.green() > green.red() + 80 && green.green() > green.blue() + 80,
                 qPrintable(green.name()));
        // Both images are converted to one format before comparing, and the mean difference must
        // stay under 20 of 255 per channel.
        const double difference = meanDifference(printed.convertToFormat(QImage::Format_RGB32),
                                                 shown.convertToFormat(QImage::Format_RGB32));
        QVERIFY2(difference < 20, qPrintable(QString::number(difference)));
    }

  private:
    std::unique_ptr<CupsServer> m_server;
};

// QTEST_MAIN creates the application object and runs the slots; the moc include is needed because
// the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestCupsPrint)
#include "test_cupsprint.moc"
