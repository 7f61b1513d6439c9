#include "utf8.hpp"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

struct NamedChecker {
    const char* name;
    bool (*check)(const unsigned char*, std::size_t) noexcept;
};

std::vector<NamedChecker> all_checkers() {
    std::vector<NamedChecker> checkers = {
        {"scalar", is_valid_utf8_scalar}, {"sse2", is_valid_utf8_sse2}, {"chosen", is_valid_utf8}};
    if (is_avx2_available()) {
        checkers.push_back({"avx2", is_valid_utf8_avx2});
    }
    return checkers;
}

bool check(const NamedChecker& checker, const std::string& bytes) {
    return checker.check(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

using namespace std::string_view_literals;

struct Case {
    std::string_view bytes;
    bool valid;
};

// Each edge of the well-formed ranges, from both sides.
const Case kCases[] = {
    {""sv, true},
    {"\x00"sv, true},
    {"\x7F"sv, true},
    {"\x80"sv, false},
    {"\xBF"sv, false},
    {"\xC0\x80"sv, false},
    {"\xC1\xBF"sv, false},
    {"\xC2\x80"sv, true},
    {"\xDF\xBF"sv, true},
    {"\xC2"sv, false},
    {"\xC2\x7F"sv, false},
    {"\xC2\xC0"sv, false},
    {"\xC2\x80\x80"sv, false},
    {"\xE0\x9F\xBF"sv, false},
    {"\xE0\xA0\x80"sv, true},
    {"\xE0\xBF\xBF"sv, true},
    {"\xE1\x80\x80"sv, true},
    {"\xEC\xBF\xBF"sv, true},
    {"\xED\x80\x80"sv, true},
    {"\xED\x9F\xBF"sv, true},
    {"\xED\xA0\x80"sv, false},
    {"\xED\xBF\xBF"sv, false},
    {"\xEE\x80\x80"sv, true},
    {"\xEF\xBF\xBE"sv, true},
    {"\xEF\xBF\xBF"sv, true},
    {"\xE1\x80"sv, false},
    {"\xE1\x7F\x80"sv, false},
    {"\xE1\x80\x7F"sv, false},
    {"\xE1\x80\xC0"sv, false},
    {"\xF0\x80\x80\x80"sv, false},
    {"\xF0\x8F\xBF\xBF"sv, false},
    {"\xF0\x90\x80\x80"sv, true},
    {"\xF0\xBF\xBF\xBF"sv, true},
    {"\xF1\x80\x80\x80"sv, true},
    {"\xF3\xBF\xBF\xBF"sv, true},
    {"\xF4\x80\x80\x80"sv, true},
    {"\xF4\x8F\xBF\xBF"sv, true},
    {"\xF4\x90\x80\x80"sv, false},
    {"\xF4\xBF\xBF\xBF"sv, false},
    {"\xF5\x80\x80\x80"sv, false},
    {"\xF7\xBF\xBF\xBF"sv, false},
    {"\xF8\x88\x80\x80\x80"sv, false},
    {"\xFE"sv, false},
    {"\xFF"sv, false},
    {"\xF0\x90\x80"sv, false},
    {"\xF0\x90\x80\x7F"sv, false},
    {"\x80\x80\x80\x80"sv, false},
    {"\xE2\x82\xAC\x80"sv, false},
    {"\xF0\x9F\x98\x80\x80"sv, false},
};

TEST(Utf8, TableHoldsForEveryCheckerAtEveryOffset) {
    // Surrounding each case with ASCII puts it at every position within and across vectors,
    // and at the very end of the input.
    for (const NamedChecker& checker : all_checkers()) {
        for (const Case& c : kCases) {
            const std::string bytes(c.bytes);
            for (std::size_t before = 0; before <= 130; ++before) {
                for (const std::size_t after : {0, 1, 3, 31, 64}) {
                    const std::string input =
                        std::string(before, 'a') + bytes + std::string(after, 'b');
                    ASSERT_EQ(check(checker, input), c.valid)
                        << checker.name << " before=" << before << " after=" << after;
                }
            }
        }
    }
}

// Random text of every width, damaged now and then in the ways that matter: a byte changed,
// a byte lost, a character cut short at the end.
std::string random_text(std::mt19937& random, std::size_t characters) {
    static const char* const kSamples[] = {"a",
                                           "~",
                                           "\x7F",
                                           "\xC2\x80",
                                           "\xDF\xBF",
                                           "\xE0\xA0\x80",
                                           "\xE2\x82\xAC",
                                           "\xED\x9F\xBF",
                                           "\xEF\xBF\xBF",
                                           "\xF0\x90\x80\x80",
                                           "\xF0\x9F\x98\x80",
                                           "\xF4\x8F\xBF\xBF"};
    std::string text;
    for (std::size_t i = 0; i < characters; ++i) {
        if (random() % 3 == 0) {
            text.append(random() % 40, 'x');
        }
        text += kSamples[random() % std::size(kSamples)];
    }
    return text;
}

TEST(Utf8, VectorCheckersAgreeWithReferenceOnRandomAndDamagedText) {
    std::mt19937 random(20261220);
    const std::vector<NamedChecker> checkers = all_checkers();
    for (int round = 0; round < 20000; ++round) {
        std::string text = random_text(random, random() % 120);
        switch (random() % 4) {
        case 0:
            if (!text.empty()) {
                text[random() % text.size()] = static_cast<char>(random() % 256);
            }
            break;
        case 1:
            if (!text.empty()) {
                text.erase(random() % text.size(), 1);
            }
            break;
        case 2:
            if (!text.empty()) {
                text.resize(text.size() - 1);
            }
            break;
        default:
            break;
        }
        const bool expected = check(checkers[0], text);
        for (const NamedChecker& checker : checkers) {
            ASSERT_EQ(check(checker, text), expected) << checker.name << " on round " << round;
        }
    }
}

} // namespace
