#include "child_process.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

bool Outcome::exited_with(int code) const {
    return WIFEXITED(status) && WEXITSTATUS(status) == code;
}

namespace {

// In the child, between fork and exec: a descriptor that cannot be put in place ends the child
// with status 127 and a line on standard error, which the test then reports. One to be closed
// that the test runner left closed already is as wanted.
void place(int from, int to, bool close_instead) {
    const bool placed = close_instead ? ::close(to) == 0 || errno == EBADF : ::dup2(from, to) >= 0;
    if (!placed) {
        const char message[] = "the child could not set up its standard streams\n";
        if (::write(STDERR_FILENO, message, sizeof message - 1) < 0) {
            // Nothing more can be said; the status tells.
        }
        ::_exit(127);
    }
}

[[noreturn]] void start_child(const Launch& launch, int in, int out, int err) {
    place(err, STDERR_FILENO, false);
    place(in, STDIN_FILENO, launch.close_stdin);
    place(out, STDOUT_FILENO, launch.close_stdout);
    // The program must set up SIGPIPE itself, so it starts with the default action.
    std::signal(SIGPIPE, SIG_DFL);
    if (launch.in_child) {
        launch.in_child();
    }
    exec_program(launch.program, launch.arguments);
}

using Clock = std::chrono::steady_clock;

Clock::time_point patience_ends() {
    return Clock::now() + std::chrono::milliseconds(kPatienceMilliseconds);
}

int milliseconds_until(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Reads both streams to their ends, whichever the program writes first. A program still
// writing or silent when patience ends is killed, which ends both streams.
void collect(pid_t child, int out, int err, Outcome& outcome) {
    std::vector<pollfd> open = {{err, POLLIN, 0}};
    if (out >= 0) {
        open.push_back({out, POLLIN, 0});
    }
    const Clock::time_point deadline = patience_ends();
    bool killed = false;
    while (!open.empty()) {
        const int ready =
            ::poll(open.data(), open.size(), killed ? -1 : milliseconds_until(deadline));
        if (ready == 0 || (!killed && Clock::now() >= deadline)) {
            ADD_FAILURE() << "the program did not finish within " << kPatienceMilliseconds / 1000
                          << " s; it was killed. Output so far: " << outcome.out.size()
                          << " bytes, ending "
                          << ::testing::PrintToString(outcome.out.substr(
                                 outcome.out.size() > 80 ? outcome.out.size() - 80 : 0));
            ::kill(child, SIGKILL);
            killed = true;
            continue;
        }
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

void exec_program(const char* program, const std::vector<std::string>& arguments) {
    std::vector<std::string> words;
#ifdef VARNELO_EMULATOR
    // The emulator and its arguments, separated by spaces.
    std::istringstream emulator(VARNELO_EMULATOR);
    for (std::string word; emulator >> word;) {
        words.push_back(word);
    }
#endif
    words.emplace_back(program);
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

int wait_patiently(pid_t child) {
    if (child <= 0) {
        // waitpid would take 0 and -1 for any child, and kill for every process.
        std::fprintf(stderr, "wait_patiently was given pid %d; the test stops here\n", child);
        std::abort();
    }
    int status = 0;
    const bool ended = wait_patiently_until([&] {
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        return done == child || (done < 0 && errno != EINTR);
    });
    if (!ended) {
        ADD_FAILURE() << "the program did not end within " << kPatienceMilliseconds / 1000
                      << " s; it was killed";
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    return status;
}

Child::Child(const Launch& launch) {
    // The feeder writes into a pipe that may close under it.
    std::signal(SIGPIPE, SIG_IGN);
    Pipe in = make_pipe();
    Pipe out = make_pipe();
    Pipe err = make_pipe();
    const int child_in = launch.stdin_fd >= 0 ? launch.stdin_fd : in.read.get();
    const int child_out = launch.stdout_fd >= 0 ? launch.stdout_fd : out.write.get();
    pid_ = checked(::fork(), "fork");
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
    // The constructor stops the test when fork fails, so pid_ is always the child's own here.
    if (!finished_ && pid_ > 0) {
        ::kill(pid_, SIGKILL);
        static_cast<void>(finish());
    }
}

std::string Child::read_until(std::string_view expected) {
    std::string seen;
    ::read_until(out_.get(), expected, seen);
    return seen;
}

Outcome Child::finish() {
    Outcome outcome;
    collect(pid_, out_.get(), err_.get(), outcome);
    out_.reset();
    err_.reset();
    feeder_.join();
    outcome.status = wait_patiently(pid_);
    finished_ = true;
    return outcome;
}

Outcome run_program(const Launch& launch) {
    Child child(launch);
    return child.finish();
}

void preload_fault_library() {
    ::setenv("LD_PRELOAD", FAULT_LIBRARY, 1);
    // The sanitizer runtime need not come first.
    ::setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 1);
}

std::string project_file(const std::string& relative) {
    std::ifstream file(std::string(VARNELO_SOURCE_DIR) + "/" + relative, std::ios::binary);
    if (!file) {
        ADD_FAILURE() << "cannot read " << relative;
        return "";
    }
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}
