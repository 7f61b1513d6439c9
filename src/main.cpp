#include "failure_exit.hpp"
#include "input.hpp"
#include "output.hpp"
#include "process_end.hpp"
#include "turn_counter.hpp"
#include "turns.hpp"

#include <csignal>

int main() {
    // A reader that has gone away must show as a write error, not end the process by signal.
    std::signal(SIGPIPE, SIG_IGN);
    name_thread("main");
    return end_process(play_turns(standard_input(), standard_output(), TurnCounter{1}));
}
