/*
 * Blanks out surplus zeros inside a number text of fixed length; the blanks are cut off only in
 * the copy returned as a new string.
 */
#include "core/trim_number.h"

namespace core {

namespace {

// Moves the text left over its leading blanks; the blanks go to its end.
void LeftAdjust(std::string& text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos || first == 0)
        return;
    const std::size_t length = text.size();
    text.erase(0, first);
    text.append(length - text.size(), ' ');
}

}  // namespace

void TrimNumber(std::string& text)
{
    LeftAdjust(text);
    const std::size_t last = text.find_last_not_of(' ');
    if (last == std::string::npos)
        return;
    // Without a point, find returns npos, which fails this test, so "100" keeps its zeros.
    if (text.find('.') < last + 1) {
        for (std::size_t i = last + 1; i-- > 0;) {
            if (text[i] == '0') {
                text[i] = ' ';
                continue;
            }
            if (text[i] == '.')
                text[i] = ' ';
            // The scan ends at the point at the latest, so "10.000" loses four characters and
            // keeps "10".
            break;
        }
    }
    LeftAdjust(text);
}

std::string TrimmedNumber(std::string_view text)
{
    std::string s(text);
    TrimNumber(s);
    const std::size_t last = s.find_last_not_of(' ');
    return last == std::string::npos ? std::string() : s.substr(0, last + 1);
}

}  // namespace core
