/*
 * Reads and raises the process's open-file limit through getrlimit and setrlimit; on Windows both
 * answer 0.
 */
#include "platform/OpenFiles.h"

#include <QtGlobal>

#include <limits>

#ifdef Q_OS_WIN
int RaiseOpenFilesLimit()
{
    return 0;
}

int OpenFilesLimit()
{
    return 0;
}
#else
#include <sys/resource.h>

namespace {
int clamp(rlim_t v)
{
    // An unlimited or oversized limit reports as the largest int, so callers can compare it as an
    // int.
    if (v == RLIM_INFINITY || v > rlim_t(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return int(v);
}
} // namespace

int RaiseOpenFilesLimit()
{
    rlimit r{};
    if (getrlimit(RLIMIT_NOFILE, &r) != 0)
        return 0;
    if (r.rlim_cur != r.rlim_max) {
        rlimit raised = r;
        raised.rlim_cur = r.rlim_max;
        // When raising is refused, the unchanged soft limit is returned.
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0)
            r = raised;
    }
    return clamp(r.rlim_cur);
}

int OpenFilesLimit()
{
    rlimit r{};
    if (getrlimit(RLIMIT_NOFILE, &r) != 0)
        return 0;
    return clamp(r.rlim_cur);
}
#endif
