#include "child_process.hpp"
#include "descriptors.hpp"
#include "failure_report.hpp"
#include "random_text.hpp"

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Thousands of mixed lines, a few of them longer than every buffer, the last without a line end.
std::vector<std::string> mixed_lines(std::uint64_t seed, int count) {
    std::mt19937_64 random(seed);
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) {
        const std::size_t length = i % 500 == 7 ? 20000 + random() % 20000 : random() % 80;
        lines.push_back(random_line(random, length) + "\n");
    }
    lines.back().pop_back();
    return lines;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines) {
        all += line;
    }
    return all;
}

TEST(Faults, InterruptedAndShortCallsChangeNoByteOfTheOutput) {
    const std::vector<std::string> lines = mixed_lines(7, 5000);
    const std::string input = joined(lines);
    const Outcome calm = run_program({.input = input});
    ASSERT_EQ(calm.out, transcript(lines));

    for (const char* seed : {"1", "2", "3"}) {
        const std::string report = ::testing::TempDir() + "faults-" + seed;
        const Outcome disturbed = run_program({.input = input, .in_child = [&] {
                                                   preload_fault_library();
                                                   ::setenv("FAULT_SEED", seed, 1);
                                                   ::setenv("FAULT_REPORT", report.c_str(), 1);
                                               }});
        EXPECT_TRUE(disturbed.out == calm.out) << "seed " << seed;
        EXPECT_EQ(disturbed.err, "");
        EXPECT_TRUE(disturbed.exited_with(0)) << disturbed.status;
        long interrupted = 0;
        long shortened = 0;
        std::ifstream(report) >> interrupted >> shortened;
        EXPECT_GT(interrupted, 1000) << "seed " << seed;
        EXPECT_GT(shortened, 1000) << "seed " << seed;
    }
}

TEST(Faults, AFullNonBlockingOutputIsAFailureNotASpin) {
    Pipe out = make_pipe();
    set_nonblocking(out.write.get(), true);
    const std::vector<std::string> lines = mixed_lines(11, 20000);
    const Outcome outcome = run_program({.input = joined(lines), .stdout_fd = out.write.get()});
    expect_report(outcome.err, "failed printing to stdout: Resource temporarily unavailable");
    EXPECT_TRUE(outcome.exited_with(101)) << outcome.status;
    out.write.reset();
    const std::string passed = read_to_end(out.read.get());
    EXPECT_FALSE(passed.empty());
    EXPECT_EQ(transcript(lines).compare(0, passed.size(), passed), 0);
}

TEST(Faults, AReaderLeavingMidRunEndsItWithAReportNotASignal) {
    const std::vector<std::string> lines = mixed_lines(13, 50000);
    Child child({.input = joined(lines)});
    std::string seen;
    char chunk[4096];
    while (seen.size() < 200000) {
        const ssize_t count = read_patiently(child.out(), chunk, sizeof chunk, "200000 bytes");
        ASSERT_GT(count, 0);
        seen.append(chunk, static_cast<std::size_t>(count));
    }
    child.close_out();
    const Outcome outcome = child.finish();
    expect_report(outcome.err, "failed printing to stdout: Broken pipe");
    EXPECT_TRUE(outcome.exited_with(101)) << outcome.status;
    EXPECT_EQ(transcript(lines).compare(0, seen.size(), seen), 0);
}

} // namespace
