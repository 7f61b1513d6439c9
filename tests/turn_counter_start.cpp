// Compiled, not run: a counter started at TURN_COUNTER_START must compile only for a start of 1
// or more.
#include "turn_counter.hpp"

#ifndef TURN_COUNTER_START
#define TURN_COUNTER_START 1
#endif

int main() {
    TurnCounter counter(TURN_COUNTER_START);
    return counter.value() > 0 ? 0 : 1;
}
