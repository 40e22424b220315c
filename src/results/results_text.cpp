#include "results/results_text.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <vector>

#include "core/bitext.h"
#include "core/speed_units.h"
#include "core/state.h"
#include "core/status.h"
#include "core/trim_number.h"
#include "platform/fortran_format.h"
#include "platform/text.h"
#include "records/state.h"
#include "solvers/geometry.h"
#include "solvers/mass_balance.h"
#include "solvers/result_tables.h"
#include "solvers/state.h"
#include "solvers/working_points.h"

namespace results {

std::array<ResultsTextColumnRecord, 3> ResultsTextColumn{};

namespace {

// Labels, units and decimals of the 20 rows (units of row 1 are the speed
// unit's name, filled at run time).  Units as shown: trailing blanks
// removed, so the Russian rpm unit keeps its leading blank (" /мин").
struct RowText {
    const char* labelRu;
    const char* labelEn;
    const char* unitRu;
    const char* unitEn;
    int decimals;
};

constexpr RowText kRows[21] = {
    {"", "", "", "", 0},
    {"Скорость", "Speed", "", "", 1},
    {"Обороты", "RPM", " /мин", "RPM", 0},
    {"Упор", "Thrust", "кГ", "kG", 1},
    {"Мощность на коленвалу", "Crankshaft power", "лс", "HP", 1},
    {"Время разгона", "Time to max.", "с", "s", 1},
    {"Время вых. на глис.", "Time to plane", "с", "s", 1},
    {"ЦТ груза", "Payload CG", "%", "%", 0},
    {"Наклон вала", "Shaft angle", "°", "°", 1},
    {"Погруж. винта", "Prop immersion", "%", "%", 1},
    {"Угол атаки", "Trim", "°", "°", 2},
    {"Угол атаки начала дельфин.", "Threshold porpoising trim", "°", "°", 2},
    {"Число кавитации", "Cavitation number", "", "", 3},
    {"КПД винта", "Prop efficiency", "", "", 3},
    {"Отн. скольжение винта", "Rel. prop slip", "", "", 3},
    {"Расход горючего", "Fuel consumption", "л/ч", "LPH", 1},
    {"Путевой расход", "Fuel per distance", "л/км", "LPKM", 3},
    {"Путь на литре", "Distance per fuel", "км/л", "KMPL", 1},
    {"Нагрузка двигателя", "Engine load", "%", "%", 1},
    {"Смоченная площадь", "Wetted area", "м2", "m2", 2},
    {"Заглубление АКП", "Deepening of the AVP", "мм", "mm", 0},
};

// The rows of the block, in page order (7, 8, 9 and 20 are the mounting
// lines above it).
constexpr int kBlockRows[16] = {1, 2, 3, 4, 5, 6, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
constexpr int kMountingRows[4] = {7, 8, 9, 20};

ResultsTextRow& Row(int column, int row)
{
    return ResultsTextColumn[static_cast<std::size_t>(column)].Rows[static_cast<std::size_t>(row)];
}

void Set(int column, int row, std::optional<double> value)
{
    ResultsTextRow& r = Row(column, row);
    r.NotAvailable = !value || !std::isfinite(*value);
    r.Value = r.NotAvailable ? 0.0f : static_cast<float>(*value);
}

// a / b, none when b is not positive (or either is missing).
std::optional<double> Ratio(std::optional<double> a, std::optional<double> b, double scale = 1.0)
{
    if (!a || !b || !(*b > 0))
        return std::nullopt;
    return *a / *b * scale;
}

std::optional<double> Stored(int column, int row)
{
    const ResultsTextRow& r = Row(column, row);
    if (r.NotAvailable)
        return std::nullopt;
    return static_cast<double>(r.Value);
}

// The porpoising-limit trim a run stores, and interpolates between points,
// where porpoising detection is off (the RUZ model, or Savitsky with the
// option cleared): 1e8 deg, far above any trim a boat runs at.
constexpr double kPorpoisingOffTrim = 1e8;

// The porpoising-limit trim of a row: none where the run had detection off
// (the mark would fill the nine places with asterisks), so that the row
// reads "N/A" as other figures without meaning do.
std::optional<double> PorpoisingLimit(std::optional<double> trim)
{
    if (!trim || !(*trim < 0.5 * kPorpoisingOffTrim))
        return std::nullopt;
    return trim;
}

// Step 1 and 4: labels, formats and units of both columns.
void WriteRowTexts()
{
    const core::SpeedUnit& unit = core::CurrentSpeedUnit();
    for (int c = 1; c <= 2; ++c)
        for (int i = 1; i <= 20; ++i) {
            ResultsTextRow& r = Row(c, i);
            r = ResultsTextRow{};
            r.LabelRu = kRows[i].labelRu;
            r.LabelEn = kRows[i].labelEn;
            r.UnitRu = i == 1 ? platform::TrimRight(unit.name.ru) : kRows[i].unitRu;
            r.UnitEn = i == 1 ? platform::TrimRight(unit.name.en) : kRows[i].unitEn;
            r.Format = "(F9." + std::to_string(kRows[i].decimals) + ")";
        }
}

bool InTable2Range(int payload, int prop, int payloads, int props)
{
    return payload >= 1 && payload <= payloads && prop >= 1 && prop <= props;
}

// The payload's centre of gravity as a fraction of the hull length, in
// percent, for the page's payload: the position at which this payload gives
// the overall centre of gravity its working point was balanced at (the Drag
// run's, without a working point).  The option itself holds the figure of
// whichever payload was computed last, or of the mean payload after the
// chart text box: shown here it would name another payload than the page.
double PagePayloadCg(int payload, const solvers::PointRecord* wp)
{
    const double option = 100.0 * static_cast<double>(solvers::CalcOptions.PayloadCgFraction);
    if (payload < 1 || static_cast<std::size_t>(payload) > solvers::PayloadList.size())
        return option;
    double overall = 0.0;
    const auto& table = solvers::ResistanceTable;
    if (wp != nullptr && !wp->NoWorkingPoint)
        overall = wp->CgX;
    else if (table.SpeedPoints() >= 1 && payload <= table.Payloads() && table.Props() >= 1)
        overall = table(1, payload, 1).CgX;
    else
        return option;
    const records::HullRecord& hull = records::CurrentHull;
    const double motorsWeight = solvers::CalcOptions.DriveCount * static_cast<double>(records::CurrentMotor.Weight);
    const double motorX = solvers::DriveEntry.empty() ? 0.0 : solvers::DriveEntry.front().MotorPoint().Frame.x;
    return 100.0 * solvers::PayloadCgFromOverall(solvers::PayloadList[static_cast<std::size_t>(payload - 1)].Payload,
                                                 overall, hull.Lcg, motorX, hull.EmptyWeight, motorsWeight,
                                                 hull.Length, solvers::CalcOptions.PayloadCgFraction);
}

// Step 2: the working-point column and the rows both columns share.
void FillWotColumn(int payload, int prop)
{
    const auto& wpTable = solvers::WorkingPointRecord;
    const solvers::PointRecord* wp =
        InTable2Range(payload, prop, wpTable.Payloads(), wpTable.Props()) ? &wpTable(payload, prop) : nullptr;
    const auto& accTable = solvers::AccelRecord;
    const solvers::AccelerationRecord* acc =
        InTable2Range(payload, prop, accTable.Payloads(), accTable.Props()) ? &accTable(payload, prop) : nullptr;
    const auto field = [&](float solvers::PointRecord::*member) -> std::optional<double> {
        if (!wp)
            return std::nullopt;
        return static_cast<double>(wp->*member);
    };

    // Speed in the chosen unit: the single-precision product, as every speed
    // the program shows.
    if (wp)
        Set(1, 1, static_cast<double>(wp->SpeedKmh * core::CurrentSpeedUnit().factor));
    else
        Set(1, 1, std::nullopt);
    Set(1, 2, field(&solvers::PointRecord::Rpm));
    Set(1, 3, field(&solvers::PointRecord::Thrust));
    Set(1, 4, field(&solvers::PointRecord::AvailablePower));
    Set(1, 5, acc ? std::optional<double>(acc->TimeToMax) : std::nullopt);
    Set(1, 6, acc ? std::optional<double>(acc->TimeToPlane) : std::nullopt);
    Set(1, 10, field(&solvers::PointRecord::Trim));
    Set(1, 11, PorpoisingLimit(field(&solvers::PointRecord::PorpoisingTrim)));
    Set(1, 12, field(&solvers::PointRecord::CavitationNumber));
    Set(1, 13, field(&solvers::PointRecord::PropEfficiency));
    Set(1, 14, field(&solvers::PointRecord::Slip));
    Set(1, 15, field(&solvers::PointRecord::FuelRate));
    // Litres per km and km per litre of the working point: no figure for a
    // missing working point (speed -1) or a zero fuel rate.
    Set(1, 16, Ratio(Stored(1, 15), field(&solvers::PointRecord::SpeedKmh)));
    Set(1, 17, Ratio(field(&solvers::PointRecord::SpeedKmh), Stored(1, 15)));
    Set(1, 18, 100.0);
    Set(1, 19, field(&solvers::PointRecord::WettedArea));

    // Mounting rows, the same in both columns.
    const std::optional<double> cg = PagePayloadCg(payload, wp);
    const std::optional<double> shaft = field(&solvers::PointRecord::ShaftAngle);
    std::optional<double> immersion;
    if (!solvers::DriveDisc.empty())
        immersion = Ratio(static_cast<double>(solvers::DriveDisc.front().ImmersedArea),
                          static_cast<double>(solvers::DriveDisc.front().DiscArea), 100.0);
    const std::optional<double> plate = static_cast<double>(solvers::PlateZ) * 1000.0;
    for (int c = 1; c <= 2; ++c) {
        Set(c, 7, cg);
        Set(c, 8, shaft);
        Set(c, 9, immersion);
        Set(c, 20, plate);
    }
}

// Step 3: the cruising column, looked up on the speed grid of the pair.
void FillCruiseColumn(int payload, int prop)
{
    const auto& table = solvers::ResistanceTable;
    const bool inTable = payload >= 1 && payload <= table.Payloads() && prop >= 1 && prop <= table.Props();
    const int n = inTable ? std::max(table.SpeedPoints(), 0) : 0;
    std::vector<float> x(static_cast<std::size_t>(n));
    for (int k = 1; k <= n; ++k)
        x[static_cast<std::size_t>(k - 1)] = table(k, payload, prop).SpeedKmh;
    const double cruise = solvers::CruiseSpeed;
    const auto lookup = [&](float solvers::PointRecord::*member) -> std::optional<double> {
        if (n == 0)
            return std::nullopt;
        std::vector<float> y(static_cast<std::size_t>(n));
        for (int k = 1; k <= n; ++k)
            y[static_cast<std::size_t>(k - 1)] = table(k, payload, prop).*member;
        return solvers::QuadLookup(n, x.data(), y.data(), cruise);
    };

    Set(2, 1, static_cast<double>(solvers::CruiseSpeed * core::CurrentSpeedUnit().factor));
    Set(2, 2, lookup(&solvers::PointRecord::Rpm));
    Set(2, 3, lookup(&solvers::PointRecord::Drag));
    Set(2, 4, lookup(&solvers::PointRecord::RequiredPower));
    // No acceleration run ends at the cruising speed.
    Set(2, 5, std::nullopt);
    Set(2, 6, std::nullopt);
    Set(2, 10, lookup(&solvers::PointRecord::Trim));
    Set(2, 11, PorpoisingLimit(lookup(&solvers::PointRecord::PorpoisingTrim)));
    Set(2, 12, lookup(&solvers::PointRecord::CavitationNumber));
    Set(2, 13, lookup(&solvers::PointRecord::PropEfficiency));
    Set(2, 14, lookup(&solvers::PointRecord::Slip));
    Set(2, 15, lookup(&solvers::PointRecord::FuelRate));
    Set(2, 16, Ratio(Stored(2, 15), cruise));
    Set(2, 17, Ratio(cruise, Stored(2, 15)));
    // The engine load: the power needed at the cruising speed against the
    // power at the working point; none without a working point (power -1).
    std::optional<double> wotPower;
    const auto& wpTable = solvers::WorkingPointRecord;
    if (InTable2Range(payload, prop, wpTable.Payloads(), wpTable.Props()))
        wotPower = static_cast<double>(wpTable(payload, prop).AvailablePower);
    Set(2, 18, Ratio(Stored(2, 4), wotPower, 100.0));
    Set(2, 19, lookup(&solvers::PointRecord::WettedArea));
}

std::string Mark(bool edited)
{
    return edited ? "*" : " ";
}

// A mass in kg of the payload list: nine places, no decimals, trimmed.
std::string MassText(std::optional<double> kg)
{
    if (!kg)
        return "N/A";
    return core::TrimmedNumber(platform::FormatF(*kg, 9, 0));
}

void AddLine(int skip, const std::string& ru, const std::string& en)
{
    core::AddStatusLine(skip, core::BiText{ru, en});
}

}  // namespace

std::string ResultsNumberText(const ResultsTextRow& row)
{
    if (row.NotAvailable || !std::isfinite(row.Value))
        return "N/A";
    const std::size_t point = row.Format.find('.');
    const int decimals = point != std::string::npos && point + 1 < row.Format.size() ? row.Format[point + 1] - '0' : 0;
    return core::TrimmedNumber(platform::FormatF(static_cast<double>(row.Value), 9, decimals));
}

void WriteResultsText(int payload, int prop)
{
    // Steps 1 to 4: the columns.
    WriteRowTexts();
    FillWotColumn(payload, prop);
    FillCruiseColumn(payload, prop);

    // Step 5 to 8: the header.
    int W = 0;
    const std::string hull = records::CurrentHull.Name.Utf8() + Mark(records::CurrentHull.Edited);
    core::ShowStatus(core::BiText{" Корпус:  " + hull, " Hull:  " + hull});

    const std::string drives = platform::TrimBoth(platform::FormatI(solvers::CalcOptions.DriveCount, 2));
    const std::string motor =
        records::CurrentMotor.Name.Utf8() + Mark(records::CurrentMotor.Edited) + " x" + drives;
    AddLine(0, " Мотор:  " + motor, " Motor:  " + motor);

    const int props = std::min(records::PropCount, static_cast<int>(records::ProjectProps.size()));
    std::string propName;
    if (prop >= 1 && prop <= props) {
        const records::PropRecord& p = records::ProjectProps[static_cast<std::size_t>(prop - 1)];
        propName = p.Name.Utf8() + Mark(p.Edited);
    }
    AddLine(0, " Винт:  " + propName, " Prop:  " + propName);

    std::optional<double> payloadKg, massKg;
    if (payload >= 1 && payload <= static_cast<int>(solvers::PayloadList.size())) {
        const solvers::PayloadEntry& e = solvers::PayloadList[static_cast<std::size_t>(payload - 1)];
        payloadKg = e.Payload;
        massKg = e.TotalMass;
    }
    AddLine(0, " Загрузка:  " + MassText(payloadKg) + " кГ", " Payload:   " + MassText(payloadKg) + " kG");
    AddLine(0, " Водоизмещение:  " + MassText(massKg) + " кГ", " Displacement:   " + MassText(massKg) + " kG");

    // Step 9: the mounting lines, in the current language only.
    const bool english = core::Language == 2;
    for (int i : kMountingRows) {
        const ResultsTextRow& r = Row(1, i);
        const std::string number = ResultsNumberText(r);
        // A missing figure stands alone: "N/A%" would read as a value.
        const std::string unit = r.NotAvailable ? "" : (english ? r.UnitEn : r.UnitRu);
        const std::string text = " " + (english ? r.LabelEn : r.LabelRu) + " " + number + unit;
        core::AddStatusLine(0, text);
    }
    const short y0 = core::StatusPosition.y;

    // Step 10: the label column.
    core::AddStatusLine(1, "");
    for (int i : kBlockRows) {
        const ResultsTextRow& r = Row(1, i);
        const bool unitless = i == 12 || i == 13 || i == 14;
        AddLine(0, unitless ? r.LabelRu : r.LabelRu + ", " + r.UnitRu,
                unitless ? r.LabelEn : r.LabelEn + ", " + r.UnitEn);
        W = std::max(W, static_cast<int>(core::StatusLineWidth));
    }

    // Step 11: the value columns, each 10 pixels right of the widest line
    // before it, their titles on the line of the label column's empty line.
    static const core::BiText kTitles[3] = {
        {"", ""}, {"Для полного газа:  ", "For WOT:  "}, {"Для крейсерской скорости:  ", "For cruising speed:  "}};
    for (int c = 1; c <= 2; ++c) {
        core::StatusPosition.x = static_cast<short>(core::StatusPosition.x + W + 10);
        core::StatusPosition.y = y0;
        core::AddStatusLine(1, kTitles[c]);
        W = core::StatusLineWidth;
        for (int i : kBlockRows) {
            core::AddStatusLine(0, ResultsNumberText(Row(c, i)));
            W = std::max(W, static_cast<int>(core::StatusLineWidth));
        }
    }
}

void ResetResultsTextState()
{
    ResultsTextColumn = {};
}

}  // namespace results
