#include "error.hpp"
#include "failure_exit.hpp"
#include "input.hpp"
#include "line_buffer.hpp"
#include "output.hpp"
#include "source_place.hpp"
#include "turn_counter.hpp"

#include <csignal>
#include <string_view>

namespace {

// The first piece of a step, which also records where in the sources the step is written, so
// that a failure to write it is reported there.
struct Opening {
    template <typename Text>
    Opening(const Text& text, SourcePlace where = SourcePlace::current()) noexcept
        : text(text), where(where) {}

    std::string_view text;
    SourcePlace where;
};

// Writes one step's pieces to standard output. Inlined, so that each fixed piece reaches the
// buffer as a few moves.
template <typename... Rest>
[[gnu::always_inline]] inline void print(Opening first, const Rest&... rest) {
    const int error = standard_output().write(first.text, rest...);
    if (error != kNoError) {
        fail("failed printing to stdout", error, first.where);
    }
}

// Plays turns until standard input is exhausted; every failure leaves through fail().
void play_turns() {
    TurnCounter turn;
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
