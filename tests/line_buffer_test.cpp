/*
 * Checks that ending a turn empties the line buffer, keeping a small block for reuse but releasing
 * one grown past kKeptCapacity.
 */
#include "line_buffer.hpp"

#include <gtest/gtest.h>
#include <string>

namespace {

// Must return void, since a failing ASSERT_TRUE leaves by a plain return.
void append(LineBuffer& buffer, const std::string& text) {
    ASSERT_TRUE(buffer.append(reinterpret_cast<const unsigned char*>(text.data()), text.size()));
}

TEST(LineBuffer, KeepsSmallStorageAcrossTurnsAndReleasesLargeStorage) {
    LineBuffer buffer;
    append(buffer, "42\n");
    buffer.end_turn();
    EXPECT_EQ(buffer.size(), 0U);
    EXPECT_GT(buffer.capacity(), 0U);

    // With the "a" before it, the text is kKeptCapacity + 2 bytes, which no kept block can hold.
    const std::string huge(LineBuffer::kKeptCapacity + 1, 'x');
    append(buffer, "a");
    append(buffer, huge);
    EXPECT_EQ(buffer.text(), "a" + huge);
    buffer.end_turn();
    EXPECT_EQ(buffer.size(), 0U);
    EXPECT_EQ(buffer.capacity(), 0U);

    // After the release, the buffer must grow again from capacity 0.
    append(buffer, "again\n");
    EXPECT_EQ(buffer.text(), "again\n");
}

} // namespace
