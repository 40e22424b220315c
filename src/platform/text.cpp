// Code page 1251 <-> UTF-8 and the fixed-length text helpers.
#include "platform/text.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include <QString>

namespace platform {

namespace {

// Code points of the bytes 0x80..0xFF.  0x98 has no character in code page
// 1251; it maps to the control code U+0098 so that every byte survives a
// round trip through UTF-8.
constexpr char32_t kHighHalf[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// (code point, byte) pairs of the high half, sorted by code point.
struct ReverseTable {
    // The second member is the code page byte, always 0x80 or higher, since ASCII is left out of
    // the table.
    std::pair<char32_t, unsigned char> entries[128];
    ReverseTable()
    {
        // Entry i stands for byte 0x80 + i: kHighHalf[64] is U+0410, so its pair is {0x0410,
        // 0xC0}.
        for (int i = 0; i < 128; ++i) entries[i] = {kHighHalf[i], static_cast<unsigned char>(0x80 + i)};
        // Byte order is not code point order (byte 0x80 is U+0402, byte 0xA0 is U+00A0), and
        // ByteOf's binary search needs the latter. Pairs compare by their first member first, so
        // the default order serves.
        std::sort(std::begin(entries), std::end(entries));
    }
};

const ReverseTable& Reverse()
{
    // Built and sorted at the first call, then shared. The language makes the initialization of a
    // local static safe when several threads arrive at once.
    static const ReverseTable table;
    return table;
}

// Byte of a code point, or -1 when code page 1251 has none.
int ByteOf(char32_t cp)
{
    // ASCII has the same values in both encodings, so the table is searched for the high half
    // alone.
    if (cp < 0x80) return static_cast<int>(cp);
    const auto& e = Reverse().entries;
    // Byte 0 sorts before every stored byte, so the search lands on the entry of cp itself if
    // there is one, and otherwise on the next larger code point or the end. Hence both tests
    // below.
    auto it = std::lower_bound(std::begin(e), std::end(e), std::pair<char32_t, unsigned char>{cp, 0});
    if (it != std::end(e) && it->first == cp) return it->second;
    return -1;
}

// The parameter is unsigned because a plain char may be negative for the high half; callers cast
// before the call.
char32_t CodePointOf(unsigned char byte) { return byte < 0x80 ? byte : kHighHalf[byte - 0x80]; }

void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        // Five bits go in the lead byte and six in the next: U+0410 gives 0xC0 | 0x10 = 0xD0 and
        // 0x80 | 0x10 = 0x90.
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        // Callers pass code points below U+10000.
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Decodes one UTF-8 sequence at text[i]; advances i.  A malformed sequence
// yields U+FFFD and consumes one byte.
char32_t DecodeUtf8(std::string_view text, std::size_t& i)
{
    // The caller guarantees i < text.size(); each path below advances i by at least one, so the
    // callers' loops end.
    const auto b0 = static_cast<unsigned char>(text[i]);
    int length = 0;
    char32_t cp = 0;
    if (b0 < 0x80) {
        ++i;
        return b0;
    } else if ((b0 & 0xE0) == 0xC0) {
        length = 2;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4;
        cp = b0 & 0x07;
    } else {
        ++i;
        return 0xFFFD;
    }
    // The lead byte promises more bytes than are left; without this test the loop below would read
    // past the end.
    if (i + static_cast<std::size_t>(length) > text.size()) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k < length; ++k) {
        const auto b = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
        // Stepping over the lead byte alone keeps what follows: 0xD0 0x41 gives U+FFFD and then
        // "A".
        if ((b & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // Overlong forms are malformed.
    static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    // The bytes 0xC0 0x80 decode to 0, below the two-byte minimum 0x80, so they give U+FFFD; the
    // lone 0x80 then gives a second one.
    if (cp < kMin[length]) {
        ++i;
        return 0xFFFD;
    }
    i += static_cast<std::size_t>(length);
    return cp;
}

bool IsPad(char c) { return c == ' ' || c == '\0'; }

}  // namespace

std::string Cp1251ToUtf8(std::string_view cp1251)
{
    std::string out;
    // Cyrillic letters take two bytes each. A few signs such as U+20AC take three, and then the
    // string simply grows.
    out.reserve(cp1251.size() * 2);
    for (char c : cp1251) AppendUtf8(out, CodePointOf(static_cast<unsigned char>(c)));
    return out;
}

std::string Utf8ToCp1251(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        // U+FFFD has no byte either, so malformed input also ends up as '?', one for each U+FFFD.
        int byte = ByteOf(DecodeUtf8(utf8, i));
        out.push_back(byte < 0 ? '?' : static_cast<char>(byte));
    }
    return out;
}

Cp1251Conversion CheckedUtf8ToCp1251(std::string_view utf8)
{
    // Without composing, "и" followed by U+0306 would report the mark as unheld; composed, it is
    // U+0439, byte 0xE9.
    const QString composed =
        QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).normalized(QString::NormalizationForm_C);
    // Must stay a named variable: text below is a view into its buffer.
    const QByteArray composedUtf8 = composed.toUtf8();
    const std::string_view text(composedUtf8.constData(), static_cast<std::size_t>(composedUtf8.size()));
    Cp1251Conversion result;
    result.bytes.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const char32_t cp = DecodeUtf8(text, i);
        const int byte = ByteOf(cp);
        if (byte >= 0)
            result.bytes.push_back(static_cast<char>(byte));
        else if (result.unheld.find(cp) == std::u32string::npos)
            result.unheld.push_back(cp);
    }
    return result;
}

std::u32string CodePoints(std::string_view utf8)
{
    std::u32string out;
    std::size_t i = 0;
    while (i < utf8.size()) out.push_back(DecodeUtf8(utf8, i));
    return out;
}

std::string Utf8Of(std::u32string_view codePoints)
{
    std::string out;
    for (char32_t cp : codePoints) {
        // AppendUtf8 writes three bytes at most, so larger code points are encoded here: U+1F600
        // becomes F0 9F 98 80.
        if (cp < 0x10000) {
            AppendUtf8(out, cp);
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

std::string FirstCharacters(std::string_view utf8, std::size_t count)
{
    std::size_t characters = 0;
    // Every byte that is not a continuation byte starts a character, and the cut falls where
    // character count + 1 starts. For "Вес" and count 2 that is offset 4; a count of 0 gives an
    // empty text.
    for (std::size_t i = 0; i < utf8.size(); ++i)
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80 && ++characters > count)
            return std::string(utf8.substr(0, i));
    return std::string(utf8);
}

std::size_t CharacterCount(std::string_view utf8)
{
    std::size_t characters = 0;
    for (char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++characters;
    return characters;
}

std::string TrimRight(std::string_view text)
{
    std::size_t end = text.size();
    while (end > 0 && IsPad(text[end - 1])) --end;
    return std::string(text.substr(0, end));
}

std::string TrimBoth(std::string_view text)
{
    std::size_t begin = 0;
    while (begin < text.size() && IsPad(text[begin])) ++begin;
    // When the text is all padding, begin equals its size, and substr there is valid and empty.
    return TrimRight(text.substr(begin));
}

std::string PadRight(std::string_view text, std::size_t length)
{
    // The length is in bytes, which equals characters in code page 1251 but not in UTF-8 beyond
    // ASCII.
    std::string out(text.substr(0, std::min(length, text.size())));
    out.resize(length, ' ');
    return out;
}

// Leading blanks still count: " A" and "A" differ, while "A" and "A  " are equal.
bool TextEquals(std::string_view a, std::string_view b) { return TrimRight(a) == TrimRight(b); }

std::string UpperCase1251(std::string_view cp1251)
{
    std::string out(cp1251);
    for (char& c : out) {
        // Cases are shifted as code points, where the letters lie in regular runs, and not as
        // bytes: "ё" is U+0451, becomes U+0401 and so byte 0xA8. One byte replaces one byte, so
        // the length never changes.
        const char32_t cp = CodePointOf(static_cast<unsigned char>(c));
        char32_t upper = cp;
        if (cp >= U'a' && cp <= U'z') upper = cp - 0x20;
        else if (cp >= 0x0430 && cp <= 0x044F) upper = cp - 0x20;   // а..я
        else if (cp >= 0x0450 && cp <= 0x045F) upper = cp - 0x50;   // ѐ..џ (ё, ђ, ѓ, є, ...)
        else if (cp == 0x0491) upper = 0x0490;                     // ґ
        if (upper != cp) {
            const int byte = ByteOf(upper);
            if (byte >= 0) c = static_cast<char>(byte);
        }
    }
    return out;
}

}  // namespace platform
