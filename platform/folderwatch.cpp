// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/folderwatch.h"

#include <QSocketNotifier>

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "fs/fileio.h"
#include "fs/filenames.h"
#include "platform/platform.h"

namespace platform {

namespace {
// The changes that can alter which pictures a folder lists; IN_ONLYDIR
// refuses a path that is no folder, IN_DONT_FOLLOW is not set: a folder
// reached through a link is the folder the lists show.
constexpr uint32_t WatchedChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                    IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
constexpr uint32_t FolderGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;
} // namespace

FolderWatch::FolderWatch(const QString &folder, QObject *parent) : QObject(parent), m_folder(folder)
{
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) {
        m_error = fs::describeErrno(errno);
        return;
    }
    if (::inotify_add_watch(fd, fs::toNative(folder).constData(), WatchedChanges) < 0) {
        m_error = fs::describeErrno(errno);
        ::close(fd);
        return;
    }
    m_fd = fd;
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { readEvents(true); });
}

FolderWatch::~FolderWatch()
{
    m_notifier.reset();
    if (m_fd >= 0)
        ::close(m_fd);
}

void FolderWatch::discardPending()
{
    if (m_fd >= 0)
        readEvents(false);
}

void FolderWatch::readEvents(bool report)
{
    // What a folder reports after it moved away is no longer about the
    // folder at this path.
    report = report && !m_gone;
    QStringList names;
    bool everything = false;
    // Aligned for the event headers; room for many events per read.
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break; // EAGAIN: all read
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= got;) {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            if (event.mask & (IN_IGNORED | IN_MOVE_SELF))
                m_gone = true;
            if (event.mask & (IN_Q_OVERFLOW | FolderGone))
                everything = true;
            else if (event.len > 0 && !m_gone)
                names.append(fs::fromNative(buffer + at + sizeof(inotify_event)));
            at += ssize_t(sizeof(inotify_event)) + event.len;
        }
    }
    if (report && (everything || !names.isEmpty()))
        emit changed(names, everything);
}

std::unique_ptr<FolderWatch> Platform::watchFolder(const QString &folder)
{
    return std::make_unique<FolderWatch>(folder);
}

} // namespace platform
