#include "descriptors.hpp"
#include "error.hpp"
#include "output.hpp"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

// The pipe is packet-mode, so that each write the Output makes arrives as one string.
class OutputToPipe : public ::testing::Test {
  protected:
    void SetUp() override { set_nonblocking(pipe_.read.get(), true); }

    // The writes made since the last look, one string each.
    std::vector<std::string> writes() { return read_packets(pipe_.read.get()); }

    Pipe pipe_ = make_pipe(O_DIRECT);
    Output output_{pipe_.write.get()};
};

using Writes = std::vector<std::string>;

TEST_F(OutputToPipe, PassesEverythingUpToTheLastLineEndOfEachPiece) {
    ASSERT_EQ(output_.write("ab"), kNoError);
    EXPECT_EQ(writes(), Writes{});
    ASSERT_EQ(output_.write("c\nd\ne", "f"), kNoError);
    EXPECT_EQ(writes(), Writes{"abc\nd\n"});
    ASSERT_EQ(output_.write("", "\n", "g"), kNoError);
    EXPECT_EQ(writes(), Writes{"ef\n"});
    ASSERT_EQ(output_.write("You guessed: ", "42\n", "\n"), kNoError);
    EXPECT_EQ(writes(), (Writes{"gYou guessed: 42\n", "\n"}));
}

TEST_F(OutputToPipe, HoldsExactly1024BytesAndPassesThemWhenTheNextByteComes) {
    ASSERT_EQ(output_.write(std::string(1000, 'a')), kNoError);
    ASSERT_EQ(output_.write(std::string(24, 'b')), kNoError);
    EXPECT_EQ(writes(), Writes{});
    ASSERT_EQ(output_.write("c"), kNoError);
    EXPECT_EQ(writes(), Writes{std::string(1000, 'a') + std::string(24, 'b')});
    ASSERT_EQ(output_.write("\n"), kNoError);
    EXPECT_EQ(writes(), Writes{"c\n"});
}

TEST_F(OutputToPipe, SendsTheBufferWithAPieceThatDoesNotFitUpToItsLastLineEnd) {
    const std::string most(1014, 'a');
    ASSERT_EQ(output_.write(most), kNoError);
    // Without a line end the piece waits, and the buffer goes out alone to make room.
    ASSERT_EQ(output_.write(std::string(20, 'b')), kNoError);
    EXPECT_EQ(writes(), Writes{most});
    // With one, the buffer and the piece through its last line end go out as one write.
    const std::string line = std::string(1024, 'c') + "\n";
    ASSERT_EQ(output_.write(line + "rest"), kNoError);
    EXPECT_EQ(writes(), Writes{std::string(20, 'b') + line});
    ASSERT_EQ(output_.write("x\ny"), kNoError);
    EXPECT_EQ(writes(), Writes{"restx\n"});
    // A rest larger than the buffer cannot wait there, so it goes out in the same write.
    const std::string long_rest(2000, 'r');
    ASSERT_EQ(output_.write("z\n" + long_rest), kNoError);
    EXPECT_EQ(writes(), Writes{"yz\n" + long_rest});
    // So does a piece larger than the buffer without any line end.
    ASSERT_EQ(output_.write("held", long_rest), kNoError);
    EXPECT_EQ(writes(), Writes{"held" + long_rest});
    ASSERT_EQ(output_.write("\n"), kNoError);
    EXPECT_EQ(writes(), Writes{"\n"});
}

TEST_F(OutputToPipe, TakesPiecesOfTheBufferSizeWhateverItHolds) {
    // One byte short of the buffer, exactly the buffer, and one byte over; with the buffer
    // empty and holding a little.
    for (const std::size_t size : {1023, 1024, 1025}) {
        for (const std::string held : {"", "held"}) {
            const std::string piece(size, 'p');
            ASSERT_EQ(output_.write(held), kNoError);
            ASSERT_EQ(output_.write(piece), kNoError);
            ASSERT_EQ(output_.write("\n"), kNoError);
            EXPECT_EQ(read_available(pipe_.read.get()), held + piece + "\n")
                << size << " after " << held.size();
        }
    }
}

TEST(Output, DropsTextForADescriptorThatIsNotOpen) {
    Fd closed = make_empty_file();
    Output output(closed.get());
    closed.reset();
    EXPECT_EQ(output.write("dropped\n"), kNoError);
    const std::string large(2 * Output::kBufferSize, 'x');
    EXPECT_EQ(output.write(large), kNoError);
}

// Descriptors that take no more, each with the error that writing a line to it meets.
struct Refusing {
    const char* name;
    Pipe (*make)();
    int error;
};

Pipe full_device() {
    return {Fd(), Fd(checked(::open("/dev/full", O_WRONLY | O_CLOEXEC), "/dev/full"))};
}

Pipe pipe_without_reader() {
    Pipe pipe = make_pipe();
    pipe.read.reset();
    return pipe;
}

Pipe non_blocking_pipe_nobody_reads() {
    Pipe pipe = make_pipe();
    set_nonblocking(pipe.write.get(), true);
    return pipe;
}

TEST(Output, ReportsWhatADescriptorThatTakesNoMoreSays) {
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    for (const Refusing& c :
         {Refusing{"/dev/full", full_device, ENOSPC},
          Refusing{"a pipe whose reader has gone", pipe_without_reader, EPIPE},
          Refusing{"a full non-blocking pipe", non_blocking_pipe_nobody_reads, EAGAIN}}) {
        const Pipe pipe = c.make();
        Output output(pipe.write.get());
        // A piece without a line end waits; the line it then ends is written, until the
        // descriptor refuses it: at once, or when the pipe is full.
        EXPECT_EQ(output.write("held"), kNoError) << c.name;
        const std::string line = std::string(Output::kBufferSize - 5, 'x') + "\n";
        int error = kNoError;
        for (int i = 0; i < 1000 && error == kNoError; ++i) {
            error = output.write(line);
        }
        EXPECT_EQ(error, c.error) << c.name;
    }
    std::signal(SIGPIPE, previous);
}

TEST(Output, ContinuesAShortWriteAndReportsWhatStopsIt) {
    // Under a file size limit, write takes what fits and the next write fails with EFBIG.
    const auto previous_signal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous = {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit limited = previous;
    limited.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);

    const Fd file = make_empty_file();
    Output output(file.get());
    const std::string line = std::string(150, 'z') + "\n";
    const int error = output.write(line);

    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previous_signal);
    EXPECT_EQ(error, EFBIG);
    EXPECT_EQ(file_content(file.get()), line.substr(0, 100));
}

} // namespace
