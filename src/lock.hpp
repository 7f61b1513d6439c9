#pragma once

#include <atomic>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

// A mutual-exclusion lock that costs one atomic instruction to take and one to release when no
// other thread holds it, which in this one-threaded program is always. A thread that finds it
// held sleeps in the kernel instead of spinning: the three-state futex lock of Drepper's
// "Futexes Are Tricky". The futex calls are made directly, so the lock needs no runtime library.
class Lock {
  public:
    constexpr Lock() noexcept = default;
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

    void lock() noexcept {
        int state = kFree;
        if (!state_.compare_exchange_strong(state, kHeld, std::memory_order_acquire)) {
            wait_for(state);
        }
    }

    void unlock() noexcept {
        if (state_.exchange(kFree, std::memory_order_release) == kContended) {
            futex(FUTEX_WAKE_PRIVATE, 1);
        }
    }

  private:
    static constexpr int kFree = 0;
    static constexpr int kHeld = 1;
    static constexpr int kContended = 2; // held, and someone may be waiting

    static_assert(std::atomic<int>::is_always_lock_free && sizeof(std::atomic<int>) == sizeof(int),
                  "the kernel waits on the atomic's own word");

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
