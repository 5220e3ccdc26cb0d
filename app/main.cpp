// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>

#include "app/commandline.h"
#include "app/platformchoice.h"
#include "app/roriruv1.h"
#include "details/memofile.h"
#include "fs/fileops.h"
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
    if (!picture.isEmpty())
        window.showPictureFile(picture);
    return application.exec();
}
