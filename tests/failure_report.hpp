#pragma once

#include <string>

// Checks that `err` is exactly one failure report carrying `message`, and that the place it
// names is the call in the sources that raised the failure.
void expect_report(const std::string& err, const std::string& message);
