// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>

#include <cstdio>

#include "app/commandline.h"
#include "app/platformchoice.h"
#include "app/roriruv1.h"
#include "details/memofile.h"
#include "fs/filenames.h"
#include "fs/fileops.h"
#include "fs/listing.h"
#include "pictures/loader.h"
#include "platform/desktopplatform.h"

int main(int argc, char *argv[])
{
    QString picture; // named on the command line; its folder is now the current one
    if (const int code = app::handleCommandLine(argc, argv, &picture); code >= 0)
        return code;
    if (!app::applyPlatformChoice())
        return 1;
    int qtArgc = 1; // the arguments are all ours: a folder named "-style" is no Qt option
    app::watchDisplayOpening();
    QApplication application(qtArgc, argv);
    app::displayOpened();
    QApplication::setApplicationName(QStringLiteral("TarvoProX1"));
    QGuiApplication::setDesktopFileName(QStringLiteral(TARVO_APP_ID));
    pictures::setUpPictureLoading();

    // A rewrite of the memo file that was cut short leaves only its backup.
    details::recoverMemoFile(details::MemoFileName, details::MemoBackupName);
    // A download cut short where the folder has no unnamed files leaves
    // hidden partial copies.
    fs::removeCopyLeftovers(QStringLiteral("."));

    platform::DesktopPlatform desktop;
    app::Roriruv1 window(desktop);
    window.move(0, 0);
    window.show();
    if (!picture.isEmpty() && !window.showPictureFile(picture)) {
        // A picture whose name the file list does not take (a JPEG named
        // x.dat) would leave an empty screen with no word of why.
        const QString why =
            QStringLiteral("tarvo: cannot show \u2018%1\u2019: only %2 files are shown\n")
                .arg(fs::displayName(picture), fs::picturePatterns().join(QStringLiteral(", ")));
        std::fputs(why.toLocal8Bit().constData(), stderr);
        return 1;
    }
    return application.exec();
}
