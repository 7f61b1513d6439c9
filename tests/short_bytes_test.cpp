#include "short_bytes.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace {

// GCC 14 warns, at the LTO link, that the memchr of short_bytes::contains reads 17 to 40 bytes
// from a source of 1 byte (-Wstringop-overread), a false positive: `marked` holds `size` bytes.
// A pragma cannot reach a warning raised in string.h at the link, so the one call it is raised
// for takes its pointer through an empty asm, which hides the object it points into.
const unsigned char* hidden_from_object_size_checks(const unsigned char* pointer) {
    asm("" : "+r"(pointer));
    return pointer;
}

// Every size the inline paths handle and a little beyond, with the byte looked for at every
// position, against the obvious answers.
TEST(ShortBytes, AgreeWithPlainLoopsAtEverySizeAndPosition) {
    for (std::size_t size = 0; size <= 40; ++size) {
        std::vector<unsigned char> bytes(size);
        for (std::size_t i = 0; i < size; ++i) {
            bytes[i] = static_cast<unsigned char>('a' + i % 26);
        }
        std::vector<unsigned char> copied(size + 2, 0xEE);
        short_bytes::copy(copied.data() + 1, bytes.data(), size);
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), copied.begin() + 1)) << size;
        EXPECT_EQ(copied.front(), 0xEE);
        EXPECT_EQ(copied.back(), 0xEE) << size;

        EXPECT_FALSE(short_bytes::contains(bytes.data(), size, '\n')) << size;
        EXPECT_EQ(short_bytes::find(bytes.data(), size, '\n'), size) << size;
        EXPECT_EQ(short_bytes::is_short_ascii(bytes.data(), size), size <= 16) << size;
        for (std::size_t at = 0; at < size; ++at) {
            std::vector<unsigned char> marked = bytes;
            marked[at] = '\n';
            if (at + 1 < size) {
                marked[size - 1] = '\n'; // a later one must not be found first
            }
            EXPECT_TRUE(
                short_bytes::contains(hidden_from_object_size_checks(marked.data()), size, '\n'))
                << size << " " << at;
            EXPECT_EQ(short_bytes::find(marked.data(), size, '\n'), at) << size << " " << at;
            marked = bytes;
            marked[at] = 0x80;
            EXPECT_FALSE(short_bytes::is_short_ascii(marked.data(), size)) << size << " " << at;
        }
    }
}

// The bit trick's borrow out of a match raises a false flag on the byte that differs from the
// sought one in its lowest bit alone (0x0B for a line end), in every such byte next to it: on
// either side of the match, at every position of a word, the first match must still be found.
TEST(ShortBytes, FindTheFirstMatchBesideTheBytesThatRaiseFalseFlags) {
    const unsigned char neighbour = '\n' ^ 1;
    for (std::size_t size = 8; size <= 24; ++size) {
        for (std::size_t at = 0; at < size; ++at) {
            for (const bool before : {true, false}) {
                std::vector<unsigned char> bytes(size, 'a');
                for (std::size_t other = 0; other < size; ++other) {
                    if (before ? other < at : other > at) {
                        bytes[other] = neighbour;
                    }
                }
                bytes[at] = '\n';
                EXPECT_EQ(short_bytes::find(bytes.data(), size, '\n'), at)
                    << size << " " << at << (before ? " after" : " before") << " 0x0B bytes";
                // One false-flag byte alone before the match, at each place.
                for (std::size_t other = 0; other < at; ++other) {
                    std::vector<unsigned char> one(size, 'a');
                    one[other] = neighbour;
                    one[at] = '\n';
                    EXPECT_EQ(short_bytes::find(one.data(), size, '\n'), at)
                        << size << " " << at << " after 0x0B at " << other;
                }
            }
        }
    }
}

} // namespace
