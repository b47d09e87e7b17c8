/*
 * Takes an advisory flock by polling: each try is non-blocking, with growing sleeps between tries
 * until the deadline.
 */
#include "FileLock.h"

#include <algorithm>
#include <cerrno>
#include <thread>

#include <sys/file.h>

namespace vexa::templates::platform {

bool lockFileWithin(int fd, FileLockKind kind, std::chrono::milliseconds wait) {
    using Clock = std::chrono::steady_clock;
    const int operation = (kind == FileLockKind::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
    const Clock::time_point deadline = Clock::now() + wait;
    std::chrono::milliseconds pause{1};
    for (;;) {
        if (::flock(fd, operation) == 0) return true;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return false;
        const Clock::time_point now = Clock::now();
        // Checked after a try, so a wait of zero still tries once.
        if (now >= deadline) {
            errno = EWOULDBLOCK;
            return false;
        }
        // Pauses run 1, 2, 4, 8, 16, 32, then 50 ms, each cut to the time left.
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds{50});
    }
}

}  // namespace vexa::templates::platform
