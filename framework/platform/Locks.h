// The lock family: abstract patterns (GenericLock, Guard, GenericLockGuard) and the
// platform implementations (CriticalSection, RecursiveMutex, ReadWriteLock, spin lock).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace vexa::templates::patterns {

// An exclusive, non re-entrant lock with a held flag that turns misuse into
// std::logic_error:
//   enter() on the holding thread  -> "GenericLock object got lock but is already marked as locked"
//                                     (the first holder keeps the lock)
//   leave() by a thread that does not hold it -> "GenericLock::leave() called with lock not held"
//   destruction while held          -> "GenericLock object destroyed with lock still held"
// The destructor may throw: every owner that can destroy a held lock must catch
// std::logic_error around the destruction (delete-expression or end of scope).
class GenericLock {
public:
    GenericLock() = default;
    GenericLock(const GenericLock&) = delete;
    GenericLock& operator=(const GenericLock&) = delete;
    virtual ~GenericLock() noexcept(false);

    virtual void lock() = 0;
    virtual bool tryLock() = 0;
    virtual void unlock() = 0;

    void enter();
    void leave();
    bool isHeld() const { return held_.load(); }

protected:
    // True when the calling thread holds the lock through enter().
    bool heldByCallingThread() const;

private:
    std::atomic<bool> held_{false};
    std::atomic<std::thread::id> holder_{};
};

// Scoped lock base: keeps the guarded object and an active flag (true from construction).
// Releases nothing by itself; the derived guards do.
template <typename P>
class Guard {
public:
    explicit Guard(P object) : object_(object) {}
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    virtual ~Guard() noexcept(false) = default; // GenericLockGuard may throw

    P object() const { return object_; }
    bool isActive() const { return active_; }

protected:
    P object_;
    bool active_ = true;
};

// enter() on construction, leave() on destruction; deletes the lock afterwards when
// deleteLock is set (the lock's own destructor may then throw, see GenericLock).
class GenericLockGuard : public Guard<GenericLock*> {
public:
    GenericLockGuard(GenericLock* lock, bool deleteLock);
    ~GenericLockGuard() noexcept(false) override;

private:
    bool deleteLock_;
};

} // namespace vexa::templates::patterns

namespace vexa::templates::platform {

// Exclusive lock over a recursive section: the section itself would let its owner in
// again; GenericLock's held flag refuses that.
class CriticalSection : public patterns::GenericLock {
public:
    CriticalSection() = default;
    ~CriticalSection() noexcept(false) override;

    void lock() override;
    bool tryLock() override;
    void unlock() override;

private:
    std::recursive_mutex section_;
};

class CriticalSectionGuard : public patterns::GenericLockGuard {
public:
    explicit CriticalSectionGuard(CriticalSection* section)
        : patterns::GenericLockGuard(section, false) {}
};

// Re-entrant mutex for its owning thread; the depth counts the acquisitions.
class RecursiveMutex {
public:
    RecursiveMutex() = default;
    RecursiveMutex(const RecursiveMutex&) = delete;
    RecursiveMutex& operator=(const RecursiveMutex&) = delete;
    virtual ~RecursiveMutex() = default;

    void lock();
    void unlock();
    int depth() const { return depth_.load(); }

private:
    std::recursive_mutex mutex_;
    std::atomic<int> depth_{0};
};

class RecursiveMutexGuard : public patterns::Guard<RecursiveMutex*> {
public:
    explicit RecursiveMutexGuard(RecursiveMutex* mutex);
    ~RecursiveMutexGuard() override;
};

// Many readers together or one writer alone; a waiting writer stops new readers, so a
// steady flow of readers cannot starve a writer.
class ReadWriteLock {
public:
    ReadWriteLock() = default;
    ReadWriteLock(const ReadWriteLock&) = delete;
    ReadWriteLock& operator=(const ReadWriteLock&) = delete;
    virtual ~ReadWriteLock() = default;

    void readLock();
    void writeLock();
    // Releases either kind of hold.
    void unlock();

    int readers() const;
    int waitingWriters() const;
    bool writerActive() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int readers_ = 0;
    int waitingWriters_ = 0;
    bool writerActive_ = false;
};

class ReadWriteLockGuard : public patterns::Guard<ReadWriteLock*> {
public:
    static constexpr std::int32_t Shared = 1;
    static constexpr std::int32_t Exclusive = 2;

    // mode is Shared (readLock) or Exclusive (writeLock); any other mode is treated as
    // Exclusive.
    ReadWriteLockGuard(ReadWriteLock* lock, std::int32_t mode);
    ~ReadWriteLockGuard() override;
    std::int32_t mode() const { return mode_; }

private:
    std::int32_t mode_;
};

// Busy-wait lock over a 32-bit lock word (0 free, 1 taken) for short one-time
// initialisations; the words are constant-initialised globals of their user, valid before
// any constructor runs. With an owner word the guard is re-entrant for the owning thread:
// a nested guard neither spins nor releases.
struct SpinLockVariableGuard {
    SpinLockVariableGuard(std::atomic<std::uint32_t>& lockWord,
                          std::atomic<std::uint32_t>* ownerWord = nullptr);
    SpinLockVariableGuard(const SpinLockVariableGuard&) = delete;
    SpinLockVariableGuard& operator=(const SpinLockVariableGuard&) = delete;
    virtual ~SpinLockVariableGuard();

    bool acquired() const { return acquired_; }

private:
    std::atomic<std::uint32_t>* lockWord_;
    std::atomic<std::uint32_t>* ownerWord_;
    bool acquired_ = false;
};

} // namespace vexa::templates::platform
