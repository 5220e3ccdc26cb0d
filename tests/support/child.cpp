// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/child.h"

#include <csignal>
#include <cstddef>

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing {

// Only the low eight bits of `body`'s result reach the parent through `_exit`, so a result of 256
// reads as 0. A child killed by a signal fails `WIFEXITED` and gives -1, the same as a failed fork
// or wait.
int exitCodeOfChild(const std::function<int()> &body)
{
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0)
        ::_exit(body());
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

void limitFileSize(long long bytes)
{
    ::signal(SIGXFSZ, SIG_IGN);
    // `SIGXFSZ` is ignored first, because by default it ends a process that writes past the limit.
    // The soft and hard limits are set equal, so the child cannot raise the limit again.
    const struct rlimit limit = {rlim_t(bytes), rlim_t(bytes)};
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

bool refuseSystemCall(long number, int code)
{
    // The filter loads the system call number and returns the errno for a match, masked into
    // `SECCOMP_RET_DATA`, so only the low 16 bits of `code` count. Every other call is allowed.
    struct sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __u32(number), 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (__u32(code) & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    struct sock_fprog program = {sizeof filter / sizeof filter[0], filter};
    // No-new-privileges comes first, since the kernel refuses an unprivileged filter without it.
    // The filter cannot be removed and is inherited by any children, which is why it belongs in a
    // child.
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

} // namespace testing
