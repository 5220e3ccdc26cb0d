// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>

#include <cstdio>
#include <thread>

#include "app/commandline.h"
#include "app/platformchoice.h"
#include "app/roriruv1.h"
#include "app/warmup.h"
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
    pictures::setUpPictureLoading();
    // The picture named is planned and decoded while the application, its
    // fonts and the window are made; the window takes it over when it shows
    // it (unless the file changed meanwhile, or the screen's ratio is not
    // the one guessed here).
    // The window's fonts and artwork are readied by the same thread once the
    // picture is decoded, or by a thread of their own; what the window needs
    // before then, it does itself.
    std::shared_ptr<pictures::PictureCache::Early> first;
    std::jthread warmUp;
    if (!picture.isEmpty()) {
        first = pictures::PictureCache::decodeEarly(
            {fs::absolutePath(picture), pictures::LargestView, app::likelyDevicePixelRatio(),
             pictures::Sizing::Cover},
            app::warmUpWindow);
    } else {
        pictures::PictureCache::prepareEarlyThreads();
        warmUp = std::jthread(app::warmUpWindow);
    }
    int qtArgc = 1; // the arguments are all ours: a folder named "-style" is no Qt option
    app::watchDisplayOpening();
    QApplication application(qtArgc, argv);
    app::displayOpened();
    QApplication::setApplicationName(QStringLiteral("TarvoProX1"));
    QGuiApplication::setDesktopFileName(QStringLiteral(TARVO_APP_ID));

    // A rewrite of the memo file that was cut short leaves only its backup.
    details::recoverMemoFile(details::MemoFileName, details::MemoBackupName);
    // A download cut short where the folder has no unnamed files leaves
    // hidden partial copies.
    fs::removeCopyLeftovers(QStringLiteral("."));

    app::setUpFonts();
    platform::DesktopPlatform desktop;
    app::Roriruv1 window(desktop);
    window.move(0, 0);
    if (first) {
        window.Pictures.takeOver(std::move(first));
        // The neighbours' decodes ahead would take the cores from the first
        // picture's way to the screen.
        window.holdDecodesAheadUntilShown();
    }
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
