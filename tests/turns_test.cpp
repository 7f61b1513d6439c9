#include "descriptors.hpp"
#include "error.hpp"
#include "transcript.hpp"
#include "turns.hpp"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// The turns over a pipe in and a pipe out, in this process: the limit is reached from a counter
// that starts three turns below it, as no run of the program could.
TEST(Turns, StopAfterTheLastTurnTheCounterAllows) {
    Pipe in = make_pipe();
    Pipe out = make_pipe();
    write_all(in.write.get(), "a\nb\nc\nd\n");
    in.write.reset();
    Input input(in.read.get());
    Output output(out.write.get());
    const Stop stop = play_turns(input, output, TurnCounter{2147483645});
    out.write.reset();
    EXPECT_EQ(stop.reason, StopReason::turn_limit);
    EXPECT_EQ(stop.error, kNoError);
    EXPECT_EQ(read_to_end(out.read.get()), turns("a\nb\nc\n", 2147483645));
}

TEST(Turns, StopAtEndOfInputAfterTheUnansweredPrompt) {
    Pipe in = make_pipe();
    Pipe out = make_pipe();
    write_all(in.write.get(), "42\nlast");
    in.write.reset();
    Input input(in.read.get());
    Output output(out.write.get());
    const Stop stop = play_turns(input, output, TurnCounter{});
    out.write.reset();
    EXPECT_EQ(stop.reason, StopReason::end_of_input);
    EXPECT_EQ(read_to_end(out.read.get()), transcript("42\nlast"));
}

// A failed read or write stops the turns with its error, at the call in the loop that met it.
TEST(Turns, SayWhichReadOrWriteFailedAndWhere) {
    const Fd directory(checked(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC), "open /"));
    const Fd full(checked(::open("/dev/full", O_WRONLY | O_CLOEXEC), "open /dev/full"));
    Pipe out = make_pipe();
    Input from_directory(directory.get());
    Output to_pipe(out.write.get());
    const Stop read = play_turns(from_directory, to_pipe, TurnCounter{});
    EXPECT_EQ(read.reason, StopReason::read_failed);
    EXPECT_EQ(read.error, EISDIR);

    Pipe in = make_pipe();
    write_all(in.write.get(), "1\n");
    in.write.reset();
    Input from_pipe(in.read.get());
    Output to_full(full.get());
    const Stop write = play_turns(from_pipe, to_full, TurnCounter{});
    EXPECT_EQ(write.reason, StopReason::write_failed);
    EXPECT_EQ(write.error, ENOSPC);

    for (const Stop& stop : {read, write}) {
        EXPECT_TRUE(std::string_view(stop.where.file_name()).ends_with("src/turns.cpp"))
            << stop.where.file_name();
    }
    // The read comes after the two prints of its turn.
    EXPECT_GT(read.where.line(), write.where.line());
}

} // namespace
