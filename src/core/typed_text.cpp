#include "core/typed_text.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/bitext.h"
#include "core/state.h"
#include "platform/msgbox.h"
#include "platform/text.h"

namespace core {

namespace {

bool IsLineBreakOrTab(char32_t c)
{
    return c == U'\t' || c == U'\n' || c == U'\r' || c == U'\v' || c == U'\f';
}

bool IsControl(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// Characters that take no room at all: the soft hyphen (shown only where a
// word processor breaks the line) and the zero-width characters.
bool IsZeroWidth(char32_t c)
{
    return c == 0x00AD || c == 0x180E || (c >= 0x200B && c <= 0x200F) || c == 0x2060 || c == 0xFEFF;
}

// Characters that show as a gap the width of a blank or so.
bool IsSpaceLike(char32_t c)
{
    return c == U' ' || c == 0x00A0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// Characters that show nothing: blanks, tabs and line breaks, the no-break
// and typographic spaces, the zero-width characters and the soft hyphen.
bool IsInvisible(char32_t c)
{
    return IsSpaceLike(c) || IsZeroWidth(c) || IsLineBreakOrTab(c) || c == 0x2028 || c == 0x2029;
}

// A text as a reader sees it: every gap a blank, what takes no room gone,
// trailing blanks (and the NULs of an old record) dropped, as a fixed-length
// field pads with them.
std::u32string AsRead(std::u32string_view text)
{
    std::u32string read;
    for (char32_t c : text) {
        if (IsZeroWidth(c))
            continue;
        read.push_back(IsSpaceLike(c) ? U' ' : c);
    }
    while (!read.empty() && (read.back() == U' ' || read.back() == U'\0')) read.pop_back();
    return read;
}

// A character that shows nothing, or only on top of another, is named by
// its code.
bool NamedByCode(char32_t c)
{
    return IsControl(c) || IsInvisible(c) || (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) ||
           (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE00 && c <= 0xFE0F) ||
           (c >= 0xFE20 && c <= 0xFE2F) || c == 0xFFFD;
}

}  // namespace

std::string CharacterName(char32_t c)
{
    if (c == U'\t')
        return std::string(Tr("табуляция", "tab"));
    if (c == U'\n' || c == U'\r')
        return std::string(Tr("перевод строки", "line break"));
    if (NamedByCode(c)) {
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
        return code;
    }
    return "\"" + platform::Utf8Of(std::u32string_view(&c, 1)) + "\"";
}

namespace {

void AddOnce(std::u32string& list, char32_t c)
{
    if (list.find(c) == std::u32string::npos)
        list.push_back(c);
}

}  // namespace

StoredText TextToStore(std::string_view typed)
{
    // The invisible characters at either end (tabs and line breaks, the
    // no-break spaces, the zero-width ones) are dropped, as a field drops
    // the trailing blanks; blanks keep the place they have always had.  A
    // soft hyphen inside is dropped too: it shows nothing unless a line is
    // broken there, and a name is never broken.
    const std::u32string typedText = platform::CodePoints(typed);
    std::size_t first = 0, last = typedText.size();
    while (first < last && IsInvisible(typedText[first])) ++first;
    while (last > first && IsInvisible(typedText[last - 1])) --last;
    std::u32string text;
    for (std::size_t i = 0; i < typedText.size(); ++i) {
        const char32_t c = typedText[i];
        const bool atAnEnd = i < first || i >= last;
        if ((atAnEnd && c != U' ') || c == 0x00AD)
            continue;
        text.push_back(c);
    }

    StoredText result;
    bool visible = false;
    for (char32_t c : text)
        visible = visible || !IsInvisible(c);
    if (!visible) {
        result.accepted = true;
        return result;
    }
    for (char32_t c : text)
        if (IsControl(c))
            AddOnce(result.refused, c);
    const platform::Cp1251Conversion converted = platform::CheckedUtf8ToCp1251(platform::Utf8Of(text));
    for (char32_t c : converted.unheld)
        AddOnce(result.refused, c);
    if (result.refused.empty()) {
        result.accepted = true;
        result.cp1251 = converted.bytes;
    }
    return result;
}

namespace {

// The bytes of code page 1251 that read as something else: the no-break
// space (a blank) and the soft hyphen (nothing).
constexpr char kNoBreakSpace1251 = '\xA0';
constexpr char kSoftHyphen1251 = '\xAD';

}  // namespace

ReadAlikeText::ReadAlikeText(std::string_view cp1251) : bytes_(cp1251)
{
    read_.reserve(cp1251.size());
    for (char c : cp1251) {
        if (c == kSoftHyphen1251)
            continue;
        read_.push_back(c == kNoBreakSpace1251 ? ' ' : c);
    }
    while (!read_.empty() && (read_.back() == ' ' || read_.back() == '\0')) read_.pop_back();
}

bool ReadAlikeText::Walk(std::string_view other1251) const
{
    std::size_t k = 0;
    for (char c : other1251) {
        if (c == kSoftHyphen1251)
            continue;
        if (c == kNoBreakSpace1251)
            c = ' ';
        if (k < read_.size()) {
            if (c != read_[k])
                return false;
            ++k;
        } else if (c != ' ' && c != '\0') {
            return false;   // more than trailing blanks after the whole text
        }
    }
    return k == read_.size();
}

bool ReadAlike(std::string_view cp1251, std::string_view other1251)
{
    return ReadAlikeText(cp1251).Matches(other1251);
}

bool ReadAlikeUtf8(std::string_view utf8, std::string_view otherUtf8)
{
    return AsRead(platform::CodePoints(utf8)) == AsRead(platform::CodePoints(otherUtf8));
}

std::string RefusedCharactersMessage(std::u32string_view refused)
{
    // A pasted line break is a CR LF pair: one "line break".
    std::string names;
    std::vector<std::string> named;
    for (char32_t c : refused) {
        const std::string name = CharacterName(c);
        if (std::find(named.begin(), named.end(), name) != named.end())
            continue;
        named.push_back(name);
        names += (names.empty() ? "" : ", ") + name;
    }
    return std::string(Tr("Эти символы нельзя сохранить: ", "These characters cannot be stored: ")) + names +
           std::string(Tr(". Замените их.", ". Please replace them."));
}

bool TypedTextToStore(std::string_view typed, std::string& cp1251)
{
    const StoredText text = TextToStore(typed);
    if (!text.accepted) {
        platform::ShowMessageBox(RefusedCharactersMessage(text.refused), std::string(Tr("Ошибка ввода", "Input Error")),
                                 platform::MsgButtons::Ok, platform::MsgIcon::Stop);
        return false;
    }
    cp1251 = text.cp1251;
    return true;
}

bool TypedTextToKeep(std::string_view typed, std::string& utf8)
{
    std::string cp1251;
    if (!TypedTextToStore(typed, cp1251))
        return false;
    utf8 = platform::Cp1251ToUtf8(cp1251);
    return true;
}

}  // namespace core
