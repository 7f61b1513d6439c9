#include "child_process.hpp"
#include "descriptors.hpp"
#include "failure_report.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

const std::string kFirstPrompt = "Guess the number!\n1: Please input you guess.\n";

struct Conversation {
    const char* name;
    std::string input;
    std::vector<std::string> echoed; // each line as the program echoes it, line end included
};

void PrintTo(const Conversation& c, std::ostream* out) { *out << c.name; }

class Conversations : public ::testing::TestWithParam<Conversation> {};

TEST_P(Conversations, EchoEveryLineExactlyAndEndQuietlyAtEndOfInput) {
    const Conversation& c = GetParam();
    const Outcome outcome = run_program({.input = c.input});
    EXPECT_EQ(outcome.out, transcript(c.echoed));
    EXPECT_EQ(outcome.err, "");
    EXPECT_TRUE(outcome.exited_with(0)) << outcome.status;
}

std::string long_line() {
    std::string text;
    while (text.size() < 100000) {
        text += "long \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80 ";
    }
    return text + "\n";
}

INSTANTIATE_TEST_SUITE_P(
    Program, Conversations,
    ::testing::Values(
        Conversation{"nothing", "", {}}, Conversation{"a_number", "42\n", {"42\n"}},
        Conversation{"an_empty_line", "\n", {"\n"}},
        Conversation{"carriage_return_kept", "42\r\n", {"42\r\n"}},
        Conversation{"content_never_judged",
                     "  -7 \n+99999999999999999999999\nabc\t\n",
                     {"  -7 \n", "+99999999999999999999999\n", "abc\t\n"}},
        Conversation{"pasted_lines_one_per_turn", "1\n2\n\n3\n", {"1\n", "2\n", "\n", "3\n"}},
        Conversation{"last_line_without_line_end", "first\nlast", {"first\n", "last"}},
        Conversation{"nul_and_noncharacters",
                     std::string("\0\xEF\xBF\xBF\n", 5),
                     {std::string("\0\xEF\xBF\xBF\n", 5)}},
        Conversation{"line_longer_than_any_buffer", long_line() + "x\n", {long_line(), "x\n"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Program, IgnoresItsArguments) {
    const Outcome outcome = run_program({.input = "7\n", .arguments = {"--help", "-x", "9"}});
    EXPECT_EQ(outcome.out, transcript({"7\n"}));
    EXPECT_TRUE(outcome.exited_with(0));
}

// Standard input stays open while the test looks at the output, so the program cannot lean on
// end of input: what it shows must already be out, and a read made while lines are still
// buffered would wait for ever.
struct HeldOpen {
    const char* name;
    std::string written; // in one write, before the writer falls silent
    std::string shown;   // what must be out before the writer closes
};

void PrintTo(const HeldOpen& c, std::ostream* out) { *out << c.name; }

class HeldOpenInput : public ::testing::TestWithParam<HeldOpen> {};

TEST_P(HeldOpenInput, ShowsEverythingItCanBeforeWaitingForMore) {
    const HeldOpen& c = GetParam();
    Pipe in = make_pipe();
    Child child({.stdin_fd = in.read.get()});
    in.read.reset();
    write_all(in.write.get(), c.written);
    EXPECT_EQ(child.read_until(c.shown), c.shown);
    in.write.reset();
    const Outcome outcome = child.finish();
    EXPECT_EQ(outcome.out, "");
    EXPECT_TRUE(outcome.exited_with(0)) << outcome.status;
}

INSTANTIATE_TEST_SUITE_P(
    Program, HeldOpenInput,
    ::testing::Values(HeldOpen{"prompts_before_anything_is_read", "", kFirstPrompt},
                      HeldOpen{"plays_buffered_lines_without_reading_again", "1\n2\n3\n",
                               transcript({"1\n", "2\n", "3\n"})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Program, FailsAtOnceOnAnEmptyNonBlockingInput) {
    Pipe in = make_pipe();
    set_nonblocking(in.read.get(), true);
    // The write end stays open: a reader that retried would spin until patience ends.
    const Outcome outcome = run_program({.stdin_fd = in.read.get()});
    EXPECT_EQ(outcome.out, kFirstPrompt);
    expect_report(outcome.err, "Failed to read line: Resource temporarily unavailable");
    EXPECT_TRUE(outcome.exited_with(101)) << outcome.status;
}

TEST(Program, RejectsALineThatIsNotUtf8WithoutEchoingIt) {
    const Outcome outcome = run_program({.input = "fine\n\xC0\x80\nnever\n"});
    EXPECT_EQ(outcome.out, transcript({"fine\n"}));
    expect_report(outcome.err, "Failed to read line: stream did not contain valid UTF-8");
    EXPECT_TRUE(outcome.exited_with(101)) << outcome.status;
}

TEST(Program, RunsAsUsualWithStandardOutputClosed) {
    const Outcome outcome = run_program({.input = "1\n2\n", .close_stdout = true});
    EXPECT_EQ(outcome.err, "");
    EXPECT_TRUE(outcome.exited_with(0)) << outcome.status;
}

TEST(Program, TakesAClosedStandardInputAsEndOfInput) {
    const Outcome outcome = run_program({.close_stdin = true});
    EXPECT_EQ(outcome.out, kFirstPrompt);
    EXPECT_EQ(outcome.err, "");
    EXPECT_TRUE(outcome.exited_with(0)) << outcome.status;
}

// Open, but not for the direction the program uses it: an error, unlike a closed descriptor.
struct WrongMode {
    const char* name;
    bool is_input; // the descriptor given as standard input, else as standard output
    int flags;     // for open("/dev/null")
    std::string out;
    std::string report;
};

void PrintTo(const WrongMode& c, std::ostream* out) { *out << c.name; }

class WrongModes : public ::testing::TestWithParam<WrongMode> {};

TEST_P(WrongModes, AreFailuresNotAnEndOrADroppedText) {
    const WrongMode& c = GetParam();
    const Fd fd(::open("/dev/null", c.flags | O_CLOEXEC));
    ASSERT_GE(fd.get(), 0);
    Launch launch = {.input = "1\n"};
    (c.is_input ? launch.stdin_fd : launch.stdout_fd) = fd.get();
    const Outcome outcome = run_program(launch);
    EXPECT_EQ(outcome.out, c.out);
    expect_report(outcome.err, c.report);
    EXPECT_TRUE(outcome.exited_with(101)) << outcome.status;
}

INSTANTIATE_TEST_SUITE_P(
    Program, WrongModes,
    ::testing::Values(WrongMode{"input_write_only", true, O_WRONLY, kFirstPrompt,
                                "Failed to read line: Bad file descriptor"},
                      WrongMode{"input_path_only", true, O_PATH, kFirstPrompt,
                                "Failed to read line: Bad file descriptor"},
                      WrongMode{"output_read_only", false, O_RDONLY, "",
                                "failed printing to stdout: Bad file descriptor"},
                      WrongMode{"output_path_only", false, O_PATH, "",
                                "failed printing to stdout: Bad file descriptor"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Program, FailsOnADirectoryAsStandardInput) {
    const Fd directory(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const Outcome outcome = run_program({.stdin_fd = directory.get()});
    EXPECT_EQ(outcome.out, kFirstPrompt);
    expect_report(outcome.err, "Failed to read line: Is a directory");
    EXPECT_TRUE(outcome.exited_with(101)) << outcome.status;
}

TEST(Program, FailsOnAFullDevice) {
    const Fd full(::open("/dev/full", O_WRONLY | O_CLOEXEC));
    const Outcome outcome = run_program({.input = "1\n", .stdout_fd = full.get()});
    expect_report(outcome.err, "failed printing to stdout: No space left on device");
    EXPECT_TRUE(outcome.exited_with(101)) << outcome.status;
}

TEST(Program, FailsWithAReportNotASignalWhenItsReaderHasGone) {
    Pipe out = make_pipe();
    out.read.reset();
    const Outcome outcome = run_program({.input = "1\n", .stdout_fd = out.write.get()});
    expect_report(outcome.err, "failed printing to stdout: Broken pipe");
    EXPECT_TRUE(outcome.exited_with(101)) << outcome.status;
}

TEST(Program, FailsWithAReportWhenMemoryRunsOut) {
#ifdef VARNELO_SANITIZED
    GTEST_SKIP() << "the sanitizers' shadow memory needs the address space";
#endif
#ifdef VARNELO_EMULATOR
    GTEST_SKIP() << "the emulator reserves the guest's address space itself";
#endif
    // An endless line of NUL bytes grows until the address space limit stops it.
    const Fd zeros(::open("/dev/zero", O_RDONLY | O_CLOEXEC));
    const Outcome outcome = run_program({.stdin_fd = zeros.get(), .in_child = [] {
                                             const rlimit limit = {64 << 20, 64 << 20};
                                             ::setrlimit(RLIMIT_AS, &limit);
                                         }});
    EXPECT_EQ(outcome.out, kFirstPrompt);
    expect_report(outcome.err, "Failed to read line: out of memory");
    EXPECT_TRUE(outcome.exited_with(101)) << outcome.status;
}

} // namespace
