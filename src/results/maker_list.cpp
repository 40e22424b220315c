#include "results/maker_list.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "core/bitext.h"
#include "core/state.h"
#include "core/status.h"
#include "platform/files.h"
#include "platform/fortran_format.h"
#include "platform/frame.h"
#include "platform/graphics.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "records/database_reopen.h"
#include "records/state.h"
#include "results/report.h"
#include "results/state.h"

namespace results {

namespace {

constexpr std::size_t kPrefixLength = 5;
constexpr std::size_t kEntryLength = 64;
constexpr int kLinesPerPage = 40;

// Makers known to build two-stroke motors only (the domestic outboards).
constexpr std::array<const char*, 8> kTwoStrokeMakers{"Бийск", "Ветер", "Москв", "Мотор",
                                                      "Непту", "Приве", "Салют", "Рыбох"};
// Makers of four-stroke motors.  "М-412" and "М51-У" begin with the Cyrillic
// М, "M53-F" and "M8CHS" with the Latin M: the bytes differ.
constexpr std::array<const char*, 9> kFourStrokeMakers{"Mercr", "М-412", "М51-У", "M53-F", "M8CHS",
                                                       "Cat C", "YAMAH", "Toyot", "Impul"};
// Makers whose motors burn diesel.
constexpr std::array<const char*, 2> kDieselMakers{"Cat C", "YAMAH"};

// The prefix of a name as a 64-byte entry.
std::string PrefixEntry(const records::Name64& name)
{
    return platform::PadRight(name.View().substr(0, kPrefixLength), kEntryLength);
}

template <std::size_t N>
bool InGroup(const std::string& entry, const std::array<const char*, N>& group)
{
    for (const char* maker : group)
        if (entry == platform::PadRight(platform::Utf8ToCp1251(maker), kEntryLength))
            return true;
    return false;
}

// A four-stroke mark in the model part of a name: a capital Latin F or
// "4st" after the first blank of the prefix, not within the last two
// characters (1-based positions, as the names are counted).
bool FourStrokeMark(const std::string& entry, const std::string& name)
{
    const std::size_t blank = entry.find(' ');
    const int s = static_cast<int>(blank == std::string::npos ? entry.size() : blank) + 1;
    const int length = static_cast<int>(name.size());
    for (int k = s + 1; k <= length - 2; ++k) {
        const std::size_t at = static_cast<std::size_t>(k - 1);
        if (name[at] == 'F' || name.compare(at, 3, "4st") == 0)
            return true;
    }
    return false;
}

// Waits for Enter in the main window; false when the wait was cancelled
// (the frame is closing).
bool WaitForEnter()
{
    for (;;) {
        const int key = platform::WaitForKey();
        if (key < 0)
            return false;
        if (key == '\r' || key == '\n')
            return true;
    }
}

void ShowScreenList(const std::vector<records::Name64>& names)
{
    std::size_t widest = 0;
    for (const records::Name64& name : names)
        widest = std::max(widest, name.Trimmed().size());
    const int nameColumn = 10;
    const int strokeColumn = nameColumn + static_cast<int>(widest) + 2;
    const int fuelColumn = strokeColumn + 8;

    platform::SetActiveWindow(core::MainUnit);
    core::ClearGraphicsWindow();
    int row = 1;
    int count = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        OutTextAt(row, 2, platform::FormatI(static_cast<long long>(i + 1), 4));
        OutTextAt(row, nameColumn, names[i].Utf8());
        OutTextAt(row, strokeColumn, " Str=" + std::to_string(StrokeCode[i]));
        OutTextAt(row, fuelColumn, " Fuel=" + std::to_string(FuelCode[i]));
        ++row;
        ++count;
        if (count == kLinesPerPage) {
            platform::RepaintWindowNow(core::MainUnit);
            if (!WaitForEnter())
                return;
            core::ClearGraphicsWindow();
            row = 1;
            count = 0;
        }
    }
    platform::RepaintWindowNow(core::MainUnit);
    WaitForEnter();
}

}  // namespace

std::vector<std::string> MakerPrefixList(const std::vector<records::Name64>& names)
{
    std::vector<std::string> prefixes;
    for (const records::Name64& name : names) {
        const std::string entry = PrefixEntry(name);
        if (std::find(prefixes.begin(), prefixes.end(), entry) == prefixes.end())
            prefixes.push_back(entry);
    }
    return prefixes;
}

void AssignMakerCodes(const std::vector<records::Name64>& names, const std::vector<std::string>& prefixes)
{
    StrokeCode.assign(names.size(), 2);
    FuelCode.assign(names.size(), 1);
    for (const std::string& prefix : prefixes) {
        const bool twoStroke = InGroup(prefix, kTwoStrokeMakers);
        const bool fourStroke = InGroup(prefix, kFourStrokeMakers);
        const bool diesel = InGroup(prefix, kDieselMakers);
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (PrefixEntry(names[i]) != prefix)
                continue;
            if (twoStroke)
                StrokeCode[i] = 2;
            else if (fourStroke)
                StrokeCode[i] = 4;
            else if (FourStrokeMark(prefix, names[i].Trimmed()))
                StrokeCode[i] = 4;
            FuelCode[i] = diesel ? 2 : 1;
        }
    }
}

std::string MotorsFileText(const std::vector<std::string>& prefixes)
{
    std::string text;
    for (std::size_t n = 0; n < prefixes.size(); ++n)
        text += " " + platform::FormatI(static_cast<long long>(n + 1), 4) + "   " +
                platform::PadRight(prefixes[n], kEntryLength) + "\r\n";
    return text;
}

void WriteMakerList()
{
    // A motor database closed since its opening (its file changed
    // underneath) is opened again; with one that cannot be, its own box has
    // said why, and Motors.txt is left as it was rather than emptied.
    if (!records::DatabaseReady(records::MotorDatabase()))
        return;
    const std::vector<records::Name64>& names = records::MotorList.Names;
    const std::vector<std::string> prefixes = MakerPrefixList(names);
    AssignMakerCodes(names, prefixes);
    if (!platform::WriteFileAtomically("Motors.txt", MotorsFileText(prefixes)))
        platform::ShowMessageBox(std::string(core::Tr("Файл Motors.txt не записан", "Motors.txt was not written")) +
                                     core::ReasonLine(platform::LastWriteError()),
                                 std::string(core::Tr(core::kErrorCaption)), platform::MsgButtons::Ok,
                                 platform::MsgIcon::Stop);
    if (names.empty())
        return;
    ShowScreenList(names);
}

}  // namespace results
