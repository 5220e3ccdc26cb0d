// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/unreadablefolder.h"

#include <QFile>
#include <QThreadPool>

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testing {

namespace {

// The calling thread's effective capabilities, or false.
bool effectiveCapabilities(unsigned (&effective)[2], __user_cap_data_struct (&data)[2])
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    effective[0] = data[0].effective;
    effective[1] = data[1].effective;
    return true;
}

bool setEffective(__user_cap_data_struct (&data)[2], const unsigned (&effective)[2])
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    data[0].effective = effective[0];
    data[1].effective = effective[1];
    return ::syscall(SYS_capset, &header, data) == 0;
}

} // namespace

UnreadableFolder::UnreadableFolder(const QString &path) : m_path(path)
{
    // Capabilities are the thread's: threads of the global pool (the multi
    // view's workers) made before now would keep them. They go, and the
    // next ones are made without them.
    QThreadPool::globalInstance()->waitForDone();
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    if (::stat(native.constData(), &st) != 0) {
        m_why = QStringLiteral("no folder %1").arg(path);
        return;
    }
    m_mode = st.st_mode & 07777;
    if (::chmod(native.constData(), 0) != 0) {
        m_why = QStringLiteral("cannot take the permissions of %1 away").arg(path);
        return;
    }
    m_modeTaken = true;

    // Root passes over permissions through CAP_DAC_OVERRIDE and
    // CAP_DAC_READ_SEARCH; lowering them from the effective set can be
    // undone, since they stay permitted.
    __user_cap_data_struct data[2] = {};
    if (effectiveCapabilities(m_effective, data)) {
        unsigned lowered[2] = {m_effective[0], m_effective[1]};
        lowered[CAP_TO_INDEX(CAP_DAC_OVERRIDE)] &= ~CAP_TO_MASK(CAP_DAC_OVERRIDE);
        lowered[CAP_TO_INDEX(CAP_DAC_READ_SEARCH)] &= ~CAP_TO_MASK(CAP_DAC_READ_SEARCH);
        m_capabilitiesTaken = setEffective(data, lowered);
    }

    if (!S_ISDIR(st.st_mode)) {
        const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
            m_why = QStringLiteral("permissions do not stop this process from reading a file");
        } else if (errno != EACCES) {
            m_why = QStringLiteral("reading a file without permission fails with %1, not EACCES")
                        .arg(QString::fromLocal8Bit(std::strerror(errno)));
        }
        return;
    }
    DIR *dir = ::opendir(native.constData());
    if (dir) {
        ::closedir(dir);
        m_why = QStringLiteral("permissions do not stop this process from reading a folder");
    } else if (errno != EACCES) {
        m_why = QStringLiteral("reading a folder without permission fails with %1, not EACCES")
                    .arg(QString::fromLocal8Bit(std::strerror(errno)));
    }
}

UnreadableFolder::~UnreadableFolder()
{
    if (m_capabilitiesTaken) {
        __user_cap_data_struct data[2] = {};
        unsigned now[2];
        if (effectiveCapabilities(now, data))
            setEffective(data, m_effective);
    }
    if (m_modeTaken)
        ::chmod(QFile::encodeName(m_path).constData(), m_mode);
}

} // namespace testing
