// The advisory lock that a save in place and a load take on the file they use: a save
// writes under the exclusive lock, a load reads under the shared one, so a load never
// sees a file half-written by a save in place. Neither waits longer than kFileLockWait
// for the other, nor for any other process that holds the file locked.
#pragma once

#include <chrono>

namespace vexa::templates::platform {

inline constexpr std::chrono::milliseconds kFileLockWait{1000};

enum class FileLockKind { Shared, Exclusive };

// Takes the lock on the open file within `wait`; false with errno set when it could not
// (EWOULDBLOCK when the wait ran out). The lock ends when the file is closed.
bool lockFileWithin(int fd, FileLockKind kind, std::chrono::milliseconds wait = kFileLockWait);

}  // namespace vexa::templates::platform
