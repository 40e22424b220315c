#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/number_field.h"
#include "core/state.h"
#include "core/trim_number.h"
#include "platform/fortran_format.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "support/message_boxes.h"

namespace {

struct ReadCase {
    std::string field;
    bool fails;
    float value;
    std::string fieldAfter;   // the caller's text after the call
};

TEST(ReadNumberField, AcceptsShortDecimalsAndRewritesTheField)
{
    const std::vector<ReadCase> cases = {
        {"12       ", false, 12.0f, "12       "},
        {"1,5      ", false, 1.5f, "1.5      "},
        {"-3       ", false, -3.0f, "-3       "},
        {".5       ", false, 0.5f, ".5       "},
        {"+.5      ", false, 0.5f, "+.5      "},
        {"5.       ", false, 5.0f, "5.       "},
        {"   7     ", false, 7.0f, "7        "},
        {"123456789", false, 123456792.0f, "123456789"},
        {"1 2      ", true, 0, "1 2      "},
        {"1e3      ", true, 0, "1e3      "},
        {"12a      ", true, 0, "12a      "},
        {"1,5x     ", true, 0, "1.5x     "},
        {"         ", true, 0, "         "},
        {"-        ", true, 0, "-        "},
        {"1.5-2    ", true, 0, "1.5-2    "},
    };
    for (const ReadCase& c : cases) {
        testsupport::MessageBoxRecorder boxes;
        std::string field = c.field;
        bool failed = false;
        const float value = core::ReadNumberField(field, failed);
        EXPECT_EQ(failed, c.fails) << c.field;
        EXPECT_EQ(field, c.fieldAfter) << c.field;
        if (!c.fails) {
            EXPECT_EQ(value, c.value) << c.field;
        }
        ASSERT_EQ(boxes.boxes.size(), c.fails ? 1u : 0u) << c.field;
        if (c.fails) {
            EXPECT_EQ(boxes.boxes[0].caption, "Input Error");
            EXPECT_EQ(boxes.boxes[0].icon, platform::MsgIcon::Stop);
            EXPECT_EQ(boxes.boxes[0].text.rfind("Invalid record: \" ", 0), 0u) << boxes.boxes[0].text;
        }
    }
}

// A comma and a point are both the decimal point, whatever the desktop's
// locale (tools/test.sh runs this once more under Russian and Turkish ones,
// whose decimal point is a comma): no fraction is cut.
TEST(ReadNumberField, CommaAndPointKeepTheFractionOnEveryDesktop)
{
    const std::vector<std::pair<std::string, float>> cases = {
        {"2,5", 2.5f}, {"2.5", 2.5f}, {"1234,5", 1234.5f}, {"0,75", 0.75f}, {"-3.25", -3.25f},
        {"6.05", 6.05f}, {"3050,5", 3050.5f}, {"45,5", 45.5f}, {"+,5", 0.5f}, {"-0,125", -0.125f},
    };
    for (const auto& [text, expected] : cases) {
        testsupport::MessageBoxRecorder boxes;
        std::string field = text + std::string(9 - text.size(), ' ');
        bool failed = true;
        EXPECT_EQ(core::ReadNumberField(field, failed), expected) << text;
        EXPECT_FALSE(failed) << text;
        EXPECT_TRUE(boxes.boxes.empty()) << text;
    }
}

TEST(ReadNumberField, TenDigitsGiveTheLengthMessage)
{
    testsupport::MessageBoxRecorder boxes;
    std::string field = "1234567890";
    bool failed = false;
    core::ReadNumberField(field, failed);
    EXPECT_TRUE(failed);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Record \" 1234567890 \" length exeeds 9 digits.");
}

