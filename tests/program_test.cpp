#include "child_process.hpp"
#include "descriptors.hpp"
#include "failure_report.hpp"
#include "random_text.hpp"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace {

struct Conversation {
    const char* name;
    Launch launch;
};

void PrintTo(const Conversation& c, std::ostream* out) { *out << c.name; }

class Conversations : public ::testing::TestWithParam<Conversation> {};

TEST_P(Conversations, EchoEveryLineExactlyAndEndQuietlyAtEndOfInput) {
    const Conversation& c = GetParam();
    const Outcome outcome = run_program(c.launch);
    // A closed standard output drops the text: nothing is captured, nothing reported.
    EXPECT_EQ(outcome.out, c.launch.close_stdout ? "" : transcript(c.launch.input));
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
        Conversation{"nothing", {}}, Conversation{"a_number", {.input = "42\n"}},
        Conversation{"an_empty_line", {.input = "\n"}},
        Conversation{"carriage_return_kept", {.input = "42\r\n"}},
        Conversation{"content_never_judged", {.input = "  -7 \n+99999999999999999999999\nabc\t\n"}},
        Conversation{"pasted_lines_one_per_turn", {.input = "1\n2\n\n3\n"}},
        Conversation{"last_line_without_line_end", {.input = "first\nlast"}},
        Conversation{"nul_and_noncharacters", {.input = std::string("\0\xEF\xBF\xBF\n", 5)}},
        Conversation{"line_longer_than_any_buffer", {.input = long_line() + "x\n"}},
        Conversation{"arguments_ignored", {.input = "7\n", .arguments = {"--help", "-x", "9"}}},
        Conversation{"closed_input_is_end_of_input", {.close_stdin = true}},
        Conversation{"closed_output_drops_the_text", {.input = "1\n2\n", .close_stdout = true}}),
    [](const auto& info) { return std::string(info.param.name); });

// Standard input stays open while the test looks at the output, so the program cannot lean on
// end of input: what it shows must already be out, and a read made while lines are still
// buffered would wait for ever.
struct HeldOpen {
    const char* name;
    std::string written; // in one write, before the writer falls silent
};

void PrintTo(const HeldOpen& c, std::ostream* out) { *out << c.name; }

class HeldOpenInput : public ::testing::TestWithParam<HeldOpen> {};

TEST_P(HeldOpenInput, ShowsEverythingItCanBeforeWaitingForMore) {
    const HeldOpen& c = GetParam();
    Pipe in = make_pipe();
    Child child({.stdin_fd = in.read.get()});
    in.read.reset();
    write_all(in.write.get(), c.written);
    const std::string shown = transcript(c.written);
    EXPECT_EQ(child.read_until(shown), shown);
    in.write.reset();
    const Outcome outcome = child.finish();
    EXPECT_EQ(outcome.out, "");
    EXPECT_TRUE(outcome.exited_with(0)) << outcome.status;
}

