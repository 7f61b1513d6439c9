// What the project writes for readers holds against the program: the README's piped example is
// run, and every copy of the fixed texts says what the tests expect.
#include "child_process.hpp"

#include <gtest/gtest.h>
#include <sstream>

namespace {

// The text that printf makes of `format`, for the escapes an example uses.
std::string printed(std::string_view format) {
    std::string text;
    for (std::size_t at = 0; at < format.size(); ++at) {
        if (format[at] != '\\' || at + 1 == format.size()) {
            text += format[at];
            continue;
        }
        const char escaped = format[++at];
        text += escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped;
    }
    return text;
}

TEST(Readme, PipedExampleIsWhatTheProgramWrites) {
    // An indented block: "$ printf '...' | build/release/varnelo", then the output, up to the
    // first line that is not indented.
    std::istringstream readme(project_file("README.md"));
    const std::string opening = "    $ printf '";
    const std::string closing = "' | build/release/varnelo";
    std::string line;
    while (std::getline(readme, line) && !(line.starts_with(opening) && line.ends_with(closing))) {
    }
    ASSERT_TRUE(line.starts_with(opening)) << "the README has no piped example";
    const std::string input =
        printed(line.substr(opening.size(), line.size() - opening.size() - closing.size()));
    std::string shown;
    std::string blank_lines;
    while (std::getline(readme, line) && (line.empty() || line.starts_with("    "))) {
        if (line.empty()) {
            blank_lines += "\n";
            continue;
        }
        shown += blank_lines + line.substr(4) + "\n";
        blank_lines.clear();
    }
    const Outcome outcome = run_program({.input = input});
    EXPECT_EQ(outcome.out, shown) << "for the input " << ::testing::PrintToString(input);
    EXPECT_TRUE(outcome.exited_with(0)) << outcome.status;
}

// A changed fixed text is changed in the sources, in transcript.hpp, and in each of these.
TEST(ReadersCopies, HoldTheFixedTexts) {
    const char* const copies[] = {"README.md", "man/varnelo.1", ".ci/run", "bench/c_peer.c",
                                  "bench/c_floor.c"};
    for (const std::string_view text : {kBanner, kPromptText, kEchoText}) {
        // Without the line end, which a copy may write in its own way.
        const std::string_view words = text.substr(0, text.find_last_not_of('\n') + 1);
        for (const char* copy : copies) {
            EXPECT_NE(project_file(copy).find(words), std::string::npos)
                << copy << " lacks " << ::testing::PrintToString(std::string(words));
        }
    }
}

} // namespace
