// SPDX-License-Identifier: GPL-3.0-or-later
#include "browse/lists.h"

#include <QKeyEvent>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "fs/fileio.h"
#include "fs/filenames.h"
#include "fs/listing.h"
#include "platform/drives.h"
#include "platform/folderwatch.h"

namespace browse {

namespace {

// An entry that a narrow list may show shortened: its whole name is its
// tooltip and what a screen reader says.
QListWidgetItem *wholeNameItem(const QString &shown, const QString &name)
{
    auto *item = new QListWidgetItem(shown);
    item->setToolTip(name);
    item->setData(Qt::AccessibleTextRole, name);
    return item;
}

// How long a change noticed now waits to be read: until the changes have
// been quiet for a while, but no longer than the longest wait since the
// first change that is not yet read.
int followDelay(QElapsedTimer &firstUnread)
{
    if (!firstUnread.isValid())
        firstUnread.start();
    const qint64 waited = firstUnread.elapsed();
    return int(std::clamp<qint64>(FollowLongestWaitMs - waited, 0, FollowQuietMs));
}

// A watch of `folder` through `desktop` that works, or none: then why is
// logged, in `notFollowed` (%1 the folder, %2 the reason).
std::unique_ptr<platform::FolderWatch>
workingWatch(platform::Platform &desktop, const QString &folder, const QString &notFollowed)
{
    std::unique_ptr<platform::FolderWatch> watch = desktop.watchFolder(folder);
    if (watch && watch->ok())
        return watch;
    qCInfo(fs::lcListing, "%s",
           qUtf8Printable(notFollowed.arg(fs::displayName(folder),
                                          watch ? watch->error() : QStringLiteral("no watch"))));
    return nullptr;
}

} // namespace

DriveList::DriveList(QWidget *parent) : QComboBox(parent)
{
    connect(this, &QComboBox::activated, this,
            [this](int index) { setDrive(itemData(index).toString()); });
}

void DriveList::setDrives(const QList<platform::Drive> &drives, const QString &listsDrive)
{
    m_listsDrive = listsDrive;
    clear();
    for (const auto &d : drives)
        addItem(d.root, d.root);
    if (m_drive.isEmpty() || findData(m_drive) < 0)
        m_drive = listsDrive;
    if (findData(m_drive) >= 0)
        setCurrentIndex(findData(m_drive));
    else
        setCurrentIndex(-1);
}

void DriveList::select(const QString &root)
{
    int i = findData(root);
    if (i < 0 && !root.isEmpty()) {
        addItem(root, root);
        i = count() - 1;
    }
    setCurrentIndex(i);
    m_drive = root;
}

void DriveList::setDrive(const QString &root)
{
    select(root);
    if (root != m_listsDrive)
        emit changed();
}

void DriveList::showDrive(const QString &root)
{
    select(root);
    m_listsDrive = root;
}

FolderList::FolderList(QWidget *parent) : QListWidget(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A double click opens a folder; a single click only highlights it.
    connect(this, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { open(item->data(Qt::UserRole).toString()); });
    m_followTimer.setSingleShot(true);
    connect(&m_followTimer, &QTimer::timeout, this, &FolderList::follow);
}

FolderList::~FolderList() = default;

bool FolderList::setPath(const QString &folder)
{
    if (folder.isEmpty()) {
        m_error = fs::describeErrno(ENOENT);
        return false;
    }
    const QString path = fs::absolutePath(folder);
    // Listed before the move: a folder that cannot be read to its end (a
    // damaged card's EIO) is not entered as if it held only what was read.
    const fs::Listing subfolders = fs::listSubfolders(path);
    m_error = subfolders.error;
    if (m_error.isEmpty() && !fs::isReadableFolder(path))
        m_error = fs::describeErrno(EACCES); // listed, but cannot be entered
    if (!m_error.isEmpty()) {
        qCWarning(fs::lcListing, "Cannot open the folder %s: %s",
                  qUtf8Printable(fs::displayName(path)), qUtf8Printable(m_error));
        return false;
    }
    const bool change = path != m_path;
    m_path = path;
    // What the watch reported so far is in this listing; another folder, or
    // one that went and came back, is watched afresh.
    if (m_desktop && (change || !m_watch || m_watch->gone()))
        watch();
    else if (m_watch)
        m_watch->discardPending();
    forgetChanges();
    fill(subfolders.names);
    if (change)
        emit changed();
    return true;
}

void FolderList::open(const QString &folder)
{
    if (!setPath(folder))
        emit refused(folder, m_error);
}

void FolderList::openCurrent()
{
    if (QListWidgetItem *item = currentItem())
        open(item->data(Qt::UserRole).toString());
}

void FolderList::fill(const QStringList &subfolders)
{
    clear();
    // The path from the root down, each level indented, then the subfolders.
    // Worked out on the path itself: the levels can hold names that are not
    // UTF-8, which Qt's own path classes would not find.
    QStringList chain;
    for (QString level = m_path;;) {
        chain.prepend(level);
        if (level == QLatin1String("/"))
            break;
        const qsizetype slash = level.lastIndexOf(QLatin1Char('/'));
        if (slash < 0)
            break;
        level = slash == 0 ? QStringLiteral("/") : level.left(slash);
    }
    int depth = 0;
    for (const QString &level : chain) {
        const QString name =
            level == QLatin1String("/") ? level : fs::displayName(fs::fileNameOf(level));
        QListWidgetItem *item = wholeNameItem(QString(depth * 2, QLatin1Char(' ')) + name, name);
        addItem(item);
        item->setData(Qt::UserRole, level);
        ++depth;
    }
    m_pathRows = depth;
    m_subfolders = subfolders;
    for (const QString &sub : m_subfolders)
        addItem(subfolderItem(sub));
    setCurrentRow(m_pathRows - 1);
}

QListWidgetItem *FolderList::subfolderItem(const QString &sub) const
{
    // One level below the last row of the path.
    const QString name = fs::displayName(sub);
    QListWidgetItem *item = wholeNameItem(QString(m_pathRows * 2, QLatin1Char(' ')) + name, name);
    item->setData(Qt::UserRole, fs::joinPath(m_path, sub));
    return item;
}

void FolderList::followChanges(platform::Platform &desktop)
{
    m_desktop = &desktop;
    watch();
}

bool FolderList::isFollowing() const
{
    return m_watch && m_watch->ok() && !m_watch->gone();
}

void FolderList::watch()
{
    // The folder left behind is watched no more, and what it reported is
    // forgotten with its watch.
    m_watch.reset();
    forgetChanges();
    if (m_path.isEmpty())
        return;
    m_watch = workingWatch(*m_desktop, m_path,
                           QStringLiteral("Subfolders made in %1 are not followed: %2"));
    if (m_watch)
        connect(m_watch.get(), &platform::FolderWatch::changed, this, &FolderList::noticeChanges);
}

void FolderList::forgetChanges()
{
    m_followTimer.stop();
    m_firstUnread.invalidate();
}

void FolderList::noticeChanges(const QStringList &names, bool everything)
{
    // Only a name that is listed (removed or renamed away) or that is a
    // folder now (made or renamed in, a link to a folder too) changes the
    // list: a card's thousand pictures coming in read nothing here.
    const bool listed =
        everything || std::any_of(names.cbegin(), names.cend(), [this](const QString &name) {
            if (name.startsWith(QLatin1Char('.')))
                return false;
            return std::binary_search(m_subfolders.cbegin(), m_subfolders.cend(), name,
                                      fs::sortsBefore) ||
                   fs::lookAt(fs::joinPath(m_path, name), fs::Links::Follow).isFolder();
        });
    if (listed)
        m_followTimer.start(followDelay(m_firstUnread));
}

void FolderList::follow()
{
    // What was reported up to here is in the listing that follows.
    if (m_watch)
        m_watch->discardPending();
    forgetChanges();
    ++m_followCount;
    fs::Listing listing = fs::listSubfolders(m_path);
    // A folder that went, or can no longer be read, shows no subfolders; the
    // path above stays, for the user to climb out of it.
    if (!listing.ok())
        qCWarning(fs::lcListing, "Cannot list the subfolders of %s: %s",
                  qUtf8Printable(fs::displayName(m_path)), qUtf8Printable(listing.error));
    const QStringList before = std::exchange(m_subfolders, std::move(listing.names));
    const QStringList &after = m_subfolders;

    // Both lists are in the same order: one walk over them takes out the rows
    // of subfolders that went and puts in those that came, so that the rows
    // that stay keep their highlight and scrolling.
    const QListWidgetItem *current = currentItem();
    bool currentGone = false;
    qsizetype i = 0, j = 0;
    int row = m_pathRows;
    while (i < before.size() || j < after.size()) {
        if (j == after.size() || (i < before.size() && fs::sortsBefore(before[i], after[j]))) {
            if (item(row) == current)
                currentGone = true;
            delete takeItem(row);
            ++i;
        } else if (i == before.size() || fs::sortsBefore(after[j], before[i])) {
            insertItem(row++, subfolderItem(after[j++]));
        } else {
            ++i;
            ++j;
            ++row;
        }
    }
    // A highlighted subfolder that went gives the highlight back to the
    // folder shown, as opening it does.
    if (currentGone || !currentItem())
        setCurrentRow(m_pathRows - 1);
}

FileList::FileList(QWidget *parent) : QListWidget(parent), m_patterns(fs::picturePatterns())
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListWidget::itemClicked, this, [this] { emit chosen(); });
    m_followTimer.setSingleShot(true);
    connect(&m_followTimer, &QTimer::timeout, this, [this] {
        if (m_holds > 0)
            m_followDue = true;
        else
            follow();
    });
}

