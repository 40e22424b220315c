// Texts typed or pasted into a field whose text a record, a project or the
// settings file keeps in code page 1251.  Every such field goes through
// these routines, so that a text is kept as it was typed or refused with a
// word, never changed silently:
// - the text is composed (a letter typed as a base letter and a combining
//   mark becomes the one letter), so texts that look the same are the same;
// - tabs and line breaks at its ends are dropped (a cell copied from a
//   spreadsheet ends in one);
// - a text of blanks and other invisible characters only (tabs, no-break
//   spaces, zero-width spaces) is blank;
// - a control character inside it (a tab or line break between words would
//   split a report line or a settings line) and every character that code
//   page 1251 has no byte for are refused, all named in one message.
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

// The message that names the refused characters, in the current language.
std::string RefusedCharactersMessage(std::u32string_view refused);

// TextToStore with the refusal shown ("Input Error", stop icon).  True with
// cp1251 set when accepted; false, cp1251 untouched, after the message.
bool TypedTextToStore(std::string_view typed, std::string& cp1251);

// The same for a text kept in UTF-8 (record names between the data dialog
// and Save): the accepted text as code page 1251 holds it, in UTF-8.
bool TypedTextToKeep(std::string_view typed, std::string& utf8);

}  // namespace core
