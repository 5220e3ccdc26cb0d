#pragma once
// The command line: the program opens on the folder it is started in and
// takes no arguments; --help and --version answer without a window.

#include <QString>
#include <QStringList>

namespace app {

struct CommandLineResult {
    bool run = true;  // go on and open the window
    int exitCode = 0; // when not run
    QString out;      // text for standard output
    QString err;      // text for standard error
};

// `args` without the program name.
CommandLineResult parseCommandLine(const QStringList &args, const QString &version);

// Parses argv before any window or display is touched. Returns -1 to go on,
// else the exit code after printing.
int handleCommandLine(int argc, char **argv);

} // namespace app
