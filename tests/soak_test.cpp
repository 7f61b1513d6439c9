// A million turns through pipes at both ends, written and read in random pieces, against a
// model of the program: not one byte may differ, so no turn is lost, joined or reordered.
#include "child_process.hpp"
#include "descriptors.hpp"
#include "random_text.hpp"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kTurns = 1000000;

TEST(Soak, AMillionTurnsInRandomPiecesMatchTheModel) {
    std::mt19937_64 random(20261220);
    std::string input;
    std::string expected;
    for (int turn = 1; turn <= kTurns; ++turn) {
        // Mostly short lines, one in a thousand up to 64 KiB; the last has no line end.
        const std::size_t length =
            turn % 1000 == 500 ? random() % (std::size_t{64} * 1024) : random() % 120;
        std::string line = random_line(random, length);
        if (turn < kTurns) {
            line += '\n';
        }
        input += line;
        expected += "Guess the number!\n" + std::to_string(turn) + ": Please input you guess.\n";
        expected += "You guessed: " + line + "\n";
    }
    expected += "Guess the number!\n" + std::to_string(kTurns + 1) + ": Please input you guess.\n";

    Pipe in = make_pipe();
    Child child({.stdin_fd = in.read.get()});
    in.read.reset();
    std::thread writer([&, seed = random()] {
        std::mt19937_64 sizes(seed);
        std::string_view rest = input;
        while (!rest.empty()) {
            const std::size_t size = std::min<std::size_t>(1 + sizes() % 65536, rest.size());
            write_all(in.write.get(), rest.substr(0, size));
            rest.remove_prefix(size);
        }
        in.write.reset();
    });

    // A slow reader: pieces of random size, and now and then a pause that lets the pipe fill.
    std::string output;
    output.reserve(expected.size());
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
