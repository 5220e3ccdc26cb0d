// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The camera window's own variables. Every handler reads and writes them
// directly; flags that a control holds (title line text, lamp colours,
// panel visibility ...) stay in the control and are not copied here.

#include <QByteArray>
#include <QList>
#include <QString>

#include "details/memofile.h"
#include "pictures/loader.h"

namespace app {

struct WindowState {
    // Index into the file list, which can hold more than 32767 pictures;
    // Form_Load sets -1.
    qint32 CurrentIndex = 0;
    // The name of the current entry after it went from the folder on disk
    // (browse/navigation.cpp, File1_Follow): CurrentIndex is then the entry
    // before its place, the plus button shows the one after it and the minus
    // button the one before. Empty otherwise.
    QString GoneEntry;
    QString CurrentPicturePath;
    // Full path of the picture on the camera screen (the multi view reuses
    // CurrentPicturePath for its thumbnails); empty while none is shown.
    QString ShownPicturePath;
    pictures::Picture CurrentPicture;
    qint16 Orientation = 0;      // sign of width - height of the shown picture
    qint16 ThumbOrientation = 0; // the same for the thumbnail being placed
    bool PictureShown = false;
    bool SlideShowStop = false;
    qint16 ZoomMode = 0; // 2 = with remarks, 3 = picture only
    qint32 InfoOffset = 0;
    QString InfoPicturePath;
    qint16 LastPictureNumber = 0;
    // The folder a download from the card copies into: the file list's
    // folder when it started.
    QString DownloadTarget;
    // The folder list's place when a download started, to go back to after.
    QString SavedDirPath;

    // The hidden lists: the details list and the memo list (the memo file's
    // lines, each keeping its own line end).
    QList<QByteArray> List1;
    details::MemoList List2;

    // The status lamps are blinking (a flag, never a running timer).
    bool Timer1Enabled = false;
};

} // namespace app
