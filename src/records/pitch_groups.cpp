#include "records/pitch_groups.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/bitext.h"
#include "core/state.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "records/databases.h"
#include "records/state.h"

namespace records {

namespace {

constexpr const char* kHeader = "AUTOMATICALLY GENERATED DATA FILE. PLEASE DO NOT EDIT.";

// Columns first..last (1-based) of a line; a short line reads as blanks.
std::string Columns(std::string_view line, std::size_t first, std::size_t last)
{
    std::string field(last - first + 1, ' ');
    for (std::size_t c = first; c <= last && c <= line.size(); ++c) field[c - first] = line[c - 1];
    return field;
}

// An integer field: blanks are ignored, an empty field is 0; anything but an
// optional sign and digits is a format error.
std::optional<std::int32_t> IntegerField(std::string_view field)
{
    std::string digits;
    for (char c : field) {
        if (c != ' ') digits.push_back(c);
    }
    if (digits.empty()) return 0;
    std::size_t i = 0;
    bool negative = false;
    if (digits[0] == '+' || digits[0] == '-') {
        negative = digits[0] == '-';
        i = 1;
    }
    if (i == digits.size()) return std::nullopt;
    long long value = 0;
    for (; i < digits.size(); ++i) {
        if (digits[i] < '0' || digits[i] > '9') return std::nullopt;
        value = value * 10 + (digits[i] - '0');  // at most 4 digits: no overflow
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

// Column c (1-based) of a line holds a digit.
bool DigitAt(std::string_view line, std::size_t c)
{
    return c <= line.size() && line[c - 1] >= '0' && line[c - 1] <= '9';
}

// An integer right-aligned in width columns; asterisks when it does not fit.
std::string RightAligned(long long value, std::size_t width)
{
    std::string s = std::to_string(value);
    if (s.size() > width) return std::string(width, '*');
    return std::string(width - s.size(), ' ') + s;
}

void Failure(std::string_view ru, std::string_view en)
{
    platform::ShowMessageBox(std::string(core::Tr(ru, en)), platform::TrimRight(DialogFileName) + " ",
                             platform::MsgButtons::Ok, platform::MsgIcon::Stop);
    core::OkFlag = false;
}

}  // namespace

void ReadPitGroups()
{
    core::OkFlag = true;
    const int unit = platform::FirstFreeUnit();
    DialogFileName = platform::TrimRight(core::FolderPaths.Props) + kPitchGroupFile;
    if (!platform::OpenTextFile(unit, DialogFileName, platform::TextAccess::Read)) {
        const int reason = platform::LastOpenError();
        platform::ShowMessageBox(std::string(core::Tr("Ошибка открытия файла", "File open error")) +
                                     OpeningFailureLines(reason),
                                 platform::TrimRight(DialogFileName) + " ", platform::MsgButtons::Ok,
                                 platform::MsgIcon::Stop);
        core::OkFlag = false;
        return;
    }
    std::vector<std::string> lines;
    std::string line;
    while (platform::ReadTextLine(unit, line)) lines.push_back(line);
    platform::CloseUnit(unit);

    // A normal integer: a file of any length is counted and held whole.
    PitchGroupCount = static_cast<int>(lines.size()) - 2;
    PitchGroupTable.assign(static_cast<std::size_t>(std::max(PitchGroupCount, 0)), PitchGroup{});

    if (lines.size() >= 2) {
        const auto minimum = IntegerField(Columns(lines[1], 6, 9));
        if (!minimum) {
            Failure("Неверный формат файла или файл повреждён", "Wrong file format or file is corrupted");
            return;
        }
        MinSampleForGroups = *minimum;
    }
    for (std::size_t k = 2; k < lines.size(); ++k) {
        const auto number = IntegerField(Columns(lines[k], 1, 3));
        // A number that runs on into the separator's column (1000 and more)
        // does not fit its field: read as its first three digits it would
        // name another group, with the name shifted.
        if (!number || (DigitAt(lines[k], 3) && DigitAt(lines[k], 4))) {
            Failure("Неверный формат файла или файл повреждён", "Wrong file format or file is corrupted");
            return;
        }
        PitchGroup& group = PitchGroupTable[k - 2];
        group.Number = *number;
        group.Text.Assign(Columns(lines[k], 5, 36));
    }
}

void WritePitGroups()
{
    DialogFileName = platform::TrimRight(core::FolderPaths.Props) + kPitchGroupFile;
    std::string bytes;
    bytes += kHeader;
    bytes += "\r\n";
    bytes += "NTh: " + RightAligned(MinSampleForGroups, 4) + "\r\n";
    const int count = std::min(PitchGroupCount, static_cast<int>(PitchGroupTable.size()));
    for (int k = 0; k < count; ++k) {
        const PitchGroup& group = PitchGroupTable[static_cast<std::size_t>(k)];
        bytes += RightAligned(group.Number, 3) + "." + std::string(group.Text.View()) + "\r\n";
    }
    if (!platform::WriteFileAtomically(DialogFileName, bytes)) core::OkFlag = false;
}

}  // namespace records
