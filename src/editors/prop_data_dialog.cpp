#include "editors/prop_data_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/help.h"
#include "core/state.h"
#include "core/typed_text.h"
#include "editors/coaxial_composition_dialog.h"
#include "editors/field_limits.h"
#include "platform/fortran_format.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "records/record_io.h"
#include "records/state.h"
#include "records/testdb_base.h"
#include "solvers/result_tables.h"

namespace editors {

namespace {

constexpr int kDbPath = 1114;
constexpr int kName = 1010;
constexpr int kChangeFrom = 1509;
constexpr int kChangeTo = 1510;
constexpr int kAllNames = 1490;
constexpr int kDiameterWhole = 11;
constexpr int kDiameterNum = 12;
constexpr int kDiameterDen = 13;
constexpr int kPitchWhole = 14;
constexpr int kPitchNum = 15;
constexpr int kPitchDen = 16;
constexpr int kDiameterMm = 21;
constexpr int kPitchMm = 22;
constexpr int kConvert = 1245;
constexpr int kPendingMark = 1107;   // "?" while inch edits wait for the conversion
constexpr int kPowerFrom = 1315;
constexpr int kPowerTo = 1314;
constexpr int kAllPower = 1491;
constexpr int kSurfacePiercing = 1426;
constexpr int kCoaxial = 1430;
constexpr int kComposition = 1513;
constexpr int kBlades = 1124;
constexpr int kMaterial = 1125;
constexpr int kThruHubExhaust = 1093;
constexpr int kCorrection = 1070;
constexpr int kAllData = 1489;
constexpr int kProtection = 1082;
constexpr int kSeries = 1286;
constexpr int kAllSeries = 1299;
constexpr int kEditSeries = 1285;
constexpr int kHelp = 1121;

const core::BiText kNoDiameterDen{"Введите ненулевой знаменатель диаметра", "Enter non-zero diameter denominator"};
const core::BiText kNoPitchDen{"Введите ненулевой знаменатель шага", "Enter non-zero pitch denominator"};
const core::BiText kNameInUse{"Это имя уже используется.", "This name is already in use."};
const core::BiText kNoDiameter{"Введите ненулевой диаметр", "Enter non-zero diameter"};
const core::BiText kNoPitch{"Введите ненулевой шаг", "Enter non-zero pitch"};
const core::BiText kUnusualRatio{"Необычное отношение шаг/диаметр", "Unusual pitch/diameter ratio"};
const core::BiText kCautionCaption{"Внимание!", "Caution!"};
const core::BiText kWrongPower{"Неверные значения мощности", "Wrong power values"};
// The fields whose values the record keeps in a signed byte (the inch sizes)
// or a signed 16-bit integer (the power range), named in their range boxes.
const core::BiText kDiameterInchesName{"Диаметр, дюймы", "Diameter, inches"};
const core::BiText kPitchInchesName{"Шаг, дюймы", "Pitch, inches"};
const core::BiText kDiameterMmName{"Диаметр, мм", "Diameter, mm"};
const core::BiText kPitchMmName{"Шаг, мм", "Pitch, mm"};
const core::BiText kPowerName{"Мощность мотора, л.с.", "Motor power, h.p."};
constexpr int kInchByteMax = 127;
constexpr int kPowerMax = 32767;
// Asked in Russian whatever the language, under a Russian caption.
constexpr const char* kAllSeriesQuestion = "Изменить серию для всех винтов в проекте?";
constexpr const char* kAllSeriesCaption = "Предупреждение";
const core::BiText kAllDataQuestion{"Изменить данные для всех винтов в проекте?",
                                    "Change data for all props in a project?"};
const core::BiText kAllPowerQuestion{"Изменить мощность для всех винтов в проекте?",
                                     "Change power for all props in a project?"};
const core::BiText kAllNamesQuestion{"Изменить названия всех винтов в проекте?",
                                     "Change names of all props in a project?"};
const core::BiText kNamesKept{"Эти имена уже используются в базе винтов, винты сохранили прежние названия:",
                              "These names are already in use in the prop database; those props keep their names:"};
const core::BiText kNamesBlank{"Название винта не может быть пустым; эти винты сохранили прежние названия:",
                               "A prop name cannot be blank; these props keep their names:"};
const core::BiText kWritesFailed{"Не удалось записать в базу винтов записи этих винтов:",
                                 "The prop database records of these props could not be written:"};

// The inch values the fields 11..16 showed last or the conversion read,
// kept from one opening to the next: a zero typed as a denominator leaves
// the one held here.
struct InchValues {
    int DiameterWhole = 0;
    int DiameterNum = 0;
    int DiameterDen = 0;
    int PitchWhole = 0;
    int PitchNum = 0;
    int PitchDen = 0;
};
InchValues ShownInches;

// What Cancel puts back.
records::PropRecord PropDataBackup;

// The sizes in millimetres: one left as shown keeps the size it was shown
// for (14 inches, 355.6 mm, shown "356").
ShownFields ShownSizeFields;

// What the carry-overs of one OK could not do, reported together at its end.
struct CarryOverProblems {
    std::vector<std::string> NamesKept;      // renames refused, the names asked for (UTF-8)
    std::vector<std::string> NamesBlank;     // renames to nothing refused, the names kept (UTF-8)
    std::vector<std::string> FailedWrites;   // props whose record could not be written
};
CarryOverProblems Problems;

// A digits-only field as a whole number, every character of it (a number
// past its field's range is refused by that range), blank reading 0.
int ReadWholeField(const std::string& text)
{
    const auto value = WholeFieldValue(text);
    return value && *value > 0 ? static_cast<int>(std::min<long long>(*value, 1'000'000'000)) : 0;
}

std::int8_t InchByte(int value)
{
    return static_cast<std::int8_t>(std::clamp(value, 0, 127));
}

std::int16_t PowerValue(int hp)
{
    return static_cast<std::int16_t>(std::clamp(hp, 0, static_cast<int>(std::numeric_limits<std::int16_t>::max())));
}

std::string FractionText(int value)
{
    return value == 0 ? std::string() : std::to_string(value);
}

// Whole millimetres of a size in metres, rounded half away from zero.
long WholeMm(float metres)
{
    return std::lround(static_cast<double>(metres) * 1000.0);
}

// Millimetres of a size in whole inches and a fraction (no fraction when
// either part of it is 0), to the nearest whole millimetre.
long InchBytesMm(int whole, int numerator, int denominator)
{
    double inches = whole;
    if (numerator > 0 && denominator > 0)
        inches += static_cast<double>(numerator) / denominator;
    return std::lround(inches * 25.4);
}

bool AskYesNo(const std::string& text, const std::string& caption)
{
    return platform::ShowMessageBox(text, caption, platform::MsgButtons::YesNo, platform::MsgIcon::Question, 2) ==
           platform::MsgAnswer::Yes;
}

// Writes project prop i (1-based) over its database record, every field as
// the project holds it.  A prop whose key names no live record is skipped.
void RewriteProjectPropRecord(int i)
{
    const records::PropRecord& prop = records::ProjectProps[static_cast<std::size_t>(i - 1)];
    const int entry = records::PropList.Find(prop.Key);
    if (prop.Key == 0 || entry == 0)
        return;
    records::PropBuffer = prop;
    core::OkFlag = true;
    records::WritePropRecord(records::PropList.RecordNumbers[static_cast<std::size_t>(entry - 1)], records::PropUnit);
    if (!core::OkFlag)
        Problems.FailedWrites.push_back(prop.Name.Utf8());
}

void ReportProblemList(const core::BiText& heading, const std::vector<std::string>& names)
{
    if (names.empty())
        return;
    std::string list;
    for (const std::string& name : names)
        list += "\n" + name;
    const std::string ru = std::string(heading.ru) + list;
    const std::string en = std::string(heading.en) + list;
    ShowDialogError(core::BiText{ru, en});
}

// Reads one size from its three inch fields into the held values; false
// (after its message) when a fraction is left without a denominator.
bool ReadInchSize(platform::Dialog& dialog, int wholeId, int numId, int denId, const core::BiText& zeroDenText,
                  const core::BiText& name, int& whole, int& numerator, int& denominator)
{
    const int newWhole = ReadWholeField(dialog.Text(wholeId));
    const int newNum = ReadWholeField(dialog.Text(numId));
    // The record keeps each of the three in a signed byte.
    for (int id : {wholeId, numId, denId})
        if (ReadWholeField(dialog.Text(id)) > kInchByteMax) {
            ShowOutOfRange(name, "0", std::to_string(kInchByteMax));
            return false;
        }
    int newDen = denominator;
    bool reported = false;
    const std::string denText = platform::TrimBoth(dialog.Text(denId));
    if (denText.empty()) {
        newDen = 0;
    } else {
        const int typed = ReadWholeField(denText);
        if (typed == 0) {
            ShowDialogError(zeroDenText);
            reported = true;
        } else {
            newDen = typed;
        }
    }
    if (newNum == 0)
        newDen = 1;
    if (newDen == 0) {
        // A fraction with nothing to divide by: this size stays as it was.
        if (!reported)
            ShowDialogError(zeroDenText);
        return false;
    }
    whole = newWhole;
    numerator = newNum;
    denominator = newDen;
    return true;
}

// "=>": the inch fields into the sizes, shown again in millimetres.
void ConvertInches(platform::Dialog& dialog, records::PropRecord& prop)
{
    InchValues& in = ShownInches;
    const bool diameterRead = ReadInchSize(dialog, kDiameterWhole, kDiameterNum, kDiameterDen, kNoDiameterDen,
                                           kDiameterInchesName, in.DiameterWhole, in.DiameterNum, in.DiameterDen);
    if (diameterRead) {
        prop.Diameter = static_cast<float>(
            (static_cast<double>(in.DiameterNum) / in.DiameterDen + in.DiameterWhole) * 0.0254);
        prop.DiameterInches = InchByte(in.DiameterWhole);
        prop.DiameterNum = InchByte(in.DiameterNum);
        prop.DiameterDen = InchByte(in.DiameterDen);
    }
    const bool pitchRead = ReadInchSize(dialog, kPitchWhole, kPitchNum, kPitchDen, kNoPitchDen, kPitchInchesName,
                                        in.PitchWhole,
                                        in.PitchNum, in.PitchDen);
    if (pitchRead) {
        prop.Pitch = static_cast<float>((static_cast<double>(in.PitchNum) / in.PitchDen + in.PitchWhole) * 0.0254);
        prop.PitchInches = InchByte(in.PitchWhole);
        prop.PitchNum = InchByte(in.PitchNum);
        prop.PitchDen = InchByte(in.PitchDen);
    }
    ShowPropData(dialog, 2);
    // A size left unread still waits for its fields to be put right.
    if (diameterRead && pitchRead)
        dialog.SetText(kPendingMark, " ");
}

// The largest size in whole millimetres whose inches the record's bytes
// hold (the whole inches at most 127).
long LargestMillimetres()
{
    static const long largest = [] {
        long mm = std::lround((kInchByteMax + 1) * 25.4);
        for (;; --mm) {
            int w = 0, n = 0, d = 0;
            InchFraction(static_cast<double>(mm), w, n, d);
            if (w <= kInchByteMax && n <= kInchByteMax && d <= kInchByteMax)
                return mm;
        }
    }();
    return largest;
}

bool MillimetresHeld(long mm, const core::BiText& name)
{
    if (mm <= LargestMillimetres())
        return true;
    ShowOutOfRange(name, "1", std::to_string(LargestMillimetres()));
    return false;
}

// A size typed in millimetres.  The inch bytes change only when the
// millimetres differ from what they give, so that 356 typed over 14 inches
// keeps them.
void TakeMillimetres(long mm, float& size, std::int8_t& whole, std::int8_t& numerator, std::int8_t& denominator)
{
    size = static_cast<float>(static_cast<double>(mm) * 0.001);
    if (mm != InchBytesMm(whole, numerator, denominator)) {
        int w = 0, n = 0, d = 0;
        InchFraction(static_cast<double>(mm), w, n, d);
        whole = InchByte(w);
        numerator = InchByte(n);
        denominator = InchByte(d);
    }
}

// A size field: left as shown, the millimetres it shows for the held size
// (kept), else the whole number typed.
long SizeField(const platform::Dialog& dialog, int controlId, float held, bool& kept)
{
    kept = ShownSizeFields.LeftAsShown(dialog, controlId, held);
    return kept ? WholeMm(held) : ReadWholeField(dialog.Text(controlId));
}

// The names of all project props (the 1490 carry-over).  When the typed name
// is the edited prop's name followed by more text, that text is appended to
// every name; otherwise the text of 1509 is replaced by the text of 1510 in
// every name holding it.
void ChangeAllNames(records::PropRecord& current, const std::string& from1251, const std::string& to1251)
{
    const int count = std::min(records::PropCount, static_cast<int>(records::ProjectProps.size()));
    const std::string oldName = current.Name.Trimmed();
    records::Name64 typed;
    typed.SetUtf8(core::EditedPropName);
    const std::string newName = typed.Trimmed();
    if (oldName.size() < newName.size() && newName.compare(0, oldName.size(), oldName) == 0) {
        const std::string suffix = platform::TrimRight(newName.substr(oldName.size()));
        for (int i = 1; i <= count; ++i) {
            const std::string name = records::ProjectProps[static_cast<std::size_t>(i - 1)].Name.Trimmed() + suffix;
            if (!RenameProjectProp(i, name))
                Problems.NamesKept.push_back(platform::Cp1251ToUtf8(name));
        }
        return;
    }
    const std::string from = platform::TrimRight(from1251.substr(0, std::min<std::size_t>(from1251.size(), 64)));
    const std::string to = platform::TrimRight(to1251.substr(0, std::min<std::size_t>(to1251.size(), 64)));
    for (int i = 1; i <= count; ++i) {
        const std::string name = records::ProjectProps[static_cast<std::size_t>(i - 1)].Name.Trimmed();
        const std::size_t at = name.find(from);
        if (at == std::string::npos || name.empty())
            continue;
        // The text before the match stays as it is, blanks included.
        const std::string renamed =
            name.substr(0, at) + to + platform::TrimRight(name.substr(at + from.size()));
        // An empty replacement of the whole name would leave the prop and
        // its record without a name.
        if (platform::TrimRight(renamed).empty()) {
            Problems.NamesBlank.push_back(platform::Cp1251ToUtf8(name));
            continue;
        }
        if (!RenameProjectProp(i, renamed)) {
            Problems.NamesKept.push_back(platform::Cp1251ToUtf8(renamed));
            continue;
        }
        if (i == solvers::PropIndex)
            core::EditedPropName = platform::Cp1251ToUtf8(platform::TrimRight(renamed.substr(0, 64)));
    }
}

// OK: checks and takes the data; a failed check leaves the dialog open with
// what was stored so far.
void AcceptPropData(platform::Dialog& dialog, records::PropRecord& prop)
{
    if (dialog.Text(kPendingMark) == "?")
        return;

    // The name and the texts of the rename of all props are kept as typed
    // or refused before anything is stored.
    std::string typedName, from, to;
    if (!core::TypedTextToStore(dialog.Text(kName), typedName))
        return;
    if (dialog.Logical(kAllNames) &&
        (!core::TypedTextToStore(dialog.Text(kChangeFrom), from) || !core::TypedTextToStore(dialog.Text(kChangeTo), to)))
        return;
    records::Name64 name;
    name.Assign(typedName);
    if (records::PropList.NameInUse(name, prop.Key)) {
        ShowDialogError(kNameInUse);
        return;
    }
    core::EditedPropName = name.Utf8();

    bool diameterKept = false, pitchKept = false;
    const long diameterMm = SizeField(dialog, kDiameterMm, prop.Diameter, diameterKept);
    if (diameterMm == 0) {
        ShowDialogError(kNoDiameter);
        return;
    }
    const long pitchMm = SizeField(dialog, kPitchMm, prop.Pitch, pitchKept);
    if (pitchMm == 0) {
        ShowDialogError(kNoPitch);
        return;
    }
    // The power range too, before any size is taken: a refused OK changes
    // nothing.
    const int powerFrom = ReadWholeField(dialog.Text(kPowerFrom));
    const int powerTo = ReadWholeField(dialog.Text(kPowerTo));
    // A size left as shown keeps its stored value (a record of an earlier
    // release may hold one past today's range); a typed one must be held.
    if ((!diameterKept && !MillimetresHeld(diameterMm, kDiameterMmName)) ||
        (!pitchKept && !MillimetresHeld(pitchMm, kPitchMmName)))
        return;
    if (std::max(powerFrom, powerTo) > kPowerMax) {
        ShowOutOfRange(kPowerName, "0", std::to_string(kPowerMax));
        return;
    }
    if (!diameterKept)
        TakeMillimetres(diameterMm, prop.Diameter, prop.DiameterInches, prop.DiameterNum, prop.DiameterDen);
    if (!pitchKept)
        TakeMillimetres(pitchMm, prop.Pitch, prop.PitchInches, prop.PitchNum, prop.PitchDen);

    if (prop.Diameter > 0) {
        const double ratio = static_cast<double>(prop.Pitch) / prop.Diameter;
        if (ratio > 2.5 || ratio < 0.5) {
            const platform::MsgAnswer answer =
                platform::ShowMessageBox(std::string(core::Tr(kUnusualRatio)), std::string(core::Tr(kCautionCaption)),
                                         platform::MsgButtons::AbortRetryIgnore, platform::MsgIcon::Information, 2);
            if (answer == platform::MsgAnswer::Abort) {
                core::OkFlag = false;
                dialog.Exit(2);
                return;
            }
            if (answer != platform::MsgAnswer::Ignore)
                return;
        }
    }

    // A prop whose blades, material or series has no line in its list shows
    // none selected and keeps its value.
    const int bladesItem = dialog.Int(kBlades);
    if (bladesItem >= 1)
        prop.Blades = static_cast<std::int8_t>(bladesItem + 1);
    const int materialItem = dialog.Int(kMaterial);
    if (materialItem >= 1)
        prop.Material = static_cast<std::int8_t>(materialItem - 1);
    prop.Exhaust = dialog.Logical(kThruHubExhaust) ? 0 : 1;
    prop.SurfacePiercing = dialog.Logical(kSurfacePiercing);
    prop.Coaxial = dialog.Logical(kCoaxial);
    const std::string seriesText = platform::TrimBoth(dialog.Text(kSeries));
    for (const records::PitchGroup& group : records::PitchGroupTable) {
        if (platform::TrimBoth(group.Text.Utf8()) == seriesText) {
            prop.Series = group.Number;
            break;
        }
    }

    // The power range is checked before any carry-over writes a record, so
    // that a refused OK leaves the database as it was.
    if (powerTo < powerFrom) {
        ShowDialogError(kWrongPower);
        return;
    }
    prop.MinMotorPower = PowerValue(powerFrom);
    prop.MaxMotorPower = PowerValue(powerTo);

    Problems = CarryOverProblems{};
    const int count = std::min(records::PropCount, static_cast<int>(records::ProjectProps.size()));
    const int current = solvers::PropIndex;
    if (dialog.Logical(kAllSeries) && AskYesNo(kAllSeriesQuestion, kAllSeriesCaption)) {
        for (int i = 1; i <= count; ++i)
            records::ProjectProps[static_cast<std::size_t>(i - 1)].Series = prop.Series;
        for (int i = 1; i <= count; ++i)
            RewriteProjectPropRecord(i);
    }
    if (dialog.Logical(kAllData) &&
        AskYesNo(std::string(core::Tr(kAllDataQuestion)), std::string(core::Tr(core::kWarningCaption)))) {
        for (int i = 1; i <= count; ++i) {
            if (i == current)
                continue;
            records::PropRecord& other = records::ProjectProps[static_cast<std::size_t>(i - 1)];
            other.SurfacePiercing = prop.SurfacePiercing;
            other.Coaxial = prop.Coaxial;
            other.Material = prop.Material;
            other.Blades = prop.Blades;
            other.C0 = prop.C0;
            other.C1 = prop.C1;
            other.C2 = prop.C2;
            other.C3 = prop.C3;
            other.C4 = prop.C4;
            other.P = prop.P;
            other.Exhaust = prop.Exhaust;
            RewriteProjectPropRecord(i);
        }
    }
    if (dialog.Logical(kAllPower) &&
        AskYesNo(std::string(core::Tr(kAllPowerQuestion)), std::string(core::Tr(core::kWarningCaption)))) {
        for (int i = 1; i <= count; ++i) {
            if (i == current)
                continue;
            records::PropRecord& other = records::ProjectProps[static_cast<std::size_t>(i - 1)];
            other.MinMotorPower = prop.MinMotorPower;
            other.MaxMotorPower = prop.MaxMotorPower;
            RewriteProjectPropRecord(i);
        }
    }
    if (dialog.Logical(kAllNames)) {
        if (AskYesNo(std::string(core::Tr(kAllNamesQuestion)), std::string(core::Tr(core::kWarningCaption))))
            ChangeAllNames(prop, from, to);
    }
    // The rewritten records on the disk; a failure names the prop database.
    records::SyncRecords(records::PropUnit);
    ReportProblemList(kNamesKept, Problems.NamesKept);
    ReportProblemList(kNamesBlank, Problems.NamesBlank);
    ReportProblemList(kWritesFailed, Problems.FailedWrites);

    core::OkFlag = true;
    dialog.Exit(1);
}

}  // namespace

records::PropRecord* PropBeingEdited()
{
    const int i = solvers::PropIndex;
    if (i < 1 || i > records::PropCount || i > static_cast<int>(records::ProjectProps.size()))
        return nullptr;
    return &records::ProjectProps[static_cast<std::size_t>(i - 1)];
}

void InchFraction(double millimetres, int& whole, int& numerator, int& denominator)
{
    // Single precision, as the sizes are stored.
    const float inches = static_cast<float>(millimetres) / 25.4f;
    whole = 0;
    numerator = 0;
    denominator = 0;
    if (!(inches > 0))
        return;   // no size: nothing to divide by
    whole = static_cast<int>(inches);
    float bestError = std::numeric_limits<float>::max();
    for (int n = 0; n <= 100; ++n) {
        for (int d = 1; d <= 100; ++d) {
            const float error =
                std::fabs(1.0f - (static_cast<float>(whole) + static_cast<float>(n) / static_cast<float>(d)) / inches);
            if (error < 0.001f) {
                numerator = n;
                denominator = d;
                return;
            }
            if (error < bestError) {
                bestError = error;
                numerator = n;
                denominator = d;
            }
        }
    }
}

void ShowDialogError(const core::BiText& text)
{
    platform::ShowMessageBox(std::string(core::Tr(text)), std::string(core::Tr(core::kErrorCaption)),
                             platform::MsgButtons::Ok, platform::MsgIcon::Stop);
}

bool RenameProjectProp(int i, const std::string& name1251)
{
    if (i < 1 || i > static_cast<int>(records::ProjectProps.size()))
        return false;
    records::PropRecord& prop = records::ProjectProps[static_cast<std::size_t>(i - 1)];
    records::Name64 name;
    name.Assign(name1251);
    if (name.Trimmed().empty())
        return false;
    auto& list = records::PropList;
    if (list.NameInUse(name, prop.Key))
        return false;
    prop.Name = name;
    const int entry = list.Find(prop.Key);
    if (prop.Key != 0 && entry > 0)
        list.Names[static_cast<std::size_t>(entry - 1)] = name;
    RewriteProjectPropRecord(i);
    return true;
}

void EnablePropFields(platform::Dialog& dialog, bool coaxial)
{
    const records::PropRecord* prop = PropBeingEdited();
    const bool editable = prop != nullptr && !prop->Protected;
    dialog.Enable(kComposition, coaxial);
    for (int id : {kChangeFrom, kChangeTo, kDiameterWhole, kDiameterNum, kDiameterDen, kPitchWhole, kPitchNum,
                   kPitchDen, kDiameterMm, kPitchMm, kConvert, kPowerFrom, kPowerTo, kSurfacePiercing, kBlades,
                   kMaterial, kThruHubExhaust})
        dialog.Enable(id, !coaxial);
    dialog.Enable(kCorrection, editable && !coaxial);
    const bool several = records::PropCount > 1;
    for (int id : {kAllData, kAllPower, kAllSeries, kAllNames})
        dialog.Enable(id, !coaxial && several);
    dialog.Enable(kEditSeries, true);
    dialog.Enable(kSeries, true);
}

void ShowPropData(platform::Dialog& dialog, int part)
{
    const records::PropRecord* found = PropBeingEdited();
    if (found == nullptr)
        return;
    const records::PropRecord& prop = *found;
    if (part == 1) {
        InchValues& in = ShownInches;
        in.DiameterWhole = prop.DiameterInches;
        in.DiameterNum = prop.DiameterNum;
        in.DiameterDen = prop.DiameterNum == 0 ? 0 : prop.DiameterDen;
        in.PitchWhole = prop.PitchInches;
        in.PitchNum = prop.PitchNum;
        in.PitchDen = prop.PitchNum == 0 ? 0 : prop.PitchDen;
        dialog.SetText(kDiameterWhole, std::to_string(in.DiameterWhole));
        dialog.SetText(kDiameterNum, FractionText(in.DiameterNum));
        dialog.SetText(kDiameterDen, FractionText(in.DiameterDen));
        dialog.SetText(kPitchWhole, std::to_string(in.PitchWhole));
        dialog.SetText(kPitchNum, FractionText(in.PitchNum));
        dialog.SetText(kPitchDen, FractionText(in.PitchDen));
        return;
    }
    if (part == 2) {
        ShownSizeFields.Show(dialog, kDiameterMm, std::to_string(WholeMm(prop.Diameter)), prop.Diameter);
        ShownSizeFields.Show(dialog, kPitchMm, std::to_string(WholeMm(prop.Pitch)), prop.Pitch);
        return;
    }

    dialog.SetText(kPowerFrom, std::to_string(prop.MinMotorPower));
    dialog.SetText(kPowerTo, std::to_string(prop.MaxMotorPower));

    dialog.SetInt(kBlades, 0, platform::DlgNumItems);
    for (const char* blades : {"2", "3", "4", "5"})
        dialog.SetText(kBlades, blades, platform::DlgAddString);
    // Blades 0 or 1 show "3"; more than 5 show none (and OK keeps them).
    const int bladesItem = prop.Blades - 1 <= 0 ? 2 : (prop.Blades <= 5 ? prop.Blades - 1 : 0);
    dialog.SetInt(kBlades, bladesItem);

    // The biplane (code 4) is not offered: it shows none and OK keeps it.
    dialog.SetInt(kMaterial, 0, platform::DlgNumItems);
    for (int code = 0; code < 4; ++code)
        dialog.SetText(kMaterial, core::Tr(records::PropMaterialText[code]), platform::DlgAddString);
    dialog.SetInt(kMaterial, prop.Material >= 0 && prop.Material < 4 ? prop.Material + 1 : 0);

    dialog.SetLogical(kThruHubExhaust, prop.Exhaust == 0);
    dialog.SetLogical(kSurfacePiercing, prop.SurfacePiercing);
    dialog.SetLogical(kCoaxial, prop.Coaxial);
    dialog.SetLogical(kAllData, false);
    dialog.SetLogical(kAllPower, false);

    dialog.SetInt(kSeries, 0, platform::DlgNumItems);
    std::string seriesText;
    for (const records::PitchGroup& group : records::PitchGroupTable) {
        const std::string text = platform::TrimBoth(group.Text.Utf8());
        dialog.SetText(kSeries, text, platform::DlgAddString);
        if (group.Number == prop.Series && seriesText.empty())
            seriesText = text;
    }
    // A series that is no pitch group shows blank; OK then keeps it.
    dialog.SetInt(kSeries, 0);
    const int items = dialog.Int(kSeries, platform::DlgNumItems);
    for (int k = 1; k <= items && !seriesText.empty(); ++k) {
        if (dialog.Text(kSeries, k) == seriesText) {
            dialog.SetInt(kSeries, k);
            break;
        }
    }
    dialog.SetText(kSeries, seriesText);

    dialog.SetLogical(kAllSeries, false);
    dialog.SetText(kPendingMark, " ");
    dialog.SetLogical(kProtection, prop.Protected);
    dialog.SetLogical(kAllNames, false);
    EnablePropFields(dialog, prop.Coaxial);
}

void PropDataCallback(platform::Dialog& dialog, int controlId, int /*reason*/)
{
    if (platform::MessageBoxOpen)
        return;
    records::PropRecord* prop = PropBeingEdited();
    if (prop == nullptr) {
        core::OkFlag = false;
        dialog.Exit(2);
        return;
    }
    switch (controlId) {
    case kDiameterWhole:
    case kDiameterNum:
    case kDiameterDen:
    case kPitchWhole:
    case kPitchNum:
    case kPitchDen:
        dialog.SetText(kPendingMark, "?");
        return;
    case kCoaxial:
        prop->Coaxial = dialog.Logical(kCoaxial);
        EnablePropFields(dialog, prop->Coaxial);
        return;
    case kComposition:
        if (dialog.Text(kPendingMark) == "?")
            return;
        CoaxialCompositionDialog();
        if (!core::OkFlag)
            return;
        ComposeCoaxialProp(*prop);
        dialog.SetText(kName, prop->Name.Utf8());
        ShowPropData(dialog, 1);
        ShowPropData(dialog, 2);
        ShowPropData(dialog, 3);
        return;
    case kHelp:
        core::HelpTopic = "/Dialog/editprop.htm";
        core::ShowHelp();
        return;
    case kConvert:
        ConvertInches(dialog, *prop);
        return;
    case 2:
        core::OkFlag = false;
        dialog.Exit(2);
        return;
    case 1:
        AcceptPropData(dialog, *prop);
        return;
    default:
        return;
    }
}

void PropDataDialog()
{
    records::PropRecord* prop = PropBeingEdited();
    if (prop == nullptr) {
        core::OkFlag = false;
        return;
    }
    PropDataBackup = *prop;
    ShownSizeFields.Clear();

    platform::Dialog dialog;
    dialog.Init(core::Language == 2 ? kPropDataDialogEn : kPropDataDialogRu);
    dialog.SetText(kDbPath, platform::TrimBoth(records::PropDbPath));
    dialog.SetText(kName, prop->Name.Utf8());
    ShowPropData(dialog, 1);
    ShowPropData(dialog, 2);
    ShowPropData(dialog, 3);
    for (int id : {1, 2, kConvert, kComposition, kCoaxial, kHelp, kDiameterWhole, kDiameterNum, kDiameterDen,
                   kPitchWhole, kPitchNum, kPitchDen})
        dialog.SetCallback(id, PropDataCallback);
    // A dialog that cannot be shown counts as cancelled.
    const bool accepted = dialog.RunModal() == 1;
    dialog.Release();

    records::PropRecord* edited = PropBeingEdited();
    if (edited == nullptr) {
        core::OkFlag = false;
        return;
    }
    records::PropRecord& entry = *edited;
    if (!accepted) {
        core::OkFlag = false;
        entry = PropDataBackup;
        return;
    }
    core::OkFlag = true;
    records::Name64 typed;
    typed.SetUtf8(core::EditedPropName);
    const records::PropRecord& before = PropDataBackup;
    const bool changed = entry.Diameter != before.Diameter || entry.Pitch != before.Pitch ||
                         entry.Blades != before.Blades || entry.Material != before.Material ||
                         entry.Exhaust != before.Exhaust || !(typed == before.Name);
    core::UpgradeNeeded = changed;
    entry.Edited = changed;
}

void ResetPropDataDialogState()
{
    ShownInches = InchValues{};
    PropDataBackup = records::PropRecord{};
    ShownSizeFields.Clear();
    Problems = CarryOverProblems{};
}

}  // namespace editors
