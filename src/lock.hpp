#pragma once

#include <atomic>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>
#if __has_include(<sys/single_threaded.h>)
#include <sys/single_threaded.h>
#endif

// A mutual-exclusion lock of the program's own, for cost: every turn takes one for each read and
// each write, so it must cost next to nothing while the process has one thread. Then, as with
// the C library's own stream locks, taking and releasing it are plain stores, with no atomic
// read-modify-write (BENCHMARKS.md has the figure). Once a second thread exists it excludes for
// real, as the three-state futex lock of Drepper's "Futexes Are Tricky": one compare-and-swap to
// take it, one exchange to release it, and a thread that finds it held sleeps in the kernel
// instead of spinning. A lock taken while the process had one thread is released the real way
// once it has more, so a waiter that came in between is woken. The futex calls are made
// directly, so the program needs no threads library.
class Lock {
  public:
    constexpr Lock() noexcept = default;
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

    void lock() noexcept {
        if (is_single_threaded()) {
            // Nobody else can look at the word; the thread start that ends this state
            // publishes it to the new thread.
            state_.store(kHeld, std::memory_order_relaxed);
            return;
        }
        int state = kFree;
        if (!state_.compare_exchange_strong(state, kHeld, std::memory_order_acquire)) {
            wait_for(state);
        }
    }

    void unlock() noexcept {
        if (is_single_threaded()) {
            state_.store(kFree, std::memory_order_relaxed);
            return;
        }
        if (state_.exchange(kFree, std::memory_order_release) == kContended) {
            futex(FUTEX_WAKE_PRIVATE, 1);
        }
    }

  private:
    static constexpr int kFree = 0;
    static constexpr int kHeld = 1;
    static constexpr int kContended = 2; // held, and someone may be waiting

    // The kernel waits on the atomic's own word. Where the processor has no atomic instructions of
    // its own (ARMv5, armel) the operations go through the kernel's helpers and are not "always"
    // lock-free, but the value still lives in that word.
    static_assert(sizeof(std::atomic<int>) == sizeof(int) &&
                      alignof(std::atomic<int>) == alignof(int),
                  "the kernel waits on the atomic's own word");

    // True only while the process certainly has a single thread. The C library clears it before
    // it starts a second thread, from the only thread there is, so reading it needs no atomic.
    static bool is_single_threaded() noexcept {
#if __has_include(<sys/single_threaded.h>)
        return __libc_single_threaded != 0;
#else
        return false;
#endif
    }

    void wait_for(int state) noexcept {
        if (state != kContended) {
            state = state_.exchange(kContended, std::memory_order_acquire);
        }
        while (state != kFree) {
            // Returns at once if the word is no longer kContended; spurious returns just loop.
            futex(FUTEX_WAIT_PRIVATE, kContended);
            state = state_.exchange(kContended, std::memory_order_acquire);
        }
    }

    void futex(int operation, int value) noexcept {
        ::syscall(SYS_futex, reinterpret_cast<int*>(&state_), operation, value, nullptr, nullptr,
                  0);
    }

    std::atomic<int> state_{kFree};
};
