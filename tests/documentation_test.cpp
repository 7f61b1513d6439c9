// What the project writes for readers holds against the program: the README's piped example is
// run, and every copy of the fixed texts says what the tests expect.
#include "child_process.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
    // A console block: "$ printf '...' | build/release/varnelo", then the output, up to the
    // fence that closes the block.
    std::istringstream readme(project_file("README.md"));
    const std::string opening = "$ printf '";
    const std::string closing = "' | build/release/varnelo";
    std::string line;
    while (std::getline(readme, line) && !(line.starts_with(opening) && line.ends_with(closing))) {
    }
    ASSERT_TRUE(line.starts_with(opening)) << "the README has no piped example";
    const std::string input =
        printed(line.substr(opening.size(), line.size() - opening.size() - closing.size()));
    std::string shown;
    while (std::getline(readme, line) && line != "```") {
        shown += line + "\n";
    }
    const Outcome outcome = run_program({.input = input});
    EXPECT_EQ(outcome.out, shown) << "for the input " << ::testing::PrintToString(input);
    EXPECT_TRUE(outcome.exited_with(0)) << outcome.status;
}

// A changed fixed text is changed in the sources, in transcript.hpp, and in each of these: every
// copy holds all three texts, but the long line of bench/run.py, which is made of the banner.
TEST(ReadersCopies, HoldTheFixedTexts) {
    const std::vector<std::string_view> all = {kBanner, kPromptText, kEchoText};
    const std::vector<std::pair<const char*, std::vector<std::string_view>>> copies = {
        {"README.md", all},          {"man/varnelo.1", all},
        {".ci/common.sh", all},      {"bench/c_peer.c", all},
        {"bench/c_floor.c", all},    {"bench/micro_benchmarks.cpp", all},
        {"bench/run.py", {kBanner}}, {"packaging/debian/tests/installed-program", all}};
    for (const auto& [copy, texts] : copies) {
        const std::string content = project_file(copy);
        for (const std::string_view text : texts) {
            // Without the line end, which a copy may write in its own way.
            const std::string_view words = text.substr(0, text.find_last_not_of('\n') + 1);
            if (content.find(words) == std::string::npos) {
                ADD_FAILURE() << copy << " lacks " << ::testing::PrintToString(std::string(words));
            }
        }
    }
}

// The release facts, each written once: the version and the date in the newest entry of the
// Debian changelog, the summary, the description and the maintainer in debian/control.
struct ReleaseFacts {
    std::string version;
    std::string day;  // "Sun, 20 Dec 2026"
    std::string date; // "2026-12-20"
    std::string maintainer;
    std::string summary;
    std::string description; // its lines, without the leading space
};

ReleaseFacts release_facts() {
    ReleaseFacts facts;
    const std::string changelog = project_file("packaging/debian/changelog");
    std::smatch match;
    // "varnelo (1.0.0-1) unstable": the upstream version, then Debian's revision.
    if (std::regex_search(changelog, match, std::regex("^varnelo \\(([^)-]+)-[^)]+\\) "))) {
        facts.version = match[1];
    }
    const std::regex trailer(
        "\n -- .+>  ([A-Z][a-z]{2}), ([0-9]{1,2}) ([A-Z][a-z]{2}) ([0-9]{4}) ");
    if (std::regex_search(changelog, match, trailer)) {
        facts.day =
            match[1].str() + ", " + match[2].str() + " " + match[3].str() + " " + match[4].str();
        const std::string months = "JanFebMarAprMayJunJulAugSepOctNovDec";
        const std::size_t month = months.find(match[3].str()) / 3 + 1;
        const auto two_digits = [](std::size_t number) {
            return (number < 10 ? "0" : "") + std::to_string(number);
        };
        facts.date = match[4].str() + "-" + two_digits(month) + "-" +
                     two_digits(static_cast<std::size_t>(std::stoi(match[2].str())));
    }
    std::istringstream control(project_file("packaging/debian/control"));
    std::string line;
    bool in_description = false;
    while (std::getline(control, line)) {
        if (line.starts_with("Maintainer: ")) {
            facts.maintainer = line.substr(12);
        } else if (line.starts_with("Description: ")) {
            facts.summary = line.substr(13);
            in_description = true;
        } else if (in_description && line.starts_with(" ")) {
            facts.description += line.substr(1) + "\n";
        } else {
            in_description = false;
        }
    }
    return facts;
}

