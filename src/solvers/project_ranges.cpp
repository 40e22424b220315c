#include "solvers/project_ranges.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "core/state.h"
#include "platform/msgbox.h"
#include "solvers/drive_layout.h"
#include "solvers/state.h"

namespace solvers {

namespace {

using records::ValueRange;

// One project value, its range as the message writes it, and how it is put
// back to its start value.
struct ProjectValue {
    core::BiText field;
    double value;
    ValueRange range;
    const char* low;
    const char* high;
    const char* start;
    std::function<void()> reset;
};

// The options dialog: payloads in whole kG of six characters (a payload
// derived from a given boat weight may be below 0); the water and air limits
// its Apply demands; the centre of gravity in whole millimetres of six
// digits, no sign: its X and Z fields take nothing else, so a value below 0
// would show there as a text their own Apply refuses.  The hinges of the
// drive layout are signed millimetres of six characters.
constexpr ValueRange kPayload{-99999, 999999};
constexpr ValueRange kCgMillimetres{0, 999.999};
constexpr ValueRange kWaterTemperature{0, 40};
constexpr ValueRange kAirPressure{700, 800};
constexpr ValueRange kAirTemperature{-50, 50};
constexpr ValueRange kHumidity{0, 100};
constexpr ValueRange kMillimetres{-99.999, 999.999};
// The additional parameters' spins: 1 to 4.
constexpr ValueRange kSpeedSpin{1, 4};
// The drive layout: the shaft-keel angle as Apply limits it, the hinges in
// whole millimetres of six characters, the plate area in whole square
// centimetres of six digits, no sign (the range of the motor's plate area).
constexpr ValueRange kShaftAngle{-45, 45};
constexpr ValueRange kPlateArea{0, 99.9999};
// Calc > Model: RUZ or Savitsky.
constexpr ValueRange kModel{DragModelRuz, DragModelSavitsky};
// A sea-trial test holds 1 to 127 motors (a signed byte), and a project
// made from a test takes its count from it.
constexpr ValueRange kTestDrives{1, 127};

// With testDrives, the number of drives too, as a test record holds it.
std::vector<ProjectValue> ProjectValues(bool testDrives)
{
    auto& o = CalcOptions;
    auto& s = SolverState;
    auto& env = Environment;
    const CalcOptionsRecord start;
    std::vector<ProjectValue> values = {
        {{"Диапазон полезн. загрузки: От, кг", "Payload range: From, kg"}, o.PayloadMin, kPayload, "-99999", "999999",
         "100", [start] { CalcOptions.PayloadMin = start.PayloadMin; }},
        {{"Диапазон полезн. загрузки: До, кг", "Payload range: To, kg"}, o.PayloadMax, kPayload, "-99999", "999999",
         "500", [start] { CalcOptions.PayloadMax = start.PayloadMax; }},
        {{"Координаты ЦТ: X, мм", "CG coordinates: X, mm"}, s.Xg, kCgMillimetres, "0", "999999", "0",
         [] { SolverState.Xg = 0; }},
        {{"Координаты ЦТ: Z, мм", "CG coordinates: Z, mm"}, s.Vcg, kCgMillimetres, "0", "999999", "0",
         [] {
             SolverState.Vcg = 0;
             SolverState.Zg = 0;
         }},
        {{"Вода: Температура, С", "Water: Temperature, C"}, static_cast<double>(env.ProjectWater.Temperature), kWaterTemperature, "0", "40",
         "15",
         [] {
             Environment.ProjectWater.Temperature = DefaultWater.Temperature;
             Environment.Water.Temperature = DefaultWater.Temperature;
         }},
        {{"Воздух: Атм. давление, мм рт.ст.", "Air: Pressure, mmHg"}, static_cast<double>(env.ProjectAir.Pressure), kAirPressure, "700",
         "800", "760",
         [] {
             Environment.ProjectAir.Pressure = DefaultAir.Pressure;
             Environment.Air.Pressure = DefaultAir.Pressure;
         }},
        {{"Воздух: Температура, С", "Air: Temperature, C"}, static_cast<double>(env.ProjectAir.Temperature), kAirTemperature, "-50", "50",
         "18",
         [] {
             Environment.ProjectAir.Temperature = DefaultAir.Temperature;
             Environment.Air.Temperature = DefaultAir.Temperature;
         }},
        {{"Воздух: Отн. влажность, %", "Air: Rel. humidity, %"}, static_cast<double>(env.ProjectAir.Humidity), kHumidity, "0", "100", "60",
         [] {
             Environment.ProjectAir.Humidity = DefaultAir.Humidity;
             Environment.Air.Humidity = DefaultAir.Humidity;
         }},
        {{"Расчётный диапазон скорости: от", "Estimated speed range: from"}, static_cast<double>(o.SpeedMinDivisor), kSpeedSpin, "1", "4",
         "2", [start] { CalcOptions.SpeedMinDivisor = start.SpeedMinDivisor; }},
        {{"Расчётный диапазон скорости: до", "Estimated speed range: to"}, static_cast<double>(o.SpeedMaxFactor), kSpeedSpin, "1", "4", "2",
         [start] { CalcOptions.SpeedMaxFactor = start.SpeedMaxFactor; }},
    };
    // The drive layout.  A project without a layout yet has 0 drives (its
    // dialog makes one when it opens); a test of 0 motors is refused when it
    // is loaded, so the count becomes 1 as the project file stores it.
    if (testDrives)
        values.push_back({{"Число моторов", "Number of motors"}, static_cast<double>(o.DriveCount), kTestDrives, "1",
                          "127", "1", [] { ResizeDriveArrays(1); }});
    values.push_back({{"Угол между валом и килём, °", "Shaft - keel angle, °"}, s.ShaftAngle, kShaftAngle, "-45",
                      "45", "0", [] { SolverState.ShaftAngle = 0; }});
    const core::BiText hingeNames[3] = {{"Координаты шарнира: X, мм", "Hinge coordinates: X, mm"},
                                        {"Координаты шарнира: Y, мм", "Hinge coordinates: Y, mm"},
                                        {"Координаты шарнира: Z, мм", "Hinge coordinates: Z, mm"}};
    for (std::size_t j = 0; j < DriveEntry.size(); ++j) {
        const Coord3& h = DriveEntry[j].Hinge().Frame;
        float Coord3::*const coords[3] = {&Coord3::x, &Coord3::y, &Coord3::z};
        for (std::size_t k = 0; k < 3; ++k) {
            float Coord3::*const coord = coords[k];
            values.push_back({hingeNames[k], h.*coord, kMillimetres, "-99999", "999999", "0", [j, coord] {
                                  if (j < DriveEntry.size())
                                      DriveEntry[j].Hinge().Frame.*coord = 0;
                              }});
        }
    }
    values.push_back({{"Антикавитационная пластина: Площадь, кв.см", "Anti ventilation plate: Area, sq.cm"},
                      ProjectLeg.PlateArea, kPlateArea, "0", "999999", "0", [] { ProjectLeg.PlateArea = 0; }});
    values.push_back({{"Модель сопротивления", "Drag Model"}, static_cast<double>(o.DragModel), kModel, "1", "2",
                      "2", [start] { CalcOptions.DragModel = start.DragModel; }});
    return values;
}

// The values out of range named in one error box and set to their start
// values; false when there was one.
bool NamedAndReset(const std::vector<ProjectValue>& values)
{
    std::string text;
    for (const ProjectValue& v : values) {
        if (v.range.Holds(v.value))
            continue;
        // The value itself is not written: it may be no number.
        text += std::string(core::Tr("Проект: значение поля \"", "Project: the value of \"")) +
                std::string(core::Tr(v.field)) +
                std::string(core::Tr("\" вне пределов ", "\" lies outside ")) + v.low + " .. " + v.high +
                std::string(core::Tr("; оно заменено на ", "; it is set to ")) + v.start + ".\n";
        v.reset();
    }
    if (text.empty())
        return true;
    core::ProjectSaved = false;
    text += std::string(core::Tr("Проверьте значения в диалогах команды Расчёт > Сопротивление (модель: Расчёт > Модель).",
                                 "Check the values in the dialogs of Calc > Drag (the model with Calc > Model)."));
    platform::ShowMessageBox(text, std::string(core::Tr(core::kErrorCaption)), platform::MsgButtons::Ok,
                             platform::MsgIcon::Stop);
    return false;
}

}  // namespace

std::vector<ProjectValueOutOfRange> ProjectValuesOutOfRange()
{
    std::vector<ProjectValueOutOfRange> out;
    for (const ProjectValue& v : ProjectValues(false))
        if (!v.range.Holds(v.value))
            out.push_back({{v.field, v.low, v.high}, v.start});
    return out;
}

bool ProjectValuesInRange()
{
    return NamedAndReset(ProjectValues(false));
}

bool ProjectValuesInRangeForTest()
{
    if (!NamedAndReset(ProjectValues(true)))
        return false;
    // A test keeps the centre of gravity in whole hundredths of a metre in
    // 16 bits (the shaft angle too, whose range lies well inside): up to
    // 327.67 m, where the project's own range goes further, so a value past
    // the test's is refused here, and the project keeps it.  Below 0 the
    // project's own range has named it already.
    constexpr records::ValueRange kTestCg{-99.99, records::kHundredthsHigh};
    struct TestValue {
        core::BiText field;
        double metres;
    };
    const TestValue values[] = {
        {{"Координаты ЦТ: X, мм", "CG coordinates: X, mm"}, SolverState.Xg},
        {{"Координаты ЦТ: Z, мм", "CG coordinates: Z, mm"}, SolverState.Vcg},
    };
    for (const TestValue& v : values) {
        if (kTestCg.Holds(v.metres))
            continue;
        platform::ShowMessageBox(
            std::string(core::Tr("Замер хранит значение поля \"", "A sea trial holds the value of \"")) +
                std::string(core::Tr(v.field)) + std::string(core::Tr("\" только в пределах ", "\" only within ")) +
                "-99990 .. 327670" + std::string(core::Tr(". Замер не записан.", ". The trial is not written.")),
            std::string(core::Tr(core::kErrorCaption)), platform::MsgButtons::Ok, platform::MsgIcon::Stop);
        return false;
    }
    return true;
}

}  // namespace solvers
