#include "platform/fortran_format.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <locale.h>
#include <optional>
#include <string>

namespace {

using namespace platform;

// One table for every edit descriptor on output.
struct OutCase {
    char code;
    double value;
    int width;
    int decimals;
    const char* expected;
};

const OutCase kOutCases[] = {
    // Iw
    {'I', 12345, 4, 0, "****"},
    {'I', 1234, 4, 0, "1234"},
    {'I', 42, 5, 0, "   42"},
    {'I', -42, 3, 0, "-42"},
    {'I', -42, 2, 0, "**"},
    {'I', 0, 1, 0, "0"},
    {'I', 77, 0, 0, "77"},
    // Fw.d: point always written, rounding half away from zero
    {'F', 250, 6, 0, "  250."},
    {'F', 1200, 5, 0, "1200."},
    {'F', 0, 5, 0, "   0."},
    {'F', 0.4, 4, 0, "  0."},
    {'F', 0.5, 4, 0, "  1."},
    {'F', 2.5, 4, 0, "  3."},
    {'F', -2.5, 4, 0, " -3."},
    {'F', 0.125, 5, 2, " 0.13"},
    {'F', -0.125, 5, 2, "-0.13"},
    {'F', 0.375, 5, 2, " 0.38"},
    {'F', 1.005, 6, 2, "  1.00"},   // 1.005 is 1.00499999999999989... in binary
    {'F', 0.1f, 10, 8, "0.10000000"},
    {'F', 0.1f, 12, 10, "0.1000000015"},
    {'F', 3.14159, 8, 3, "   3.142"},
    {'F', 0.125, 3, 2, ".13"},       // leading zero dropped to fit
    {'F', -0.125, 4, 2, "-.13"},
    {'F', 0.125, 2, 2, "**"},
    {'F', 99.96, 5, 1, "100.0"},
    {'F', 99.96, 4, 1, "****"},
    {'F', -0.001, 5, 2, " 0.00"},    // no minus on a value that rounds to zero
    {'F', 123456789.0, 12, 1, " 123456789.0"},
    {'F', 1.5, 0, 2, "1.50"},
    // Ew.d
    {'E', 1234, 9, 3, "0.123E+04"},
    {'E', 1234, 10, 3, " 0.123E+04"},
    {'E', 1234, 8, 3, ".123E+04"},
    {'E', -1234, 9, 3, "-.123E+04"},
    {'E', -1234, 7, 3, "*******"},
    {'E', 0.0001236, 10, 3, " 0.124E-03"},
    {'E', 0.125, 9, 2, " 0.13E+00"},
    {'E', 0.0001234, 10, 3, " 0.123E-03"},
    {'E', 9999.6, 10, 3, " 0.100E+05"},
    {'E', 0, 10, 3, " 0.000E+00"},
    {'E', 1.0, 11, 4, " 0.1000E+01"},
    {'E', 1e150, 11, 3, "  0.100+151"},
    {'E', 2.5e-300, 11, 3, "  0.250-299"},
};

std::string Format(const OutCase& c)
{
    switch (c.code) {
    case 'I': return FormatI(static_cast<long long>(c.value), c.width);
    case 'F': return FormatF(c.value, c.width, c.decimals);
    default: return FormatE(c.value, c.width, c.decimals);
    }
}

TEST(FortranFormatTest, OutputTable)
{
    for (const auto& c : kOutCases)
        EXPECT_EQ(Format(c), c.expected) << c.code << c.width << "." << c.decimals << " of " << c.value;
}

TEST(FortranFormatTest, LogicalTextAndNonFinite)
{
    EXPECT_EQ(FormatL(true, 1), "T");
    EXPECT_EQ(FormatL(false, 3), "  F");
    EXPECT_EQ(FormatA("abc", 0), "abc");
    EXPECT_EQ(FormatA("abc", 5), "  abc");
    EXPECT_EQ(FormatA("abcdef", 4), "abcd");
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(FormatF(std::nan(""), 6, 2), "   NaN");
    EXPECT_EQ(FormatF(inf, 9, 2), " Infinity");
    EXPECT_EQ(FormatF(-inf, 5, 2), " -Inf");
    EXPECT_EQ(FormatE(inf, 2, 2), "**");
}

// One table for reading: nullopt where the field is no number.
struct InCase {
    char code;
    const char* field;
    int decimals;
    std::optional<double> expected;
};

const InCase kInCases[] = {
    {'I', "  42", 0, 42},
    {'I', " -7 ", 0, -7},
    {'I', "1 2", 0, 12},           // blanks are ignored
    {'I', "    ", 0, 0},           // an all-blank field is 0
    {'I', "", 0, 0},
    {'I', "+5", 0, 5},
    {'I', "4.0", 0, std::nullopt},
    {'I', "12a", 0, std::nullopt},
    {'I', "-", 0, std::nullopt},
    {'I', "99999999999999999999", 0, std::nullopt},
    {'F', " 1.5", 0, 1.5},
    {'F', "-.5", 2, -0.5},
    {'F', "   ", 2, 0.0},
    {'F', "12345", 2, 123.45},     // implied decimal point
    {'F', "5", 3, 0.005},
    {'F', "-12", 1, -1.2},
    {'F', "1.5E-2", 2, 0.015},
    {'F', "1.5e2", 0, 150},
    {'F', "15E1", 1, 15},          // implied point applies to the mantissa
    {'F', "2.D+1", 0, 20},
    {'F', "1 . 2 5", 0, 1.25},
    {'F', "1.5-2", 0, std::nullopt},
    {'F', "1.5E", 0, std::nullopt},
    {'F', ".", 0, std::nullopt},
    {'F', "1,5", 0, std::nullopt},
    {'F', "abc", 0, std::nullopt},
    {'F', "1.2.3", 0, std::nullopt},
    {'F', "--1", 0, std::nullopt},
    {'F', "1E999", 0, std::nullopt},
    {'F', "1E-999", 0, 0.0},
    {'L', "T", 0, 1},
    {'L', " .true.", 0, 1},
    {'L', "F", 0, 0},
    {'L', "  ", 0, 0},
    {'L', "x", 0, std::nullopt},
    {'L', ".", 0, std::nullopt},
};

std::optional<double> Read(const InCase& c)
{
    switch (c.code) {
    case 'I': {
        auto v = ReadI(c.field);
        return v ? std::optional<double>(static_cast<double>(*v)) : std::nullopt;
    }
    case 'F': return ReadF(c.field, c.decimals);
    default: {
        auto v = ReadL(c.field);
        return v ? std::optional<double>(*v ? 1.0 : 0.0) : std::nullopt;
    }
    }
}

TEST(FortranFormatTest, InputTable)
{
    for (const auto& c : kInCases) {
        auto got = Read(c);
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.code << " \"" << c.field << "\"";
        if (got) {
            EXPECT_DOUBLE_EQ(*got, *c.expected) << c.code << " \"" << c.field << "\"";
        }
    }
    EXPECT_EQ(ReadI("-9223372036854775808"), std::numeric_limits<long long>::min());
}

TEST(FortranFormatTest, WriteRecordsWithGroupsSkipsAndLiterals)
{
    auto text = FortranWrite("(I4,2X,F6.0,3(1X,E9.3),/,A)",
                             {12LL, 250.0, 1234.0, 0.5, -2.0, std::string("end")});
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "  12    250. 0.123E+04 0.500E+00 -.200E+01\nend");

