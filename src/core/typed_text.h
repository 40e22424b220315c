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
