#include "error.hpp"
#include "failure_exit.hpp"
#include "input.hpp"
#include "line_buffer.hpp"
#include "output.hpp"
#include "source_place.hpp"
#include "turn_counter.hpp"

#include <csignal>
#include <string_view>

// The first turn's number. The tests build a second program that starts near the limit, so that
// the limit can be reached end to end; the program itself always starts at 1.
#ifndef VARNELO_FIRST_TURN
#define VARNELO_FIRST_TURN 1
#endif

namespace {

// The first piece of a step, carrying the place in the sources where the step is written: a
// failure to write the step is reported at its print() call, not inside print().
struct FirstPiece {
    template <typename Text>
    FirstPiece(const Text& text, SourcePlace where = SourcePlace::current()) noexcept
        : text(text), where(where) {}

    std::string_view text;
    SourcePlace where;
};

// Writes one step's pieces to standard output. Inlined, so that each fixed piece reaches the
// buffer as a few moves.
template <typename... Rest>
[[gnu::always_inline]] inline void print(FirstPiece first, const Rest&... rest) {
    const int error = standard_output().write(first.text, rest...);
    if (error != kNoError) {
        fail("failed printing to stdout", error, first.where);
    }
}

// Plays turns until standard input is exhausted; every failure leaves through fail().
void play_turns() {
    TurnCounter turn{VARNELO_FIRST_TURN};
    LineBuffer line;
    for (;;) {
        print("Guess the number!\n");
        print(turn.text(), ": Please input you guess.\n");
        const ReadResult read = standard_input().read_line(line);
        if (read.status == ReadStatus::end_of_input) {
            // Every step ends in a line end, so nothing waits in the output buffer here.
            return;
        }
        if (read.status == ReadStatus::failed) {
            fail("Failed to read line", read.error);
        }
        print("You guessed: ", line.text(), "\n");
        line.end_turn();
        if (!turn.advance()) {
            static_assert(TurnCounter::kLast == 2147483647, "the message names the limit");
            fail("Turn number would exceed 2147483647");
        }
    }
}

} // namespace

int main() {
    // A reader that has gone away must show as a write error, not end the process by signal.
    std::signal(SIGPIPE, SIG_IGN);
    name_thread("main");
    play_turns();
    return 0;
}
