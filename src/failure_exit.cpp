#include "failure_exit.hpp"

#include "error.hpp"
#include "system_io.hpp"

#include <charconv>
#include <cstddef>
#include <cstdint>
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
        text_[size_++] = '\n';
        // Nothing is left to report a failure of the report itself to.
        static_cast<void>(write_fully(STDERR_FILENO, text_, size_));
        ::_exit(kFailureStatus);
    }

  private:
    char text_[kCapacity];
    std::size_t size_ = 0;
};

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
    report.add(where.file_name());
    report.add(":");
    report.add(where.line());
    report.add(":");
    report.add(where.column());
    report.send_and_exit();
}

} // namespace

void name_thread(const char* name) noexcept { thread_name = name; }

void fail(std::string_view message, SourcePlace where) noexcept { report(message, nullptr, where); }

void fail(std::string_view context, int error, SourcePlace where) noexcept {
    report(context, describe_error(error), where);
}
