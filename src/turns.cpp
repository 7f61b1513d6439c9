#include "turns.hpp"

#include "error.hpp"
#include "line_buffer.hpp"

#include <string_view>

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

// Writes one step's pieces; returns false, with `stop` saying where, when the write failed.
// Inlined, so that each fixed piece reaches the buffer as a few moves.
template <typename... Rest>
[[gnu::always_inline]] inline bool print(Output& output, Stop& stop, FirstPiece first,
                                         const Rest&... rest) noexcept {
    const int error = output.write(first.text, rest...);
    if (error != kNoError) [[unlikely]] {
        stop = {StopReason::write_failed, error, first.where};
        return false;
    }
    return true;
}

// Reads the next line; returns false, with `stop` saying why and where, when none came.
[[gnu::always_inline]] inline bool read(Input& input, LineBuffer& line, Stop& stop,
                                        SourcePlace where = SourcePlace::current()) noexcept {
    const ReadResult read = input.read_line(line);
    if (read.status == ReadStatus::line) [[likely]] {
        return true;
    }
    stop = {read.status == ReadStatus::end_of_input ? StopReason::end_of_input
                                                    : StopReason::read_failed,
            read.error, where};
    return false;
}

} // namespace

// Hot, so that the optimiser inlines the writer's fast path and the system call's wrapper into the
// loop across files: without it a short turn costs about 90 instructions more, which CI's count of
// instructions (.ci/speed) would refuse.
[[gnu::hot]] Stop play_turns(Input& input, Output& output, TurnCounter turn) noexcept {
    LineBuffer line;
    Stop stop = {}; // each way out of the loop sets it
    for (;;) {
        if (!print(output, stop, "Guess the number!\n") ||
            !print(output, stop, turn.text(), ": Please input you guess.\n") ||
            !read(input, line, stop)) {
            // Every step ends in a line end, so nothing waits in the output buffer here.
            return stop;
        }
        if (!print(output, stop, "You guessed: ", line.text(), "\n")) {
            return stop;
        }
        line.end_turn();
        if (!turn.advance()) {
            return {StopReason::turn_limit, kNoError, SourcePlace::current()};
        }
    }
}
