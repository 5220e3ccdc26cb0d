// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A piece of a test run in a child process, for limits and filters that hold
// for a whole process (a file size limit standing in for a full disk, a
// system call the kernel refuses as some file systems do).

#include <functional>

namespace testing {

// Runs `body` in a forked child and gives its answer as the child's exit
// code; -1 when the child could not be made or did not end by itself.
int exitCodeOfChild(const std::function<int()> &body);

// In a child: no file may grow past `bytes`; a write beyond fails with
// EFBIG, as on a full disk, instead of ending the process.
void limitFileSize(long long bytes);

// In a child: the system call `number` fails with errno `code` from now on.
// False where no filter can be set.
bool refuseSystemCall(long number, int code);

} // namespace testing
