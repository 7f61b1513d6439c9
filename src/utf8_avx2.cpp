// A vectorised checker after Keiser and Lemire, "Validating UTF-8 in less than one instruction
// per byte" (2021). Each byte is classified together with the one before it by three 16-entry
// tables, indexed by the previous byte's high and low nibble and this byte's high nibble; the
// AND of the three lookups is nonzero exactly where that pair of bytes is an error. Third and
// fourth bytes, which the pair view cannot tell from stray continuations, are settled by looking
// two and three bytes back.
#include "utf8_checkers.hpp"

#include <cstdint>
#include <cstring>
#include <immintrin.h>

namespace {

// Error classes of a byte pair; the tables below mark which classes each nibble may belong to.
constexpr std::uint8_t kTooShort = 1U << 0;     // lead followed by a lead or ASCII
constexpr std::uint8_t kTooLong = 1U << 1;      // ASCII followed by a continuation
constexpr std::uint8_t kOverlong3 = 1U << 2;    // E0 80..9F
constexpr std::uint8_t kTooLarge = 1U << 3;     // F4 90..BF, or F5..FF 90..BF
constexpr std::uint8_t kSurrogate = 1U << 4;    // ED A0..BF
constexpr std::uint8_t kOverlong2 = 1U << 5;    // C0 or C1 as a lead
constexpr std::uint8_t kTooLarge1000 = 1U << 6; // F5..FF 80..8F
constexpr std::uint8_t kOverlong4 = 1U << 6;    // F0 80..8F
constexpr std::uint8_t kTwoConts = 1U << 7;     // continuation after continuation
constexpr std::uint8_t kCarry = kTooShort | kTooLong | kTwoConts;

constexpr std::size_t kVector = 32;
constexpr std::size_t kBlock = 2 * kVector;

struct Tables {
    __m256i first_high;
    __m256i first_low;
    __m256i second_high;
};

__attribute__((target("avx2"))) __m256i repeat16(const std::uint8_t (&table)[16]) {
    const __m128i half = _mm_loadu_si128(reinterpret_cast<const __m128i*>(table));
    return _mm256_broadcastsi128_si256(half);
}

__attribute__((target("avx2"))) Tables load_tables() {
    static constexpr std::uint8_t first_high[16] = {
        // 0xxx: ASCII
        kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong,
        // 10xx: continuation
        kTwoConts, kTwoConts, kTwoConts, kTwoConts,
        // 1100, 1101: two-byte leads
        kTooShort | kOverlong2, kTooShort,
        // 1110: three-byte leads
        kTooShort | kOverlong3 | kSurrogate,
        // 1111: four-byte leads and the bytes above them
        kTooShort | kTooLarge | kTooLarge1000 | kOverlong4};
    static constexpr std::uint8_t first_low[16] = {
        kCarry | kOverlong3 | kOverlong2 | kOverlong4,   // xxxx0000: C0, E0, F0
        kCarry | kOverlong2,                             // xxxx0001: C1
        kCarry,                                          // xxxx0010
        kCarry,                                          // xxxx0011
        kCarry | kTooLarge,                              // xxxx0100: F4
        kCarry | kTooLarge | kTooLarge1000,              // xxxx0101: F5 and up
        kCarry | kTooLarge | kTooLarge1000,              // xxxx0110
        kCarry | kTooLarge | kTooLarge1000,              // xxxx0111
        kCarry | kTooLarge | kTooLarge1000,              // xxxx1000
        kCarry | kTooLarge | kTooLarge1000,              // xxxx1001
        kCarry | kTooLarge | kTooLarge1000,              // xxxx1010
        kCarry | kTooLarge | kTooLarge1000,              // xxxx1011
        kCarry | kTooLarge | kTooLarge1000,              // xxxx1100
        kCarry | kTooLarge | kTooLarge1000 | kSurrogate, // xxxx1101: ED
        kCarry | kTooLarge | kTooLarge1000,              // xxxx1110
        kCarry | kTooLarge | kTooLarge1000,              // xxxx1111
    };
    static constexpr std::uint8_t second_high[16] = {
        // 0xxx: ASCII
        kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,
        // 1000
        kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge1000 | kOverlong4,
        // 1001
        kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge,
        // 101x
        kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,
        kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,
        // 11xx: leads
        kTooShort, kTooShort, kTooShort, kTooShort};
    return {repeat16(first_high), repeat16(first_low), repeat16(second_high)};
}

// The vector `input` shifted right by `N` bytes, with the last `N` bytes of `previous` in front.
template <int N>
__attribute__((target("avx2"))) __m256i shift_in(__m256i input, __m256i previous) {
    const __m256i straddle = _mm256_permute2x128_si256(previous, input, 0x21);
    return _mm256_alignr_epi8(input, straddle, 16 - N);
}

__attribute__((target("avx2"))) __m256i high_nibbles(__m256i bytes) {
    return _mm256_and_si256(_mm256_srli_epi16(bytes, 4), _mm256_set1_epi8(0x0F));
}

class Checker {
  public:
    __attribute__((target("avx2"))) Checker()
        : tables_(load_tables()), previous_(_mm256_setzero_si256()),
          incomplete_(_mm256_setzero_si256()), error_(_mm256_setzero_si256()) {}

