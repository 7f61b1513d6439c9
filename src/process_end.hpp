#pragma once

#include "turns.hpp"

// How the process ends for each reason the turns stop: status 0 at end of input; otherwise the
// one-line report of fail() and its status. The only place that decides it.
int end_process(const Stop& stop) noexcept;