TEST(ReleaseFacts, AreReadFromTheDebianChangelogAndControl) {
    const ReleaseFacts facts = release_facts();
    EXPECT_TRUE(std::regex_match(facts.version, std::regex("[0-9]+\\.[0-9]+\\.[0-9]+")))
        << "packaging/debian/changelog: its newest entry names no version";
    EXPECT_FALSE(facts.date.empty()) << "packaging/debian/changelog: its newest entry has no date";
    EXPECT_FALSE(facts.maintainer.empty()) << "packaging/debian/control names no maintainer";
    EXPECT_FALSE(facts.summary.empty()) << "packaging/debian/control has no description";
    EXPECT_FALSE(facts.description.empty()) << "packaging/debian/control has no long description";
}

// The RPM spec carries its own copy of each, as RPM wants it: a bump changes it too.
TEST(ReleaseFacts, HoldInTheRpmSpec) {
    const ReleaseFacts facts = release_facts();
    const std::string spec = project_file("packaging/rpm/varnelo.spec");
    const auto field = [&](const std::string& name) {
        std::smatch match;
        return std::regex_search(spec, match, std::regex("\n" + name + ": +([^\n]*)\n"))
                   ? match[1].str()
                   : std::string();
    };
    EXPECT_EQ(field("Version"), facts.version) << "packaging/rpm/varnelo.spec: Version";
    EXPECT_EQ(field("Summary"), facts.summary) << "packaging/rpm/varnelo.spec: Summary";
    const std::size_t begin = spec.find("%description\n");
    const std::size_t end = spec.find("\n%prep");
    ASSERT_TRUE(begin != std::string::npos && end != std::string::npos);
    EXPECT_EQ(spec.substr(begin + 13, end - begin - 13), facts.description)
        << "packaging/rpm/varnelo.spec: %description is not debian/control's";
    // "* Sun Dec 20 2026 NAME <ADDRESS> - 1.0.0-1", the newest entry first.
    std::string day = facts.day;
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(day, parts, std::regex("(...), ([0-9]+) (...) ([0-9]+)")));
    const std::string entry = "%changelog\n* " + parts[1].str() + " " + parts[3].str() + " " +
                              (parts[2].length() == 1 ? "0" : "") + parts[2].str() + " " +
                              parts[4].str() + " " + facts.maintainer + " - " + facts.version +
                              "-1\n";
    EXPECT_NE(spec.find(entry), std::string::npos)
        << "packaging/rpm/varnelo.spec: its newest %changelog entry is not " << entry;
}

TEST(ReleaseFacts, HoldInTheManualPageTheCopyrightAndTheUpstreamMetadata) {
    const ReleaseFacts facts = release_facts();
    const std::string heading =
        ".TH VARNELO 1 " + facts.date + " \"varnelo " + facts.version + "\" \"User Commands\"\n";
    EXPECT_TRUE(project_file("man/varnelo.1").starts_with(heading))
        << "man/varnelo.1 does not begin with " << heading;
    EXPECT_NE(project_file("packaging/debian/copyright")
                  .find("\nUpstream-Contact: " + facts.maintainer + "\n"),
              std::string::npos)
        << "packaging/debian/copyright: Upstream-Contact is not debian/control's maintainer";
    EXPECT_NE(project_file("packaging/debian/upstream/metadata")
                  .find("\nContact: " + facts.maintainer + "\n"),
              std::string::npos)
        << "packaging/debian/upstream/metadata: Contact is not debian/control's maintainer";
}

// The documents for people name no version: what they show is built from the changelog, or
// written with VERSION in its place.
TEST(ReleaseFacts, AreNotCopiedIntoTheDocuments) {
    const std::string version = release_facts().version;
    std::vector<std::string> documents = {"README.md", "PACKAGING.md", "CONTRIBUTING.md"};
    for (const auto& script :
         std::filesystem::directory_iterator(std::string(VARNELO_SOURCE_DIR) + "/.ci")) {
        documents.push_back(".ci/" + script.path().filename().string());
    }
    for (const std::string& document : documents) {
        EXPECT_EQ(project_file(document).find(version), std::string::npos)
            << document << " names the version " << version;
    }
}

} // namespace
