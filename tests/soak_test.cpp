// A million turns (a tenth under the emulator) through pipes at both ends, written and read
// in random pieces, against a model of the program: not one byte may differ, so no turn is lost,
// joined or reordered. A slow machine stops writing when the budget of seconds is spent, and the
// model follows what was written, so that the test is bounded in time as well as in size.
#include "child_process.hpp"
#include "descriptors.hpp"
#include "random_text.hpp"

#include <chrono>
#include <gtest/gtest.h>
#include <iostream>
#include <thread>
#include <unistd.h>

namespace {

#ifdef VARNELO_EMULATOR
// Under the emulator, where each instruction costs the host many, a tenth of the turns: what the
// soak checks there is the processor's build of code that the native builds soak whole, and a
// hundred thousand turns of the same random pieces reach every path of it.
constexpr int kTurns = 100000;
constexpr auto kBudget = std::chrono::seconds(20);
#else
constexpr int kTurns = 1000000;
constexpr auto kBudget = std::chrono::seconds(60);
#endif

TEST(Soak, TurnsInRandomPiecesMatchTheModel) {
    std::mt19937_64 random(20261220);
    std::string input;
    for (int turn = 1; turn <= kTurns; ++turn) {
        // Mostly short lines, one in a thousand up to 64 KiB; the last has no line end.
        const std::size_t length =
            turn % 1000 == 500 ? random() % (std::size_t{64} * 1024) : random() % 120;
        input += random_line(random, length);
        if (turn < kTurns) {
            input += '\n';
        }
    }

    Pipe in = make_pipe();
    Child child({.stdin_fd = in.read.get()});
    in.read.reset();
    std::size_t written = 0;
    std::thread writer([&, seed = random()] {
        std::mt19937_64 sizes(seed);
        const auto deadline = std::chrono::steady_clock::now() + kBudget;
        while (written < input.size() && std::chrono::steady_clock::now() < deadline) {
            const std::size_t size =
                std::min<std::size_t>(1 + sizes() % 65536, input.size() - written);
            write_all(in.write.get(), std::string_view(input).substr(written, size));
            written += size;
        }
        in.write.reset();
    });

    // A slow reader: pieces of random size, and now and then a pause that lets the pipe fill.
    std::string output;
    output.reserve(input.size() * 2);
    std::vector<char> chunk(16384);
    for (std::size_t reads = 1;; ++reads) {
        const ssize_t count = read_patiently(child.out(), chunk.data(), 1 + random() % chunk.size(),
                                             "the rest of the output");
        if (count <= 0) {
            break;
        }
        output.append(chunk.data(), static_cast<std::size_t>(count));
        if (reads % 256 == 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    writer.join();
    const Outcome outcome = child.finish();
    const std::string expected = transcript(std::string_view(input).substr(0, written));
    if (written < input.size()) {
        std::cout << "the budget of " << kBudget.count() << " s ended the writing after " << written
                  << " of " << input.size() << " bytes\n";
    }
    EXPECT_EQ(outcome.err, "");
    EXPECT_TRUE(outcome.exited_with(0)) << outcome.status;

    ASSERT_EQ(output.size(), expected.size());
    const auto mismatch = std::mismatch(output.begin(), output.end(), expected.begin());
    if (mismatch.first != output.end()) {
        const auto at = static_cast<std::size_t>(mismatch.first - output.begin());
        FAIL() << "output differs from the model at byte " << at << ", near: "
               << ::testing::PrintToString(expected.substr(at > 40 ? at - 40 : 0, 80));
    }
}

} // namespace