INSTANTIATE_TEST_SUITE_P(Program, HeldOpenInput,
                         ::testing::Values(HeldOpen{"prompts_before_anything_is_read", ""},
                                           HeldOpen{"plays_buffered_lines_without_reading_again",
                                                    "1\n2\n3\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The end of a line that has arrived while the writer stalls. What can never become UTF-8 fails
// at once, with the writer still silent; what may still complete a character waits for it.
struct StalledTail {
    const char* name;
    std::string tail;       // written after "ab"
    std::string then;       // written once the program has taken the tail; empty for none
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
    if (!c.then.empty()) {
        // Written only once the program has read the tail, so that it comes in a refill of its
        // own and extends a character the reader carries.
        wait_until_drained(in.write.get());
        write_all(in.write.get(), c.then);
    }
    if (c.completion.empty()) {
        // The writer is still there: only a verdict made now ends the program.
        const Outcome outcome = child.finish();
        EXPECT_EQ(outcome.out, prompt(1));
        expect_report(outcome.err, "Failed to read line: stream did not contain valid UTF-8");
        EXPECT_TRUE(outcome.exited_with(101)) << outcome.status;
        return;
    }
    write_all(in.write.get(), c.completion + "\n");
    in.write.reset();
    const Outcome outcome = child.finish();
    EXPECT_EQ(outcome.out, transcript("ab" + c.tail + c.then + c.completion + "\n"));
    EXPECT_EQ(outcome.err, "");
    EXPECT_TRUE(outcome.exited_with(0)) << outcome.status;
}

INSTANTIATE_TEST_SUITE_P(
    Program, StalledTails,
    ::testing::Values(StalledTail{"never_a_lead_ff", "\xFF", "", ""},
                      StalledTail{"overlong_lead_c0", "\xC0", "", ""},
                      StalledTail{"five_byte_lead_f8", "\xF8", "", ""},
                      StalledTail{"stray_continuation", "\x80", "", ""},
                      StalledTail{"overlong_e0_80", "\xE0\x80", "", ""},
                      StalledTail{"surrogate_ed_a0_80", "\xED\xA0\x80", "", ""},
                      StalledTail{"above_the_last_f4_90", "\xF4\x90\x80\x80", "", ""},
                      StalledTail{"continuation_too_many", "\xC3\xA9\x80", "", ""},
                      StalledTail{"overlong_e0_then_80", "\xE0", "\x80", ""},
                      StalledTail{"continuation_too_many_in_two", "\xC3", "\xA9\x80", ""},
                      StalledTail{"two_of_two", "\xC3", "", "\xA9"},
                      StalledTail{"two_of_three", "\xE2\x82", "", "\xAC"},
                      StalledTail{"last_before_surrogates", "\xED\x9F", "", "\xBF"},
                      StalledTail{"two_of_four", "\xF0\x9F", "", "\x98\x80"},
                      StalledTail{"three_of_four", "\xF0\x9F\x98", "", "\x80"},
                      StalledTail{"the_last_character", "\xF4\x8F", "", "\xBF\xBF"},
                      StalledTail{"one_then_two_of_four", "\xF0", "\x9F", "\x98\x80"}),
    [](const auto& info) { return std::string(info.param.name); });

// Through a packet-mode pipe each write arrives whole and apart: an echo line is one write of the
// echo's text, the line and a line end, whatever the line's length up to a packet; a line with
// its own line end then gets the extra line end in a write of its own.
struct EchoLine {
    std::size_t length; // of the text, without a line end
    bool with_line_end;
};

void PrintTo(const EchoLine& c, std::ostream* out) {
    *out << c.length << (c.with_line_end ? " with" : " without") << " a line end";
}

class EchoLines : public ::testing::TestWithParam<EchoLine> {};

TEST_P(EchoLines, GoOutInOneWrite) {
    const EchoLine& c = GetParam();
    const std::string text(c.length, 'x');
    Pipe out = make_pipe(O_DIRECT);
    const Outcome outcome =
        run_program({.input = text + (c.with_line_end ? "\n" : ""), .stdout_fd = out.write.get()});
    out.write.reset();
    EXPECT_TRUE(outcome.exited_with(0)) << outcome.status;
    std::vector<std::string> expected = {std::string(kBanner), "1" + std::string(kPromptText),
                                         std::string(kEchoText) + text + "\n"};
    if (c.with_line_end) {
        expected.emplace_back("\n");
    }
    expected.emplace_back(kBanner);
    expected.push_back("2" + std::string(kPromptText));
    EXPECT_EQ(read_packets(out.read.get()), expected);
}

std::vector<EchoLine> echo_lines() {
    std::vector<EchoLine> rows;
    for (const bool with_line_end : {true, false}) {
        for (const std::size_t length : {1010, 1011, 1012, 1023, 1024, 1025, 2000, 4082}) {
            rows.push_back({length, with_line_end});
        }
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Program, EchoLines, ::testing::ValuesIn(echo_lines()),
                         [](const auto& info) {
                             return std::to_string(info.param.length) +
                                    (info.param.with_line_end ? "_with" : "_without") + "_line_end";
                         });

// Every way the program fails: one report on standard error and status 101.
struct Failure {
    const char* name;
    // Sets up the run; descriptors it opens stay open in `held` until the run is over.
    std::function<Launch(std::vector<Fd>& held)> launch;
    std::string out; // what standard output received, when the test captures it
    std::string report;
    // Runs while the program does, before the test waits for its end.
    std::function<void(Child&)> meanwhile = {};
    // Looks at what the held descriptors received, once the program has ended.
    std::function<void(std::vector<Fd>& held)> afterwards = {};
    const char* skipped_because = nullptr;
};

void PrintTo(const Failure& c, std::ostream* out) { *out << c.name; }

class Failures : public ::testing::TestWithParam<Failure> {};

TEST_P(Failures, ReportOnceAndExitWith101) {
    const Failure& c = GetParam();
    if (c.skipped_because != nullptr) {
        GTEST_SKIP() << c.skipped_because;
    }
    std::vector<Fd> held;
    Child child(c.launch(held));
    if (c.meanwhile) {
        c.meanwhile(child);
    }
    const Outcome outcome = child.finish();
    EXPECT_EQ(outcome.out, c.out);
    expect_report(outcome.err, c.report);
    EXPECT_TRUE(outcome.exited_with(101)) << outcome.status;
    if (c.afterwards) {
        c.afterwards(held);
    }
}

// Standard input or output opened on `path` with `flags`, and "1\n" as input otherwise.
std::function<Launch(std::vector<Fd>&)> opened(const char* path, int flags, bool as_input) {
    return [=](std::vector<Fd>& held) {
        const Fd& fd = held.emplace_back(checked(::open(path, flags | O_CLOEXEC), path));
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

Launch endless_line(std::vector<Fd>& held) {
    // An endless line of NUL bytes grows until it no longer fits in the address space.
    const Fd& zeros =
        held.emplace_back(checked(::open("/dev/zero", O_RDONLY | O_CLOEXEC), "/dev/zero"));
    return {.stdin_fd = zeros.get()};
}

Launch endless_line_in_limited_memory(std::vector<Fd>& held) {
    // The address space limit stops the line long before memory runs out.
    Launch launch = endless_line(held);
    launch.in_child = [] {
        const rlimit limit = {64 << 20, 64 << 20};
        checked(::setrlimit(RLIMIT_AS, &limit), "setrlimit");
    };
    return launch;
}

Launch output_reader_gone(std::vector<Fd>& held) {
    Pipe out = make_pipe();
    out.read.reset();
    Launch launch = {.input = "1\n", .stdout_fd = out.write.get()};
    held.push_back(std::move(out.write));
    return launch;
}

// Standard output a non-blocking pipe that nobody reads while the program runs, held as the
// read end and then the write end; a writer that retried would spin until patience ends.
std::function<Launch(std::vector<Fd>&)> to_a_pipe_nobody_reads(const std::string& input) {
    return [input](std::vector<Fd>& held) {
        Pipe out = make_pipe();
        set_nonblocking(out.write.get(), true);
        Launch launch = {.input = input, .stdout_fd = out.write.get()};
        held.push_back(std::move(out.read));
        held.push_back(std::move(out.write));
        return launch;
    };
}

// What reached the pipe before it filled is the beginning of the run's output, byte for byte.
std::function<void(std::vector<Fd>&)> passed_a_beginning_of(const std::string& input) {
    return [input](std::vector<Fd>& held) {
        held[1].reset();
        const std::string passed = read_to_end(held[0].get());
        EXPECT_FALSE(passed.empty());
        EXPECT_EQ(transcript(input).compare(0, passed.size(), passed), 0);
    };
}

// The reader takes 200,000 bytes of a long run, checks them and goes away.
std::function<void(Child&)> leave_after_200000_bytes(const std::string& input) {
    return [input](Child& child) {
        std::string seen;
        char chunk[4096];
        while (seen.size() < 200000) {
            const ssize_t count = read_patiently(child.out(), chunk, sizeof chunk, "200000 bytes");
            ASSERT_GT(count, 0);
            seen.append(chunk, static_cast<std::size_t>(count));
        }
        child.close_out();
        EXPECT_EQ(transcript(input).compare(0, seen.size(), seen), 0);
    };
}

std::function<void()> fault_mode(const char* mode) {
    return [mode] {
        preload_fault_library();
        ::setenv("FAULT_MODE", mode, 1);
    };
}

#if defined(VARNELO_STATIC_PROGRAM)
constexpr const char* kNoPreloading = "a static program loads no preloaded library";
#else
constexpr const char* kNoPreloading = nullptr;
#endif

const std::string kInvalid = "Failed to read line: stream did not contain valid UTF-8";
const std::string kBadInput = "Failed to read line: Bad file descriptor";
const std::string kBadOutput = "failed printing to stdout: Bad file descriptor";
const std::string kFullPipe = "failed printing to stdout: Resource temporarily unavailable";
const std::string kBrokenPipe = "failed printing to stdout: Broken pipe";
const std::string kWriteZero = "failed printing to stdout: write accepted no bytes";

const std::vector<Failure>& failures() {
    static const std::string many_lines = mixed_lines(11, 20000);
    static const std::string longer_than_a_pipe = std::string(200000, 'x') + "\n";
    static const std::string long_run = mixed_lines(13, 50000);
    static const std::vector<Failure> rows = {
        {"line_not_utf8", given({.input = "fine\n\xC0\x80\nnever\n"}), transcript("fine\n"),
         kInvalid},
        {"input_empty_and_non_blocking", empty_non_blocking_input, prompt(1),
         "Failed to read line: Resource temporarily unavailable"},
        {"input_a_directory", opened("/", O_RDONLY | O_DIRECTORY, true), prompt(1),
         "Failed to read line: Is a directory"},
        {"input_write_only", opened("/dev/null", O_WRONLY, true), prompt(1), kBadInput},
        {"input_path_only", opened("/dev/null", O_PATH, true), prompt(1), kBadInput},
        {"input_outgrows_memory",
         endless_line_in_limited_memory,
         prompt(1),
         "Failed to read line: out of memory",
         {},
         {},
         kNoAddressSpaceLimit},
        {"output_read_only", opened("/dev/null", O_RDONLY, false), "", kBadOutput},
        {"output_path_only", opened("/dev/null", O_PATH, false), "", kBadOutput},
        {"output_full", opened("/dev/full", O_WRONLY, false), "",
         "failed printing to stdout: No space left on device"},
        {"output_reader_gone", output_reader_gone, "", kBrokenPipe},
        {"output_reader_leaves_mid_run", given({.input = long_run}), "", kBrokenPipe,
         leave_after_200000_bytes(long_run)},
        {"output_non_blocking_and_full",
         to_a_pipe_nobody_reads(many_lines),
         "",
         kFullPipe,
         {},
         passed_a_beginning_of(many_lines)},
        {"output_non_blocking_and_full_in_one_line",
         to_a_pipe_nobody_reads(longer_than_a_pipe),
         "",
         kFullPipe,
         {},
         passed_a_beginning_of(longer_than_a_pipe)},
        {"output_accepts_nothing",
         given({.input = "1\n", .in_child = fault_mode("write-zero")}),
         "",
         kWriteZero,
         {},
         {},
         kNoPreloading},
        {"output_accepts_nothing_of_a_long_line",
         given({.input = std::string(2000, 'x') + "\n", .in_child = fault_mode("writev-zero")}),
         prompt(1),
         kWriteZero,
         {},
         {},
         kNoPreloading},
    };
    return rows;
    // The rows are static and live to the end of the run; clang-analyzer 19 loses track of the
    // std::function that each holds and takes it for a leak.
    // NOLINTNEXTLINE(clang-analyzer-cplusplus.NewDeleteLeaks)
}

INSTANTIATE_TEST_SUITE_P(Program, Failures, ::testing::ValuesIn(failures()),
                         [](const auto& info) { return std::string(info.param.name); });

#ifdef VARNELO_DOCUMENT_CHECKS
// The README's list of failure messages, each written out: an entry "`Prefix: DESCRIPTION`"
// stands for the prefix with each description named in backquotes after it.
std::set<std::string> readme_failure_messages() {
    std::istringstream readme(project_file("README.md"));
    std::string line;
    while (std::getline(readme, line) &&
           line.find("where MESSAGE is one of") == std::string::npos) {
    }
    std::vector<std::string> entries;
    while (std::getline(readme, line) && (line.starts_with("  - ") || line.starts_with("    "))) {
        if (line.starts_with("  - ")) {
            entries.emplace_back();
        }
        if (!entries.empty()) {
            // A text in backquotes may run on to the next line; it reads as one line.
            entries.back() += " " + line.substr(line.find_first_not_of(' '));
        }
    }
    std::set<std::string> messages;
    const std::regex quoted("`([^`]+)`");
    for (const std::string& entry : entries) {
        std::vector<std::string> words;
        for (auto it = std::sregex_iterator(entry.begin(), entry.end(), quoted);
             it != std::sregex_iterator(); ++it) {
            words.push_back((*it)[1]);
        }
        if (words.empty()) {
            continue;
        }
        const std::string placeholder = "DESCRIPTION";
        if (!words[0].ends_with(placeholder)) {
            messages.insert(words[0]);
            continue;
        }
        const std::string prefix = words[0].substr(0, words[0].size() - placeholder.size());
        for (std::size_t i = 1; i < words.size(); ++i) {
            messages.insert(prefix + words[i]);
        }
    }
    return messages;
}

// The arguments of a troff request line, in order: words, or texts in double quotes, with the
// page's escapes for a hyphen, an apostrophe and a zero-width break read as what they print.
std::vector<std::string> request_arguments(const std::string& line) {
    std::vector<std::string> arguments;
    std::size_t at = line.find(' ');
    while (at != std::string::npos && at < line.size()) {
        at = line.find_first_not_of(' ', at);
        if (at == std::string::npos) {
            break;
        }
        const bool quoted = line[at] == '"';
        const std::size_t start = quoted ? at + 1 : at;
        const std::size_t end = line.find(quoted ? '"' : ' ', start);
        std::string argument = line.substr(start, end == std::string::npos ? end : end - start);
        for (const auto& [escape, meaning] :
             {std::pair{"\\-", "-"}, std::pair{"\\(aq", "'"}, std::pair{"\\&", ""}}) {
            for (std::size_t found = argument.find(escape); found != std::string::npos;
                 found = argument.find(escape, found)) {
                argument.replace(found, std::string_view(escape).size(), meaning);
                found += std::string_view(meaning).size();
            }
        }
        arguments.push_back(argument);
        at = end == std::string::npos ? end : end + 1;
    }
    return arguments;
}

// What a request line sets in bold: all of .B, every other argument of the alternating ones.
std::vector<std::string> bold_texts(const std::string& line) {
    const std::vector<std::string> arguments = request_arguments(line);
    if (line.starts_with(".B ")) {
        std::string joined;
        for (const std::string& argument : arguments) {
            joined += (joined.empty() ? "" : " ") + argument;
        }
        return {joined};
    }
    std::size_t first = 0;
    if (line.starts_with(".RB ") || line.starts_with(".IB ")) {
        first = 1;
    } else if (!line.starts_with(".BR ") && !line.starts_with(".BI ")) {
        return {};
    }
    std::vector<std::string> bold;
    for (std::size_t i = first; i < arguments.size(); i += 2) {
        bold.push_back(arguments[i]);
    }
    return bold;
}

// The manual page's DIAGNOSTICS, each message written out: an entry whose bold heading is
// followed by an italic description stands for the heading with each description its paragraph
// sets in bold.
std::set<std::string> manual_failure_messages() {
    std::istringstream page(project_file("man/varnelo.1"));
    std::string line;
    while (std::getline(page, line) && line != ".SH DIAGNOSTICS") {
    }
    std::set<std::string> messages;
    std::string prefix; // of the entry being read, when it takes descriptions
    bool heading_next = false;
    while (std::getline(page, line) && !line.starts_with(".SH ")) {
        if (line == ".TP") {
            heading_next = true;
            prefix.clear();
        } else if (heading_next) {
            heading_next = false;
            const std::vector<std::string> bold = bold_texts(line);
            if (line.starts_with(".BI ") && !bold.empty()) {
                prefix = bold[0];
            } else if (!bold.empty()) {
                messages.insert(bold[0]);
            }
        } else if (!prefix.empty()) {
            for (const std::string& description : bold_texts(line)) {
                messages.insert(prefix + description);
            }
        }
    }
    return messages;
}

// The messages that the program is tested to report: the Failures table's, and those of the
// program's end, where the turn limit's is, out of a run's reach.
std::set<std::string> produced_failure_messages() {
    std::set<std::string> produced = ending_reports();
    for (const Failure& row : failures()) {
        produced.insert(row.report);
    }
    return produced;
}

// Each list names every message the program is tested to report, and no other.
TEST(ReadersCopies, ListEveryFailureMessageThatTheProgramIsTestedToMake) {
    const std::set<std::string> produced = produced_failure_messages();
    for (const auto& [copy, listed] : {std::pair{"README.md", readme_failure_messages()},
                                       std::pair{"man/varnelo.1", manual_failure_messages()}}) {
        for (const std::string& message : listed) {
            EXPECT_TRUE(produced.contains(message))
                << copy << " lists \"" << message << "\", which no test makes the program report";
        }
        for (const std::string& message : produced) {
            EXPECT_TRUE(listed.contains(message)) << "the program is tested to report \"" << message
                                                  << "\", which " << copy << " does not list";
        }
    }
}

#endif // VARNELO_DOCUMENT_CHECKS

// With the C++ library's assertions on, as some distributions build, a failed check is a bug: one
// line in one write on standard error, then the abort that the library's own handler makes.
TEST(LibraryAssertions, EndByAbortWithOneLineInOneWrite) {
    Pipe err = make_pipe(O_DIRECT);
    const int fd = err.write.get();
    const Outcome outcome =
        run_program({.program = ASSERTION_FAILURE_BINARY, .in_child = [fd] {
                         checked(::dup2(fd, STDERR_FILENO), "dup2 onto standard error");
                     }});
    err.write.reset();
    EXPECT_TRUE(WIFSIGNALED(outcome.status) && WTERMSIG(outcome.status) == SIGABRT)
        << outcome.status;
    std::vector<std::string> writes = read_packets(err.read.get());
#ifdef VARNELO_EMULATOR
    // qemu-user says that its guest died by a signal, in a line of its own after the program's.
    std::erase_if(writes, [](const std::string& write) { return write.starts_with("qemu: "); });
#endif
    ASSERT_EQ(writes.size(), 1U) << ::testing::PrintToString(writes);
    EXPECT_TRUE(std::regex_match(
        writes[0], std::regex("[^\n:]+:[0-9]+: [^\n]+: Assertion '[^\n]+' failed\\.\n")))
        << writes[0];
}

} // namespace
