#pragma once

#include <string>
#include <string_view>

// The program's fixed texts, written once for the tests. The copies written for readers (the
// README, the manual page, the sample in .ci/common.sh, the benchmarks and their C programs) are
// held against these by a test of their own, ReadersCopies.HoldTheFixedTexts.
inline constexpr std::string_view kBanner = "Guess the number!\n";
inline constexpr std::string_view kPromptText = ": Please input you guess.\n";
inline constexpr std::string_view kEchoText = "You guessed: ";

// The banner and the prompt of one turn.
std::string prompt(long long turn);

// What the program writes for `input`, line by line as it reads it: the banner, the prompt and
// the echo of each line, a last line without a line end too, the first turn numbered
// `first_turn`. Nothing follows the last echo.
std::string turns(std::string_view input, long long first_turn = 1);

// As turns(), then the prompt that end of input leaves unanswered: the whole output of a run
// that reads `input` to its end.
std::string transcript(std::string_view input);

// What a terminal shows while `typed` is typed line by line at the prompts: the typed line as the
// terminal echoes it, before the program's echo, and every line end as the terminal writes it.
std::string terminal_transcript(std::string_view typed);
