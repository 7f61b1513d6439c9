#pragma once

#include <csignal>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>
#include <vector>

// Returns `result` when the call that gave it succeeded (0 or more), and otherwise stops the test
// at once, naming the call and errno. A test that went on without its descriptor or its process
// would close, signal or wait for something it never made.
int checked(int result, const char* call);

// An owned descriptor, closed when it goes out of scope.
class Fd {
  public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        reset(std::exchange(other.fd_, -1));
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }

    [[nodiscard]] int get() const { return fd_; }
    void reset(int fd = -1);

  private:
    int fd_ = -1;
};

struct Pipe {
    Fd read;
    Fd write;
};

// A pipe; with O_DIRECT a packet-mode one, where each write of up to 4096 bytes is one packet
// and each read returns one packet, so the reader sees where every write began and ended.
Pipe make_pipe(int flags = 0);
// A file in memory holding `content`, open for reading from its start. Reads from it return
// exactly what is asked for, so refill boundaries fall where a test puts them.
Fd make_file(std::string_view content);
// A file in memory, empty and open for writing.
Fd make_empty_file();
// How long a test waits for a descriptor or a process before it fails: far longer than any test
// takes, even under the sanitizers or an emulator, so only a program that hangs runs into it.
inline constexpr int kPatienceMilliseconds = 60000;

// Reads once from `fd`, waiting at most kPatienceMilliseconds for it to become readable. When
// it does not, the test fails with a message that names `waiting_for`, and -1 is returned.
ssize_t read_patiently(int fd, void* buffer, std::size_t size, std::string_view waiting_for);
// Reads from `fd` onto `seen`, which holds what arrived before, until `seen` holds all of
// `expected`, the whole text expected from the start of the stream; each read waits as
// read_patiently does. As soon as what has arrived is not the beginning of `expected`, or the
// input ends or patience runs out first, the test fails, showing both.
void read_until(int fd, std::string_view expected, std::string& seen);
// Reads to the end of input, each read waiting as read_patiently does.
std::string read_to_end(int fd);
// Reads what is available now, or all to the end, a string for each read: from a packet-mode
// pipe, a packet each.
std::vector<std::string> read_packets(int fd);
// Reads what is available now from a non-blocking descriptor, joined.
std::string read_available(int fd);
void write_all(int fd, std::string_view bytes);
// Asks `is_done` every millisecond until it says yes, and returns true; false when patience runs
// out first.
bool wait_patiently_until(const std::function<bool()>& is_done);
// Waits until the pipe that `fd` is an end of holds nothing, so that its reader has taken
// everything written; when patience runs out first, the test fails.
void wait_until_drained(int fd);
void set_nonblocking(int fd, bool on);
std::string file_content(int fd);

// A folder of the test's own, made by mkdtemp under $TMPDIR (or /tmp) and removed, with what the
// test left in it, when this goes out of scope: nothing the suite writes has a fixed name in a
// shared folder, so two suites at once never meet, and nobody else can plant a link in it.
class TemporaryFolder {
  public:
    TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    ~TemporaryFolder();

    [[nodiscard]] const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// Installs `handler` for SIGALRM without SA_RESTART, so that a call the signal lands in fails
// with EINTR, and raises the signal once after `microseconds`. The previous handler is put back
// when this goes out of scope.
class AlarmOnce {
  public:
    AlarmOnce(void (*handler)(int), long microseconds);
    AlarmOnce(const AlarmOnce&) = delete;
    AlarmOnce& operator=(const AlarmOnce&) = delete;
    ~AlarmOnce();

  private:
    struct sigaction previous_ = {};
};
