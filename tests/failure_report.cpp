#include "failure_report.hpp"

#include "child_process.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <sstream>

void expect_report(const std::string& err, const std::string& message) {
    const std::string opening = "thread 'main' panicked at '";
    ASSERT_EQ(err.compare(0, opening.size(), opening), 0) << err;
    ASSERT_FALSE(err.empty());
    ASSERT_EQ(err.back(), '\n') << err;
    ASSERT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    const std::size_t closing = err.rfind("', ");
    ASSERT_NE(closing, std::string::npos) << err;
    EXPECT_EQ(err.substr(opening.size(), closing - opening.size()), message);

    // file:line:column, the file relative to the project, pointing at the raising call.
    std::istringstream place(err.substr(closing + 3));
    std::string file;
    std::size_t line = 0;
    std::size_t column = 0;
    char colon = 0;
    ASSERT_TRUE(std::getline(place, file, ':') && place >> line >> colon >> column) << err;
    ASSERT_EQ(file.compare(0, 4, "src/"), 0) << file;
    std::istringstream source(project_file(file));
    std::string text;
    for (std::size_t n = 0; n < line && std::getline(source, text); ++n) {
    }
    // The place is a call that raises a failure, and the column falls within it: GCC names the
    // call's opening parenthesis, clang the start of its name, or of the argument that carries
    // the place.
    ASSERT_GT(column, 0U) << file << ":" << line;
    ASSERT_LE(column, text.size()) << file << ":" << line;
    bool named = false;
    for (const std::string name : {"print(", "read(", "fail(", "current("}) {
        const std::size_t call = text.find(name);
        named = named || (call != std::string::npos && column > call);
    }
    EXPECT_TRUE(named) << file << ":" << line << ":" << column << " is no raising call: " << text;
}
