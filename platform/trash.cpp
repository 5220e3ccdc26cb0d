// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/trash.h"

#include <QDateTime>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <climits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fs/fileio.h"
#include "fs/filenames.h"

namespace platform {

namespace {

// A record is named after the trashed file plus this, and the whole name
// must fit the file system's limit.
constexpr char InfoSuffix[] = ".trashinfo";
constexpr qsizetype LongestTrashedName = NAME_MAX - qsizetype(sizeof InfoSuffix - 1);

QByteArray parentOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

// The folder that holds `path` with every link and "." or ".." in it
// resolved, as the kernel finds it, and the entry's own name (a link at the
// end is the entry itself and stays a link). False with the reason when
// the folder cannot be resolved.
bool resolveFolder(const QByteArray &path, QByteArray *folder, QByteArray *name, int *code)
{
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray given = slash < 0 ? QByteArray(".") : slash == 0 ? "/" : path.left(slash);
    *name = path.mid(slash + 1);
    if (name->isEmpty() || *name == "." || *name == "..") {
        *code = EISDIR;
        return false;
    }
    char resolved[PATH_MAX];
    if (!::realpath(given.constData(), resolved)) {
        *code = errno;
        return false;
    }
    *folder = resolved;
    return true;
}

// The device of the nearest entry that exists at or above `path`.
bool deviceOfNearest(QByteArray path, dev_t *device)
{
    for (;;) {
        struct stat st;
        if (::stat(path.constData(), &st) == 0) {
            *device = st.st_dev;
            return true;
        }
        if (path == "/")
            return false;
        path = parentOf(path);
    }
}

// The top folder of the file system that holds `folder`.
QByteArray topOf(QByteArray folder, dev_t device)
{
    while (folder != "/") {
        const QByteArray parent = parentOf(folder);
        struct stat st;
        if (::stat(parent.constData(), &st) != 0 || st.st_dev != device)
            break;
        folder = parent;
    }
    return folder;
}

// Makes `path` and any missing folder above it. Folders that are there
// already may be links to folders, as a user may have set up their home.
bool makeFolders(const QByteArray &path, QString *error)
{
    struct stat st;
    if (::stat(path.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return true;
        fs::setError(error,
                     QStringLiteral("%1 is no folder").arg(fs::quoted(fs::fromNative(path))));
        return false;
    }
    if (errno == ENOTDIR || errno == ENOENT) {
        if (path != "/" && !makeFolders(parentOf(path), error))
            return false;
    }
    if (::mkdir(path.constData(), 0700) == 0)
        return true;
    if (errno == EEXIST && ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode))
        return true;
    fs::setError(error, QStringLiteral("the trash folder %1 cannot be made: %2")
                            .arg(fs::quoted(fs::fromNative(path)), fs::describeErrno(errno)));
    return false;
}

// A folder of a trash at the top of a file system: made now with only our
// access, or there already as our own folder and not a link, so that no
// other user can read or plant what we trash.
bool makeOwnFolder(const QByteArray &dir, int *code)
{
    if (::mkdir(dir.constData(), 0700) == 0)
        return true;
    *code = errno;
    struct stat st;
    if (errno != EEXIST || ::lstat(dir.constData(), &st) != 0)
        return false;
    if (S_ISDIR(st.st_mode) && st.st_uid == ::getuid())
        return true;
    *code = S_ISDIR(st.st_mode) ? EACCES : ENOTDIR;
    return false;
}

struct TrashFolder {
    QByteArray dir;      // holds files/ and info/; empty when there is none
    QByteArray infoPath; // the Path= of the file, before escaping
    QString error;       // why there is none

