#include "core/number_field.h"

#include <cctype>
#include <optional>

#include "core/bitext.h"
#include "core/typed_text.h"
#include "platform/clock.h"
#include "platform/fortran_format.h"
#include "platform/msgbox.h"
#include "platform/text.h"

namespace core {

namespace {

std::string TrimmedRight(const std::string& text)
{
    const std::size_t last = text.find_last_not_of(' ');
    return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

// Sign, digits, an optional point and digits, at least one digit.  Texts
// that merely pass the character check (a lone sign or point, two points, a
// sign after a digit) are refused rather than read by exponent rules.
bool IsPlainDecimal(const std::string& s)
{
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    int digits = 0;
    bool point = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (std::isdigit(static_cast<unsigned char>(c)))
            ++digits;
        else if (c == '.' && !point)
            point = true;
        else
            return false;
    }
    return digits > 0;
}

float Fail(const std::string& message, bool& failed)
{
    platform::Beep(50, 50);
    platform::ShowMessageBox(message, "Input Error", platform::MsgButtons::Ok, platform::MsgIcon::Stop);
    failed = true;
    return 0.0f;
}

bool AllowedInNumber(char32_t c)
{
    return (c >= U'0' && c <= U'9') || c == U'+' || c == U'-' || c == U'.' || c == U',' || c == U' ';
}

// The invalid-entry message; when the text holds a character no number may
// hold (a letter, a unit, a full-width digit, a no-break space), the first of
// them is named after it, in the current language.  A blank may stand before
// or after a number but not inside it ("3 100" pasted with its thousands
// apart): with blankInside and no other character to name, the blank is
// named.
std::string InvalidMessage(const std::string& text, bool blankInside = false)
{
    const std::string trimmed = TrimmedRight(text);
    std::string message = "Invalid record: \" " + trimmed + " \" ";
    for (char32_t c : platform::CodePoints(trimmed))
        if (!AllowedInNumber(c)) {
            message += std::string(Tr("Не цифра: ", "Not a digit: ")) + CharacterName(c) + ".";
            return message;
        }
    if (blankInside)
        message += std::string(Tr("Не цифра: пробел.", "Not a digit: blank."));
    return message;
}

// A text too long for a field, as its box quotes it: a paste of a page would
// make a box taller than the screen, so past 20 characters it is cut, and
// "..." says so.
constexpr std::size_t kQuotedCharacters = 20;
std::string Quoted(const std::string& text)
{
    const std::u32string points = platform::CodePoints(text);
    if (points.size() <= kQuotedCharacters)
        return text;
    return platform::Utf8Of(std::u32string_view(points).substr(0, kQuotedCharacters)) + "...";
}

// The first n characters (1..9) of text as a decimal number; failed when
// they cannot be read as one.
double TextToDecimal(int n, const std::string& text, bool& failed)
{
    if (n < 1 || n > 9 || static_cast<std::size_t>(n) > text.size()) {
        failed = true;
        return 0.0;
    }
    std::string field = text.substr(0, static_cast<std::size_t>(n));
    // Blanks in a numeric field are ignored, as formatted input does.
    std::string packed;
    for (char c : field)
        if (c != ' ')
            packed += c;
    if (packed.find('.') == std::string::npos)
        packed += '.';
    if (!IsPlainDecimal(packed)) {
        failed = true;
        return 0.0;
    }
    // The point is the decimal point whatever the desktop's locale.
    const std::optional<double> value = platform::ReadDecimal(packed);
    if (!value) {
        failed = true;
        return 0.0;
    }
    return *value;
}

}  // namespace

// Stored in single precision: nine digits lose their last.
float TextToReal(int n, const std::string& text, bool& failed)
{
    return static_cast<float>(TextToDecimal(n, text, failed));
}

float ReadNumberField(std::string& text, bool& failed)
{
    return static_cast<float>(ReadNumberFieldExact(text, failed));
}

double ReadNumberFieldExact(std::string& text, bool& failed)
{
    failed = false;
    const std::size_t first = text.find_first_not_of(' ');
    if (first != std::string::npos && first > 0) {
        const std::size_t length = text.size();
        text.erase(0, first);
        text.append(length - text.size(), ' ');
    }
    const std::string trimmed = TrimmedRight(text);
    const std::size_t n = trimmed.size();  // bytes; a character not in ASCII takes more than one
    if (n == 0)
        return Fail(InvalidMessage(text), failed);
    if (platform::CharacterCount(trimmed) > 9)
        return Fail("Record \" " + Quoted(trimmed) + " \" length exeeds 9 digits.", failed);
    for (std::size_t k = 1; k < n; ++k)
        if (text[k - 1] != ' ' && text[k] == ' ')
            return Fail(InvalidMessage(text, true), failed);
    for (std::size_t k = 0; k < n; ++k) {
        char& c = text[k];
        if (c == ',')
            c = '.';
        else if (c != ' ' && !std::isdigit(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return Fail(InvalidMessage(text), failed);
    }
    bool readFailed = false;
    const double value = TextToDecimal(static_cast<int>(n), text, readFailed);
    if (readFailed)
        return Fail(InvalidMessage(text), failed);
    return value;
}

}  // namespace core
