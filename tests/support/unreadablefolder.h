// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A folder that cannot be listed, also by a test that runs as root: its
// permissions are taken away, and the thread that makes the object loses
// the capabilities that let root pass over permissions (capabilities belong
// to a thread, so the program's worker threads keep theirs; threads it
// starts later have none). Listing the folder then fails with EACCES as it
// does for any user. A file given in its place cannot be opened.

#include <QString>

namespace testing {

class UnreadableFolder
{
  public:
    explicit UnreadableFolder(const QString &path);
    // Gives the folder its permissions back and the thread its
    // capabilities, so that the temporary folder can be removed.
    ~UnreadableFolder();
    UnreadableFolder(const UnreadableFolder &) = delete;
    UnreadableFolder &operator=(const UnreadableFolder &) = delete;

    // Whether opening the folder now fails with EACCES (tests QSKIP with
    // why() otherwise).
    bool isActive() const { return m_why.isEmpty(); }
    QString why() const { return m_why; }

  private:
    QString m_path;
    unsigned m_mode = 0;
    bool m_modeTaken = false;
    bool m_capabilitiesTaken = false;
    unsigned m_effective[2] = {0, 0};
    QString m_why;
};

} // namespace testing
