// Every checker against a decoder written straight from the Unicode standard's table of
// well-formed byte sequences (Table 3-7).
#include "utf8.hpp"

#include <cstdint>
#include <cstdlib>

namespace {

// Both ranges are inclusive, and `length` counts the whole sequence, first byte included. With
// length 1 the second range is never consulted.
struct Row {
    unsigned char first_low, first_high;
    unsigned char second_low, second_high;
    int length;
};

// Rows of the table; third and fourth bytes are always 80..BF.
constexpr Row kTable[] = {
    {0x00, 0x7F, 0, 0, 1},       {0xC2, 0xDF, 0x80, 0xBF, 2}, {0xE0, 0xE0, 0xA0, 0xBF, 3},
    {0xE1, 0xEC, 0x80, 0xBF, 3}, {0xED, 0xED, 0x80, 0x9F, 3}, {0xEE, 0xEF, 0x80, 0xBF, 3},
    {0xF0, 0xF0, 0x90, 0xBF, 4}, {0xF1, 0xF3, 0x80, 0xBF, 4}, {0xF4, 0xF4, 0x80, 0x8F, 4},
};

bool is_well_formed(const unsigned char* bytes, std::size_t size) {
    std::size_t at = 0;
    while (at < size) {
        const Row* row = nullptr;
        for (const Row& candidate : kTable) {
            if (bytes[at] >= candidate.first_low && bytes[at] <= candidate.first_high) {
                row = &candidate;
            }
        }
        // A first byte outside the table, such as 0x80 or 0xC0, leaves `row` null. The length test
        // must precede the loop below, which reads up to bytes[at + length - 1]; `at < size` keeps
        // the subtraction from wrapping.
        if (row == nullptr || size - at < static_cast<std::size_t>(row->length)) {
            return false;
        }
        for (int k = 1; k < row->length; ++k) {
            // E0 80 80 selects the row whose second byte starts at 0xA0, so 0x80 is refused at k
            // == 1.
            const unsigned char low = k == 1 ? row->second_low : 0x80;
            const unsigned char high = k == 1 ? row->second_high : 0xBF;
            if (bytes[at + k] < low || bytes[at + k] > high) {
                return false;
            }
        }
        at += static_cast<std::size_t>(row->length);
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Empty input counts as well formed, so the checkers must accept size 0 too.
    const bool expected = is_well_formed(data, size);
    if (is_valid_utf8(data, size) != expected) {
        std::abort();
    }
    for (const Utf8Checker& checker : utf8_checkers()) {
        // The availability test comes first, so an unavailable checker is skipped without being
        // called.
        if (checker.is_available() && checker.check(data, size) != expected) {
            std::abort();
        }
    }
    return 0;
}
