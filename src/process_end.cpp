/*
 * Turns the Stop from play_turns into main's return value, or hands its details to fail().
 */
#include "process_end.hpp"

#include "failure_exit.hpp"

int end_process(const Stop& stop) noexcept {
    switch (stop.reason) {
    case StopReason::end_of_input:
        return 0;
    // With no break, this case relies on fail() not returning; otherwise control would run on into
    // the write report.
    case StopReason::read_failed:
        fail("Failed to read line", stop.error, stop.where);
    case StopReason::write_failed:
        fail("failed printing to stdout", stop.error, stop.where);
    // No call failed here: stop.error is kNoError, so only the place is passed.
    case StopReason::turn_limit:
        static_assert(TurnCounter::kLast == 2147483647, "the message names the limit");
        fail("Turn number would exceed 2147483647", stop.where);
    }
    // Not reached: every reason is handled above.
    fail("the turns stopped for no known reason", stop.where);
}
