#pragma once

#include <functional>
#include <string>
#include <vector>

// How the program under test is started.
struct Launch {
    std::string input = {}; // written to a pipe on standard input, then closed
    int stdin_fd = -1;      // used as standard input instead, when not -1
    int stdout_fd = -1;     // used as standard output instead of a captured pipe
    bool close_stdin = false;
    bool close_stdout = false;
    std::vector<std::string> arguments = {};
    std::function<void()> in_child = {}; // runs in the child just before exec
};

struct Outcome {
    std::string out; // empty when standard output was not captured
    std::string err;
    int status = 0; // as waitpid reports it

    [[nodiscard]] bool exited_with(int code) const;
};

// Runs the built program to its end and collects what it wrote.
Outcome run_program(const Launch& launch);

// The program's output for lines that all end well: banner, prompt and echo for each, then the
// last prompt that end of input leaves unanswered.
std::string transcript(const std::vector<std::string>& lines);
