#pragma once

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <utility>

namespace zoduze::testing {

// Runs `work` while no file may grow past `bytes`: a write beyond that fails with EFBIG ("File too
// large") the way a full disk fails one with ENOSPC, without needing a small file system or privileges.
// The limit and SIGXFSZ (ignored meanwhile, so the write fails instead of ending the process) are
// process-wide, so store workers see them too; both are put back afterwards, also when `work` throws.
template <typename Work>
decltype(auto) withFileSizeLimit(rlim_t bytes, Work&& work)
{
    struct Restore {
        rlimit limit{};
        struct sigaction action {};
        ~Restore()
        {
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::sigaction(SIGXFSZ, &action, nullptr);
        }
    } restore;
    ::getrlimit(RLIMIT_FSIZE, &restore.limit);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, &restore.action);
    rlimit limited = restore.limit;
    limited.rlim_cur = std::min(bytes, restore.limit.rlim_max);
    ::setrlimit(RLIMIT_FSIZE, &limited);
    return std::forward<Work>(work)();
}

}  // namespace zoduze::testing
