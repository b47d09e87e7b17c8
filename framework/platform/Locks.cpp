#include "Locks.h"

#include "OsServices.h"

#include <stdexcept>

namespace vexa::templates::patterns {

GenericLock::~GenericLock() noexcept(false) {
    if (held_.load())
        throw std::logic_error("GenericLock object destroyed with lock still held");
}

void GenericLock::enter() {
    lock();
    // The flag and the holder change only under the lock; release and acquire order them
    // for threads that read them without it (a full fence per store is not needed).
    if (held_.load(std::memory_order_acquire)) {
        // Only the holder can get here (the section is re-entrant for it): undo this
        // acquisition and refuse; the first hold stays.
        unlock();
        throw std::logic_error("GenericLock object got lock but is already marked as locked");
    }
    holder_.store(std::this_thread::get_id(), std::memory_order_release);
    held_.store(true, std::memory_order_release);
}

void GenericLock::leave() {
    // A thread that does not hold the lock must not release another thread's hold.
    if (!heldByCallingThread())
        throw std::logic_error("GenericLock::leave() called with lock not held");
    holder_.store(std::thread::id(), std::memory_order_release);
    held_.store(false, std::memory_order_release);
    unlock();
}

bool GenericLock::heldByCallingThread() const {
    return held_.load(std::memory_order_acquire) &&
           holder_.load(std::memory_order_acquire) == std::this_thread::get_id();
}

GenericLockGuard::GenericLockGuard(GenericLock* lock, bool deleteLock)
    : Guard<GenericLock*>(lock), deleteLock_(deleteLock) {
    if (lock != nullptr)
        lock->enter();
}

GenericLockGuard::~GenericLockGuard() noexcept(false) {
    if (!active_ || object_ == nullptr)
        return;
    object_->leave();
    if (deleteLock_)
        delete object_;
}

} // namespace vexa::templates::patterns

namespace vexa::templates::platform {

CriticalSection::~CriticalSection() noexcept(false) {
    // The section must not be destroyed while locked: release the hold this thread has
    // through enter() first; GenericLock's destructor still reports the misuse.
    if (heldByCallingThread())
        section_.unlock();
}

void CriticalSection::lock() { section_.lock(); }
bool CriticalSection::tryLock() { return section_.try_lock(); }
void CriticalSection::unlock() { section_.unlock(); }

void RecursiveMutex::lock() {
    mutex_.lock();
    ++depth_;
}

void RecursiveMutex::unlock() {
    mutex_.unlock();
    --depth_;
}

RecursiveMutexGuard::RecursiveMutexGuard(RecursiveMutex* mutex) : Guard<RecursiveMutex*>(mutex) {
    if (mutex != nullptr)
        mutex->lock();
}

RecursiveMutexGuard::~RecursiveMutexGuard() {
    if (active_ && object_ != nullptr)
        object_->unlock();
}

void ReadWriteLock::readLock() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !writerActive_ && waitingWriters_ == 0; });
    ++readers_;
}

void ReadWriteLock::writeLock() {
    std::unique_lock lock(mutex_);
    ++waitingWriters_;
    changed_.wait(lock, [this] { return readers_ == 0 && !writerActive_; });
    --waitingWriters_;
    writerActive_ = true;
}

void ReadWriteLock::unlock() {
    {
        std::lock_guard lock(mutex_);
        if (writerActive_)
            writerActive_ = false;
        else if (readers_ > 0)
            --readers_;
        else
            return; // nothing held: nothing to release
    }
    changed_.notify_all();
}

int ReadWriteLock::readers() const {
    std::lock_guard lock(mutex_);
    return readers_;
}

int ReadWriteLock::waitingWriters() const {
    std::lock_guard lock(mutex_);
    return waitingWriters_;
}

bool ReadWriteLock::writerActive() const {
    std::lock_guard lock(mutex_);
    return writerActive_;
}

ReadWriteLockGuard::ReadWriteLockGuard(ReadWriteLock* lock, std::int32_t mode)
    : Guard<ReadWriteLock*>(lock), mode_(mode == Shared ? Shared : Exclusive) {
    if (lock == nullptr)
        return;
    if (mode_ == Shared)
        lock->readLock();
    else
        lock->writeLock();
}

ReadWriteLockGuard::~ReadWriteLockGuard() {
    if (active_ && object_ != nullptr)
        object_->unlock();
}

namespace {

inline void pauseHint() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

} // namespace

SpinLockVariableGuard::SpinLockVariableGuard(std::atomic<std::uint32_t>& lockWord,
                                             std::atomic<std::uint32_t>* ownerWord)
    : lockWord_(&lockWord), ownerWord_(ownerWord) {
    const std::uint32_t self = currentThreadId();
    if (ownerWord_ != nullptr && ownerWord_->load(std::memory_order_acquire) == self)
        return; // the owning thread passes through a nested guard
    for (;;) {
        std::uint32_t expected = 0;
        if (lockWord_->compare_exchange_weak(expected, 1, std::memory_order_acquire,
                                             std::memory_order_relaxed))
            break;
        pauseHint();
    }
    if (ownerWord_ != nullptr)
        ownerWord_->store(self, std::memory_order_release);
    acquired_ = true;
}

SpinLockVariableGuard::~SpinLockVariableGuard() {
    if (!acquired_)
        return;
    if (ownerWord_ != nullptr)
        ownerWord_->store(0, std::memory_order_release);
    lockWord_->exchange(0, std::memory_order_release);
}

} // namespace vexa::templates::platform
