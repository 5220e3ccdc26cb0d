// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/picturenames.h"

#include <algorithm>
#include <cmath>

#include "fs/filenames.h"
#include "fs/listing.h"

namespace files {

// Turns picture file names into numbers and back, checks the base name a user types, and matches
// memo lines and title lines to a picture when it is renamed. pictureNumber feeds
// lastPictureNumber, which lastPictureNumberOf runs on a folder listing, and newPictureName builds
// a name from a number. A rename checks the typed name with isAcceptableTypedName and builds the
// file name with renamedFileName. renameMemoEntry finds the line with findMemoLine, which relies
// on memoLineBelongsTo, and rewrites it with renamedMemoLine. No state is kept between calls.
int pictureNumber(const QString &fileName)
{
    // Five characters can hold no more than 99999, so no overflow.
    int number = 0;
    // Reads indices 3 to 7 and stops at the first non-digit: for "PIC1.JPG" the view is "1.JPG",
    // so the loop ends at the dot with 1.
    for (const QChar c : QStringView(fileName).mid(3, 5)) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        // Only ASCII digits get past the check, so each step adds 0 to 9.
        number = number * 10 + (c.unicode() - '0');
    }
    return number;
}

LastNumber lastPictureNumber(const QStringList &picNames)
{
    LastNumber last;
    // An empty list leaves number 0 and fromName empty.
    if (!picNames.isEmpty()) {
        last.fromName = picNames.constLast();
        last.number = pictureNumber(last.fromName);
    }
    return last;
}

LastNumber lastPictureNumberOf(const QString &folder)
{
    const fs::Listing names = fs::listFiles(folder, QStringLiteral("PIC*.JPG"));
    LastNumber last = lastPictureNumber(names.names);
    // The listing's error is copied as given; the number comes from whatever names the listing
    // returned.
    last.error = names.error;
    return last;
}

QString newPictureName(double lastPlusN)
{
    // The range test is negated so that NaN, which fails every comparison, is rejected too; the
    // floor test rejects a fraction such as 12.5.
    if (!(lastPlusN >= 0 && lastPlusN <= MaxPictureNumber) || lastPlusN != std::floor(lastPlusN))
        return {};
    // The cast is exact because the value is already a whole number of at most 99999: 13 becomes
    // "PIC00013.JPG".
    return QStringLiteral("PIC%1.JPG").arg(qint64(lastPlusN), 5, 10, QLatin1Char('0'));
}

QString baseName(const QString &fileName)
{
    const qsizetype dot = fileName.indexOf(QLatin1Char('.'));
    // "a.b.JPG" gives "a".
    return dot < 0 ? fileName : fileName.left(dot);
}

QString paddedNewName(const QString &typed)
{
    QString name = typed;
    // A typed name of 8 or more characters comes back unchanged.
    if (name.size() < NewNameLength)
        name.append(QString(NewNameLength - name.size(), QLatin1Char('_')));
    return name;
}

bool isAcceptableTypedName(const QString &typed, QString *why)
{
    // Writes the message only when the caller passed a place for it, and always yields false so
    // that each check can return it directly.
    auto reject = [why](const QString &text) {
        if (why)
            *why = text;
        return false;
    };
    if (typed.isEmpty())
        return reject(QStringLiteral("Type a new name first."));
    // size() counts UTF-16 units, not user-visible characters.
    if (typed.size() > NewNameLength)
        return reject(QStringLiteral("A name has at most %1 characters.").arg(NewNameLength));
    // The first offending character decides the message, and the checks run in this order for each
    // character.
    for (const QChar c : typed) {
        if (c == QLatin1Char('/'))
            return reject(QStringLiteral("A name cannot hold a \"/\"."));
        if (c == QLatin1Char('.'))
            return reject(QStringLiteral("A name cannot hold a dot."));
        if (c == QLatin1Char('|'))
            return reject(QStringLiteral("A name cannot hold a \"|\"."));
        if (c.isNull() || c.category() == QChar::Other_Control)
            return reject(QStringLiteral("A name cannot hold a control character."));
        if (c.isSpace())
            return reject(QStringLiteral("A name cannot hold a blank."));
    }
    return true;
}

QString renamedFileName(const QString &oldFileName, const QString &newBase)
{
    // With several dots, everything from the first dot is kept and only the text after the last
    // dot is lowered: "a.b.JPG" with "X" gives "X.b.jpg".
    const qsizetype firstDot = oldFileName.indexOf(QLatin1Char('.'));
    if (firstDot < 0)
        return newBase + QStringLiteral(".jpg");
    const qsizetype lastDot = oldFileName.lastIndexOf(QLatin1Char('.'));
    return newBase + oldFileName.mid(firstDot, lastDot - firstDot + 1) +
           oldFileName.mid(lastDot + 1).toLower();
}

