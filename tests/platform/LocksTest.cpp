/*
 * Drives the lock classes from several threads and checks who gets in, in which order, and which
 * misuse throws. Critical sections are probed from a second thread, because the holder's own
 * tryLock succeeds and would prove nothing. Misuse goes through logicErrorOf, which turns the
 * exception into a message to compare. In the blocking tests a short sleep gives a thread time to
 * get in wrongly, while eventually() polls for a state that has to come.
 */
#include "Locks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace vexa::templates;
using namespace std::chrono_literals;

namespace {

// Runs the call and answers the logic_error's message ("" when none was thrown).
template <typename F>
std::string logicErrorOf(F&& call) {
    try {
        call();
    } catch (const std::logic_error& e) {
        return e.what();
    }
    return {};
}

// Waits (bounded) until the condition holds.
template <typename F>
bool eventually(F&& condition) {
    // 400 sleeps of 5 ms give the condition at least 2 s. The call after the loop catches one that
    // came true during the last sleep.
    for (int i = 0; i < 400; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(5ms);
    }
    return condition();
}

// Undoes a successful tryLock at once, so the probe leaves the lock as it was. The join comes
// before got is read, so a plain bool is enough.
bool tryLockFromOtherThread(patterns::GenericLock& lock) {
    bool got = false;
    std::thread([&] {
        got = lock.tryLock();
        if (got)
            lock.unlock();
    }).join();
    return got;
}

} // namespace

TEST(PlatformGenericLock, SecondEnterOnHolderThrowsAndLaterLeaveStillReleases) {
    platform::CriticalSection section;
    section.enter();
    // The refused second enter must not leave an extra hold behind: the single leave below has to
    // free the section for another thread.
    EXPECT_EQ(logicErrorOf([&] { section.enter(); }),
              "GenericLock object got lock but is already marked as locked");
    EXPECT_TRUE(section.isHeld());
    EXPECT_FALSE(tryLockFromOtherThread(section));

    section.leave();
    EXPECT_FALSE(section.isHeld());
    EXPECT_TRUE(tryLockFromOtherThread(section));
}

TEST(PlatformGenericLock, LeaveWithoutHoldThrowsAndChangesNothing) {
    platform::CriticalSection section;
    EXPECT_EQ(logicErrorOf([&] { section.leave(); }), "GenericLock::leave() called with lock not held");
    EXPECT_TRUE(tryLockFromOtherThread(section));

    // A thread that does not hold the lock cannot release another thread's hold.
    section.enter();
    std::string fromOther;
    // The exception is caught inside the thread, since one that escapes a thread's function ends
    // the program.
    std::thread([&] { fromOther = logicErrorOf([&] { section.leave(); }); }).join();
    EXPECT_EQ(fromOther, "GenericLock::leave() called with lock not held");
    EXPECT_TRUE(section.isHeld());
    EXPECT_FALSE(tryLockFromOtherThread(section));
    section.leave();
}

TEST(PlatformGenericLock, DestroyingHeldSectionThrows) {
    auto* section = new platform::CriticalSection;
    section->enter();
    // The message can arrive here only if the destructor lets exceptions out; destructors are
    // noexcept unless declared or inherited otherwise.
    EXPECT_EQ(logicErrorOf([&] { delete section; }), "GenericLock object destroyed with lock still held");

    auto* unheld = new platform::CriticalSection;
    unheld->enter();
    unheld->leave();
    EXPECT_EQ(logicErrorOf([&] { delete unheld; }), "");
}

TEST(PlatformGenericLock, TryLockFailsForOtherThreadAndSucceedsForHolder) {
    platform::CriticalSection section;
    section.enter();
    EXPECT_FALSE(tryLockFromOtherThread(section));
    // The unlock undoes this tryLock alone. The section must still be held afterwards, or the
    // leave that follows would throw.
    ASSERT_TRUE(section.tryLock());
    section.unlock();
    section.leave();
}

TEST(PlatformGenericLock, OtherThreadBlocksInEnterUntilHolderLeaves) {
    platform::CriticalSection section;
    std::atomic<bool> entered{false};
    section.enter();
    std::thread other([&] {
        section.enter();
        entered = true;
        section.leave();
    });
    // Gives the other thread time to reach enter. If it starts later than that, the check still
    // passes, so a slow machine cannot cause a false failure here.
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(entered);
    section.leave();
    other.join();
    EXPECT_TRUE(entered);
}

TEST(PlatformGenericLock, GuardsEnterAndLeaveAndDeleteWhenAsked) {
    // Reports its destruction through a flag that outlives it, because the object cannot be asked
    // once the guard has deleted it.
    struct Tracked : platform::CriticalSection {
        explicit Tracked(bool& destroyed) : destroyed_(destroyed) {}
        ~Tracked() override { destroyed_ = true; }
        bool& destroyed_;
    };
    bool destroyed = false;
    auto* tracked = new Tracked(destroyed);
    {
        // The second argument hands the section over to the guard, which deletes it at the end of
        // the block; tracked dangles from there on.
        patterns::GenericLockGuard guard(tracked, true);
        EXPECT_TRUE(guard.isActive());
        EXPECT_EQ(guard.object(), tracked);
        EXPECT_TRUE(tracked->isHeld());
    }
    EXPECT_TRUE(destroyed); // left first, so the destruction did not throw

    platform::CriticalSection section;
    {
        platform::CriticalSectionGuard guard(&section);
        EXPECT_FALSE(tryLockFromOtherThread(section));
    }
    EXPECT_FALSE(section.isHeld());
    EXPECT_TRUE(tryLockFromOtherThread(section));
}