    text = FortranWrite("('N=',I3,' v=',F5.2,L2)", {7LL, 3LL, true});
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "N=  7 v= 3.00 T") << "an integer given to F is converted";

    text = FortranWrite("('It''s',1X,A5)", {std::string("ab")});
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "It's    ab");

    // Output ends at the first data descriptor without a value.
    text = FortranWrite("('a=',I2,' b=',I2)", {1LL});
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "a= 1 b=");
    text = FortranWrite("('header only')", {});
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "header only");
    // A trailing skip only moves the position.
    text = FortranWrite("(I2,3X)", {5LL});
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, " 5");
}

TEST(FortranFormatTest, FormatReversionStartsNewRecords)
{
    auto text = FortranWrite("(I2)", {1LL, 2LL, 3LL});
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, " 1\n 2\n 3");
    text = FortranWrite("('x',I2,2(1X,I1))", {1LL, 2LL, 3LL, 4LL, 5LL});
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "x 1 2 3\n 4 5");
}

TEST(FortranFormatTest, WriteRefusesBadFormatsAndMismatchedValues)
{
    for (const char* bad : {"(I4", "(F6)", "(Q3)", "('open)", "(0I3)", "(F6.)", "(E9.3))", "(L)"})
        EXPECT_FALSE(FortranWrite(bad, {1LL})) << bad;
    EXPECT_FALSE(FortranWrite("(I3)", {1.5})) << "a real to I";
    EXPECT_FALSE(FortranWrite("(A3)", {1LL}));
    EXPECT_FALSE(FortranWrite("(L1)", {std::string("T")}));
    EXPECT_FALSE(FortranWrite("('no data')", {1LL})) << "values with nowhere to go";
}

