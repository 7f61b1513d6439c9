/*
 * Checks that a turn counter's number and its decimal text stay equal as advance() raises them,
 * and that advance() at the limit returns false and changes neither.
 */
#include "turn_counter.hpp"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(TurnCounter, KeepsItsTextInStepWithItsValue) {
    // The first value as plain decimal, then every carry, including the ones that lengthen it.
    for (TurnCounter counter : {TurnCounter(), TurnCounter(8), TurnCounter(10), TurnCounter(98),
                                TurnCounter(998), TurnCounter(99999), TurnCounter(1000000),
                                TurnCounter(1999999999), TurnCounter(TurnCounter::kLast - 3)}) {
        const std::int32_t start = counter.value();
        ASSERT_EQ(counter.text(), std::to_string(start));
        // Three steps are the most the last start allows: from kLast - 3 the third lands on kLast,
        // and a fourth advance() would return false.
        for (int step = 0; step < 3; ++step) {
            ASSERT_TRUE(counter.advance());
            ASSERT_EQ(counter.text(), std::to_string(counter.value())) << start;
        }
    }
}

TEST(TurnCounter, RisesByOneAndStopsAtTheLargestValueWithoutWrapping) {
    TurnCounter counter(TurnCounter::kLast - 1);
    EXPECT_TRUE(counter.advance());
    EXPECT_EQ(counter.value(), TurnCounter::kLast);
    // Refused here, since one more than 2147483647 does not fit in 32 signed bits.
    EXPECT_FALSE(counter.advance());
    EXPECT_EQ(counter.value(), TurnCounter::kLast);
    EXPECT_EQ(counter.text(), "2147483647");
}

} // namespace
