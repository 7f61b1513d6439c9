#pragma once

#include <array>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string_view>

// The number of the turn being played. It counts up by one and never wraps.
class TurnCounter {
  public:
    static constexpr std::int32_t kLast = std::numeric_limits<std::int32_t>::max();
    // Room for the decimal text of any value the counter can hold.
    using Digits = std::array<char, std::numeric_limits<std::int32_t>::digits10 + 2>;

    constexpr explicit TurnCounter(std::int32_t first = 1) noexcept : value_(first) {}

    [[nodiscard]] constexpr std::int32_t value() const noexcept { return value_; }

    // Raises the counter by one; returns false, leaving it unchanged, when it stands at kLast.
    [[nodiscard]] constexpr bool advance() noexcept {
        if (value_ == kLast) {
            return false;
        }
        ++value_;
        return true;
    }

    // The value in plain decimal, written into `digits`.
    std::string_view format(Digits& digits) const noexcept {
        const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value_);
        return {digits.data(), static_cast<std::size_t>(result.ptr - digits.data())};
    }

  private:
    std::int32_t value_;
};
