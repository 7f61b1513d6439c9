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

// Steps handed to the writer one after another, and every write they make, in order.
struct Steps {
    const char* name;
    std::vector<std::vector<std::string>> steps;
    Writes writes;
};

void PrintTo(const Steps& c, std::ostream* out) { *out << c.name; }

class StepsThroughAPacketPipe : public ::testing::TestWithParam<Steps> {};

TEST_P(StepsThroughAPacketPipe, EndEachWriteWhereTheBufferAllows) {
    const Steps& c = GetParam();
    Pipe pipe = make_pipe(O_DIRECT);
    set_nonblocking(pipe.read.get(), true);
    Output output(pipe.write.get());
    for (const std::vector<std::string>& step : c.steps) {
        // Up to four pieces, as the pack is written where it is called.
        const std::string none;
        const auto piece = [&](std::size_t at) -> const std::string& {
            return at < step.size() ? step[at] : none;
        };
        ASSERT_LE(step.size(), 4U);
        ASSERT_EQ(output.write(piece(0), piece(1), piece(2), piece(3)), kNoError);
    }
    EXPECT_EQ(read_packets(pipe.read.get()), c.writes);
}

const std::string k1023(1023, 'p');
const std::string k1024(1024, 'p');
const std::string k1025(1025, 'p');
const std::string k2000(2000, 'c');

INSTANTIATE_TEST_SUITE_P(
    Output, StepsThroughAPacketPipe,
    ::testing::Values(
        // A piece one byte short of the buffer, exactly the buffer and one byte over, without a
        // line end, into an empty buffer and into one that holds a little.
        Steps{"short_of_the_buffer_waits", {{k1023}, {"\n"}}, {k1023 + "\n"}},
        Steps{"the_buffer_s_size_waits", {{k1024}, {"\n"}}, {k1024 + "\n"}},
        Steps{"over_the_buffer_goes_at_once", {{k1025}, {"\n"}}, {k1025, "\n"}},
        Steps{"short_of_the_buffer_after_some_waits",
              {{"held"}, {k1023}, {"\n"}},
              {"held", k1023 + "\n"}},
        Steps{"the_buffer_s_size_after_some_waits",
              {{"held"}, {k1024}, {"\n"}},
              {"held", k1024 + "\n"}},
        Steps{"over_the_buffer_after_some_goes_with_it",
              {{"held"}, {k1025}, {"\n"}},
              {"held" + k1025, "\n"}},
        // A rest of exactly the buffer's size waits in it; one byte more goes with its line.
        Steps{"a_rest_of_the_buffer_s_size_waits",
              {{std::string(1014, 'a')}, {"z\n" + k1024}, {"\n"}},
              {std::string(1014, 'a') + "z\n", k1024 + "\n"}},
        Steps{"a_rest_over_the_buffer_s_size_goes",
              {{std::string(1014, 'a')}, {"z\n" + k1025}, {"\n"}},
              {std::string(1014, 'a') + "z\n" + k1025, "\n"}},
        // A piece that cannot wait takes every piece after it up to the first line end among
        // them, and no further.
        Steps{"the_pieces_between_go_too",
              {{"held", k2000, "mid", "end\n"}},
              {"held" + k2000 + "midend\n"}},
        Steps{"up_to_the_first_line_end_of_the_ending_piece",
              {{"held", k2000, "a\nb\nc"}},
              {"held" + k2000 + "a\n", "b\n"}},
        Steps{"an_empty_piece_between", {{"held", k2000, "", "\nrest"}}, {"held" + k2000 + "\n"}}),
    [](const auto& info) { return std::string(info.param.name); });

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
