#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

// A random line of valid UTF-8 without its line end, at least `length` bytes long: mostly ASCII
// words, with characters of every width, carriage returns, NUL bytes and tabs among them.
inline std::string random_line(std::mt19937_64& random, std::size_t length) {
    using namespace std::string_view_literals;
    static constexpr std::string_view kPieces[] = {"word"sv,
                                                   " "sv,
                                                   "\t"sv,
                                                   "\r"sv,
                                                   "42"sv,
                                                   "-7"sv,
                                                   "\0"sv,
                                                   "\xC3\xA9"sv,
                                                   "\xD0\x96"sv,
                                                   "\xE2\x82\xAC"sv,
                                                   "\xE6\x97\xA5"sv,
                                                   "\xEF\xBF\xBF"sv,
                                                   "\xF0\x9F\x98\x80"sv,
                                                   "\xF4\x8F\xBF\xBF"sv};
    std::string line;
    while (line.size() < length) {
        line += kPieces[random() % std::size(kPieces)];
    }
    return line;
}

// Thousands of mixed lines, a few of them longer than every buffer, the last without a line end.
inline std::string mixed_lines(std::uint64_t seed, int count) {
    std::mt19937_64 random(seed);
    std::string text;
    for (int i = 0; i < count; ++i) {
        const std::size_t length = i % 500 == 7 ? 20000 + random() % 20000 : random() % 80;
        text += random_line(random, length);
        if (i + 1 < count) {
            text += '\n';
        }
    }
    return text;
}