FileList::~FileList() = default;

void FileList::setPath(const QString &folder)
{
    const bool moved = folder != m_path;
    m_path = folder;
    if (m_desktop && (moved || !m_watch || m_watch->gone()))
        watch();
    refresh();
}

void FileList::followChanges(platform::Platform &desktop)
{
    m_desktop = &desktop;
    watch();
}

bool FileList::isFollowing() const
{
    return m_watch && m_watch->ok() && !m_watch->gone();
}

void FileList::watch()
{
    // The folder left behind is watched no more, and what it reported is
    // forgotten with its watch.
    m_watch.reset();
    forgetChanges();
    if (m_path.isEmpty())
        return;
    m_watch = workingWatch(*m_desktop, m_path,
                           QStringLiteral("Changes to %1 on disk are not followed: %2"));
    if (m_watch)
        connect(m_watch.get(), &platform::FolderWatch::changed, this, &FileList::noticeChanges);
}

void FileList::forgetChanges()
{
    m_followTimer.stop();
    m_firstUnread.invalidate();
    m_followDue = false;
}

void FileList::noticeChanges(const QStringList &names, bool everything)
{
    // Only names the list would take: the memo file, its lock and backups,
    // the hidden files of a copy being made and files of other kinds never
    // change it.
    const bool listed =
        everything || std::any_of(names.cbegin(), names.cend(), [this](const QString &name) {
            return !name.startsWith(QLatin1Char('.')) && fs::matchesAny(name, m_patterns);
        });
    if (!listed)
        return;
    m_followTimer.start(followDelay(m_firstUnread));
}

