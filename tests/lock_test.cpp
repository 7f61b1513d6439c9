// The locks under real contention: threads that share one Output or one Input must never see
// another thread's step or read inside their own, and must never wait for ever.
#include "descriptors.hpp"
#include "input.hpp"
#include "lock.hpp"
#include "output.hpp"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/single_threaded.h>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Waits until `is_done()`. When patience ends first, a thread is taken to be stuck on the lock:
// the test fails with `stuck()` and the process ends, since a stuck thread cannot be joined.
template <typename Done, typename Stuck>
void wait_until_done(Done is_done, Stuck stuck) {
    if (!wait_patiently_until(is_done)) {
        ADD_FAILURE() << stuck();
        std::fflush(stdout);
        std::_Exit(1);
    }
}

// Runs `work(i)` on `count` threads and joins them.
template <typename Work>
void run_threads(int count, Work work) {
    std::atomic<int> finished = 0;
    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        threads.emplace_back([&, i] {
            work(i);
            ++finished;
        });
    }
    wait_until_done([&] { return finished == count; },
                    [&] {
                        return std::to_string(finished) + " of " + std::to_string(count) +
                               " threads finished in time: the rest wait on the lock";
                    });
    for (std::thread& thread : threads) {
        thread.join();
    }
}

constexpr int kThreads = 6;

TEST(Lock, KeepsEveryStepOfEveryThreadWholeOnOneOutput) {
    constexpr int kSteps = 20000;
    Pipe pipe = make_pipe();
    std::string received;
    std::thread reader([&] { received = read_to_end(pipe.read.get()); });
    {
        Output output(pipe.write.get());
        run_threads(kThreads, [&](int thread) {
            const std::string name(1, static_cast<char>('a' + thread));
            // Pieces of several sizes, some without a line end, so the buffer is shared mid-step.
            const std::string padding(static_cast<std::size_t>(thread) * 40, '.');
            for (int step = 0; step < kSteps; ++step) {
                const std::string number = std::to_string(step);
                ASSERT_EQ(output.write("[", name, ":", number, padding, "]\n"), kNoError);
            }
        });
        pipe.write.reset();
    }
    reader.join();

    // Each line is one step, and each thread's steps arrive once each, in order.
    std::map<char, int> next;
    std::size_t at = 0;
    while (at < received.size()) {
        const std::size_t end = received.find('\n', at);
        ASSERT_NE(end, std::string::npos) << "a step without its line end at " << at;
        const std::string line = received.substr(at, end - at);
        at = end + 1;
        ASSERT_TRUE(line.size() >= 5 && line[0] == '[' && line[2] == ':' && line.back() == ']')
            << "mixed step: " << line;
        const char name = line[1];
        const std::size_t digits = line.find_first_not_of("0123456789", 3);
        const std::string padding(static_cast<std::size_t>(name - 'a') * 40, '.');
        ASSERT_EQ(line.substr(digits), padding + "]") << "mixed step: " << line;
        ASSERT_EQ(std::stoi(line.substr(3, digits - 3)), next[name]++) << "out of order: " << line;
    }
    ASSERT_EQ(next.size(), std::size_t{kThreads});
    for (const auto& [name, steps] : next) {
        EXPECT_EQ(steps, kSteps) << name;
    }
}

TEST(Lock, GivesEveryLineToExactlyOneReaderWhole) {
    // Numbered lines, now and then one longer than a refill, so that a read spans refills.
    constexpr int kLines = 60000;
    std::vector<std::string> lines;
    std::string input;
    for (int i = 0; i < kLines; ++i) {
        const std::size_t length = i % 1000 == 999 ? 3 * Input::kReadAheadSize : i % 50;
        lines.push_back(std::to_string(i) + ":" + std::string(length, 'y') + "\n");
        input += lines.back();
    }
    Pipe pipe = make_pipe();
    std::thread writer([&] {
        write_all(pipe.write.get(), input);
        pipe.write.reset();
    });
    Input shared(pipe.read.get());
    std::vector<std::vector<std::string>> taken(kThreads);
    run_threads(kThreads, [&](int thread) {
        LineBuffer line;
        for (;;) {
            const ReadResult result = shared.read_line(line);
            if (result.status != ReadStatus::line) {
                EXPECT_EQ(result.status, ReadStatus::end_of_input);
                return;
            }
            taken[static_cast<std::size_t>(thread)].emplace_back(line.text());
            line.end_turn();
        }
    });
    writer.join();

    std::vector<int> seen(kLines, 0);
    for (const std::vector<std::string>& mine : taken) {
        int last = -1;
        for (const std::string& line : mine) {
            const int number = std::stoi(line);
            ASSERT_TRUE(number >= 0 && number < kLines) << line.substr(0, 40);
            ASSERT_EQ(line, lines[static_cast<std::size_t>(number)]) << "split or joined";
            ASSERT_GT(number, last) << "one reader's lines out of order";
            last = number;
            ++seen[static_cast<std::size_t>(number)];
        }
    }
    for (int i = 0; i < kLines; ++i) {
        ASSERT_EQ(seen[static_cast<std::size_t>(i)], 1) << "line " << i;
    }
}

TEST(Lock, StillExcludesAThreadStartedWhileItWasHeld) {
    if (__libc_single_threaded == 0) {
        GTEST_SKIP() << "needs a process that has had one thread so far (ctest runs each test "
                        "in a process of its own)";
    }
    Lock lock;
    lock.lock(); // the one-thread way
    std::atomic<bool> entered = false;
    std::thread other([&] {
        lock.lock();
        entered = true;
        lock.unlock();
    });
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(entered) << "a second thread took a held lock";
    lock.unlock(); // the real way now, waking the other thread
    wait_until_done([&] { return entered.load(); },
                    [] { return "the waiting thread was never woken"; });
    other.join();
}

} // namespace