    bool found() const { return !dir.isEmpty(); }
};

// The trash for the file at `absolute`, with its files/ and info/ folders in
// place. A file on the file system of the home trash goes there; any other
// to the top of its own file system: $topdir/.Trash/$uid when an
// administrator made $topdir/.Trash (a sticky folder, no link), else
// $topdir/.Trash-$uid. There Path= is relative to the top folder. A file
// is never copied to another file system's trash.
TrashFolder trashFolderFor(const QByteArray &absolute)
{
    auto none = [](const QString &why) { return TrashFolder{{}, {}, why}; };
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataHome.isEmpty())
        return none(QStringLiteral("there is no home folder for the trash"));
    const QByteArray homeTrash = QFile::encodeName(dataHome) + "/Trash";
    const QByteArray folder = parentOf(absolute);
    struct stat st;
    if (::stat(folder.constData(), &st) != 0)
        return none(fs::describeErrno(errno));
    const dev_t device = st.st_dev;
    dev_t homeDevice = 0;
    if (deviceOfNearest(homeTrash, &homeDevice) && homeDevice == device) {
        QString error;
        for (const QByteArray &dir : {homeTrash, homeTrash + "/files", homeTrash + "/info"}) {
            if (!makeFolders(dir, &error))
                return none(error);
        }
        return {homeTrash, absolute, {}};
    }

