#pragma once

#include "descriptors.hpp"
#include "transcript.hpp"

#include <functional>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

// How the program under test is started.
struct Launch {
    const char* program = VARNELO_BINARY;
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

// The running program, with the test's ends of its pipes. Its input is written from a thread
// of its own, so a program that writes much while it reads cannot fill a pipe nobody empties.
class Child {
  public:
    explicit Child(const Launch& launch);
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child();

    [[nodiscard]] int out() const { return out_.get(); }
    void close_out() { out_.reset(); }
    // Reads standard output until all of `expected`, the whole text expected from the start of
    // the stream, has arrived, and returns what arrived. Output that departs from it, or a
    // program that stops writing before, fails the test at once.
    std::string read_until(std::string_view expected);
    // Reads what is left of both streams and waits for the end. A program that has not ended
    // within kPatienceMilliseconds fails the test and is killed.
    Outcome finish();

  private:
    pid_t pid_ = -1;
    Fd out_;
    Fd err_;
    std::thread feeder_;
    bool finished_ = false;
};

// Replaces the calling process, a child of the test, with the program under test and its
// arguments; under an emulator, the emulator runs it.
[[noreturn]] void exec_program(const char* program = VARNELO_BINARY,
                               const std::vector<std::string>& arguments = {});

// Run in the child before exec: the program starts with the fault library loaded.
void preload_fault_library();

// Waits for the child to end and returns its status as waitpid reports it. A child that has not
// ended within kPatienceMilliseconds fails the test and is killed.
int wait_patiently(pid_t child);

// Why a test that limits the program's address space (RLIMIT_AS) cannot run in this build, or
// null where it can.
#if defined(VARNELO_SANITIZED)
inline constexpr const char* kNoAddressSpaceLimit =
    "the sanitizers' shadow memory needs the address space";
#elif defined(VARNELO_EMULATOR)
inline constexpr const char* kNoAddressSpaceLimit =
    "the emulator reserves the guest's address space itself";
#else
inline constexpr const char* kNoAddressSpaceLimit = nullptr;
#endif

// Runs the built program to its end and collects what it wrote.
Outcome run_program(const Launch& launch);

// The content of a file of the project, named relative to its top folder; a file that cannot be
// read fails the test, and gives an empty text.
std::string project_file(const std::string& relative);
