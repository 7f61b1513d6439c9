#include "error.hpp"
#include "failure_exit.hpp"
#include "input.hpp"
#include "line_buffer.hpp"
#include "output.hpp"
#include "source_place.hpp"
#include "turn_counter.hpp"

#include <csignal>
#include <initializer_list>
#include <string_view>

namespace {

// Writes one step's pieces to standard output; a failure is reported at the caller's place.
void print(std::initializer_list<std::string_view> pieces,
           SourcePlace where = SourcePlace::current()) {
    const int error = standard_output().write(pieces);
    if (error != kNoError) {
        fail("failed printing to stdout", error, where);
    }
}

// Plays turns until standard input is exhausted; every failure leaves through fail().
void play_turns() {
    TurnCounter turn;
    LineBuffer line;
    for (;;) {
        print({"Guess the number!\n"});
        TurnCounter::Digits digits;
        print({turn.format(digits), ": Please input you guess.\n"});
        const ReadResult read = standard_input().read_line(line);
        if (read.status == ReadStatus::end_of_input) {
            return;
        }
        if (read.status == ReadStatus::failed) {
            fail("Failed to read line", read.error);
        }
        print({"You guessed: ", line.text(), "\n"});
        line.end_turn();
        if (!turn.advance()) {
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