    const QByteArray top = topOf(folder, device);
    const QByteArray topSlash = top.endsWith('/') ? top : top + '/';
    const QByteArray relative = top == "/" ? absolute : absolute.mid(topSlash.size());
    const QByteArray uid = QByteArray::number(::getuid());
    int code = 0;
    auto usable = [&code](const QByteArray &dir) {
        return makeOwnFolder(dir, &code) && makeOwnFolder(dir + "/files", &code) &&
               makeOwnFolder(dir + "/info", &code);
    };
    const QByteArray shared = topSlash + ".Trash";
    if (::lstat(shared.constData(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) &&
        usable(shared + '/' + uid))
        return {shared + '/' + uid, relative, {}};
    const QByteArray own = topSlash + ".Trash-" + uid;
    if (usable(own))
        return {own, relative, {}};
    return none(QStringLiteral("its drive %1 has no trash that can be used (%2), and a file is "
                               "not copied to the trash of another drive")
                    .arg(fs::quoted(fs::fromNative(top)), fs::describeErrno(code)));
}

// `name` cut to at most `bytes` bytes without splitting a UTF-8 character.
QByteArray cutName(const QByteArray &name, qsizetype bytes)
{
    if (name.size() <= bytes)
        return name;
    qsizetype end = qMax<qsizetype>(bytes, 0);
    while (end > 0 && (uchar(name.at(end)) & 0xC0) == 0x80)
        --end;
    return name.left(end);
}

// The name in the trash, try `n` (from 0): the file's own name first where
// its record's name fits, then "<start of the name>~<n><extension>".
QByteArray trashedName(const QByteArray &name, int n)
{
    if (n == 0 && name.size() <= LongestTrashedName)
        return name;
    const qsizetype dot = name.lastIndexOf('.');
    const QByteArray extension = dot > 0 && name.size() - dot <= 16 ? name.mid(dot) : QByteArray();
    const QByteArray counter = '~' + QByteArray::number(n + (name.size() <= LongestTrashedName));
    const QByteArray stem = cutName(name.left(name.size() - extension.size()),
                                    LongestTrashedName - extension.size() - counter.size());
    return stem + counter + extension;
}

// Writes the whole record and flushes it, and its name in the folder, to
// the disk.
fs::FileResult writeRecord(fs::FileDescriptor &fd, const QByteArray &content,
                           const QByteArray &infoFolder)
{
    fs::FileResult written = fs::writeAll(fd.get(), content);
    if (written.ok)
        written = fs::syncAndClose(fd);
    if (written.ok)
        written = fs::syncFolder(infoFolder);
    return written;
}

} // namespace

TrashedFile describeTrashedFile(const QByteArray &original, const QByteArray &inTrash,
                                const QByteArray &record, const QByteArray &recorded)
{
    TrashedFile t;
    t.originalPath = original;
    t.trashedPath = inTrash;
    t.recordPath = record;
    t.recordedPath = recorded;
    const fs::EntryInfo there = fs::lookAt(inTrash);
    if (there.exists()) {
        t.device = there.device;
        t.inode = there.inode;
        t.size = there.size;
        t.changedNs = qint64(there.changed.tv_sec) * 1'000'000'000 + there.changed.tv_nsec;
    }
    return t;
}

namespace {

bool sameFile(const fs::EntryInfo &entry, const TrashedFile &t)
{
    return entry.device == t.device && entry.inode == t.inode && entry.size == t.size &&
           qint64(entry.changed.tv_sec) * 1'000'000'000 + entry.changed.tv_nsec == t.changedNs;
}

// The Path= of a record, as written; empty when it has none.
QByteArray recordedPath(const QByteArray &record)
{
    bool inSection = false;
    for (const QByteArray &raw : record.split('\n')) {
        const QByteArray line = raw.endsWith('\r') ? raw.chopped(1) : raw;
        if (line.startsWith('['))
            inSection = line == "[Trash Info]";
        else if (inSection && line.startsWith("Path="))
            return line.mid(5);
    }
    return {};
}

} // namespace

namespace {

bool moveNow(const QByteArray &nativePath, QString *error, TrashedFile *trashed)
{
    struct stat st;
    if (nativePath.isEmpty() || ::lstat(nativePath.constData(), &st) != 0) {
        fs::setError(error, fs::describeErrno(nativePath.isEmpty() ? ENOENT : errno));
        return false;
    }
    // The file is trashed as it lies on the disk: reached through a linked
    // folder, its record must name its place on its own file system, where
    // the trash of that file system is, and where the desktop looks for it.
    QByteArray folder, name;
    int unresolved = 0;
    if (!resolveFolder(nativePath, &folder, &name, &unresolved)) {
        fs::setError(error, fs::describeErrno(unresolved));
        return false;
    }
    const QByteArray absolute = folder == "/" ? '/' + name : folder + '/' + name;
    const TrashFolder trash = trashFolderFor(absolute);
    if (!trash.found()) {
        fs::setError(error, trash.error);
        return false;
    }
    const QByteArray files = trash.dir + "/files/";
    const QByteArray info = trash.dir + "/info";

    const QByteArray content =
        "[Trash Info]\nPath=" + trash.infoPath.toPercentEncoding("/") + "\nDeletionDate=" +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")).toLatin1() +
        "\n";

    for (int n = 0; n < 10000; ++n) {
        const QByteArray candidate = trashedName(name, n);
        if (::lstat((files + candidate).constData(), &st) == 0)
            continue;
        const QByteArray infoFile = info + '/' + candidate + InfoSuffix;
        // O_EXCL: the record's name is ours alone, so no other program
        // trashing at the same time can take it.
        fs::OpenedFile record =
            fs::openRegular(infoFile, O_WRONLY | O_CREAT | O_EXCL, fs::Links::Refuse, 0600);
        if (!record.ok()) {
            // Taken, by a record or by anything else of that name.
            if (record.errorCode == EEXIST || record.errorCode == 0)
                continue;
            fs::setError(error, QStringLiteral("the trash's record of it cannot be made in %1: %2")
                                    .arg(fs::quoted(fs::fromNative(info)), record.error));
            return false;
        }
        const fs::FileResult written = writeRecord(record.fd, content, info);
        if (!written.ok) {
            fs::removeEntry(infoFile);
            fs::setError(
                error,
                QStringLiteral("the trash's record of it cannot be written in %1: %2")
                    .arg(fs::quoted(fs::fromNative(info)), fs::describeErrno(written.errorCode)));
            return false;
        }
        const int code = fs::renameEntryNoReplace(absolute, files + candidate).errorCode;
        if (code == 0) {
            if (trashed)
                *trashed = describeTrashedFile(absolute, files + candidate, infoFile,
                                               trash.infoPath.toPercentEncoding("/"));
            return true;
        }
        fs::removeEntry(infoFile);
        if (code == EEXIST)
            continue;
        fs::setError(error, code == EXDEV ? QStringLiteral("the trash %1 is on another drive")
                                                .arg(fs::quoted(fs::fromNative(trash.dir)))
                                          : QStringLiteral("it cannot be moved into %1: %2")
                                                .arg(fs::quoted(fs::fromNative(files.chopped(1))),
                                                     fs::describeErrno(code)));
        return false;
    }
    fs::setError(error, QStringLiteral("the trash %1 has no free name for it")
                            .arg(fs::quoted(fs::fromNative(trash.dir))));
    return false;
}

RestoreResult restoreNow(const TrashedFile &trashed, QString *error)
{
    const QString emptied =
        QStringLiteral("it is no longer in the trash (the trash was emptied, or another program "
                       "took it out)");
    auto gone = [&](const QString &why) {
        fs::setError(error, why);
        return RestoreResult::Gone;
    };
    if (!trashed.isValid())
        return gone(emptied);

    // The record first: without it the desktop's trash no longer lists the
    // file (restored or removed by another program, the trash emptied).
    if (!trashed.recordPath.isEmpty()) {
        fs::OpenedFile record = fs::openRegular(trashed.recordPath, O_RDONLY);
        if (!record.ok()) {
            if (record.errorCode == ENOENT)
                return gone(emptied);
            return gone(
                QStringLiteral("its record in the trash cannot be read: %1").arg(record.error));
        }
        const fs::ReadResult read = fs::readAll(record.fd.get(), 64 * 1024);
        if (!read.ok)
            return gone(
                QStringLiteral("its record in the trash cannot be read: %1").arg(read.error));
        if (recordedPath(read.data) != trashed.recordedPath)
            return gone(QStringLiteral("the trash holds another file of that name now"));
    }

    const fs::EntryInfo there = fs::lookAt(trashed.trashedPath);
    if (!there.exists())
        return gone(there.errorCode == ENOENT ? emptied : fs::describeErrno(there.errorCode));
    if (!sameFile(there, trashed))
        return gone(QStringLiteral("the trash holds another file of that name now"));

    const fs::FileResult moved =
        fs::renameEntryNoReplace(trashed.trashedPath, trashed.originalPath);
    if (!moved.ok) {
        if (moved.errorCode == EEXIST) {
            fs::setError(error, QStringLiteral("a file of that name is in its folder now"));
            return RestoreResult::NameTaken;
        }
        fs::setError(error,
                     QStringLiteral("it cannot be moved out of the trash to %1: %2")
                         .arg(fs::quoted(fs::fromNative(trashed.originalPath)), moved.error));
        return RestoreResult::Failed;
    }
    // Back in its place: its record would now list a file that is not there.
    if (!trashed.recordPath.isEmpty()) {
        const fs::FileResult removed = fs::removeEntry(trashed.recordPath);
        if (!removed.ok && removed.errorCode != ENOENT)
            fs::logFailure(QStringLiteral("The trash's record %1 stays: %2")
                               .arg(fs::quoted(fs::fromNative(trashed.recordPath)), removed.error));
    }
    return RestoreResult::Restored;
}

} // namespace

TrashMove moveFileToTrash(const QByteArray &nativePath)
{
    TrashMove move;
    move.ok = moveNow(nativePath, &move.error, &move.trashed);
    return move;
}

TrashMove moveFileToTrash(const QString &path)
{
    TrashMove move = moveFileToTrash(fs::toNative(path));
    if (!move.ok)
        fs::logFailure(
            QStringLiteral("Cannot move %1 to the trash: %2").arg(fs::quoted(path), move.error));
    return move;
}

RestoreOutcome restoreTrashedFile(const TrashedFile &trashed)
{
    RestoreOutcome outcome;
    outcome.result = restoreNow(trashed, &outcome.error);
    return outcome;
}

} // namespace platform
