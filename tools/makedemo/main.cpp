// SPDX-License-Identifier: GPL-3.0-or-later
// makedemo: fills a folder with a dozen pictures as the camera names and
// writes them (PIC00001.JPG ... PIC00012.JPG), each with its own scene, info
// block and modification time, plus the help file.
//
//   makedemo [--help] <folder>

#include "tools/cameragen/cameragen.h"
#include "tools/commandline.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

using cameragen::Light;

namespace {

// Help text handed to tools::parseCommandLine together with the count 1; its first line shows the
// one folder argument the program takes.
const char Usage[] = "usage: makedemo [--help] <folder>\n"
                     "\n"
                     "Fills <folder> (made when missing) with twelve camera-style pictures,\n"
                     "PIC00001.JPG to PIC00012.JPG, and the help file Tarvo.hlp.\n";

// One row per picture. The size, light and seed go to the JPEG generator. The remaining fields
// become info-block rows only when hasBlock is set. Date and time serve both as the taken time and
// as the file's modification time.
struct DemoPicture {
    int width, height;
    Light light;
    bool hasBlock; // false: the no-details mode can be seen on it
    const char *model;
    bool flash;
    // This is the quality shown in the info block; the JPEG itself is always encoded at quality 85
    // (see main).
    int quality;
    int zoom;
    int exposureMicros;
    const char *aperture;
    QDate date;
    QTime time;
};

// Mostly landscape; two portraits, one square, one without a block. The last
// one is the example the title line is usually shown with.
// clang-format off
const DemoPicture Pictures[] = {
    {1600, 1200, Light::Morning, true, "DCHT", false, 2, 257, 4000, "F8", {1998, 10, 24}, {7, 42, 13}},
    {1600, 1200, Light::Noon, true, "DCHT", false, 3, 547, 2000, "F11", {1998, 10, 24}, {12, 3, 55}},
    {1200, 1600, Light::Noon, true, "DCHC", false, 2, 800, 8000, "F5.6", {1998, 10, 25}, {11, 27, 4}},
    {1600, 1200, Light::Evening, true, "DCHC", true, 1, 1332, 33333, "F2.8", {1998, 10, 25}, {18, 14, 40}},
    {1600, 1200, Light::Night, false, "DCHT", false, 2, 547, 8000, "F2.8", {1998, 10, 25}, {22, 51, 2}},
    {1200, 1200, Light::Morning, true, "DCHT", false, 2, 1288, 16000, "F4", {1998, 10, 26}, {8, 9, 31}},
    {1600, 1200, Light::Noon, true, "DCHC", false, 3, 1000, 1000, "F16", {1998, 10, 26}, {13, 36, 18}},
    {1200, 1600, Light::Evening, true, "DCHT", true, 2, 700, 66667, "F2.8", {1998, 10, 27}, {17, 58, 47}},
    {1600, 1200, Light::Night, true, "DCHC", true, 1, 400, 125000, "F2.8", {1998, 10, 28}, {0, 0, 0}},
    {1600, 1200, Light::Morning, true, "DCHT", false, 3, 1100, 5000, "F8", {1998, 10, 28}, {9, 20, 6}},
    {1600, 1200, Light::Evening, true, "DCHC", false, 2, 300, 10000, "F4", {1998, 10, 28}, {19, 2, 59}},
    {1600, 1200, Light::Noon, true, "DCHT", false, 2, 547, 8000, "F5.6", {1998, 10, 29}, {14, 5, 9}},
};
// clang-format on

bool setModified(const QString &path, const QDateTime &when)
{
    // QFile::setFileTime works only on an open file. ReadWrite opens the file without truncating
    // it, so the picture just written is kept.
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    // The && stops early: if the modification time cannot be set, the access time is not tried and
    // the result is false.
    const bool ok = f.setFileTime(when, QFileDevice::FileModificationTime) &&
                    f.setFileTime(when, QFileDevice::FileAccessTime);
    // Closing before returning releases the handle, whatever the outcome.
    f.close();
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    // The application object comes first, because the parser and the QDir calls below rely on Qt
    // being set up.
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    int status = 0;
    // A false result means the program stops here, for example after --help or a bad argument;
    // status then holds the exit code to return.
    if (!tools::parseCommandLine(parser, Usage, 1, &status))
        return status;
    // The first positional argument is the target folder.
    QDir dir(parser.positionalArguments().constFirst());
    // mkpath also creates missing parent folders. An existing folder is reused, and files with the
    // same names in it are replaced.
    if (!dir.exists() && !QDir().mkpath(dir.path())) {
        std::fprintf(stderr, "makedemo: cannot create %s\n", qPrintable(dir.path()));
        return 1;
    }

    // One-based counter: it gives the file name, the generator seed and the picture number row, so
    // picture 7 is PIC00007.JPG with seed 7.
    int number = 0;
    for (const DemoPicture &d : Pictures) {
        ++number;
        // Field width 5, base 10, padded with '0': for example, 12 becomes "PIC00012.JPG".
        const QString name = QStringLiteral("PIC%1.JPG").arg(number, 5, 10, QLatin1Char('0'));
        const QString path = dir.filePath(name);
        // Naive date and time from the table, read as local time, for example 1998-10-24 07:42:13
        // for the first picture.
        const QDateTime when(d.date, d.time);

        cameragen::CameraJpegOptions o;
        o.width = d.width;
        o.height = d.height;
        // The seed is the picture number, so each picture gets its own seed, and the same seed on
        // every run.
        o.seed = quint32(number);
        o.light = d.light;
        o.quality = 85;
        // Only the fifth row has hasBlock false. Its options keep a default infoBlock, which gives
        // the picture without details.
        if (d.hasBlock) {
            cameragen::InfoRows rows;
            rows.exposureMicros = d.exposureMicros;
            rows.flash = d.flash;
            rows.quality = d.quality;
            rows.aperture = d.aperture;
            rows.model = d.model;
            rows.zoom = d.zoom;
            rows.taken = when;
            rows.pictureNumber = number;
            o.infoBlock = cameragen::infoBlockText(rows);
        }
        // A failed write stops the whole run with status 1. Pictures already written stay in the
        // folder.
        if (!cameragen::writeCameraJpeg(path, o)) {
            std::fprintf(stderr, "makedemo: cannot write %s\n", qPrintable(path));
            return 1;
        }
        // A failed time change only prints a warning; the picture stays and the loop goes on.
        if (!setModified(path, when))
            std::fprintf(stderr, "makedemo: cannot set the time of %s\n", qPrintable(path));
        // One progress line per picture: name, size, and either the model or "(no details)".
        std::printf("%s  %dx%d  %s\n", qPrintable(name), d.width, d.height,
                    d.hasBlock ? d.model : "(no details)");
    }

    // TARVO_SOURCE_DIR is a string macro pasted in at compile time, so the help file is read from
    // the source tree.
    const QString helpSource = QStringLiteral(TARVO_SOURCE_DIR "/resources/Tarvo.hlp");
    const QString helpTarget = dir.filePath(QStringLiteral("Tarvo.hlp"));
    // QFile::copy does not overwrite an existing file, so any copy left by an earlier run is
    // removed first.
    QFile::remove(helpTarget);
    if (!QFile::copy(helpSource, helpTarget)) {
        std::fprintf(stderr, "makedemo: cannot copy %s\n", qPrintable(helpSource));
        return 1;
    }
    // The copy takes the source's permissions. Owner write is added so that a later run can remove
    // and replace it.
    QFile::setPermissions(helpTarget, QFile::permissions(helpTarget) | QFileDevice::WriteOwner);
    std::printf("Tarvo.hlp\n");
    return 0;
}
