// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The tools' command lines: --help (or -h) prints the usage on stdout and
// ends the tool with status 0; an unknown option, a missing option value or
// a wrong number of arguments prints what is wrong and the usage on stderr
// and ends it with status 2. A lone "--" ends the options, for a folder
// whose name begins with a dash.

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

namespace tools {

// Parses the application's arguments into `parser`, which holds the tool's
// own options. True when the tool should go on with exactly `positional`
// arguments; otherwise false with the status to end with in `status`.
inline bool parseCommandLine(QCommandLineParser &parser, const char *usage, qsizetype positional,
                             int *status)
{
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help."));
    parser.addOption(help);
    const QString name = QCoreApplication::applicationName();
    if (!parser.parse(QCoreApplication::arguments())) {
        std::fprintf(stderr, "%s: %s\n%s", qPrintable(name), qPrintable(parser.errorText()), usage);
        *status = 2;
        return false;
    }
    if (parser.isSet(help)) {
        std::fputs(usage, stdout);
        *status = 0;
        return false;
    }
    if (parser.positionalArguments().size() != positional) {
        std::fprintf(stderr, "%s: expected %lld argument(s)\n%s", qPrintable(name),
                     static_cast<long long>(positional), usage);
        *status = 2;
        return false;
    }
    return true;
}

} // namespace tools
