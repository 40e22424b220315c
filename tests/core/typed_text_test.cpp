// Typed names: what a reader cannot see is dropped at the ends and the soft
// hyphen everywhere, a zero-width character inside is refused, and two
// names that read the same compare equal whatever their bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/typed_text.h"
#include "platform/text.h"

namespace {

TEST(TypedText, WhatAReaderCannotSeeIsDroppedOrRefused)
{
    struct Case {
        const char* what;
        std::string typed;
        const char* kept;     // UTF-8; nullptr when refused
        std::u32string refused;
    };
    const Case cases[] = {
        {"no-break space inside is kept", "Катер\u00A05", "Катер\u00A05", U""},
        {"trailing no-break space", "Катер 5\u00A0", "Катер 5", U""},
        {"leading no-break spaces", "\u00A0\u00A0Катер 5", "Катер 5", U""},
        {"soft hyphen at the end", "Катер 5\u00AD", "Катер 5", U""},
        {"soft hyphen inside", "Ка\u00ADтер 5", "Катер 5", U""},
        {"zero-width space at the end", "Катер 5\u200B", "Катер 5", U""},
        {"no-break space, tab and zero-width space at the end", "Катер 5\u00A0\t\u200B", "Катер 5", U""},
        {"leading blank stays", " Катер 5", " Катер 5", U""},
        {"zero-width space inside", "Катер\u200B5", nullptr, U"\u200B"},
        {"word joiner inside", "Катер\u20605", nullptr, U"\u2060"},
        {"soft hyphens only", "\u00AD\u00AD", "", U""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const core::StoredText text = core::TextToStore(c.typed);
        EXPECT_EQ(text.accepted, c.kept != nullptr);
        EXPECT_EQ(text.refused, c.refused);
        if (c.kept != nullptr) {
            EXPECT_EQ(platform::Cp1251ToUtf8(text.cp1251), c.kept);
        }
    }
}

TEST(TypedText, NamesThatReadTheSameAreOne)
{
    const std::string name = platform::Utf8ToCp1251("Катер 5");
    struct Case {
        const char* what;
        std::string other;  // UTF-8
        bool alike;
    };
    const Case cases[] = {
        {"the same bytes", "Катер 5", true},
        {"no-break space inside", "Катер\u00A05", true},
        {"trailing no-break space", "Катер 5\u00A0", true},
        {"soft hyphen at the end", "Катер 5\u00AD", true},
        {"soft hyphen inside", "Кат\u00ADер 5", true},
        {"blank-padded as a record field", "Катер 5      ", true},
        {"another digit", "Катер 6", false},
        {"no blank", "Катер5", false},
        {"leading blank", " Катер 5", false},
        {"two blanks", "Катер  5", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(core::ReadAlike(name, platform::Utf8ToCp1251(c.other)), c.alike);
        EXPECT_EQ(core::ReadAlike(platform::Utf8ToCp1251(c.other), name), c.alike);
        EXPECT_EQ(core::ReadAlikeUtf8("Катер 5", c.other), c.alike);
    }
    // File names may hold what code page 1251 cannot.
    EXPECT_TRUE(core::ReadAlikeUtf8("Катер\u200B 5", "Катер\u202F5"));
    EXPECT_FALSE(core::ReadAlikeUtf8("船 1", "船 2"));
}

// The byte walk over stored names answers as the comparison of the texts as
// read in Unicode does, for every byte of code page 1251 at every place of a
// name (the undefined one, control bytes, zero bytes inside and at the end
// included) and for names of random bytes that differ only in blanks,
// no-break spaces, soft hyphens and zero bytes, short and blank-padded to a
// record field's 64 bytes.
TEST(TypedText, TheByteWalkReadsAsTheUnicodeComparison)
{
    auto asRead = [](const std::string& a, const std::string& b) {
        return core::ReadAlikeUtf8(platform::Cp1251ToUtf8(a), platform::Cp1251ToUtf8(b));
    };
    std::vector<std::string> names;
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        for (const std::string& n : {std::string(1, c), "A" + std::string(1, c), std::string(1, c) + "A",
                                     "A" + std::string(1, c) + "B", "AB" + std::string(1, c) + std::string(1, c)})
            names.push_back(n);
    }
    std::uint32_t seed = 2024;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 24;
    };
    const char pool[] = {' ', '\xA0', '\xAD', '\0', 'x', 'y', '\xE0'};
    for (int k = 0; k < 3000; ++k) {
        std::string n;
        const unsigned length = next() % 24;
        for (unsigned i = 0; i < length; ++i) n.push_back(pool[next() % sizeof pool]);
        names.push_back(n);
        // As a record's field holds it: blank-padded to 64 bytes.
        names.push_back(n + std::string(64 - n.size(), ' '));
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        const core::ReadAlikeText typed(names[i]);
        // Each name against its neighbours and a sample of the rest.
        for (std::size_t j = i; j < names.size() && j < i + 20; ++j) {
            const bool expected = asRead(names[i], names[j]);
            ASSERT_EQ(typed.Matches(names[j]), expected) << i << " " << j;
            ASSERT_EQ(core::ReadAlikeText(names[j]).Matches(names[i]), expected) << j << " " << i;
        }
    }
}

}  // namespace
