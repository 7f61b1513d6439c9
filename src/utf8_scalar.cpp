#include "utf8.hpp"

bool is_valid_utf8_scalar(const unsigned char* bytes, std::size_t size) noexcept {
    std::size_t at = 0;
    while (at < size) {
        const unsigned char lead = bytes[at];
        if (lead < 0x80) {
            ++at;
            continue;
        }
        // The second byte's range is the one place where the lead narrows what may follow:
        // E0 and F0 exclude overlong forms, ED excludes surrogates, F4 caps at U+10FFFF.
        std::size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : low;
            high = lead == 0xED ? 0x9F : high;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : low;
            high = lead == 0xF4 ? 0x8F : high;
        } else {
            return false;
        }
        if (size - at < length) {
            return false;
        }
        if (bytes[at + 1] < low || bytes[at + 1] > high) {
            return false;
        }
        for (std::size_t next = 2; next < length; ++next) {
            if (!is_utf8_continuation(bytes[at + next])) {
                return false;
            }
        }
        at += length;
    }
    return true;
}
