/*
 * Feeds Input::read_line from memory files, pipes and unreadable descriptors, and compares the
 * status, error and text of each call with what is expected. Most tests go through read_all_lines,
 * which records a Delivery for each call up to and including the end or the failure, so the number
 * and order of the lines are checked too. The rest drive Input and LineBuffer themselves, where
 * they need the file offset, a signal or text already in the buffer. Sizes around 8192 place the
 * edge between two refills.
 */
#include "descriptors.hpp"
#include "error.hpp"
#include "input.hpp"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct Delivery {
    ReadStatus status;
    int error;
    std::string text;

    bool operator==(const Delivery&) const = default;
};

// GoogleTest prints mismatches through this. It gives the length in place of the text, which can
// run to 40000 bytes and more.
std::ostream& operator<<(std::ostream& out, const Delivery& d) {
    return out << "{status " << static_cast<int>(d.status) << ", error " << d.error << ", "
               << d.text.size() << " bytes}";
}

Delivery line(std::string text) { return {ReadStatus::line, kNoError, std::move(text)}; }
const Delivery kEnd = {ReadStatus::end_of_input, kNoError, ""};

// Reads lines until end of input or failure, each into an emptied buffer as a turn would.
std::vector<Delivery> read_all_lines(int fd) {
    Input input(fd);
    LineBuffer buffer;
    std::vector<Delivery> lines;
    for (;;) {
        const ReadResult result = input.read_line(buffer);
        // Recorded before the status is checked, so the end or the failure is the last entry. The
        // text is copied because end_turn empties the buffer for the next line.
        lines.push_back({result.status, result.error, std::string(buffer.text())});
        if (result.status != ReadStatus::line) {
            return lines;
        }
        buffer.end_turn();
    }
}

std::vector<Delivery> read_all_lines_of(std::string_view content) {
    const Fd file = make_file(content);
    return read_all_lines(file.get());
}

TEST(Input, DeliversLinesInOrderWithTheirLineEnds) {
    // The lengths 4 and 11 are given because the text holds a NUL, at which a plain literal would
    // be cut off.
    const std::vector<Delivery> expected = {line("42\n"), line("\n"), line("a\r\n"),
                                            line(std::string("\0x\t\n", 4)), kEnd};
    EXPECT_EQ(read_all_lines_of(std::string_view("42\n\na\r\n\0x\t\n", 11)), expected);
}

TEST(Input, DeliversALastLineWithoutLineEndThenEndOfInput) {
    EXPECT_EQ(read_all_lines_of("a\nlast"), (std::vector{line("a\n"), line("last"), kEnd}));
    EXPECT_EQ(read_all_lines_of(""), std::vector{kEnd});
}