    __attribute__((target("avx2"))) void check_block(const unsigned char* block) {
        const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block));
        const __m256i second =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + kVector));
        if (_mm256_movemask_epi8(_mm256_or_si256(first, second)) == 0) {
            // ASCII is valid on its own; only a character left open before it is an error.
            error_ = _mm256_or_si256(error_, incomplete_);
            previous_ = _mm256_setzero_si256();
            return;
        }
        check_vector(first);
        check_vector(second);
    }

    __attribute__((target("avx2"))) bool is_valid() const {
        return _mm256_testz_si256(_mm256_or_si256(error_, incomplete_),
                                  _mm256_or_si256(error_, incomplete_)) != 0;
    }

  private:
    __attribute__((target("avx2"))) void check_vector(__m256i input) {
        const __m256i back1 = shift_in<1>(input, previous_);
        const __m256i low_mask = _mm256_set1_epi8(0x0F);
        const __m256i pair_errors = _mm256_and_si256(
            _mm256_and_si256(
                _mm256_shuffle_epi8(tables_.first_high, high_nibbles(back1)),
                _mm256_shuffle_epi8(tables_.first_low, _mm256_and_si256(back1, low_mask))),
            _mm256_shuffle_epi8(tables_.second_high, high_nibbles(input)));
        // A byte two after a three- or four-byte lead, or three after a four-byte lead, must be
        // the continuation that the pair view flagged as kTwoConts; the XOR clears or sets it.
        const __m256i back2 = shift_in<2>(input, previous_);
        const __m256i back3 = shift_in<3>(input, previous_);
        const __m256i is_third = _mm256_subs_epu8(back2, _mm256_set1_epi8(char(0xE0 - 0x80)));
        const __m256i is_fourth = _mm256_subs_epu8(back3, _mm256_set1_epi8(char(0xF0 - 0x80)));
        const __m256i must_continue =
            _mm256_and_si256(_mm256_or_si256(is_third, is_fourth), _mm256_set1_epi8(char(0x80)));
        error_ = _mm256_or_si256(error_, _mm256_xor_si256(must_continue, pair_errors));
        // A lead among the last three bytes that needs more bytes than remain in the vector.
        const __m256i last_leads = _mm256_setr_epi8(
            char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF),
            char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF),
            char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF),
            char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF),
            char(0xFF), char(0xF0 - 1), char(0xE0 - 1), char(0xC0 - 1));
        incomplete_ = _mm256_subs_epu8(input, last_leads);
        previous_ = input;
    }

    Tables tables_;
    __m256i previous_;
    __m256i incomplete_;
    __m256i error_;
};

} // namespace

__attribute__((target("avx2"))) bool is_valid_utf8_avx2(const unsigned char* bytes,
                                                        std::size_t size) noexcept {
    Checker checker;
    std::size_t at = 0;
    for (; size - at >= kBlock; at += kBlock) {
        checker.check_block(bytes + at);
    }
    if (at < size) {
        // Zero padding is ASCII, so a character cut off by the end still shows as too short.
        alignas(kVector) unsigned char tail[kBlock] = {};
        std::memcpy(tail, bytes + at, size - at);
        checker.check_block(tail);
    }
    return checker.is_valid();
}
