// SPDX-License-Identifier: GPL-3.0-or-later
// The transfer panel, the download from the card, rename and delete, as seen
// from the camera window.

#include <QLineEdit>

#include <algorithm>
#include <utility>

#include "app/roriruv1.h"
#include "app/shared.h"
#include "browse/lists.h"
#include "files/download.h"
#include "files/picturenames.h"
#include "files/rename.h"
#include "fs/fileio.h"
#include "fs/filenames.h"
#include "fs/fileops.h"
#include "fs/listing.h"
#include "platform/drives.h"

namespace app {

namespace {

const QString DownLoadCaption = QStringLiteral("DownLoad");
const QString RenameCaption = QStringLiteral("Rename");
const QString CancelMemoText = QStringLiteral("Cancel memorized exposure details ?");

// Whether `path` lies on the drive whose root is `root`.
bool onDrive(const QString &path, const QString &root)
{
    const QString r = fs::cleanPath(root);
    if (r == QLatin1String("/"))
        return path.startsWith(r);
    return path == r || path.startsWith(r + QLatin1Char('/'));
}

// The file list's entry that the rename and the erase act on: the one at
// CurrentIndex, and only while it is the picture on the camera screen.
QString shownPictureEntry(const Roriruv1 &w)
{
    return w.currentIsShown() ? w.File1->entry(w.state.CurrentIndex) : QString();
}

} // namespace

// --- transfer panel

void Roriruv1::Label3_DblClick()
{
    desktop.beep();
    if (Dir1->isHidden())
        Command1_Click();
    Frame1->show();
    if (!pictureIsShown()) {
        Command3->setText(DownLoadCaption);
    } else {
        Command3->setText(RenameCaption);
        Text1->clear();
        if (QWidget *before = focusWidget(); before != Text1 && before != Command3)
            FocusBeforeNameBox = before;
        Text1->setFocus();
        state.List2.clear();
    }
}

void Roriruv1::Label3_Change()
{
    if (pictureIsShown())
        Command3->setText(RenameCaption);
    showTitleLineWhole();
}

void Roriruv1::Command3_Click()
{
    const QString caption = Command3->text();
    if (caption == DownLoadCaption)
        DownloadFromCard();
    else if (caption == RenameCaption)
        RenamePicture();
}

void Roriruv1::Text1_Change()
{
    // No maximum length on the box itself: a pasted long text must be
    // noticed, not cut short quietly.
    if (Text1->text().size() > files::NewNameLength) {
        desktop.beep();
        Text1->clear();
    }
}

// --- download

void Roriruv1::DownloadFromCard()
{
    // The lists are read by the download itself.
    browse::FileList::Hold hold(*File1);
    state.DownloadTarget = File1->path();
    state.SavedDirPath = Dir1->path();

    File1->setPatterns({files::PicturePattern});
    const QString targetUnread = File1->error();
    const files::LastNumber last = files::lastPictureNumber(File1->entries());
    // The file list lists every picture again; the download takes the card's
    // JPEG pictures from it.
    File1->setPatterns(fs::picturePatterns());
    if (!targetUnread.isEmpty()) {
        // Its last picture is unknown: the copies could not carry on its
        // numbering.
        tell(QStringLiteral("Nothing was downloaded: the folder %1 cannot be read: %2")
                 .arg(fs::displayName(state.DownloadTarget), targetUnread),
             platform::MsgIcon::Error);
        return;
    }
    if (!last.fits()) {
        // LastPictureNumber holds 16 bits: a larger number cannot be carried on.
        tell(files::lastNumberTooLargeMessage(last), platform::MsgIcon::Error);
        return;
    }
    state.LastPictureNumber = qint16(last.number);

    // Copies that a download cut short left behind, on file systems that
    // have no unnamed files (vfat, exfat).
    fs::removeCopyLeftovers(state.DownloadTarget);

    // The copies service no events: show the status before they start.
    Text1->setText(files::WaitText);
    Text1->repaint();

    // Every failure shows the error message, then what went wrong when
    // there is more to say.
    auto fail = [this](const QString &why = QString()) {
        tell(files::DownloadErrorText, platform::MsgIcon::Error, files::DownloadErrorTitle);
        if (!why.isEmpty())
            tell(why, platform::MsgIcon::Information);
    };
    auto unreadable = [](const QString &what, const QString &why) {
        return QStringLiteral("%1 cannot be read: %2").arg(what, why);
    };

    const QString card = desktop.cardDrive();
    if (card.isEmpty()) {
        // No card drive at all: the same as a drive that cannot be read.
        tell(DeviceUnavailableText, platform::MsgIcon::Error);
        fail();
        return;
    }
    // The card is searched from its root folder, wherever the lists last
    // were on it.
    rememberDriveFolder(card, card);
    Drive1->setDrive(card);
    // Lists already on the card drive raise no drive change: to its root here.
    if (onDrive(Dir1->path(), card) && !Dir1->setPath(card))
        tell(DeviceUnavailableText, platform::MsgIcon::Error);
    if (!onDrive(Dir1->path(), card) || Dir1->path() != fs::cleanPath(card) ||
        !platform::driveReadable(card)) {
        // A card that is there but cannot be listed: say why.
        const fs::Listing root = fs::listSubfolders(card);
        fail(fs::lookAt(card).exists() && !root.ok()
                 ? unreadable(QStringLiteral("The card %1").arg(fs::displayName(card)), root.error)
                 : QString());
        return;
    }

    const QStringList subfolders = Dir1->subfolders();
    if (subfolders.isEmpty()) {
        fail();
        return;
    }
    const QString cardFolderName = files::cardFolderName(Dir1->path(), subfolders);
    const QString cardFolderText =
        QStringLiteral("The card's folder %1").arg(fs::displayName(cardFolderName));
    if (const QString refusal = files::cardFolderRefusal(Dir1->path(), cardFolderName);
        !refusal.isEmpty()) {
        fail(refusal);
        return;
    }
    if (!Dir1->setPath(fs::joinPath(Dir1->path(), cardFolderName))) {
        fail(unreadable(cardFolderText, Dir1->error()));
        return;
    }
    if (!File1->error().isEmpty()) {
        fail(unreadable(cardFolderText, File1->error()));
        return;
    }

    // A card folder without pictures of its own may hold today's DCF folders
    // (DCIM/100CANON): then their pictures are copied, numbered in order.
    const files::CardPictures pictures =
        files::cardPictures(Dir1->path(), files::cardPictureNames(File1->entries()));
    if (!pictures.error.isEmpty()) {
        fail(unreadable(cardFolderText, pictures.error));
        return;
    }
    const files::DownloadOutcome outcome = files::downloadPictures(
        Dir1->path(), pictures, state.DownloadTarget, state.LastPictureNumber);
    const QString skipped = files::skippedMessage(outcome);
    if (!outcome.ok()) {
        QStringList why;
        if (outcome.failure == files::DownloadOutcome::Failure::CopyFailed)
            why << QStringLiteral("%1 could not be copied: %2")
                       .arg(fs::displayName(outcome.failedCardName), outcome.error);
        else if (outcome.failure == files::DownloadOutcome::Failure::TargetUnreadable)
            why << unreadable(
                QStringLiteral("The folder %1").arg(fs::displayName(state.DownloadTarget)),
                outcome.error);
        why << files::unreadFoldersMessage(pictures) << skipped;
        why.removeAll(QString());
        fail(why.join(QStringLiteral("\n\n")));
        return;
    }
    if (!pictures.complete()) {
        // Pictures that were to come stayed on the card: no DONE.
        fail(files::dcfEndMessage(outcome, pictures));
        return;
    }

    Text1->setText(files::DoneText);

    const QString targetDrive = platform::driveOf(desktop.drives(), state.DownloadTarget).root;
    if (!targetDrive.isEmpty())
        Drive1->setDrive(targetDrive);
    Dir1->setPath(state.SavedDirPath);
    // Back in the folder the lists already show (a folder of the card), no
    // change is raised: the file list must still show the copies.
    if (File1->path() == state.DownloadTarget)
        File1->refresh();

    const QString end = pictures.inDcfFolders() ? files::dcfEndMessage(outcome, pictures) : skipped;
    if (!end.isEmpty())
        tell(end, platform::MsgIcon::Information);
}

// --- rename

void Roriruv1::RenamePicture()
{
    const QString oldFileName = shownPictureEntry(*this);
    if (oldFileName.isEmpty())
        return;
    const QString typed = Text1->text();
    if (typed.isEmpty()) {
        Text1->setFocus();
        return;
    }
    QString why;
    if (!files::isAcceptableTypedName(typed, &why)) {
        tell(why + QStringLiteral(" Unable to rename"), platform::MsgIcon::None);
        return;
    }
    // The list is read by the rename itself, not while it asks or tells.
    browse::FileList::Hold hold(*File1);
    const QString oldBase = files::baseName(oldFileName);
    const QString newBase = files::paddedNewName(typed);
    const QString folder = File1->path();
    // The names before the rename decide which memo line is the picture's.
    const QStringList folderNames = File1->entries();

    const files::PictureRename renamed = files::renamePictureFile(folder, oldFileName, newBase);
    const QString &newFileName = renamed.newFileName;
    switch (renamed.result) {
    case files::RenameResult::Renamed:
        break;
    case files::RenameResult::NameTaken:
        tell(files::RenameExistsText, platform::MsgIcon::None);
        return;
    case files::RenameResult::Failed:
        tell(QStringLiteral("%1 could not be renamed: %2")
                 .arg(fs::displayName(oldFileName), renamed.error),
             platform::MsgIcon::Error);
        return;
    }

    // Only the picture's own line follows it; a memo file without one is
    // left alone.
    LoadMemoList();
    if (!state.List2.isEmpty() &&
        files::renameMemoEntry(state.List2, oldFileName, newBase, folderNames) && !SaveMemoList()) {
        // The memo line still names the old file: give the file its name
        // back, so that file, memo line and title line go on agreeing.
        const fs::RenameOutcome back = fs::renameNoReplace(fs::joinPath(folder, newFileName),
                                                           fs::joinPath(folder, oldFileName));
        if (back.ok) {
            File1->refresh();
            return;
        }
        // It keeps the new name: the window follows the file, and the user
        // learns that its memo line still names the old one.
        tell(QStringLiteral("%1 could not get its old name %2 back: %3")
                 .arg(fs::displayName(newFileName), fs::displayName(oldFileName), back.error),
             platform::MsgIcon::Error);
    }

    // The title line shows names in their shown form.
    Label3->setCaption(files::renamedTitleLine(Label3->caption(), fs::displayName(oldBase),
                                               fs::displayName(newBase)));
    File1->refresh();

    // The new name can sort elsewhere: keep CurrentIndex on the picture.
    const qsizetype index = File1->entries().indexOf(newFileName);
    if (index >= 0)
        state.CurrentIndex = qint32(index);
    const QString newPath = fs::joinPath(folder, newFileName);
    state.CurrentPicturePath = newPath;
    state.ShownPicturePath = newPath;
    // The details read last stay this picture's only if they were read from it.
    const QString oldPath = fs::joinPath(folder, oldFileName);
    if (fs::cleanPath(state.InfoPicturePath) == fs::cleanPath(oldPath))
        state.InfoPicturePath = newPath;
    showTitleLineWhole();
    leaveNameBox();
}

void Roriruv1::leaveNameBox()
{
    QWidget *now = focusWidget();
    if (now != Text1 && now != Command3)
        return;
    QWidget *back = FocusBeforeNameBox;
    FocusBeforeNameBox = nullptr;
    // A control that went away or was hidden since: the menu button, where
    // the focus starts.
    if (!back || !back->isVisibleTo(this) || !back->isEnabled() || back == Text1)
        back = Command1;
    back->setFocus();
}

// --- delete

void Roriruv1::Command5_Click()
{
    const QString fileName = shownPictureEntry(*this);
    if (fileName.isEmpty())
        return;
    const QString path = fullPathOf(state.CurrentIndex);
    // CurrentIndex and the list are the erase's own until it has shown the
    // next picture: no reading of the folder while it asks.
    browse::FileList::Hold hold(*File1);

    const platform::TrashOutcome moved = desktop.moveToTrash(this, path);
    switch (moved.result) {
    case platform::TrashResult::Moved:
        break;
    case platform::TrashResult::Declined:
        return;
    case platform::TrashResult::Failed:
        tell(QStringLiteral("%1 could not be moved to the trash: %2")
                 .arg(fs::displayName(fileName), moved.error),
             platform::MsgIcon::Error);
        return;
    }
    if (fs::entryExists(path))
        return;

    desktop.beep();
    // Only this erase can be undone from now on.
    m_lastErase = {moved.trashed, path, {}, -1};

    LoadMemoList();
    const int line = files::findMemoLine(state.List2.lines(), fileName, File1->entries());
    if (line >= 0 && ask(CancelMemoText)) {
        const QByteArray cancelled = state.List2.at(line);
        state.List2.removeAt(line);
        if (SaveMemoList()) {
            m_lastErase.memoLine = cancelled;
            m_lastErase.memoIndex = line;
        }
    }

    File1->refresh();
    // The picture that followed the deleted one now stands at its place, by
    // name (another program may have changed the folder while the erase
    // asked); step back one first so that the plus button shows it instead
    // of skipping it.
    const QStringList &entries = File1->entries();
    const auto deletedIndex =
        qint32(std::lower_bound(entries.cbegin(), entries.cend(), fileName, fs::sortsBefore) -
               entries.cbegin());
    state.CurrentIndex = deletedIndex - 1;
    pressPlus();
    if (state.CurrentIndex != deletedIndex) {
        state.CurrentIndex = deletedIndex;
        // Nothing came after it: the deleted picture must not stay on the
        // screen for the other buttons to act on.
        ClearDisplay();
        Label3->setCaption(TitleStartText);
    }
}

// --- undo of the erase

void Roriruv1::UndoErase()
{
    if (m_lastErase.path.isEmpty()) {
        tell(QStringLiteral("There is no erase to undo."), platform::MsgIcon::Information);
        return;
    }
    const QString name = fs::displayName(m_lastErase.path.section(QLatin1Char('/'), -1));
    // The list is read by the undo itself, not while it tells.
    browse::FileList::Hold hold(*File1);
    const platform::RestoreOutcome restore = desktop.restoreFromTrash(m_lastErase.trashed);
    const QString &error = restore.error;
    switch (restore.result) {
    case platform::RestoreResult::Restored:
        break;
    case platform::RestoreResult::NameTaken:
        // Kept: once the name is free again, the undo can be tried again.
        tell(QStringLiteral("%1 was not put back from the trash: %2. Nothing was replaced.")
                 .arg(name, error),
             platform::MsgIcon::Error);
        return;
    case platform::RestoreResult::Gone:
        m_lastErase = {};
        tell(QStringLiteral("%1 cannot be put back: %2.").arg(name, error),
             platform::MsgIcon::Error);
        return;
    case platform::RestoreResult::Failed:
        tell(QStringLiteral("%1 was not put back from the trash: %2.").arg(name, error),
             platform::MsgIcon::Error);
        return;
    }
    const ErasedPicture erased = std::exchange(m_lastErase, {});

    // The memo line goes back where it was; lines written since stay.
    if (!erased.memoLine.isEmpty()) {
        LoadMemoList();
        if (state.List2.isFromFile()) {
            state.List2.insert(erased.memoIndex, erased.memoLine);
            SaveMemoList();
        }
    }
    if (!showPictureFile(erased.path))
        File1->refresh();
}

} // namespace app
