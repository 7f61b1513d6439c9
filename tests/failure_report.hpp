#pragma once

#include <set>
#include <string>

// Checks that `err` is exactly one failure report carrying `message`, and that the place it
// names is the call in the sources that raised the failure.
void expect_report(const std::string& err, const std::string& message);

// The messages of every report that the program's end is tested to make for a reason the turns
// stopped, the turn limit among them.
std::set<std::string> ending_reports();
