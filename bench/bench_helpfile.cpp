// SPDX-License-Identifier: GPL-3.0-or-later
// The help window's cost for the largest help file it accepts, and how fast
// files it refuses are refused. Prints wall and CPU time and the growth of
// the peak resident memory.
//   QT_QPA_PLATFORM=offscreen ./bench_helpfile

#include "platform/helpfile.h"
#include "platform/helpwindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/stat.h>

#include "measure.h"

namespace {

// HTML of exactly `bytes` bytes: headings and paragraphs of help-like text.
QByteArray helpLikeHtml(qint64 bytes)
{
    QByteArray html = "<html><body>";
    int n = 0;
    while (html.size() < bytes - 64)
        html += "<h2>Section " + QByteArray::number(++n) +
                "</h2><p>The plus button shows the next picture of the folder; the minus "
                "button the one before. <b>OK</b> reads the exposure details.</p>\n";
    // The closing "</body></html>" is 14 bytes, so cutting to bytes - 14 leaves room for it; the
    // loop stops within one section past bytes - 64, and the cut may fall inside a tag.
    html.truncate(bytes - 14);
    html += "</body></html>";
    return html;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QTemporaryDir dir;

    const QString largest = dir.filePath(QStringLiteral("largest.hlp"));
    {
        QFile f(largest);
        f.open(QIODevice::WriteOnly);
        f.write(helpLikeHtml(platform::MaxHelpFileBytes));
    }
    QWidget owner;
    // VmHWM is the process's peak resident size, so the difference printed below is the growth
    // caused by creating the window and opening the file.
    const double peakBefore = bench::statusMB("VmHWM:");
    QElapsedTimer wall;
    wall.start();
    const double cpu0 = bench::cpuNowMs();
    platform::HelpWindow window(&owner);
    window.open(largest);
    // Lets queued events run so their cost falls inside the wall and CPU times.
    app.processEvents();
    std::printf("help file of %.1f MB (the limit): shown in %.0f ms wall, %.0f ms CPU; "
                "peak memory +%.0f MB\n",
                platform::MaxHelpFileBytes / 1048576.0, double(wall.elapsed()),
                bench::cpuNowMs() - cpu0, bench::statusMB("VmHWM:") - peakBefore);

    const QString huge = dir.filePath(QStringLiteral("huge.hlp"));
    {
        QFile f(huge);
        f.open(QIODevice::WriteOnly);
        // Resizing sets a 200 MB length of zero bytes without writing any data.
        f.resize(qint64(200) * 1024 * 1024);
    }
    const QString fifo = dir.filePath(QStringLiteral("fifo.hlp"));
    ::mkfifo(QFile::encodeName(fifo).constData(), 0600);
    const QString zero = dir.filePath(QStringLiteral("zero.hlp"));
    // A symbolic link whose target yields zero bytes without end when read.
    QFile::link(QStringLiteral("/dev/zero"), zero);
    for (const auto &[name, path] : {std::pair{"200 MB file", huge}, std::pair{"FIFO", fifo},
                                     std::pair{"link to /dev/zero", zero}}) {
        QElapsedTimer t;
        t.start();
        // Only readHelpFile is timed for these three cases, not the window.
        const platform::HelpFile h = platform::readHelpFile(path);
        std::printf("%-18s refused in %.3f ms: %s\n", name, t.nsecsElapsed() / 1e6,
                    qPrintable(h.problem));
    }
    return 0;
}