TEST(Input, JoinsALineThatArrivesInPiecesThroughAPipe) {
    Pipe pipe = make_pipe();
    std::thread writer([&] {
        // The pieces split a line, join the end of one line to the start of the next, and cut a
        // three-byte character after its second byte. The pause lets them arrive separately, but
        // the expected lines are the same if some arrive together.
        for (const char* piece : {"ab", "c\nde", "f", "\n\xE2\x82", "\xAC\n", "tail"}) {
            write_all(pipe.write.get(), piece);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Closing the only write end gives the reader its end of input; without it read_all_lines
        // would keep waiting and join would not be reached.
        pipe.write.reset();
    });
    const std::vector<Delivery> lines = read_all_lines(pipe.read.get());
    writer.join();
    EXPECT_EQ(lines, (std::vector{line("abc\n"), line("def\n"), line("\xE2\x82\xAC\n"),
                                  line("tail"), kEnd}));
}

TEST(Input, ReadsALineFarLongerThanTheReadAheadBufferWhole) {
    std::string long_line;
    // Each round adds 16 bytes, so the line grows to 40992 and takes a sixth refill of 8192. As
    // 8192 is a multiple of 16, no character straddles a refill here; the next test covers that.
    while (long_line.size() < 5 * 8192 + 17) {
        long_line += "abc \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 ";
    }
    long_line += '\n';
    EXPECT_EQ(read_all_lines_of(long_line + "next\n"),
              (std::vector{line(long_line), line("next\n"), kEnd}));
}

// The character starts at offsets 8188 to 8192. At 8188 its four bytes just fit the first refill,
// at 8189 three fall before the edge and one after, and at 8192 it opens the second refill.
TEST(Input, JudgesACharacterThatStraddlesARefillAsAWhole) {
    // From a file the first refill ends exactly at 8192 bytes, splitting the character.
    for (std::size_t before = 8192 - 4; before <= 8192; ++before) {
        const std::string head(before, 'a');
        const std::string good = head + "\xF0\x9F\x98\x80\n";
        EXPECT_EQ(read_all_lines_of(good), (std::vector{line(good), kEnd})) << before;
        // Three good bytes, then "!" where the fourth belongs. With 8189 bytes before it, the
        // first refill ends on a beginning that could still become valid, and only the next byte
        // settles it.
        const std::string bad = head + "\xF0\x9F\x98!\n";
        EXPECT_EQ(read_all_lines_of(bad),
                  std::vector<Delivery>({{ReadStatus::failed, kInvalidUtf8, ""}}))
            << before;
    }
}

TEST(Input, RejectsAnInvalidByteAnywhereInALongLine) {
    for (const std::size_t at : {std::size_t{0}, std::size_t{8191}, std::size_t{8192},
                                 std::size_t{20000}, std::size_t{39999}}) {
        std::string text(40000, 'x');
        // 0xC0 occurs nowhere in valid UTF-8, so this byte alone spoils the line, whatever its
        // neighbours are.
        text[at] = '\xC0';
        EXPECT_EQ(read_all_lines_of("ok\n" + text + "\n"),
                  (std::vector<Delivery>{line("ok\n"), {ReadStatus::failed, kInvalidUtf8, ""}}))
            << at;
    }
    // Input that ends inside a character is a failure, unlike a last line that merely lacks its
    // line end.
    EXPECT_EQ(read_all_lines_of("cut \xE2\x82"),
              std::vector<Delivery>({{ReadStatus::failed, kInvalidUtf8, ""}}));
}

TEST(Input, ReadsOnlyWhenItsBufferIsEmptyAndNeverMoreThanItHolds) {
    // Reads from a file return all they ask for, so the file's offset shows every read made:
    // after each line it must be where full refills made only when needed would leave it. The
    // first line, of 3 bytes, leaves it at 8192: one read of exactly the read-ahead's size.
    const std::size_t lengths[] = {3, 8188, 1, 8192, 20000, 8191, 2, 16384, 7, 40000, 5};
    std::string content;
    for (const std::size_t length : lengths) {
        content += std::string(length - 1, 'x') + "\n";
    }
    content += "tail";
    const Fd file = make_file(content);
    Input input(file.get());
    LineBuffer line;
    std::size_t consumed = 0;
    constexpr std::size_t kRefill = 8192;
    for (;;) {
        const ReadResult result = input.read_line(line);
        consumed += line.size();
        // Rounds up to whole refills: 3 bytes consumed give 8192, and so do 8191 and 8192. The
        // third line ends exactly at 8192, so it must not prompt another read. The last refill is
        // cut off by the end of the file, hence the minimum below.
        const std::size_t refilled = (consumed + kRefill - 1) / kRefill * kRefill;
        const auto offset = static_cast<std::size_t>(::lseek(file.get(), 0, SEEK_CUR));
        ASSERT_EQ(offset, std::min(refilled, content.size())) << "after " << consumed << " bytes";
        if (result.status != ReadStatus::line) {
            EXPECT_EQ(result.status, ReadStatus::end_of_input);
            break;
        }
        line.end_turn();
    }
    EXPECT_EQ(consumed, content.size());
}

TEST(Input, TakesAClosedDescriptorAsEndOfInput) {
    Fd closed = make_file("");
    // Kept in a variable because reset leaves the Fd holding -1.
    const int fd = closed.get();
    closed.reset();
    EXPECT_EQ(read_all_lines(fd), std::vector{kEnd});
}

TEST(Input, FailsWithTheSystemErrorOnADescriptorItCannotRead) {
    struct Unreadable {
        const char* path;
        int flags;
        int error;
    };
    // Reading a write-only descriptor gives EBADF, just as reading a closed one does, yet here it
    // must be a failure and in the test above the end of input. The error number alone cannot tell
    // them apart.
    for (const Unreadable& c : {Unreadable{"/", O_RDONLY | O_DIRECTORY, EISDIR},
                                Unreadable{"/dev/null", O_WRONLY, EBADF}}) {
        const Fd fd(checked(::open(c.path, c.flags | O_CLOEXEC), c.path));
        EXPECT_EQ(read_all_lines(fd.get()),
                  std::vector<Delivery>({{ReadStatus::failed, c.error, ""}}))
            << c.path;
    }
}

// Globals, because a signal handler is handed nothing but the signal number.
int alarm_pipe = -1;
volatile std::sig_atomic_t alarms = 0;

void on_alarm(int) {
    const int saved = errno; // the interrupted code must find errno as it left it
    alarms = alarms + 1;
    if (::write(alarm_pipe, "7\n", 2) != 2) {
        // Makes the count wrong on purpose, so that the test's check for exactly one alarm also
        // catches a failed write.
        alarms = -1;
    }
    errno = saved;
}

TEST(Input, RepeatsAReadThatASignalInterrupted) {
    Pipe pipe = make_pipe();
    alarm_pipe = pipe.write.get();
    Input input(pipe.read.get());
    LineBuffer buffer;
    ReadResult result = {};
    {
        // The pipe is empty, so read_line blocks until the handler, 50 ms later, writes a line and
        // the read fails with EINTR. Only a repeated read finds "7\n".
        const AlarmOnce alarm(on_alarm, 50000);
        result = input.read_line(buffer);
    }

    EXPECT_EQ(alarms, 1);
    EXPECT_EQ(result.status, ReadStatus::line);
    EXPECT_EQ(buffer.text(), "7\n");
}

TEST(Input, LeavesEarlierTextInPlaceWhenAReadFails) {
    // Invalid text, and a read error after half a line has arrived.
    const Fd invalid = make_file("\xFF\n");
    Pipe stalled = make_pipe();
    write_all(stalled.write.get(), "half a li");
    // The write end stays open, so once "half a li" is taken the next read gives EAGAIN and not
    // the end of input.
    set_nonblocking(stalled.read.get(), true);
    for (const auto& [fd, error] :
         {std::pair{invalid.get(), kInvalidUtf8}, std::pair{stalled.read.get(), EAGAIN}}) {
        Input input(fd);
        LineBuffer buffer;
        ASSERT_TRUE(buffer.append(reinterpret_cast<const unsigned char*>("kept"), 4));
        const ReadResult result = input.read_line(buffer);
        EXPECT_EQ(result.status, ReadStatus::failed);
        EXPECT_EQ(result.error, error);
        // Neither the bad byte nor "half a li" may remain: a failed call leaves only what the
        // buffer held before it.
        EXPECT_EQ(buffer.text(), "kept");
    }
}

} // namespace
