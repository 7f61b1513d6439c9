/*
 * Steps from lead to lead, rejecting at the first character that breaks the rules
 * describe_utf8_lead gives.
 */
#include "utf8_checkers.hpp"
#include "utf8_lead.hpp"

bool is_valid_utf8_scalar(const unsigned char* bytes, std::size_t size) noexcept {
    std::size_t at = 0;
    while (at < size) {
        if (bytes[at] < 0x80) {
            ++at;
            continue;
        }
        const Utf8Lead lead = describe_utf8_lead(bytes[at]);
        // Keeps the reads below in bounds; at < size, so the subtraction cannot wrap.
        if (lead.length == 0 || size - at < lead.length) {
            return false;
        }
        // E0 80 fails here: after E0 the range starts at A0.
        if (bytes[at + 1] < lead.second_low || bytes[at + 1] > lead.second_high) {
            return false;
        }
        for (std::size_t next = 2; next < lead.length; ++next) {
            if (!is_utf8_continuation(bytes[at + next])) {
                return false;
            }
        }
        at += lead.length;
    }
    return true;
}
