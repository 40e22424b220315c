#include "records/testdb_list.h"

#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>

#include "core/bitext.h"
#include "core/speed_units.h"
#include "core/state.h"
#include "core/trim_number.h"
#include "platform/fortran_format.h"
#include "platform/text.h"

namespace records {

namespace {

std::string Cp(std::string_view utf8)
{
    return platform::Utf8ToCp1251(utf8);
}

// The blanks and NULs that TrimRight drops from the end of a text.
bool IsPad(char c)
{
    return c == ' ' || c == '\0';
}

// A stored text field without its trailing blanks, as Trimmed gives it.
template <std::size_t N>
std::string_view TrimmedView(const platform::FixedText<N>& field)
{
    std::string_view text = field.View();
    while (!text.empty() && IsPad(text.back())) text.remove_suffix(1);
    return text;
}

// Drops the trailing blanks of the line built so far: each piece goes on
// after the text without them.  The line is made in place, as a list of
// 50 000 tests makes 50 000 of them.
void DropTrailingBlanks(std::string& line)
{
    std::size_t end = line.size();
    while (end > 0 && IsPad(line[end - 1])) --end;
    line.resize(end);
}

// A stored two-character date field right-aligned, with "0" for a leading
// blank: " 7" and "7 " both give "07"; a blank field gives "0 ".
void AppendDatePart(std::string& line, const platform::FixedText<2>& field)
{
    std::string_view text = TrimmedView(field);
    while (!text.empty() && IsPad(text.front())) text.remove_prefix(1);
    char part[2] = {' ', ' '};
    if (text.size() >= 2) {
        part[0] = text[0];
        part[1] = text[1];
    } else if (text.size() == 1) {
        part[1] = text[0];
    }
    if (part[0] == ' ') part[0] = '0';
    line.append(part, 2);
}

// The unit texts in code page 1251, made once.
const std::string& UnitText(int which)
{
    static const std::string texts[] = {Cp("lb"), Cp("кг"), Cp("rpm"), Cp("об/мин")};
    return texts[which];
}

}  // namespace

std::string FormatTestListFields(const TestRecord& test)
{
    const bool english = core::Language == 2;

    std::string line;
    line.reserve(320);
    if (test.I >= 1) line = platform::TrimBoth(platform::FormatI(test.I, 6));

    DropTrailingBlanks(line);
    line += ' ';
    line += TrimmedView(test.Hull);

    DropTrailingBlanks(line);
    line += ", ";
    if (test.Zp >= 2) {
        line += std::to_string(test.Zp);
        line += " x ";
    }
    line += TrimmedView(test.Mot);

    DropTrailingBlanks(line);
    line += ", ";
    line += TrimmedView(test.Prop);

    // Payload in whole kilograms, or in pounds in English.
    const double payload = english ? test.PL / 0.454 : static_cast<double>(test.PL);
    DropTrailingBlanks(line);
    line += ", ";
    line += platform::TrimBoth(platform::FormatI(std::lround(payload), 7));
    line += UnitText(english ? 0 : 1);

    if (test.KMH > 0) {
        const core::SpeedUnit& unit = core::CurrentSpeedUnit();
        // Single precision, as the unit table holds it (core/speed_units.h).
        const float speed = test.KMH * unit.factor;
        std::string number = platform::FormatF(speed, 6, 1);
        core::TrimNumber(number);
        DropTrailingBlanks(line);
        line += ", ";
        line += platform::TrimRight(number);
        line += Cp(core::Tr(unit.name));
    }
    if (test.RPM > 0) {
        DropTrailingBlanks(line);
        line += ", ";
        line += std::to_string(static_cast<long long>(std::trunc(static_cast<double>(test.RPM))));
        line += UnitText(english ? 2 : 3);
    }

    DropTrailingBlanks(line);
    line += ", ";
    line += TrimmedView(test.User);
    if (test.Mail) line += " (email)";

    DropTrailingBlanks(line);
    line += ", ";
    AppendDatePart(line, test.Day);
    line += '-';
    AppendDatePart(line, test.Mon);
    line += "-20";
    AppendDatePart(line, test.Year);

    if (line.size() > 256) line.resize(256);
    DropTrailingBlanks(line);
    return platform::Cp1251ToUtf8(line);
}

}  // namespace records