// Characters, not bytes: a short text of characters outside ASCII is not
// too long, and the box names the first character that no number holds, in
// the session's language.
TEST(ReadNumberField, CountsCharactersAndNamesTheFirstThatIsNoDigit)
{
    struct Case {
        std::string field;
        int language;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"３０５０", 2, "Invalid record: \" ３０５０ \" Not a digit: \"３\"."},
        {"３０５０", 1, "Invalid record: \" ３０５０ \" Не цифра: \"３\"."},
        {"45,5 км/ч", 2, "Invalid record: \" 45,5 км/ч \" Not a digit: \"к\"."},
        {"1\u00a0000", 2, "Invalid record: \" 1\u00a0000 \" Not a digit: U+00A0."},
        {"١٢٣", 2, "Invalid record: \" ١٢٣ \" Not a digit: \"١\"."},
        {"12a", 2, "Invalid record: \" 12a \" Not a digit: \"a\"."},
        {"３０５０３０５０３", 2, "Invalid record: \" ３０５０３０５０３ \" Not a digit: \"３\"."},  // nine characters
        {"３０５０３０５０３０", 2, "Record \" ３０５０３０５０３０ \" length exeeds 9 digits."},
        // A blank inside a number is named, the first other character first.
        {"1 2", 2, "Invalid record: \" 1 2 \" Not a digit: blank."},
        {"3 100", 1, "Invalid record: \" 3 100 \" Не цифра: пробел."},
        {"1 234,5", 2, "Invalid record: \" 1 234,5 \" Not a digit: blank."},
        {"1 2a", 2, "Invalid record: \" 1 2a \" Not a digit: \"a\"."},
    };
    for (const Case& c : cases) {
        core::Language = c.language;
        testsupport::MessageBoxRecorder boxes;
        std::string field = c.field;
        bool failed = false;
        core::ReadNumberField(field, failed);
        EXPECT_TRUE(failed) << c.field;
        ASSERT_EQ(boxes.boxes.size(), 1u) << c.field;
        EXPECT_EQ(boxes.boxes[0].text, c.message);
        EXPECT_EQ(boxes.boxes[0].caption, "Input Error");
    }
}

TEST(ReadNumberField, EmptyFieldMessageEnclosesTwoBlanks)
{
    testsupport::MessageBoxRecorder boxes;
    std::string field = "      ";
    bool failed = false;
    core::ReadNumberField(field, failed);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Invalid record: \"  \" ");
}

// The exact reading gives the decimal number before any float rounds it
// (a field converted to another unit is rounded once, after); the float
// reading is that number rounded; both refuse as the reader does.
TEST(ReadNumberFieldExact, GivesTheDecimalBeforeAFloatRoundsIt)
{
    testsupport::MessageBoxRecorder boxes;
    for (const char* typed : {"999999.9", " 2202643,4", "-0.1", "99999.99"}) {
        SCOPED_TRACE(typed);
        std::string exact = typed, rounded = typed;
        bool exactFailed = true, roundedFailed = true;
        const double value = core::ReadNumberFieldExact(exact, exactFailed);
        const float single = core::ReadNumberField(rounded, roundedFailed);
        EXPECT_FALSE(exactFailed);
        EXPECT_FALSE(roundedFailed);
        std::string decimal = platform::TrimBoth(typed);
        if (decimal.find(',') != std::string::npos)
            decimal[decimal.find(',')] = '.';
        EXPECT_EQ(value, platform::ReadDecimal(decimal).value());
        EXPECT_EQ(single, static_cast<float>(value));
        EXPECT_EQ(exact, rounded);
    }
    std::string bad = "12x";
    bool failed = false;
    core::ReadNumberFieldExact(bad, failed);
    EXPECT_TRUE(failed);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, "Input Error");
}

TEST(TrimNumber, RemovesTrailingZerosOnlyAfterAPoint)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"   2.500", "2.5     "}, {"  10.000", "10      "}, {"   0.000", "0       "},
        {"     100", "100     "}, {"  -1.250", "-1.25   "}, {"********", "********"},
        {"    1200.", "1200     "},
    };
    for (const auto& [in, out] : cases) {
        std::string text = in;
        core::TrimNumber(text);
        EXPECT_EQ(text, out) << in;
        EXPECT_EQ(core::TrimmedNumber(in), std::string(out.substr(0, out.find_last_not_of(" ") + 1))) << in;
    }
}

}  // namespace

namespace {

// A paste of a page into a number field: the box quotes its first 20
// characters and "...", so that it stays a box of a few lines on any screen.
TEST(ReadNumberField, AnOverlongPasteIsQuotedCut)
{
    core::Language = 2;
    for (const std::size_t length : {21u, 2000u, 9001u}) {
        testsupport::MessageBoxRecorder boxes;
        std::string field(length, '7');
        bool failed = false;
        core::ReadNumberField(field, failed);
        EXPECT_TRUE(failed);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, "Record \" 77777777777777777777... \" length exeeds 9 digits.") << length;
    }
    testsupport::MessageBoxRecorder boxes;
    std::string twenty(20, '7');
    bool failed = false;
    core::ReadNumberField(twenty, failed);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Record \" 77777777777777777777 \" length exeeds 9 digits.");
}

}  // namespace
