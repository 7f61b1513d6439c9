#include "utf8.hpp"
#include "utf8_stream.hpp"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// Every checker this processor runs, the reference first, and the one the program calls.
std::vector<Utf8Checker> all_checkers() {
    std::vector<Utf8Checker> checkers;
    for (const Utf8Checker& checker : utf8_checkers()) {
        if (checker.is_available()) {
            checkers.insert(checkers.begin(), checker);
        }
    }
    checkers.push_back({"chosen", is_valid_utf8, nullptr});
    return checkers;
}

bool check(const Utf8Checker& checker, const std::string& bytes) {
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

// `size` bytes of valid text: ASCII, or multi-byte characters of every width, ending in one.
std::string text_before(std::size_t size, bool multi_byte) {
    if (!multi_byte) {
        return std::string(size, 'a');
    }
    const std::string unit = "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    std::string text(size % unit.size(), 'a');
    for (std::size_t n = 0; n < size / unit.size(); ++n) {
        text += unit;
    }
    return text;
}

TEST(Utf8, TableHoldsForEveryCheckerAtEveryOffset) {
    // Each case after ASCII and after multi-byte text, at every place within and across two
    // 64-byte vectors and at the very end of the input; then ASCII after it, or whole vectors of
    // ASCII and more multi-byte text, which an unfinished character must not be forgotten across.
    const std::string more = "\xC3\xA9" + std::string(62, 'c');
    std::vector<std::string> afters;
    for (const std::size_t ascii : {0, 1, 3, 31, 64}) {
        afters.emplace_back(ascii, 'b');
    }
    for (const std::size_t ascii : {0, 64, 128}) {
        afters.push_back(std::string(ascii, 'b') + more);
    }
    for (const Utf8Checker& checker : all_checkers()) {
        for (const Case& c : kCases) {
            for (const bool multi_byte : {false, true}) {
                for (std::size_t before = 0; before <= 130; ++before) {
                    const std::string head = text_before(before, multi_byte) + std::string(c.bytes);
                    for (const std::string& after : afters) {
                        ASSERT_EQ(check(checker, head + after), c.valid)
                            << checker.name << " " << ::testing::PrintToString(std::string(c.bytes))
                            << (multi_byte ? " after multi-byte text of " : " after ASCII of ")
                            << before << " bytes, then " << ::testing::PrintToString(after);
                    }
                }
            }
        }
    }
}

TEST(Utf8, EveryLeadWithEveryClassOfSecondByteAgreesWithTheReference) {
    // One second byte from each range that some lead treats apart, and each range's edges.
    const unsigned char seconds[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F,
                                     0xA0, 0xBF, 0xC0, 0xC2, 0xE0, 0xF0, 0xFF};
    // Inside and across the 16-, 32- and 64-byte blocks of the vector checkers.
    const std::size_t offsets[] = {0,  1,  13, 14, 15, 16, 29, 30, 31,
                                   32, 33, 61, 62, 63, 64, 65, 127};
    const std::vector<Utf8Checker> checkers = all_checkers();
    for (unsigned lead = 0x80; lead <= 0xFF; ++lead) {
        // As many bytes as the lead announces, the rest of them continuations.
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        for (const unsigned char second : seconds) {
            std::string sequence(length, '\x80');
            sequence[0] = static_cast<char>(lead);
            sequence[1] = static_cast<char>(second);
            for (const std::size_t at : offsets) {
                for (const std::size_t after : {0, 70}) {
                    const std::string input =
                        std::string(at, 'a') + sequence + std::string(after, 'b');
                    const bool expected = check(checkers[0], input);
                    for (const Utf8Checker& checker : checkers) {
                        ASSERT_EQ(check(checker, input), expected)
                            << checker.name << std::hex << " lead " << lead << " second "
                            << unsigned{second} << std::dec << " at " << at << " after " << after;
                    }
                }
            }
        }
    }
}

bool is_always_available() noexcept { return true; }
bool is_never_available() noexcept { return false; }

TEST(Utf8Choice, TakesTheFastestCheckerThisProcessorRuns) {
    // The listed checkers with stand-ins for what the processor runs: all of them, then none
    // but the last ones, fastest first, as ever fewer run.
    const std::span<const Utf8Checker> listed = utf8_checkers();
    ASSERT_STREQ(listed.back().name, "scalar");
    std::vector<Utf8Checker> candidates(listed.begin(), listed.end());
    for (Utf8Checker& candidate : candidates) {
        candidate.is_available = is_always_available;
    }
#if defined(__x86_64__)
    const std::vector<std::string> expected = {"avx2", "sse2", "scalar"};
#else
    const std::vector<std::string> expected = {"scalar"};
#endif
    ASSERT_EQ(candidates.size(), expected.size());
    for (std::size_t unavailable = 0; unavailable < candidates.size(); ++unavailable) {
        EXPECT_EQ(choose_utf8_checker(candidates).name, expected[unavailable])
            << unavailable << " unavailable";
        candidates[unavailable].is_available = is_never_available;
    }
}

TEST(Utf8Choice, IsSafeToMakeFromTwoThreadsAtOnce) {
    const std::string text = std::string(100, 'a') + "\xE2\x82\xAC";
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (int round = 0; round < 100; ++round) {
        reset_utf8_choice();
        bool first = false;
        bool second = false;
        std::thread other([&] { second = is_valid_utf8_chosen(bytes, text.size()); });
        first = is_valid_utf8_chosen(bytes, text.size());
        other.join();
        ASSERT_TRUE(first && second) << "round " << round;
    }
}

// Checks the text in pieces cut at `cuts`, as the reader hands it over.
bool check_in_pieces(std::string_view text, const std::vector<std::size_t>& cuts) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    Utf8Stream stream;
    std::size_t from = 0;
    for (const std::size_t cut : cuts) {
        if (!stream.add(bytes + from, cut - from)) {
            return false;
        }
        from = cut;
    }
    return stream.finish(bytes + from, text.size() - from);
}

TEST(Utf8Stream, GivesTheVerdictOfTheWholeTextWhereverItIsCut) {
    // Long enough before and after each case for the vector checkers to take part.
    for (const Case& c : kCases) {
        const std::string text = std::string(70, 'a') + std::string(c.bytes) + "bc";
        for (std::size_t first = 60; first <= text.size(); ++first) {
            for (std::size_t second = first; second <= text.size(); ++second) {
                ASSERT_EQ(check_in_pieces(text, {first, second}), c.valid)
                    << ::testing::PrintToString(std::string(c.bytes)) << " cut at " << first
                    << " and " << second;
            }
        }
        // One byte at a time: every piece but the first is a single byte.
        std::vector<std::size_t> every_byte;
        for (std::size_t cut = 1; cut < text.size(); ++cut) {
            every_byte.push_back(cut);
        }
        ASSERT_EQ(check_in_pieces(text, every_byte), c.valid)
            << ::testing::PrintToString(std::string(c.bytes)) << " byte by byte";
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

TEST(Utf8, CheckersAndPiecesAgreeWithReferenceOnRandomAndDamagedText) {
    std::mt19937 random(20261220);
    const std::vector<Utf8Checker> checkers = all_checkers();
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
        for (const Utf8Checker& checker : checkers) {
            ASSERT_EQ(check(checker, text), expected) << checker.name << " on round " << round;
        }
        std::vector<std::size_t> cuts;
        for (std::size_t cut = random() % 8; cut < text.size(); cut += 1 + random() % 70) {
            cuts.push_back(cut);
        }
        ASSERT_EQ(check_in_pieces(text, cuts), expected) << "in pieces on round " << round;
    }
}

} // namespace
