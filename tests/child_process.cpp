#include "child_process.hpp"

#include <csignal>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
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

// Reads both streams to their ends, whichever the program writes first.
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

Child::Child(const Launch& launch) {
    // The feeder writes into a pipe that may close under it.
    std::signal(SIGPIPE, SIG_IGN);
    Pipe in = make_pipe();
    Pipe out = make_pipe();
    Pipe err = make_pipe();
    const int child_in = launch.stdin_fd >= 0 ? launch.stdin_fd : in.read.get();
    const int child_out = launch.stdout_fd >= 0 ? launch.stdout_fd : out.write.get();
    pid_ = ::fork();
    if (pid_ == 0) {
        start_child(launch, child_in, child_out, err.write.get());
    }
    if (launch.stdout_fd < 0) {
        out_ = std::move(out.read);
    }
    err_ = std::move(err.read);
    feeder_ = std::thread([input = launch.input, fd = std::move(in.write)] {
        std::string_view rest = input;
        while (!rest.empty()) {
            const ssize_t count = ::write(fd.get(), rest.data(), rest.size());
            if (count <= 0) {
                break;
            }
            rest.remove_prefix(static_cast<std::size_t>(count));
        }
    });
}

Child::~Child() {
    if (!finished_) {
        ::kill(pid_, SIGKILL);
        static_cast<void>(finish());
    }
}

Outcome Child::finish() {
    Outcome outcome;
    collect(out_.get(), err_.get(), outcome);
    out_.reset();
    err_.reset();
    feeder_.join();
    ::waitpid(pid_, &outcome.status, 0);
    finished_ = true;
    return outcome;
}

Outcome run_program(const Launch& launch) {
    Child child(launch);
    return child.finish();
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
