// SPDX-License-Identifier: GPL-3.0-or-later
// The OK button, the exposure summary and the memo file, as seen from the
// camera window.

#include <QLocale>

#include "app/roriruv1.h"
#include "app/shared.h"
#include "browse/lists.h"
#include "details/exif.h"
#include "details/infoblock.h"
#include "details/memofile.h"
#include "details/summary.h"
#include "fs/fileio.h"
#include "fs/filenames.h"

namespace app {

using details::MemoBackupName;
using details::MemoFileName;

namespace {
bool samePath(const QString &a, const QString &b)
{
    return !a.isEmpty() && fs::cleanPath(a) == fs::cleanPath(b);
}

// The names a recalled Exif memo line may begin with: the one looked for and
// the one memorized.
QList<QByteArray> memoNamesOf(const QString &listedName)
{
    return {details::recallKey(listedName), fs::memoName(listedName)};
}

// Loading and recalling tell the same way why the memo file's lines stay
// out of reach.
QString unreadableMemoText(const QString &error)
{
    return QStringLiteral("The memorized exposure details in %1 could not be read: %2")
        .arg(MemoFileName, error);
}

// Whether details were memorized for the picture listed as `listedName`. A
// memo file that cannot be read holds none that could be recalled; the
// recall says why when the user asks for them, and the log says so now.
bool memorizedFor(const QString &listedName)
{
    const details::RecallResult found = details::recallPicture(MemoFileName, listedName);
    if (!found.error.isEmpty())
        qCWarning(fs::lcFiles, "Cannot look for memorized details in %s: %s",
                  qUtf8Printable(fs::quoted(MemoFileName)), qUtf8Printable(found.error));
    return found.ownLines > 0;
}
} // namespace

// The details list came from the picture on the screen, which is the file
// list's entry at CurrentIndex: memorizing and recalling act on nothing else.
bool Roriruv1::detailsAreOfShownPicture() const
{
    return currentIsShown() && samePath(state.InfoPicturePath, state.ShownPicturePath);
}

void Roriruv1::Command4_Click()
{
    state.List1.clear();
    // A picture of another folder at CurrentIndex is not the one on the screen.
    if (!currentIsShown())
        return;
    state.InfoPicturePath = fullPathOf(state.CurrentIndex);
    state.InfoOffset = 0;
    // A file that cannot be opened or read has no block: no-details mode.
    const details::InfoBlock block = BlockSearch.take(state.InfoPicturePath);
    state.InfoOffset = block.infoOffset;
    state.List1 = block.entries;
    if (details::hasDetails(state.List1)) {
        ShowDetailsSummary();
        return;
    }
    // No block: the exposure the camera wrote in the picture's Exif, unless
    // details were memorized for the picture. Those stay within reach: the
    // no-details mode, where a double click recalls them, wins.
    const details::ExifFacts exif = details::readExifFacts(state.InfoPicturePath);
    if (exif.hasExposure() && !memorizedFor(File1->entry(state.CurrentIndex))) {
        state.List1 = details::exifEntries(exif);
        ShowDetailsSummary();
        return;
    }
    ShowNoDetails();
}

void Roriruv1::ShowDetailsSummary()
{
    std::optional<qint64> length;
    if (const fs::EntryInfo file = fs::lookAt(state.InfoPicturePath, fs::Links::Follow);
        file.isRegular())
        length = file.size;
    if (details::isExifDetails(state.List1, memoNamesOf(File1->entry(state.CurrentIndex)))) {
        Label2->setCaption(details::buildExifSummary(details::factsFromEntries(state.List1), length,
                                                     QLocale::system()));
        return;
    }
    Label2->setCaption(details::buildSummary(state.List1, length, QLocale::system()));
}

void Roriruv1::Label2_DblClick()
{
    if (Shape3->borderColour() != ViewfinderLit)
        return;
    if (state.Timer1Enabled) {
        RecallDetails();
        return;
    }
    // Memorize: only the shown picture's own details, under its own name.
    if (!detailsAreOfShownPicture())
        return;
    const QString name = File1->entry(state.CurrentIndex);
    const details::MemoChange added =
        details::appendMemoLine(MemoFileName, details::memoLine(fs::memoName(name), state.List1));
    if (!added.ok) {
        tell(QStringLiteral("The exposure details could not be memorized in %1: %2")
                 .arg(MemoFileName, added.error),
             platform::MsgIcon::Error);
    }
}

void Roriruv1::RecallDetails()
{
    state.List1.clear();
    // The lamps blink for the picture whose block the OK button read; once
    // another picture is on the screen, or the lists show another folder,
    // there is nothing to recall for.
    if (!detailsAreOfShownPicture())
        return;
    const details::RecallResult found =
        details::recallPicture(MemoFileName, File1->entry(state.CurrentIndex));
    if (!found.error.isEmpty()) {
        tell(unreadableMemoText(found.error), platform::MsgIcon::Error);
        return;
    }
    if (found.matchedLines == 0)
        return;
    state.List1 = found.entries;
    Shape6->hide();
    ShowDetailsSummary();
}

void Roriruv1::LoadMemoList()
{
    // A memo file that cannot be read whole loads as empty, so that nothing
    // saves a list that lacks lines; the user learns why its lines stay.
    details::MemoRead read = details::readMemoFile(MemoFileName);
    state.List2 = std::move(read.list);
    if (!read.ok())
        tell(unreadableMemoText(read.error), platform::MsgIcon::Error);
}

bool Roriruv1::SaveMemoList()
{
    // The list's edits go onto the file as it is now: lines another program
    // added since the load stay.
    details::MemoSave saved = details::saveMemoFile(MemoFileName, MemoBackupName, state.List2);
    if (saved.ok) {
        state.List2 = std::move(saved.written);
        return true;
    }
    tell(QStringLiteral("The memorized exposure details could not be saved in %1: %2")
             .arg(MemoFileName, saved.error),
         platform::MsgIcon::Error);
    return false;
}

} // namespace app
