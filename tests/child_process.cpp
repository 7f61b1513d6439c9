#include "child_process.hpp"

#include "descriptors.hpp"

#include <csignal>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

bool Outcome::exited_with(int code) const {
    return WIFEXITED(status) && WEXITSTATUS(status) == code;
}

namespace {

[[noreturn]] void start_child(const Launch& launch, int in, int out, int err) {
    ::dup2(err, STDERR_FILENO);
    if (launch.close_stdin) {
        ::close(STDIN_FILENO);
    } else {
        ::dup2(in, STDIN_FILENO);
    }
    if (launch.close_stdout) {
        ::close(STDOUT_FILENO);
    } else {
        ::dup2(out, STDOUT_FILENO);
    }
    // The program must set up SIGPIPE itself, so it starts with the default action.
    std::signal(SIGPIPE, SIG_DFL);
    if (launch.in_child) {
        launch.in_child();
    }
    std::vector<char*> argv;
    std::string program = VARNELO_BINARY;
    argv.push_back(program.data());
    std::vector<std::string> arguments = launch.arguments;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
}

// Reads both captured streams to their ends, whichever the program writes first.
void collect(int out, int err, Outcome& outcome) {
    std::vector<pollfd> open = {{err, POLLIN, 0}};
    if (out >= 0) {
        open.push_back({out, POLLIN, 0});
    }
    while (!open.empty()) {
        ::poll(open.data(), open.size(), -1);
        for (std::size_t i = 0; i < open.size(); ++i) {
            if (open[i].revents == 0) {
                continue;
            }
            char chunk[65536];
            const ssize_t count = ::read(open[i].fd, chunk, sizeof chunk);
            if (count <= 0) {
                open.erase(open.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
            (open[i].fd == err ? outcome.err : outcome.out)
                .append(chunk, static_cast<std::size_t>(count));
        }
    }
}

} // namespace

Outcome run_program(const Launch& launch) {
    Pipe in = make_pipe();
    Pipe out = make_pipe();
    Pipe err = make_pipe();
    const int child_in = launch.stdin_fd >= 0 ? launch.stdin_fd : in.read.get();
    const int child_out = launch.stdout_fd >= 0 ? launch.stdout_fd : out.write.get();
    const pid_t child = ::fork();
    if (child == 0) {
        start_child(launch, child_in, child_out, err.write.get());
    }
    in.read.reset();
    out.write.reset();
    err.write.reset();
    if (launch.stdout_fd >= 0) {
        out.read.reset();
    }
    // The input goes in from its own thread, so a program that writes much while it reads
    // cannot fill a pipe that nobody empties.
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    std::thread feeder([&] {
        std::string_view rest = launch.input;
        while (!rest.empty()) {
            const ssize_t count = ::write(in.write.get(), rest.data(), rest.size());
            if (count <= 0) {
                break;
            }
            rest.remove_prefix(static_cast<std::size_t>(count));
        }
        in.write.reset();
    });
    Outcome outcome;
    collect(out.read.get(), err.read.get(), outcome);
    feeder.join();
    std::signal(SIGPIPE, previous);
    ::waitpid(child, &outcome.status, 0);
    return outcome;
}

std::string transcript(const std::vector<std::string>& lines) {
    std::string text;
    int turn = 1;
    for (const std::string& line : lines) {
        text += "Guess the number!\n" + std::to_string(turn++) + ": Please input you guess.\n";
        text += "You guessed: " + line + "\n";
    }
    return text + "Guess the number!\n" + std::to_string(turn) + ": Please input you guess.\n";
}
