#include "transcript.hpp"

namespace {

// Calls `each` with every line of `input`, its line end included; a last line may have none.
template <typename Each>
void for_each_line(std::string_view input, Each each) {
    while (!input.empty()) {
        const std::size_t end = input.find('\n');
        const std::size_t length = end == std::string_view::npos ? input.size() : end + 1;
        each(input.substr(0, length));
        input.remove_prefix(length);
    }
}

std::string echo(std::string_view line) {
    std::string text(kEchoText);
    text += line;
    return text + "\n";
}

// A terminal in its usual modes writes a carriage return before every line end.
std::string as_terminal_writes(std::string_view text) {
    std::string shown;
    for (const char c : text) {
        if (c == '\n') {
            shown += '\r';
        }
        shown += c;
    }
    return shown;
}

} // namespace

std::string prompt(long long turn) {
    return std::string(kBanner) + std::to_string(turn) + std::string(kPromptText);
}

std::string turns(std::string_view input, long long first_turn) {
    std::string text;
    text.reserve(input.size() * 2);
    long long turn = first_turn;
    for_each_line(input, [&](std::string_view line) { text += prompt(turn++) + echo(line); });
    return text;
}

std::string transcript(std::string_view input) {
    long long lines = 0;
    for_each_line(input, [&](std::string_view) { ++lines; });
    return turns(input) + prompt(lines + 1);
}

std::string terminal_transcript(std::string_view typed) {
    std::string shown;
    long long turn = 1;
    for_each_line(typed, [&](std::string_view line) {
        shown += as_terminal_writes(prompt(turn++) + std::string(line) + echo(line));
    });
    return shown + as_terminal_writes(prompt(turn));
}