TEST(PlatformRecursiveMutex, ThreeLocksNeedThreeUnlocks) {
    platform::RecursiveMutex mutex;
    for (int i = 0; i < 3; ++i)
        mutex.lock();
    EXPECT_EQ(mutex.depth(), 3);
    std::atomic<bool> acquired{false};
    std::thread other([&] {
        platform::RecursiveMutexGuard guard(&mutex);
        acquired = true;
    });
    // Each round checks before it unlocks, so the other thread is seen waiting after 0, 1 and 2
    // unlocks. The third takes the depth from 1 to 0 and lets it in.
    for (int i = 0; i < 3; ++i) {
        std::this_thread::sleep_for(30ms);
        EXPECT_FALSE(acquired) << "after " << i << " unlocks";
        mutex.unlock();
    }
    other.join();
    EXPECT_TRUE(acquired);
    EXPECT_EQ(mutex.depth(), 0);
}

TEST(PlatformReadWriteLock, WaitingWriterGoesBeforeLaterReader) {
    platform::ReadWriteLock lock;
    lock.readLock();
    lock.readLock(); // two readers hold it together
    EXPECT_EQ(lock.readers(), 2);

    // Both threads append to order, so note() locks. The main thread reads it only after both
    // joins and needs no lock.
    std::mutex orderMutex;
    std::vector<std::string> order;
    auto note = [&](const char* who) {
        std::lock_guard g(orderMutex);
        order.push_back(who);
    };
    std::atomic<bool> writerIn{false};
    std::atomic<bool> releaseWriter{false};
    std::thread writer([&] {
        platform::ReadWriteLockGuard guard(&lock, platform::ReadWriteLockGuard::Exclusive);
        writerIn = true;
        note("writer");
        // Keeps the write lock until told to let go, so the main thread can check that the reader
        // stays out meanwhile.
        while (!releaseWriter)
            std::this_thread::sleep_for(1ms);
    });
    // The reader may start only once the writer counts as waiting. Started earlier, it could
    // rightly join the two present readers, and the order would show nothing.
    ASSERT_TRUE(eventually([&] { return lock.waitingWriters() == 1; }));

    std::atomic<bool> readerIn{false};
    std::thread reader([&] {
        platform::ReadWriteLockGuard guard(&lock, platform::ReadWriteLockGuard::Shared);
        readerIn = true;
        note("reader");
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(writerIn);
    EXPECT_FALSE(readerIn);

    // The first unlock takes the readers from 2 to 1 and must admit nobody; the second frees the
    // lock, and the writer has to get it although the reader is waiting too.
    lock.unlock();
    std::this_thread::sleep_for(30ms);
    EXPECT_FALSE(writerIn) << "one reader still holds the lock";
    lock.unlock();
    ASSERT_TRUE(eventually([&] { return writerIn.load(); }));
    std::this_thread::sleep_for(30ms);
    EXPECT_FALSE(readerIn) << "the reader must wait for the writer's unlock";

    releaseWriter = true;
    writer.join();
    reader.join();
    EXPECT_EQ(order, (std::vector<std::string>{"writer", "reader"}));
    EXPECT_EQ(lock.readers(), 0);
    EXPECT_FALSE(lock.writerActive());
}

TEST(PlatformSpinLock, NestedGuardWithOwnerPassesThroughAndOuterReleases) {
    // constinit demands constant initialisation, so both words hold 0, the free state, before any
    // code runs.
    static constinit std::atomic<std::uint32_t> lockWord{0};
    static constinit std::atomic<std::uint32_t> ownerWord{0};
    {
        platform::SpinLockVariableGuard outer(lockWord, &ownerWord);
        EXPECT_TRUE(outer.acquired());
        EXPECT_NE(ownerWord.load(), 0u);
        {
            // The same thread asks again with the same owner word. The guard must report that it
            // took nothing, instead of spinning on a lock that only its own thread could release.
            platform::SpinLockVariableGuard inner(lockWord, &ownerWord);
            EXPECT_FALSE(inner.acquired());
        }
        EXPECT_EQ(lockWord.load(), 1u) << "the nested guard must not release";
    }
    EXPECT_EQ(lockWord.load(), 0u);
    EXPECT_EQ(ownerWord.load(), 0u);
}

TEST(PlatformSpinLock, ExcludesOtherThreads) {
    static constinit std::atomic<std::uint32_t> lockWord{0};
    long counter = 0; // plain: only the spin lock protects it
    auto work = [&] {
        for (int i = 0; i < 20000; ++i) {
            platform::SpinLockVariableGuard guard(lockWord);
            ++counter;
        }
    };
    std::thread a(work), b(work), c(work);
    a.join();
    b.join();
    c.join();
    // Three threads of 20000 rounds each. Two threads inside at once could lose an increment and
    // leave the sum short.
    EXPECT_EQ(counter, 60000);
    EXPECT_EQ(lockWord.load(), 0u);
}