TEST(FortranFormatTest, ReadRecords)
{
    auto v = FortranRead("(I4,2X,F6.2,1X,L1,A)", "  12xx 1.5   T rest ");
    ASSERT_TRUE(v);
    ASSERT_EQ(v->size(), 4u);
    EXPECT_EQ(std::get<long long>((*v)[0]), 12);
    EXPECT_DOUBLE_EQ(std::get<double>((*v)[1]), 1.5);
    EXPECT_TRUE(std::get<bool>((*v)[2]));
    EXPECT_EQ(std::get<std::string>((*v)[3]), " rest ");

    // Short records read as blanks; "/" moves to the next line.
    v = FortranRead("(2F5.1,/,I3,A4)", "  1.5\r\n 7 ab");
    ASSERT_TRUE(v);
    ASSERT_EQ(v->size(), 4u);
    EXPECT_DOUBLE_EQ(std::get<double>((*v)[0]), 1.5);
    EXPECT_DOUBLE_EQ(std::get<double>((*v)[1]), 0.0);
    EXPECT_EQ(std::get<long long>((*v)[2]), 7);
    EXPECT_EQ(std::get<std::string>((*v)[3]), "ab  ");

    v = FortranRead("(F5.0)", "12345");
    ASSERT_TRUE(v);
    EXPECT_DOUBLE_EQ(std::get<double>((*v)[0]), 12345.0);
    v = FortranRead("(E9.3)", "   12345");
    ASSERT_TRUE(v);
    EXPECT_DOUBLE_EQ(std::get<double>((*v)[0]), 12.345);

    EXPECT_FALSE(FortranRead("(F5.1)", "1.5-2"));
    EXPECT_FALSE(FortranRead("(I3)", "1x3"));
    EXPECT_FALSE(FortranRead("(I3", "123"));
}

}  // namespace

namespace {

// printf's "%.*f" text of the C locale, whatever locale the test runs in:
// the thread takes the C locale for the one call.
std::string CLocalePrintf(double value, int decimals)
{
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
    const locale_t previous = uselocale(cLocale);
    char text[400];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    uselocale(previous);
    return text;
}

}  // namespace

// The program's fixed-point texts are printf's of the C locale byte for
// byte (exact ties to even, as printf rounds the exact binary value), and
// they keep their point on a desktop whose locale writes a comma.
TEST(FortranFormatTest, FixedTextIsTheCLocalesPrintfOnEveryDesktop)
{
    const struct {
        double value;
        int decimals;
        const char* expected;
    } cases[] = {
        {150.0, 1, "150.0"},   {0.125, 2, "0.12"},  {0.375, 2, "0.38"},   {2.5, 0, "2"},
        {3.5, 0, "4"},         {14.5, 2, "14.50"},  {2.675, 2, "2.67"},   {-0.04, 1, "-0.0"},
        {-3.25, 1, "-3.2"},    {1e22, 0, "10000000000000000000000"},     {6.05, 2, "6.05"},
        {12425.0, 1, "12425.0"}, {0.0, 0, "0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatFixed(c.value, c.decimals), c.expected) << c.value;
        EXPECT_EQ(CLocalePrintf(c.value, c.decimals), c.expected) << c.value;
    }
    // A spread of magnitudes and fractions, each as the C locale's printf.
    std::uint64_t seed = 0x2545F4914F6CDD1Dull;
    for (int k = 0; k < 20000; ++k) {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        const double value = std::ldexp(static_cast<double>(seed % 2000003) - 1000001.0, static_cast<int>(seed % 40) - 30);
        const int decimals = static_cast<int>(seed >> 60) % 6;
        ASSERT_EQ(FormatFixed(value, decimals), CLocalePrintf(value, decimals)) << value << " " << decimals;
    }
}

// A decimal text is read with its point whatever the desktop's locale; a
// comma, blanks or anything after the number are no number.
TEST(FortranFormatTest, DecimalTextIsReadWithItsPointOnEveryDesktop)
{
    const struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"2.5", 2.5},   {"-3.25", -3.25}, {"+.5", 0.5},        {"5.", 5.0},     {"1e3", 1000.0},
        {"6.05", 6.05}, {"0", 0.0},       {"2,5", std::nullopt}, {" 2.5", std::nullopt},
        {"2.5 ", std::nullopt}, {"", std::nullopt}, {"+", std::nullopt}, {"+-1", std::nullopt},
        {"1e999", std::nullopt}, {"0x10", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadDecimal(c.text), c.value) << c.text;
}

// Format letters are taken in either case on every desktop: a Turkish
// locale's toupper leaves "i" as it is.
TEST(FortranFormatTest, LowerCaseDescriptorsOnEveryDesktop)
{
    EXPECT_EQ(FortranWrite("(i3,f5.1,1x,e10.3,l2)", {5LL, 2.5, 1234.5, true}), "  5  2.5  0.123E+04 T");
    const auto read = FortranRead("(i3,f5.1)", "  5  2.5");
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(std::get<long long>((*read)[0]), 5);
    EXPECT_EQ(std::get<double>((*read)[1]), 2.5);
    EXPECT_EQ(ReadF("1.5e2"), 150.0);
    EXPECT_EQ(ReadL(".t"), true);
}
