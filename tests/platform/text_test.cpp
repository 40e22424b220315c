/*
 * Checks the conversion between UTF-8 and the one-byte Windows-1251 text, and the helpers that
 * trim, pad, compare and change the case of such text. Conversion is tested first as a round trip,
 * then against known letters, since two tables with the same mistake would still round-trip. Later
 * tests write their expected bytes as hex escapes, so they do not rest on the converters.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

namespace {

using namespace platform;

TEST(TextTest, EveryByteRoundTripsThroughUtf8)
{
    // Holds byte 0 too, so the converters must go by the string's length and not stop at a NUL.
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    const std::string utf8 = Cp1251ToUtf8(all);
    EXPECT_EQ(Utf8ToCp1251(utf8), all);
    // Each byte on its own as well, so that no neighbour hides a fault.
    for (int b = 0x20; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(one)), one) << "byte " << b;
    }
}

TEST(TextTest, KnownLetters)
{
    struct Case {
        unsigned char byte;
        const char* utf8;
    };
    // 0x98 has no character in Windows-1251; it is carried as U+0098 so that it can come back
    // unchanged.
    const Case cases[] = {
        {0xC0, "А"}, {0xE0, "а"}, {0xFF, "я"}, {0xDF, "Я"}, {0xA8, "Ё"}, {0xB8, "ё"},
        {0xB9, "№"}, {0x88, "€"}, {0x96, "–"}, {0xAB, "«"}, {0x98, "\xC2\x98"}, {'A', "A"},
    };
    for (const auto& c : cases) {
        const std::string byte(1, static_cast<char>(c.byte));
        EXPECT_EQ(Cp1251ToUtf8(byte), c.utf8) << int(c.byte);
        EXPECT_EQ(Utf8ToCp1251(c.utf8), byte) << int(c.byte);
    }
    EXPECT_EQ(Utf8ToCp1251("Корпус 1"), "\xCA\xEE\xF0\xEF\xF3\xF1 1");
}

TEST(TextTest, UnmappableAndMalformedBecomeQuestionMarks)
{
    EXPECT_EQ(Utf8ToCp1251("a\xE4\xB8\xADz"), "a?z");   // a CJK letter
    EXPECT_EQ(Utf8ToCp1251("a\xF0\x9F\x98\x80z"), "a?z");   // an emoji
    EXPECT_EQ(Utf8ToCp1251("a\xFFz"), "a?z");             // not UTF-8
    EXPECT_EQ(Utf8ToCp1251("a\xD0"), "a?");               // cut sequence
    // One question mark for each bad byte here, whereas the well-formed four-byte emoji above
    // gives a single one.
    EXPECT_EQ(Utf8ToCp1251("\xC0\x80"), "??");            // overlong NUL
}

TEST(TextTest, TrimPadCompare)
{
    // The explicit length keeps the embedded NULs; trimming removes NULs and blanks alike, even
    // when mixed.
    EXPECT_EQ(TrimRight(std::string("ab  \0 \0", 7)), "ab");
    EXPECT_EQ(TrimRight("  "), "");
    EXPECT_EQ(TrimRight(" a b "), " a b");
    EXPECT_EQ(TrimBoth("  a b  "), "a b");
    EXPECT_EQ(PadRight("ab", 4), "ab  ");
    EXPECT_EQ(PadRight("abcdef", 4), "abcd");
    EXPECT_EQ(PadRight("", 0), "");
    EXPECT_TRUE(TextEquals("N/A", "N/A     "));
    EXPECT_FALSE(TextEquals(" N/A", "N/A"));
    EXPECT_FALSE(TextEquals("N/A", "n/a"));
}

TEST(TextTest, FixedTextKeepsBytes)
{
    FixedText<8> t;
    EXPECT_EQ(t.View(), "        ");
    t.Assign(std::string("\x98\xC0 x\0", 5));
    EXPECT_EQ(t.View(), std::string("\x98\xC0 x\0   ", 8));
    // Twelve letters are cut to eight after conversion, so the limit counts characters, not UTF-8
    // bytes.
    t.SetUtf8("Ёлка длинная");
    EXPECT_EQ(t.View(), "\xA8\xEB\xEA\xE0 \xE4\xEB\xE8");
    EXPECT_EQ(t.Utf8(), "Ёлка дли");
    FixedText<8> u;
    u.Assign("\xA8\xEB\xEA\xE0 \xE4\xEB\xE8");
    EXPECT_TRUE(t == u);
}

TEST(TextTest, UpperCaseLatinAndCyrillic)
{
    EXPECT_EQ(UpperCase1251("abz AZ 09"), "ABZ AZ 09");
    EXPECT_EQ(UpperCase1251("\xE0\xFF\xB8\xA8\xC0"), "\xC0\xDF\xA8\xA8\xC0");   // а я ё Ё А
    // These pairs have no common offset: 0xB3 goes down by 1, 0xBF by 0x10 and 0xB4 by 0x0F.
    EXPECT_EQ(UpperCase1251("\xB3\xBF\xBA\xB4\xA2"), "\xB2\xAF\xAA\xA5\xA1");   // і ї є ґ ў
    EXPECT_EQ(UpperCase1251("\xB9\x98\xB5"), "\xB9\x98\xB5") << "no case: unchanged";
}

}  // namespace

// Letters change case as in the C locale on every desktop: a Turkish one
// would leave "i" and "I" as they are.
TEST(TextTest, AsciiCaseOnEveryDesktop)
{
    // The last two bytes are a Cyrillic capital and small letter, which both functions must leave
    // alone.
    const std::string mixed = "Index.HTM iI zZ 09 \xC0\xE0";
    std::string upper, lower;
    for (char c : mixed) {
        upper += platform::AsciiUpper(c);
        lower += platform::AsciiLower(c);
    }
    EXPECT_EQ(upper, "INDEX.HTM II ZZ 09 \xC0\xE0");
    EXPECT_EQ(lower, "index.htm ii zz 09 \xC0\xE0");
}
