#include "descriptors.hpp"
#include "error.hpp"
#include "output.hpp"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

class OutputToPipe : public ::testing::Test {
  protected:
    void SetUp() override { set_nonblocking(pipe_.read.get(), true); }

    // What has reached the pipe so far.
    std::string passed() { return read_available(pipe_.read.get()); }

    Pipe pipe_ = make_pipe();
    Output output_{pipe_.write.get()};
};

TEST_F(OutputToPipe, PassesEverythingUpToTheLastLineEndOfEachPiece) {
    ASSERT_EQ(output_.write("ab"), kNoError);
    EXPECT_EQ(passed(), "");
    ASSERT_EQ(output_.write("c\nd\ne", "f"), kNoError);
    EXPECT_EQ(passed(), "abc\nd\n");
    ASSERT_EQ(output_.write("", "\n", "g"), kNoError);
    EXPECT_EQ(passed(), "ef\n");
    ASSERT_EQ(output_.write("You guessed: ", "42\n", "\n"), kNoError);
    EXPECT_EQ(passed(), "gYou guessed: 42\n\n");
}

TEST_F(OutputToPipe, SendsAPieceLargerThanTheBufferStraightThrough) {
    const std::string large(3 * Output::kBufferSize + 5, 'x');
    ASSERT_EQ(output_.write("held", large), kNoError);
    EXPECT_EQ(passed(), "held" + large);
    ASSERT_EQ(output_.write("\n"), kNoError);
    EXPECT_EQ(passed(), "\n");
}

TEST_F(OutputToPipe, PassesTheBufferFirstWhenAPieceDoesNotFit) {
    const std::string most(Output::kBufferSize - 10, 'a');
    ASSERT_EQ(output_.write(most), kNoError);
    EXPECT_EQ(passed(), "");
    ASSERT_EQ(output_.write("bbbbbbbbbbbbbbbbbbbb"), kNoError);
    EXPECT_EQ(passed(), most);
    const std::string line = std::string(Output::kBufferSize, 'c') + "\nrest";
    ASSERT_EQ(output_.write(line), kNoError);
    EXPECT_EQ(passed(), "bbbbbbbbbbbbbbbbbbbb" + line);
    ASSERT_EQ(output_.write("x\ny"), kNoError);
    EXPECT_EQ(passed(), "x\n");
    ASSERT_EQ(output_.write("\n"), kNoError);
    EXPECT_EQ(passed(), "y\n");
}

TEST_F(OutputToPipe, TakesPiecesOfTheBufferSizeWhateverItHolds) {
    // One byte short of the buffer, exactly the buffer, and one byte over; with the buffer
    // empty and holding a little.
    for (const std::size_t size :
         {Output::kBufferSize - 1, Output::kBufferSize, Output::kBufferSize + 1}) {
        for (const std::string held : {"", "held"}) {
            const std::string piece(size, 'p');
            ASSERT_EQ(output_.write(held), kNoError);
            ASSERT_EQ(output_.write(piece), kNoError);
            ASSERT_EQ(output_.write("\n"), kNoError);
            EXPECT_EQ(passed(), held + piece + "\n") << size << " after " << held.size();
        }
    }
}

TEST(Output, ReportsAFullDevice) {
    const Fd full(::open("/dev/full", O_WRONLY | O_CLOEXEC));
    ASSERT_GE(full.get(), 0);
    Output output(full.get());
    EXPECT_EQ(output.write("held"), kNoError);
    EXPECT_EQ(output.write("\n"), ENOSPC);
}

TEST(Output, DropsTextForADescriptorThatIsNotOpen) {
    Fd closed = make_empty_file();
    Output output(closed.get());
    closed.reset();
    EXPECT_EQ(output.write("dropped\n"), kNoError);
    const std::string large(2 * Output::kBufferSize, 'x');
    EXPECT_EQ(output.write(large), kNoError);
}

TEST(Output, ReportsAPipeWhoseReaderHasGone) {
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    Pipe pipe = make_pipe();
    pipe.read.reset();
    Output output(pipe.write.get());
    EXPECT_EQ(output.write("nobody reads this\n"), EPIPE);
    std::signal(SIGPIPE, previous);
}

TEST(Output, ReportsAFullNonBlockingPipeInsteadOfWaiting) {
    Pipe pipe = make_pipe();
    set_nonblocking(pipe.write.get(), true);
    Output output(pipe.write.get());
    const std::string line = std::string(Output::kBufferSize - 1, 'x') + "\n";
    int error = kNoError;
    for (int i = 0; i < 1000 && error == kNoError; ++i) {
        error = output.write(line);
    }
    EXPECT_EQ(error, EAGAIN);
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