namespace {

char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

} // namespace

bool memoLineBelongsTo(const QByteArray &line, const QString &pictureFileName)
{
    const QByteArray name = fs::memoName(pictureFileName);
    // The size check keeps line.at(i) in range in the loop below.
    if (name.isEmpty() || line.size() < name.size())
        return false;
    // Only ASCII letters fold: folding single bytes of UTF-8 would mix up
    // unrelated characters.
    const qsizetype lastDot = name.lastIndexOf('.');
    // For "PIC00012.JPG" the first 9 bytes, up to and including the dot, must match exactly; "JPG"
    // may stand as "jpg" in the line.
    const qsizetype exactPart = lastDot < 0 ? name.size() : lastDot + 1;
    if (!line.startsWith(QByteArrayView(name).first(exactPart)))
        return false;
    for (qsizetype i = exactPart; i < name.size(); ++i) {
        if (asciiLower(line.at(i)) != asciiLower(name.at(i)))
            return false;
    }
    return true;
}

QByteArray renamedMemoLine(const QByteArray &line, const QString &oldBase, const QString &newBase)
{
    // The dot belongs to the prefix, so base "PIC0001" does not match a line of "PIC00012.JPG".
    const QByteArray prefix = fs::memoName(oldBase) + '.';
    if (oldBase.isEmpty() || !line.startsWith(prefix))
        return line;
    // Dropping one byte fewer than the prefix keeps the dot and the rest, so the extension keeps
    // the case the line had: "PIC00012.JPG|x" with "ABC_____" gives "ABC_____.JPG|x" when
    // fs::memoName leaves both names as they are.
    return fs::memoName(newBase) + line.mid(prefix.size() - 1);
}

int findMemoLine(const QList<QByteArray> &memoList, const QString &pictureFileName,
                 const QStringList &folderNames)
{
    // The names that could take a line of the picture from it: longer ones
    // that begin with its name (letter case aside, which the extension may
    // have). Usually there are none.
    const QByteArray own = fs::memoName(pictureFileName);
    QStringList longer;
    // Case is folded over the whole prefix here, which is wider than memoLineBelongsTo folds; a
    // name only takes a line away when memoLineBelongsTo also accepts the line for it.
    for (const QString &name : folderNames) {
        const QByteArray bytes = fs::memoName(name);
        if (bytes.size() > own.size() && bytes.first(own.size()).toLower() == own.toLower())
            longer.append(name);
    }
    for (int i = 0; i < memoList.size(); ++i) {
        const QByteArray &line = memoList.at(i);
        if (!memoLineBelongsTo(line, pictureFileName))
            continue;
        // A line that also belongs to a longer folder name is left to that name, and the search
        // goes on.
        const bool taken = std::any_of(longer.cbegin(), longer.cend(), [&](const QString &name) {
            return memoLineBelongsTo(line, name);
        });
        if (!taken)
            return i;
    }
    return -1;
}

bool renameMemoEntry(details::MemoList &memoList, const QString &oldFileName,
                     const QString &newBase, const QStringList &folderNames)
{
    const int index = findMemoLine(memoList.lines(), oldFileName, folderNames);
    if (index < 0)
        return false;
    const QByteArray renamed = renamedMemoLine(memoList.at(index), baseName(oldFileName), newBase);
    // An unchanged line counts as no rename, as when newBase equals the old base or the line lacks
    // the old base followed by a dot.
    if (renamed == memoList.at(index))
        return false;
    memoList.replace(index, renamed);
    return true;
}

QString renamedTitleLine(const QString &title, const QString &oldBase, const QString &newBase)
{
    // The base must be followed by a blank or by the end: with oldBase "PIC00012", the title
    // "PIC000123 x" fails here and becomes "ABC_____ x" by the fallback below.
    if (!oldBase.isEmpty() && title.startsWith(oldBase) &&
        (title.size() == oldBase.size() || title.at(oldBase.size()) == QLatin1Char(' ')))
        return newBase + title.mid(oldBase.size());
    const qsizetype blank = title.indexOf(QLatin1Char(' '));
    // A title with no blank is replaced whole.
    return blank < 0 ? newBase : newBase + title.mid(blank);
}

} // namespace files
