#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

// The number of the turn being played, with its decimal text. It counts up by one and never
// wraps. The text is kept alongside and counted up in place, like an odometer, so that writing
// the number costs no conversion.
class TurnCounter {
  public:
    static constexpr std::int32_t kLast = std::numeric_limits<std::int32_t>::max();

    // Made only at compile time, so that a start below 1 cannot be written: it does not compile.
    consteval explicit TurnCounter(std::int32_t first = 1) noexcept : value_(first) {
        if (first < 1) {
            start_below_one();
        }
        // Digits are written from the right; `first_` is where the text starts.
        auto rest = static_cast<std::uint32_t>(first);
        do {
            digits_[--first_] = static_cast<char>('0' + rest % 10);
            rest /= 10;
        } while (rest != 0);
    }

    [[nodiscard]] constexpr std::int32_t value() const noexcept { return value_; }

    // The value in plain decimal: no sign, no leading zeros.
    [[nodiscard]] constexpr std::string_view text() const noexcept {
        // Always true; saying so lets the compiler drop the long-text paths of the writer.
        if (first_ >= digits_.size()) {
            __builtin_unreachable();
        }
        return {digits_.data() + first_, digits_.size() - first_};
    }

    // Raises the counter by one; returns false, leaving it unchanged, when it stands at kLast.
    [[nodiscard]] constexpr bool advance() noexcept {
        if (value_ == kLast) {
            return false;
        }
        ++value_;
        char& units = digits_.back();
        if (units != '9') {
            ++units;
            return true;
        }
        for (std::size_t at = digits_.size(); at > first_; --at) {
            if (digits_[at - 1] != '9') {
                ++digits_[at - 1];
                return true;
            }
            digits_[at - 1] = '0';
        }
        digits_[--first_] = '1';
        return true;
    }

  private:
    // Never defined and not constexpr: calling it stops the compile-time construction.
    static void start_below_one();

    std::int32_t value_;
    std::array<char, std::numeric_limits<std::int32_t>::digits10 + 1> digits_ = {};
    std::size_t first_ = digits_.size();
};
