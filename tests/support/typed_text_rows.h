// Texts a user types or pastes into a field that a record or a project
// keeps: what the field keeps (UTF-8), or nullptr when the text is refused,
// and then how the one message names the refused characters.
#pragma once

#include <string>

namespace testsupport {

struct TypedTextRow {
    const char* what;
    std::string typed;
    const char* kept;
    const char* named;
};

inline const TypedTextRow kTypedTextRows[] = {
    {"decomposed letters", "Чаи\u0306ка е\u0308лка", "Чайка ёлка", nullptr},
    {"Chinese", "船 1", nullptr, "\"船\""},
    {"accented Latin", "Café", nullptr, "\"é\""},
    {"Greek", "Катер Ω", nullptr, "\"Ω\""},
    {"emoji", "Boat \U0001F6A4", nullptr, "\"\U0001F6A4\""},
    {"Hebrew", "סירה", nullptr, "\"ס\", \"י\", \"ר\", \"ה\""},
    {"tab inside", "Sea\tFox", nullptr, "tab"},
    {"line break inside", "Sea\r\nFox", nullptr, "line break"},
    {"trailing line break", "Sea Fox\r\n", "Sea Fox", nullptr},
    {"tabs only", "\t\t", "", nullptr},
    {"no-break spaces only", "\u00A0\u00A0", "", nullptr},
    // What a reader cannot see: dropped at the ends, the soft hyphen
    // everywhere; a no-break space inside is kept (it reads as a blank); a
    // zero-width space inside is refused.  Each kept name is a name of its
    // own, so that a row never meets an earlier row's name.
    {"no-break spaces at the ends", "\u00A0Катер 1\u00A0", "Катер 1", nullptr},
    {"soft hyphens", "Ка\u00ADтер 2\u00AD", "Катер 2", nullptr},
    {"zero-width space at the end", "Катер 3\u200B", "Катер 3", nullptr},
    {"no-break space inside", "Катер\u00A04", "Катер\u00A04", nullptr},
    {"zero-width space inside", "Катер\u200B5", nullptr, "U+200B"},
};

// The English refusal that names the characters.
inline std::string TypedTextRefusal(const char* named)
{
    return std::string("These characters cannot be stored: ") + named + ". Please replace them.";
}

}  // namespace testsupport
