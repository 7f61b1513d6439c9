#include "child_process.hpp"
#include "descriptors.hpp"
#include "failure_report.hpp"

#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

const std::string kFirstPrompt = "Guess the number!\n1: Please input you guess.\n";

struct Conversation {
    const char* name;
    Launch launch;
    std::vector<std::string> echoed; // each line as the program echoes it, line end included
};

void PrintTo(const Conversation& c, std::ostream* out) { *out << c.name; }

class Conversations : public ::testing::TestWithParam<Conversation> {};

TEST_P(Conversations, EchoEveryLineExactlyAndEndQuietlyAtEndOfInput) {
    const Conversation& c = GetParam();
    const Outcome outcome = run_program(c.launch);
    // A closed standard output drops the text: nothing is captured, nothing reported.
    EXPECT_EQ(outcome.out, c.launch.close_stdout ? "" : transcript(c.echoed));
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
        Conversation{"nothing", {}, {}}, Conversation{"a_number", {.input = "42\n"}, {"42\n"}},
        Conversation{"an_empty_line", {.input = "\n"}, {"\n"}},
        Conversation{"carriage_return_kept", {.input = "42\r\n"}, {"42\r\n"}},
        Conversation{"content_never_judged",
                     {.input = "  -7 \n+99999999999999999999999\nabc\t\n"},
                     {"  -7 \n", "+99999999999999999999999\n", "abc\t\n"}},
        Conversation{
            "pasted_lines_one_per_turn", {.input = "1\n2\n\n3\n"}, {"1\n", "2\n", "\n", "3\n"}},
        Conversation{"last_line_without_line_end", {.input = "first\nlast"}, {"first\n", "last"}},
        Conversation{"nul_and_noncharacters",
                     {.input = std::string("\0\xEF\xBF\xBF\n", 5)},
                     {std::string("\0\xEF\xBF\xBF\n", 5)}},
        Conversation{
            "line_longer_than_any_buffer", {.input = long_line() + "x\n"}, {long_line(), "x\n"}},
        Conversation{
            "arguments_ignored", {.input = "7\n", .arguments = {"--help", "-x", "9"}}, {"7\n"}},
        Conversation{"closed_input_is_end_of_input", {.close_stdin = true}, {}},
        Conversation{"closed_output_drops_the_text",
                     {.input = "1\n2\n", .close_stdout = true},
                     {"1\n", "2\n"}}),
    [](const auto& info) { return std::string(info.param.name); });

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

// The end of a line that has arrived while the writer stalls. What can never become UTF-8 fails
// at once, with the writer still silent; what may still complete a character waits for it.
struct StalledTail {
    const char* name;
    std::string tail;
    std::string completion; // empty: the tail fails at once
};

void PrintTo(const StalledTail& c, std::ostream* out) { *out << c.name; }

class StalledTails : public ::testing::TestWithParam<StalledTail> {};

TEST_P(StalledTails, FailAsSoonAsTheyCannotBecomeUtf8AndWaitWhileTheyMay) {
    const StalledTail& c = GetParam();
    Pipe in = make_pipe();
    Child child({.stdin_fd = in.read.get()});
    in.read.reset();
    write_all(in.write.get(), "ab" + c.tail);
    if (c.completion.empty()) {
        // The writer is still there: only a verdict made now ends the program.
        const Outcome outcome = child.finish();
        EXPECT_EQ(outcome.out, kFirstPrompt);
        expect_report(outcome.err, "Failed to read line: stream did not contain valid UTF-8");
        EXPECT_TRUE(outcome.exited_with(101)) << outcome.status;
        return;
    }
    write_all(in.write.get(), c.completion + "\n");
    in.write.reset();
    const Outcome outcome = child.finish();
    EXPECT_EQ(outcome.out, transcript({"ab" + c.tail + c.completion + "\n"}));
    EXPECT_EQ(outcome.err, "");
    EXPECT_TRUE(outcome.exited_with(0)) << outcome.status;
}

INSTANTIATE_TEST_SUITE_P(
    Program, StalledTails,
    ::testing::Values(
        StalledTail{"never_a_lead_ff", "\xFF", ""}, StalledTail{"overlong_lead_c0", "\xC0", ""},
        StalledTail{"five_byte_lead_f8", "\xF8", ""}, StalledTail{"stray_continuation", "\x80", ""},
        StalledTail{"overlong_e0_80", "\xE0\x80", ""},
        StalledTail{"surrogate_ed_a0_80", "\xED\xA0\x80", ""},
        StalledTail{"above_the_last_f4_90", "\xF4\x90\x80\x80", ""},
        StalledTail{"continuation_too_many", "\xC3\xA9\x80", ""},
        StalledTail{"two_of_two", "\xC3", "\xA9"}, StalledTail{"two_of_three", "\xE2\x82", "\xAC"},
        StalledTail{"last_before_surrogates", "\xED\x9F", "\xBF"},
        StalledTail{"two_of_four", "\xF0\x9F", "\x98\x80"},
        StalledTail{"three_of_four", "\xF0\x9F\x98", "\x80"},
        StalledTail{"the_last_character", "\xF4\x8F", "\xBF\xBF"}),
    [](const auto& info) { return std::string(info.param.name); });

