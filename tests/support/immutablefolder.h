// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Tests run as root, and permission bits stop nothing for root. A folder
// marked immutable (chattr +i) refuses every change, also to root, so it
// stands in for a read-only folder or medium.

#include <QString>

namespace testing {

class ImmutableFolder
{
  public:
    // Marks `path` immutable; isActive() tells whether the file system and
    // our privileges allowed it (tests QSKIP otherwise).
    explicit ImmutableFolder(const QString &path);
    // Clears the mark again, so that the temporary folder can be removed.
    ~ImmutableFolder();
    ImmutableFolder(const ImmutableFolder &) = delete;
    ImmutableFolder &operator=(const ImmutableFolder &) = delete;

    bool isActive() const { return m_active; }

  private:
    QString m_path;
    bool m_active = false;
};

} // namespace testing
