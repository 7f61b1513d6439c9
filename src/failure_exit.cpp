#include "failure_exit.hpp"

#include "error.hpp"
#include "system_io.hpp"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace {

constinit const char* thread_name = nullptr;

// The report is assembled in place, so that it goes out in one write and needs no memory that
// may have run out. Text past the end is cut off, keeping the line end.
class Report {
  public:
    static constexpr std::size_t kCapacity = 4096;

    void add(std::string_view text) noexcept {
        const std::size_t room = kCapacity - 1 - size_;
        const std::size_t count = text.size() < room ? text.size() : room;
        text.copy(text_ + size_, count);
        size_ += count;
    }

    void add(std::uint_least32_t number) noexcept {
        char digits[16];
        const auto result = std::to_chars(digits, digits + sizeof digits, number);
        add(std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
    }

    [[noreturn]] void send_and_exit() noexcept {
        send();
        ::_exit(kFailureStatus);
    }

    [[noreturn]] void send_and_abort() noexcept {
        send();
        std::abort();
    }

  private:
    void send() noexcept {
        text_[size_++] = '\n';
        // Nothing is left to report a failure of the report itself to.
        static_cast<void>(write_fully(STDERR_FILENO, text_, size_));
    }

    char text_[kCapacity];
    std::size_t size_ = 0;
};

// The file from the project's src/ folder on. The build maps the project's folder out of the
// name, but with GCC a packager's own -ffile-prefix-map takes precedence over that and leaves a
// folder of the packager's choosing in front.
std::string_view from_source_folder(std::string_view file) noexcept {
    const std::size_t folder = file.rfind("/src/");
    if (folder != std::string_view::npos) {
        file.remove_prefix(folder + 1);
    }
    return file;
}

[[noreturn]] void report(std::string_view context, const char* description,
                         const SourcePlace& where) noexcept {
    Report report;
    report.add("thread '");
    report.add(thread_name != nullptr ? thread_name : "<unnamed>");
    report.add("' panicked at '");
    report.add(context);
    if (description != nullptr) {
        report.add(": ");
        report.add(description);
    }
    report.add("', ");
    report.add(from_source_folder(where.file_name()));
    report.add(":");
    report.add(where.line());
    report.add(":");
    report.add(where.column());
    report.send_and_exit();
}

} // namespace

void name_thread(const char* name) noexcept { thread_name = name; }

#if defined(_GLIBCXX_ASSERTIONS)
// A packager's flags may turn on the C++ library's own checks (Fedora's and Arch's do). A check
// that fails is a bug, not a failure the program can explain, so this does what the library's
// own handler does: one line naming the check, then abort. It stands in for the library's so that
// the program still needs no C++ runtime library; linking that statically would bring its
// exception machinery along with the handler.
// NOLINTNEXTLINE(cert-dcl58-cpp): the declaration is the library's, in its own namespace.
void std::__glibcxx_assert_fail(const char* file, int line, const char* function,
                                const char* condition) noexcept {
    Report report;
    report.add(file != nullptr ? file : "<unknown>");
    report.add(":");
    report.add(static_cast<std::uint_least32_t>(line));
    report.add(": ");
    report.add(function != nullptr ? function : "<unknown>");
    report.add(": Assertion '");
    report.add(condition != nullptr ? condition : "<unknown>");
    report.add("' failed.");
    report.send_and_abort();
}
#endif

void fail(std::string_view message, SourcePlace where) noexcept { report(message, nullptr, where); }

void fail(std::string_view context, int error, SourcePlace where) noexcept {
    report(context, describe_error(error), where);
}
