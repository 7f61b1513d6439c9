#include "descriptors.hpp"
#include "error.hpp"
#include "transcript.hpp"
#include "turns.hpp"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// The turns over a pipe holding `input` and a pipe out, in this process: what they wrote and why
// they stopped.
struct Played {
    Stop stop;
    std::string out;
};

Played play(std::string_view input, TurnCounter first) {
    Pipe in = make_pipe();
    Pipe out = make_pipe();
    write_all(in.write.get(), input);
    in.write.reset();
    Input from(in.read.get());
    Output to(out.write.get());
    const Stop stop = play_turns(from, to, first);
    out.write.reset();
    return {stop, read_to_end(out.read.get())};
}

// The limit is reached from a counter that starts three turns below it, as no run of the program
// could.
TEST(Turns, StopAfterTheLastTurnTheCounterAllows) {
    const Played played = play("a\nb\nc\nd\n", TurnCounter{2147483645});
    EXPECT_EQ(played.stop.reason, StopReason::turn_limit);
    EXPECT_EQ(played.stop.error, kNoError);
    EXPECT_EQ(played.out, turns("a\nb\nc\n", 2147483645));
}

TEST(Turns, StopAtEndOfInputAfterTheUnansweredPrompt) {
    const Played played = play("42\nlast", TurnCounter{});
    EXPECT_EQ(played.stop.reason, StopReason::end_of_input);
    EXPECT_EQ(played.out, transcript("42\nlast"));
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
