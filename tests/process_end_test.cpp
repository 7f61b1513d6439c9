// How the process ends for each reason the turns stop: the report, its place and the status.
#include "failure_exit.hpp"
#include "failure_report.hpp"
#include "process_end.hpp"

#include <cerrno>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

struct Ending {
    const char* name;
    Stop stop;
    std::string report; // the message; empty for none
};

void PrintTo(const Ending& c, std::ostream* out) { *out << c.name; }

class Endings : public ::testing::TestWithParam<Ending> {};

TEST_P(Endings, ReportTheStopAtItsPlaceAndExitWith101) {
    const Ending& c = GetParam();
    // The place the report must name: the line and column that the table gave the stop.
    const std::string place = "process_end_test.cpp:" + std::to_string(c.stop.where.line()) + ":" +
                              std::to_string(c.stop.where.column()) + "\n";
    const std::string opening = "thread 'main' panicked at '" + c.report + "', ";
    // main names the thread before the turns begin.
    EXPECT_EXIT(
        {
            name_thread("main");
            end_process(c.stop);
        },
        ::testing::ExitedWithCode(101),
        ::testing::AllOf(::testing::StartsWith(opening), ::testing::EndsWith(place),
                         ::testing::Not(::testing::HasSubstr("\n" + opening))));
}

TEST(Ending, AtEndOfInputIsStatusZeroAndNoReport) {
    EXPECT_EQ(end_process({StopReason::end_of_input, kNoError, SourcePlace::current()}), 0);
}

const std::vector<Ending>& endings() {
    static const std::vector<Ending> rows = {
        {"read_failed",
         {StopReason::read_failed, EISDIR, SourcePlace::current()},
         "Failed to read line: Is a directory"},
        {"read_not_utf8",
         {StopReason::read_failed, kInvalidUtf8, SourcePlace::current()},
         "Failed to read line: stream did not contain valid UTF-8"},
        {"write_failed",
         {StopReason::write_failed, EPIPE, SourcePlace::current()},
         "failed printing to stdout: Broken pipe"},
        {"turn_limit",
         {StopReason::turn_limit, kNoError, SourcePlace::current()},
         "Turn number would exceed 2147483647"},
    };
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Program, Endings, ::testing::ValuesIn(endings()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

std::set<std::string> ending_reports() {
    std::set<std::string> reports;
    for (const Ending& row : endings()) {
        reports.insert(row.report);
    }
    return reports;
}
