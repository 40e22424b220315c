// Texts: the program keeps its own strings in UTF-8 and the texts of records
// and data files in code page 1251, the encoding of every file it reads and
// writes.  Conversion happens only at the screen, dialog and text-file
// boundary, so a record read and written unchanged stays byte-identical.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Every byte 0x00..0xFF maps to one code point and back (the one byte that
// code page 1251 leaves undefined, 0x98, maps to U+0098), so a round trip
// never loses a byte.
std::string Cp1251ToUtf8(std::string_view cp1251);
// Characters that have no code page 1251 byte become '?': for texts that
// are only shown or written to a log, never for a text that is stored.
std::string Utf8ToCp1251(std::string_view utf8);

// A typed text as code page 1251 holds it: composed first (Unicode NFC, so
// that a letter typed as a base letter and a combining mark is the one
// letter of the code page), then converted.  `unheld` lists the characters
// of the composed text that have no code page 1251 byte, each once, in the
// order of their first appearance; `bytes` is complete only when it is empty.
struct Cp1251Conversion {
    std::string bytes;
    std::u32string unheld;
};
Cp1251Conversion CheckedUtf8ToCp1251(std::string_view utf8);

// The code points of a UTF-8 text (a malformed sequence gives U+FFFD) and
// back.
std::u32string CodePoints(std::string_view utf8);
std::string Utf8Of(std::u32string_view codePoints);

// Cuts at characters, not bytes: the first count characters of a UTF-8
// text, every sequence whole.
std::string FirstCharacters(std::string_view utf8, std::size_t count);
std::size_t CharacterCount(std::string_view utf8);

// Blank padding and trimming of fixed-length texts.
std::string TrimRight(std::string_view text);        // trailing blanks (and NULs) removed
std::string TrimBoth(std::string_view text);
std::string PadRight(std::string_view text, std::size_t length);  // blank-padded or cut
// Equal when equal after trailing blanks are removed.
bool TextEquals(std::string_view a, std::string_view b);

// A fixed-length blank-padded text field of a record, as stored (code page
// 1251 bytes).  It keeps every byte it is given.
template <std::size_t N>
struct FixedText {
    std::array<char, N> bytes{};

    FixedText() { bytes.fill(' '); }
    // From stored bytes.
    void Assign(std::string_view cp1251) {
        bytes.fill(' ');
        for (std::size_t i = 0; i < N && i < cp1251.size(); ++i) bytes[i] = cp1251[i];
    }
    std::string_view View() const { return std::string_view(bytes.data(), N); }
    std::string Trimmed() const { return TrimRight(View()); }
    // For the screen: trimmed and converted to UTF-8.
    std::string Utf8() const { return Cp1251ToUtf8(Trimmed()); }
    void SetUtf8(std::string_view utf8) { Assign(Utf8ToCp1251(utf8)); }
    bool operator==(const FixedText& other) const { return TextEquals(View(), other.View()); }
};

// The case of a Latin letter as the C locale changes it; every other byte
// stays.  The C library's toupper and tolower follow the process's locale,
// and a Turkish one leaves "i" and "I" as they are (its capital of "i" is a
// dotted I), so names, keys and format letters never go through them.
constexpr char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Upper case of a code page 1251 text (Latin and Cyrillic letters).
std::string UpperCase1251(std::string_view cp1251);

}  // namespace platform
