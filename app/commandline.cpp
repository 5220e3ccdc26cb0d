#include "app/commandline.h"

#include <cstdio>

#ifndef TARVO_VERSION
#define TARVO_VERSION "0"
#endif

namespace app {

namespace {

const char *const Usage = "Usage: tarvo [--help | --version]\n";

const char *const Help =
    "Usage: tarvo [--help | --version]\n"
    "\n"
    "Tarvo shows and organises the JPEG pictures of a digital camera in a\n"
    "window drawn as the back of the camera. It opens on the folder it is\n"
    "started in; change into your picture folder first, or use tarvo-open\n"
    "FOLDER. Its memo file Tarvo.det lies in that folder; its help file\n"
    "Tarvo.hlp is looked for there, then in the program's data folder.\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "See tarvo(1) for the keys and the environment.\n";

} // namespace

CommandLineResult parseCommandLine(const QStringList &args, const QString &version)
{
    CommandLineResult r;
    if (args.isEmpty())
        return r;
    r.run = false;
    if (args.size() == 1 && args[0] == QLatin1String("--help")) {
        r.out = QString::fromLatin1(Help);
    } else if (args.size() == 1 && args[0] == QLatin1String("--version")) {
        r.out = QStringLiteral("tarvo %1\n").arg(version);
    } else {
        r.exitCode = 2;
        r.err = QStringLiteral("tarvo: unexpected argument \u2018%1\u2019\n").arg(args[0]) +
                QString::fromLatin1(Usage);
    }
    return r;
}

int handleCommandLine(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const CommandLineResult r = parseCommandLine(args, QStringLiteral(TARVO_VERSION));
    if (r.run)
        return -1;
    std::fputs(r.out.toLocal8Bit().constData(), stdout);
    std::fputs(r.err.toLocal8Bit().constData(), stderr);
    std::fflush(stdout);
    return r.exitCode;
}

} // namespace app
