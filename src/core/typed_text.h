// Texts typed or pasted into a field whose text a record, a project or the
// settings file keeps in code page 1251.  Every such field goes through
// these routines, so that a text is kept as it was typed, less only what a
// reader cannot see, or refused with a word:
// - the text is composed (a letter typed as a base letter and a combining
//   mark becomes the one letter), so texts that look the same are the same;
// - invisible characters at its ends other than blanks are dropped: tabs
//   and line breaks (a cell copied from a spreadsheet ends in one), no-break
//   spaces and zero-width characters, as the trailing blanks of a field are;
// - a soft hyphen is dropped wherever it stands (pasted from a word
//   processor, it shows nothing in a name, which is never broken);
// - a text of blanks and other invisible characters only (tabs, no-break
//   spaces, zero-width spaces) is blank;
// - a control character inside it (a tab or line break between words would
//   split a report line or a settings line) and every character that code
//   page 1251 has no byte for are refused, all named in one message (the
//   zero-width characters inside a text among them).
// A no-break space inside a text is kept: code page 1251 holds it, and it
// reads as a blank.  Names are compared as a reader sees them (ReadAlike),
// so that two records never carry names that look the same.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace core {

struct StoredText {
    bool accepted = false;
    std::string cp1251;      // the text to store, when accepted
    std::u32string refused;  // the characters refused, each once, in order
};

StoredText TextToStore(std::string_view typed);

// True when the two texts read the same: a no-break or other space counts
// as a blank, a soft hyphen or zero-width character as nothing, and
// trailing blanks do not count.  For stored texts (code page 1251) and for
// UTF-8 texts such as file names.
bool ReadAlike(std::string_view cp1251, std::string_view other1251);
bool ReadAlikeUtf8(std::string_view utf8, std::string_view otherUtf8);

// One stored text (code page 1251) as a reader sees it, made once, to be
// compared with many (a typed name against every name of a database): the
// answers of ReadAlike, each for a walk over the other text's bytes.  In
// code page 1251 only the no-break space reads as a blank and only the soft
// hyphen as nothing, so the comparison needs no conversion.
class ReadAlikeText {
public:
    explicit ReadAlikeText(std::string_view cp1251);
    // Bytes first: the same bytes read the same; two texts that part at a
    // byte each reads as itself do not (up to there they read alike, and
    // neither byte can be dropped or read as another).  Only a text that
    // parts at a blank, a no-break space, a soft hyphen or a zero byte is
    // walked.  Inline: a database's names are compared in one loop.
    bool Matches(std::string_view other1251) const
    {
        const std::size_t k = CommonStart(bytes_, other1251);
        if (k == bytes_.size() && k == other1251.size())
            return true;
        if (k < bytes_.size() && k < other1251.size() && Plain(bytes_[k]) && Plain(other1251[k]))
            return false;
        return Walk(other1251);
    }

private:
    // A byte that reads as itself and is never dropped from the end: not a
    // blank, a no-break space, a soft hyphen or a zero byte.
    static bool Plain(char c) { return c != ' ' && c != '\xA0' && c != '\xAD' && c != '\0'; }
    // The length of the common start of two texts, eight bytes a step (a
    // Save compares the typed name with every name of its database).
    static std::size_t CommonStart(std::string_view a, std::string_view b)
    {
        const std::size_t n = std::min(a.size(), b.size());
        std::size_t k = 0;
        if constexpr (std::endian::native == std::endian::little) {
            for (; k + 8 <= n; k += 8) {
                std::uint64_t x = 0, y = 0;
                std::memcpy(&x, a.data() + k, 8);
                std::memcpy(&y, b.data() + k, 8);
                // The lowest differing bit lies in the first differing byte.
                if (x != y)
                    return k + static_cast<std::size_t>(std::countr_zero(x ^ y) / 8);
            }
        }
        while (k < n && a[k] == b[k]) ++k;
        return k;
    }
    bool Walk(std::string_view other1251) const;

    std::string bytes_;  // code page 1251 as given
    std::string read_;   // code page 1251: no soft hyphen, no no-break space, no trailing blank or zero byte
};

// A character as a message names it: in quotes, or by its code when it shows
// nothing (U+00A0); tab and line break by name, in the current language.
std::string CharacterName(char32_t c);

// The message that names the refused characters, in the current language.
std::string RefusedCharactersMessage(std::u32string_view refused);

// TextToStore with the refusal shown ("Input Error", stop icon).  True with
// cp1251 set when accepted; false, cp1251 untouched, after the message.
bool TypedTextToStore(std::string_view typed, std::string& cp1251);

// The same for a text kept in UTF-8 (record names between the data dialog
// and Save): the accepted text as code page 1251 holds it, in UTF-8.
bool TypedTextToKeep(std::string_view typed, std::string& utf8);

}  // namespace core
