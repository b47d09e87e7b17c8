/*
 * Checks lockFileWithin against real flock locks: the lock is granted at once, refused after the
 * given wait, or granted because the holder lets go during it. The fixture opens one temporary
 * file twice; a test locks through holder and then asks through taker, so a conflict arises within
 * one process.
 */
#include "FileLock.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace vexa::templates::platform;
using namespace std::chrono_literals;

namespace {

// A file of its own, opened twice: two open files hold flock locks apart, as two processes do.
struct FileLockOpens : ::testing::Test {
    std::string path;
    int holder = -1;
    int taker = -1;
    void SetUp() override {
        char name[] = "/tmp/filelockXXXXXX";
        holder = ::mkstemp(name);
        ASSERT_GE(holder, 0);
        path = name;
        // A second open rather than a dup of holder: duplicated descriptors share one flock lock
        // and would not conflict. Read-only is enough, since flock asks for no write access even
        // for LOCK_EX.
        taker = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(taker, 0);
    }
    void TearDown() override {
        ::close(holder);
        ::close(taker);
        ::unlink(path.c_str());
    }
};

struct LockCase {
    int held;  // what the other open holds: 0, LOCK_SH or LOCK_EX
    FileLockKind wanted;
    bool taken;
};

TEST_F(FileLockOpens, LockIsTakenOrRefusedWithinTheWait) {
    const LockCase cases[] = {
        {0, FileLockKind::Shared, true},         {0, FileLockKind::Exclusive, true},
        {LOCK_SH, FileLockKind::Shared, true},   {LOCK_SH, FileLockKind::Exclusive, false},
        {LOCK_EX, FileLockKind::Shared, false},  {LOCK_EX, FileLockKind::Exclusive, false},
    };
    for (const LockCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "held " << c.held << ", exclusive " << (c.wanted == FileLockKind::Exclusive));
        if (c.held != 0) ASSERT_EQ(::flock(holder, c.held), 0);
        const auto start = std::chrono::steady_clock::now();
        // Cleared so that the EWOULDBLOCK checked below must come from this call.
        errno = 0;
        EXPECT_EQ(lockFileWithin(taker, c.wanted, 100ms), c.taken);
        const auto waited = std::chrono::steady_clock::now() - start;
        if (!c.taken) {
            EXPECT_EQ(errno, EWOULDBLOCK);
            EXPECT_GE(waited, 100ms);
        }
        EXPECT_LT(waited, 2s);
        ::flock(taker, LOCK_UN);
        ::flock(holder, LOCK_UN);
    }
}

TEST_F(FileLockOpens, LockReleasedDuringTheWaitIsTaken) {
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    std::thread release([&] {
        std::this_thread::sleep_for(50ms);
        ::flock(holder, LOCK_UN);
    });
    // The first attempt meets the exclusive lock, which goes away after about 50 ms. The call must
    // therefore keep trying within its 2 s instead of giving up on the first refusal.
    EXPECT_TRUE(lockFileWithin(taker, FileLockKind::Exclusive, 2s));
    release.join();
}

TEST(FileLock, BadDescriptorAnswersItsError) {
    errno = 0;
    EXPECT_FALSE(lockFileWithin(-1, FileLockKind::Shared, 10ms));
    EXPECT_EQ(errno, EBADF);
}

}  // namespace