// Through a packet-mode pipe each write arrives whole and apart: an echo line is one write of the
// prompt's text, the line and its line end, whatever the line's length up to a packet, then the
// extra line end.
class EchoLines : public ::testing::TestWithParam<std::size_t> {};

TEST_P(EchoLines, GoOutInOneWrite) {
    const std::string text(GetParam(), 'x');
    Pipe out = make_pipe(O_DIRECT);
    const Outcome outcome = run_program({.input = text + "\n", .stdout_fd = out.write.get()});
    out.write.reset();
    EXPECT_TRUE(outcome.exited_with(0)) << outcome.status;
    EXPECT_EQ(read_packets(out.read.get()),
              (std::vector<std::string>{"Guess the number!\n", "1: Please input you guess.\n",
                                        "You guessed: " + text + "\n", "\n", "Guess the number!\n",
                                        "2: Please input you guess.\n"}));
}

INSTANTIATE_TEST_SUITE_P(Program, EchoLines, ::testing::Values(1010, 1011, 1012, 2000, 4082));

// Every way the program fails: one report on standard error and status 101.
struct Failure {
    const char* name;
    // Sets up the run; descriptors it opens stay open in `held` until the run is over.
    std::function<Launch(std::vector<Fd>& held)> launch;
    std::string out; // what standard output received, when the test captures it
    std::string report;
};

void PrintTo(const Failure& c, std::ostream* out) { *out << c.name; }

class Failures : public ::testing::TestWithParam<Failure> {};

TEST_P(Failures, ReportOnceAndExitWith101) {
    const Failure& c = GetParam();
    std::vector<Fd> held;
    const Outcome outcome = run_program(c.launch(held));
    EXPECT_EQ(outcome.out, c.out);
    expect_report(outcome.err, c.report);
    EXPECT_TRUE(outcome.exited_with(101)) << outcome.status;
}

// Standard input or output opened on `path` with `flags`, and "1\n" as input otherwise.
std::function<Launch(std::vector<Fd>&)> opened(const char* path, int flags, bool as_input) {
    return [=](std::vector<Fd>& held) {
        const Fd& fd = held.emplace_back(::open(path, flags | O_CLOEXEC));
        EXPECT_GE(fd.get(), 0) << path;
        Launch launch = {.input = "1\n"};
        (as_input ? launch.stdin_fd : launch.stdout_fd) = fd.get();
        return launch;
    };
}

std::function<Launch(std::vector<Fd>&)> given(const Launch& launch) {
    return [launch](std::vector<Fd>&) { return launch; };
}

Launch empty_non_blocking_input(std::vector<Fd>& held) {
    // The write end stays open: a reader that retried would spin until patience ends.
    Pipe in = make_pipe();
    set_nonblocking(in.read.get(), true);
    Launch launch = {.stdin_fd = in.read.get()};
    held.push_back(std::move(in.read));
    held.push_back(std::move(in.write));
    return launch;
}

Launch output_reader_gone(std::vector<Fd>& held) {
    Pipe out = make_pipe();
    out.read.reset();
    Launch launch = {.input = "1\n", .stdout_fd = out.write.get()};
    held.push_back(std::move(out.write));
    return launch;
}

const std::string kInvalid = "Failed to read line: stream did not contain valid UTF-8";
const std::string kBadInput = "Failed to read line: Bad file descriptor";
const std::string kBadOutput = "failed printing to stdout: Bad file descriptor";

INSTANTIATE_TEST_SUITE_P(
    Program, Failures,
    ::testing::Values(
        Failure{"line_not_utf8", given({.input = "fine\n\xC0\x80\nnever\n"}),
                transcript({"fine\n"}), kInvalid},
        Failure{"input_empty_and_non_blocking", empty_non_blocking_input, kFirstPrompt,
                "Failed to read line: Resource temporarily unavailable"},
        Failure{"input_a_directory", opened("/", O_RDONLY | O_DIRECTORY, true), kFirstPrompt,
                "Failed to read line: Is a directory"},
        Failure{"input_write_only", opened("/dev/null", O_WRONLY, true), kFirstPrompt, kBadInput},
        Failure{"input_path_only", opened("/dev/null", O_PATH, true), kFirstPrompt, kBadInput},
        Failure{"output_read_only", opened("/dev/null", O_RDONLY, false), "", kBadOutput},
        Failure{"output_path_only", opened("/dev/null", O_PATH, false), "", kBadOutput},
        Failure{"output_full", opened("/dev/full", O_WRONLY, false), "",
                "failed printing to stdout: No space left on device"},
        Failure{"output_reader_gone", output_reader_gone, "",
                "failed printing to stdout: Broken pipe"},
        Failure{"output_accepts_nothing",
                given({.input = "1\n",
                       .in_child =
                           [] {
                               preload_fault_library();
                               ::setenv("FAULT_MODE", "write-zero", 1);
                           }}),
                "", "failed printing to stdout: write accepted no bytes"},
        Failure{"turn_limit", given({.program = LAST_TURNS_BINARY, .input = "a\nb\nc\n"}),
                turns({"a\n", "b\n", "c\n"}, 2147483645), "Turn number would exceed 2147483647"}),
    [](const auto& info) { return std::string(info.param.name); });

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
