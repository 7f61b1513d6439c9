#pragma once

#include "input.hpp"
#include "output.hpp"
#include "source_place.hpp"
#include "turn_counter.hpp"

// Why the turns stopped.
enum class StopReason { end_of_input, turn_limit, read_failed, write_failed };

struct Stop {
    StopReason reason;
    int error;         // why the read or the write failed; kNoError otherwise
    SourcePlace where; // the call in the turn loop that stopped it
};

// Plays turns on `input` and `output`, numbered from `first`, until input ends, the counter
// stands at its limit after a turn, or a read or a write fails, and says which. The counter is
// made at compile time, so the first turn cannot be below 1.
Stop play_turns(Input& input, Output& output, TurnCounter first) noexcept;
