// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/commandline.h"

#include <cerrno>
#include <cstdio>

#include "fs/fileio.h"
#include "fs/filenames.h"
#include "pictures/loader.h"

#ifndef TARVO_VERSION
// A build that defines no version makes --version print "tarvo 0".
#define TARVO_VERSION "0"
#endif

namespace app {

namespace {

const char *const Usage = "Usage: tarvo [FOLDER | PICTURE]\n"
                          "       tarvo --help | --version\n";

const char *const Help = "Usage: tarvo [FOLDER | PICTURE]\n"
                         "       tarvo --help | --version\n"
                         "\n"
                         "Tarvo shows and organises the JPEG pictures of a digital camera in a\n"
                         "window drawn as the back of the camera. It opens on FOLDER, or on the\n"
                         "folder of PICTURE and shows that picture; without either, on the folder\n"
                         "it is started in. Its memo file Tarvo.det lies in that folder; its help\n"
                         "file Tarvo.hlp is looked for there, then in the program's data folder.\n"
                         "\n"
                         "  --help     show this text and exit\n"
                         "  --version  show the version and exit\n"
                         "  --         end of options: the next argument is a folder or picture\n"
                         "\n"
                         "See tarvo(1) for the keys and the environment.\n";

// Misuse ends with exit code 2: the reason, then the short usage, both for standard error.
CommandLineResult usageError(const QString &why)
{
    CommandLineResult r;
    r.run = false;
    r.exitCode = 2;
    r.err = QStringLiteral("tarvo: %1\n").arg(why) + QString::fromLatin1(Usage);
    return r;
}

} // namespace

// Only one argument, or "--" and one name, is accepted. For example, [] runs on the current
// folder; ["--help"] prints the help and exits with 0; ["--help", "x"] fails at the dash test;
// ["a", "b"] fails naming b after a; ["--", "-x"] opens "-x".
CommandLineResult parseCommandLine(const QStringList &args, const QString &version)
{
    CommandLineResult r;
    // No arguments: the default result runs with no place named.
    if (args.isEmpty())
        return r;
    const QString &first = args[0];
    if (args.size() == 1 && first == QLatin1String("--help")) {
        r.run = false;
        r.out = QString::fromLatin1(Help);
    } else if (args.size() == 1 && first == QLatin1String("--version")) {
        r.run = false;
        r.out = QStringLiteral("tarvo %1\n").arg(version);
    } else if (first == QLatin1String("--") && args.size() == 2 && !args[1].isEmpty()) {
        r.place = args[1];
    } else if (first.startsWith(QLatin1Char('-')) || first.isEmpty()) {
        return usageError(
            QStringLiteral("unexpected argument \u2018%1\u2019").arg(fs::displayName(first)));
    } else if (args.size() > 1) {
        return usageError(QStringLiteral("unexpected argument \u2018%1\u2019 after \u2018%2\u2019")
                              .arg(fs::displayName(args[1]), fs::displayName(first)));
    } else {
        r.place = first;
    }
    return r;
}

EnteredPlace enterPlace(const QString &place)
{
    // A name need not be valid text: it reaches the system as its bytes.
    EnteredPlace entered;
    // Links are followed, so a link to a folder counts as a folder and a link to a file as a
    // picture.
    const fs::EntryInfo there = fs::lookAt(place, fs::Links::Follow);
    if (!there.exists()) {
        // When the place does not exist, the reason comes from the error code of the lookup.
        entered.error = fs::describeErrno(there.errorCode);
        return entered;
    }
    const QString absolute = fs::absolutePath(place);
    const bool isFolder = there.isFolder();
    const qsizetype slash = absolute.lastIndexOf(QLatin1Char('/'));
    // A picture's folder is the text before its last slash: "/home/a/p.jpg" gives "/home/a". A
    // slash at the start ("/p.jpg") or none at all gives the root, not an empty name.
    const QString folder =
        isFolder ? absolute : (slash <= 0 ? QStringLiteral("/") : absolute.left(slash));
    // The program's working folder is changed here, so paths resolved later start from this
    // folder.
    if (const fs::FileResult changed = fs::changeFolder(folder); !changed.ok) {
        entered.error = changed.error;
        return entered;
    }
    entered.ok = true;
    // The picture is kept as an absolute path so that it still names the same file after the
    // change of folder.
    if (!isFolder)
        entered.picture = absolute;
    return entered;
}

int handleCommandLine(int argc, char **argv, QString *picture)
{
    QStringList args;
    // Index 0 is the program's own name and is skipped.
    for (int i = 1; i < argc; ++i)
        args << fs::fromNative(argv[i]);
    CommandLineResult r = parseCommandLine(args, QStringLiteral(TARVO_VERSION));
    // Help, version and usage errors are settled without touching the file system.
    if (r.run && !r.place.isEmpty()) {
        const EnteredPlace entered = enterPlace(r.place);
        // A picture named must be one by its bytes, whatever its name says.
        const QString notAPicture = entered.ok && !entered.picture.isEmpty()
                                        ? pictures::notAPictureReason(entered.picture)
                                        : QString();
        // A folder leaves entered.picture empty, so the picture handed back is empty too.
        if (entered.ok && notAPicture.isEmpty()) {
            *picture = entered.picture;
        } else if (entered.ok) {
            r.run = false;
            r.exitCode = 1;
            r.err = QStringLiteral("tarvo: cannot open \u2018%1\u2019: %2\n")
                        .arg(fs::displayName(r.place), notAPicture);
        } else {
            r.run = false;
            r.exitCode = 1;
            r.err = QStringLiteral("tarvo: cannot open \u2018%1\u2019: %2\n")
                        .arg(fs::displayName(r.place), entered.error);
        }
    }
    // -1 tells the caller to open the window; nothing has been printed.
    if (r.run)
        return -1;
    // The help or version text that cannot be written (a full disk, a closed
    // output) is a failure, not a success.
    const bool written =
        std::fputs(r.out.toLocal8Bit().constData(), stdout) >= 0 && std::fflush(stdout) == 0;
    // errno is read at once, before the write to standard error below can change it.
    const int writeError = errno;
    // The error text is empty after --help and --version, so this writes nothing then.
    std::fputs(r.err.toLocal8Bit().constData(), stderr);
    // Only a run that would succeed is turned into a failure; an error exit keeps its own code.
    if (!written && r.exitCode == 0) {
        std::fprintf(stderr, "tarvo: cannot write the text: %s\n",
                     qPrintable(fs::describeErrno(writeError)));
        return 1;
    }
    return r.exitCode;
}

} // namespace app
