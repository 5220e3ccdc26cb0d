// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command line: `tarvo [FOLDER | PICTURE]`. The program runs in the
// folder named (a picture's own folder), as if started there: its lists open
// on it, and its memo file and help file are that folder's. A picture named
// is shown at once. --help and --version answer without a window.

#include <QString>
#include <QStringList>

namespace app {

struct CommandLineResult {
    bool run = true;  // go on and open the window
    int exitCode = 0; // when not run
    QString out;      // text for standard output
    QString err;      // text for standard error
    QString place;    // the folder or picture named, empty for none
};

// `args` without the program name.
CommandLineResult parseCommandLine(const QStringList &args, const QString &version);

struct EnteredPlace {
    bool ok = false;
    QString picture; // the picture to show, empty for a folder
    QString error;   // the system's reason, when not ok
};

// Changes into the folder of `place` (itself when it is a folder).
EnteredPlace enterPlace(const QString &place);

// Parses argv and enters the place named, before any window or display is
// touched. Returns -1 to go on (with the picture to show, if any), else the
// exit code after printing. A picture named that is none by its first bytes
// (pictures::notAPictureReason()) ends the program with 1 and the reason.
int handleCommandLine(int argc, char **argv, QString *picture);

} // namespace app
