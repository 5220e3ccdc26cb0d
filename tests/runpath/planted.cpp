// SPDX-License-Identifier: GPL-3.0-or-later
// A library that only tells that it was loaded: its constructor creates the
// file named by PLANTED_MARKER. Copied into a folder under the names of the
// program's libraries, it shows whether the program loads code from there.

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

__attribute__((constructor)) static void announceLoad()
{
    const char *marker = getenv("PLANTED_MARKER");
    const int fd = open(marker ? marker : "planted-library-was-loaded",
                        O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0)
        close(fd);
}
