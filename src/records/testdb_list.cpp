#include "records/testdb_list.h"

#include <cmath>
#include <string>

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

// A stored two-character date field right-aligned, with "0" for a leading
// blank: " 7" and "7 " both give "07".
std::string DatePart(const platform::FixedText<2>& field)
{
    std::string text = platform::FormatA(platform::TrimBoth(field.View()), 2);
    if (text.size() < 2) text.insert(0, 2 - text.size(), ' ');
    if (text[0] == ' ') text[0] = '0';
    return text;
}

// Appends a piece to the text built so far without its trailing blanks.
void Append(std::string& line, const std::string& piece)
{
    line = platform::TrimRight(line) + piece;
}

}  // namespace

std::string FormatTestListFields(const TestRecord& test)
{
    const bool english = core::Language == 2;

    const std::string index = test.I >= 1 ? platform::TrimBoth(platform::FormatI(test.I, 6)) : std::string();
    std::string motor = test.Mot.Trimmed();
    if (test.Zp >= 2) motor = std::to_string(test.Zp) + " x " + motor;
    std::string tester = test.User.Trimmed();
    if (test.Mail) tester += " (email)";

    // Payload in whole kilograms, or in pounds in English.
    const double payload = english ? test.PL / 0.454 : static_cast<double>(test.PL);
    const std::string payloadText =
        platform::TrimBoth(platform::FormatI(std::lround(payload), 7)) + Cp(english ? "lb" : "кг");

    std::string speedText;
    if (test.KMH > 0) {
        const core::SpeedUnit& unit = core::CurrentSpeedUnit();
        // Single precision, as the unit table holds it (core/speed_units.h).
        const float speed = test.KMH * unit.factor;
        std::string number = platform::FormatF(speed, 6, 1);
        core::TrimNumber(number);
        speedText = platform::TrimRight(number) + Cp(core::Tr(unit.name));
    }
    std::string rpmText;
    if (test.RPM > 0) {
        rpmText = std::to_string(static_cast<long long>(std::trunc(static_cast<double>(test.RPM)))) +
                  Cp(english ? "rpm" : "об/мин");
    }
    const std::string date = DatePart(test.Day) + "-" + DatePart(test.Mon) + "-20" + DatePart(test.Year);

    std::string line = index;
    Append(line, " " + test.Hull.Trimmed());
    Append(line, ", " + motor);
    Append(line, ", " + test.Prop.Trimmed());
    Append(line, ", " + payloadText);
    if (!speedText.empty()) Append(line, ", " + speedText);
    if (!rpmText.empty()) Append(line, ", " + rpmText);
    Append(line, ", " + tester);
    Append(line, ", " + date);
    if (line.size() > 256) line.resize(256);
    return platform::Cp1251ToUtf8(platform::TrimRight(line));
}

}  // namespace records