void FileList::follow()
{
    // What was reported up to here is in the listing that follows.
    if (m_watch)
        m_watch->discardPending();
    forgetChanges();
    ++m_followCount;
    const QStringList before = m_entries;
    fs::Listing listing = fs::listFiles(m_path, m_patterns);
    m_error = listing.error;
    if (!m_error.isEmpty())
        qCWarning(fs::lcListing, "Cannot list the pictures of %s: %s",
                  qUtf8Printable(fs::displayName(m_path)), qUtf8Printable(m_error));
    m_entries = std::move(listing.names);

    // Both lists are in the same order: one walk over them takes out the rows
    // of names that went and puts in those of names that came, a run of
    // neighbours at a time.
    const QStringList &after = m_entries;
    qsizetype i = 0, j = 0;
    int row = 0;
    while (i < before.size() || j < after.size()) {
        if (j == after.size() || (i < before.size() && fs::sortsBefore(before[i], after[j]))) {
            qsizetype gone = 1;
            while (i + gone < before.size() &&
                   (j == after.size() || fs::sortsBefore(before[i + gone], after[j])))
                ++gone;
            model()->removeRows(row, int(gone));
            i += gone;
        } else if (i == before.size() || fs::sortsBefore(after[j], before[i])) {
            for (; j < after.size() && (i == before.size() || fs::sortsBefore(after[j], before[i]));
                 ++j) {
                const QString shown = fs::displayName(after[j]);
                insertItem(row++, wholeNameItem(shown, shown));
            }
        } else {
            ++i;
            ++j;
            ++row;
        }
    }
    emit followed(before);
}

FileList::Hold::Hold(FileList &list) : m_list(list)
{
    ++m_list.m_holds;
}

FileList::Hold::~Hold()
{
    if (--m_list.m_holds == 0 && m_list.m_followDue) {
        // Changes the program's own reading did not see: read them once the
        // handler is done.
        m_list.m_followDue = false;
        m_list.m_followTimer.start(0);
    }
}

void FileList::setPatterns(const QStringList &patterns)
{
    m_patterns = patterns;
    refresh();
}

void FileList::refresh()
{
    // The changes reported so far are in this reading.
    if (m_watch)
        m_watch->discardPending();
    forgetChanges();
    // A folder that cannot be listed (gone, no permission, a read error)
    // lists nothing, never a part of itself.
    m_entries.clear();
    m_error.clear();
    if (!m_path.isEmpty()) {
        fs::Listing listing = fs::listFiles(m_path, m_patterns);
        m_entries = std::move(listing.names);
        m_error = listing.error;
        if (!m_error.isEmpty())
            qCWarning(fs::lcListing, "Cannot list the pictures of %s: %s",
                      qUtf8Printable(fs::displayName(m_path)), qUtf8Printable(m_error));
    }
    clear();
    for (const QString &name : std::as_const(m_entries))
        addItem(wholeNameItem(fs::displayName(name), fs::displayName(name)));
    emit refreshed();
}

QString FileList::entry(int i) const
{
    return i >= 0 && i < m_entries.size() ? m_entries.at(i) : QString();
}

void FileList::keyPressEvent(QKeyEvent *event)
{
    const int before = currentRow();
    QListWidget::keyPressEvent(event);
    if (currentRow() != before && currentRow() >= 0) {
        currentItem()->setSelected(true);
        emit chosen();
    }
}

QString nearestReadableFolder(const QString &folder, const QString &root)
{
    QString top = fs::cleanPath(root);
    if (root.isEmpty() || !platform::driveReadable(top))
        return {};
    QString at = fs::cleanPath(folder);
    const bool onDrive = top == QLatin1String("/")
                             ? at.startsWith(QLatin1Char('/'))
                             : at == top || at.startsWith(top + QLatin1Char('/'));
    if (!onDrive)
        return top;
    while (at != top && !platform::driveReadable(at))
        at = fs::parentPath(at);
    return at;
}

} // namespace browse
