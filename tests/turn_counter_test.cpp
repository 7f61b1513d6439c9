#include "turn_counter.hpp"

#include <gtest/gtest.h>

namespace {

std::string text_of(const TurnCounter& counter) {
    TurnCounter::Digits digits;
    return std::string(counter.format(digits));
}

TEST(TurnCounter, WritesPlainDecimal) {
    EXPECT_EQ(text_of(TurnCounter()), "1");
    EXPECT_EQ(text_of(TurnCounter(10)), "10");
    EXPECT_EQ(text_of(TurnCounter(1000000)), "1000000");
    EXPECT_EQ(text_of(TurnCounter(TurnCounter::kLast)), "2147483647");
}

TEST(TurnCounter, RisesByOneAndStopsAtTheLargestValueWithoutWrapping) {
    TurnCounter counter(TurnCounter::kLast - 1);
    EXPECT_TRUE(counter.advance());
    EXPECT_EQ(counter.value(), TurnCounter::kLast);
    EXPECT_FALSE(counter.advance());
    EXPECT_EQ(counter.value(), TurnCounter::kLast);
}

} // namespace
