/*
 * Checks the byte layout ByteWriter produces and ByteReader takes back: numbers low byte first,
 * text without length or terminator, and a reader that stays failed once a value runs past the
 * end.
 */
#include "platform/byte_order.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::ByteReader;
using platform::ByteWriter;

TEST(ByteOrder, ValuesAreStoredLowByteFirst)
{
    ByteWriter out;
    out.I1(-2);
    out.I2(-300);           // 0xFED4
    out.I4(0x12345678);
    out.R4(1.5f);           // 0x3FC00000
    out.L4(true);
    out.L1(false);
    out.Text("ab");
    // The length, 1+2+4+4+4+1+2 = 18, must be given because the zero bytes would otherwise end the
    // string early; "ab" stands apart because \x00ab would be read as one hex escape.
    const std::string expected("\xFE"
                               "\xD4\xFE"
                               "\x78\x56\x34\x12"
                               "\x00\x00\xC0\x3F"
                               "\xFF\xFF\xFF\xFF"
                               "\x00"
                               "ab",
                               18);
    EXPECT_EQ(out.Bytes(), expected);

    ByteReader in(out.Bytes());
    std::int8_t i1 = 0;
    std::int16_t i2 = 0;
    std::int32_t i4 = 0;
    float r4 = 0;
    // Each starts opposite to the value written, so a read that stores nothing shows.
    bool l4 = false, l1 = true;
    EXPECT_TRUE(in.I1(i1) && in.I2(i2) && in.I4(i4) && in.R4(r4) && in.L4(l4) && in.L1(l1));
    EXPECT_EQ(i1, -2);
    EXPECT_EQ(i2, -300);
    EXPECT_EQ(i4, 0x12345678);
    EXPECT_EQ(r4, 1.5f);
    EXPECT_TRUE(l4);
    EXPECT_FALSE(l1);
    EXPECT_TRUE(in.Skip(2));
    EXPECT_TRUE(in.Ok());
}

TEST(ByteOrder, AValueCutShortFailsAndEveryLaterReadToo)
{
    const std::string bytes("\x01\x02\x03", 3);
    ByteReader in(bytes);
    std::int16_t i2 = 7;
    std::int32_t i4 = 7;
    EXPECT_TRUE(in.I2(i2));
    // I2 took two of the three bytes; one is left where four are needed.
    EXPECT_FALSE(in.I4(i4));
    EXPECT_EQ(i4, 7);  // kept
    std::int8_t i1 = 7;
    EXPECT_FALSE(in.I1(i1));  // the byte is there, but the reader has failed
    EXPECT_EQ(i1, 7);
    EXPECT_FALSE(in.Ok());
}

TEST(ByteOrder, ALogicalIsItsLowestBit)
{
    for (unsigned char b : {0x01, 0xFF, 0x03}) {
        bool v = false;
        const std::string bytes(1, static_cast<char>(b));
        ByteReader in(bytes);
        EXPECT_TRUE(in.L1(v));
        EXPECT_TRUE(v) << int(b);
    }
    bool v = true;
    // 0x02 is non-zero but its lowest bit is clear, so it reads as false.
    const std::string even(4, '\x02');
    ByteReader in(even);
    EXPECT_TRUE(in.L4(v));
    EXPECT_FALSE(v);
}

}  // namespace
