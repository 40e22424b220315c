/*
 * Builds a plain-text report that sets the inputs and result of a calculation beside the values
 * recorded for one test of the sample, and saves it under a name made from that test's key. The
 * calculated side is read from the shared record buffers and solver state, so the calculation must
 * have finished, and those buffers must still hold it, before a report is asked for. The section
 * writers append in turn to one text object, whose order of calls is the order of the sections.
 * Labels are converted to code page 1251 on the way in, and the finished bytes are written in one
 * go.
 */
#include "seatrials/check_report.h"

#include <cmath>
#include <string_view>

#include "core/bitext.h"
#include "core/state.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/fortran_format.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "records/state.h"
#include "solvers/result_tables.h"
#include "solvers/state.h"

namespace seatrials {

namespace {

std::string I(long long value, int width) { return platform::FormatI(value, width); }
std::string F(double value, int width, int decimals) { return platform::FormatF(value, width, decimals); }
std::string E(double value, int width, int decimals) { return platform::FormatE(value, width, decimals); }

// The report's lines in code page 1251: labels are given in UTF-8, record
// names are code page 1251 already and pass as they are.
class CheckText {
public:
    // Convert each piece once only: record names and text already converted must be joined on
    // after this call, not passed through it.
    static std::string T(std::string_view utf8) { return platform::Utf8ToCp1251(utf8); }
    // One line: a blank and the text.
    void Line(const std::string& text) { text_ += " " + text + "\r\n"; }
    void Empty() { text_ += "\r\n"; }
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

// The test's value after a calculated one.
std::string TestSuffix(const std::string& value)
{
    // The value is appended unconverted, so it must be ASCII or code page 1251 already. Its
    // padding is kept: 1.25 formatted with width 7 and 3 decimals leaves two extra blanks after
    // the colon.
    return CheckText::T(" (тест: ") + value + ")";
}

// Test numbers count from 1. Both the sample count and the container's size limit n, so the later
// index n - 1 stays inside the storage even if the two disagree.
bool InSample(int n)
{
    return n >= 1 && n <= records::TestSampleCount && n <= static_cast<int>(records::TestSample.size());
}

void WriteHulls(CheckText& r, const records::TestRecord& test)
{
    const records::HullRecord& hull = records::HullBuffer;
    r.Line(CheckText::T("Длина по скуле, м: ") + F(hull.ChineLength, 8, 3));
    r.Line(CheckText::T("Ширина на миделе, м: ") + F(hull.BottomBeam, 7, 3));
    r.Line(CheckText::T("Внеш. угол килеватости на миделе, град.: ") + F(hull.DeadriseMidship, 5, 1));
    r.Line(CheckText::T("                       на транце, град.: ") + F(hull.DeadriseTransom, 5, 1));
    // The centre of gravity comes from the solver state, not from the hull record, so it is the
    // one the calculation used.
    r.Line(CheckText::T("X ц.т., м: ") + F(solvers::CgPoint.Frame.x, 7, 3) + TestSuffix(F(test.Xg, 7, 3)));
    r.Line(CheckText::T("Z ц.т., м: ") + F(solvers::CgPoint.Frame.z, 7, 3) + TestSuffix(F(test.Zg, 7, 3)));
}

void WriteDrives(CheckText& r, const records::TestRecord& test)
{
    r.Empty();
    r.Line(CheckText::T("Привод:"));
    const int drives = solvers::CalcOptions.DriveCount;
    r.Line(CheckText::T("Число винтов в установке: ") + "   " + I(drives, 2));
    // The count printed above is the unclamped option, while the loop also stops at the size of
    // the drive array. The test has one hinge position, so its X and Z repeat for every drive; Y
    // is shown without a test value.
    for (int k = 1; k <= drives && k <= static_cast<int>(solvers::DriveEntry.size()); ++k) {
        const solvers::Coord3& hinge = solvers::DriveEntry[static_cast<std::size_t>(k - 1)].Hinge().Frame;
        r.Line(CheckText::T("Номер:                  ") + I(k, 3));
        r.Line(CheckText::T(" X шарнира, м:          ") + F(hinge.x, 7, 3) + TestSuffix(F(test.HingeX, 7, 3)));
        r.Line(CheckText::T(" Y шарнира, м:          ") + F(hinge.y, 7, 3));
        r.Line(CheckText::T(" Z шарнира, м:          ") + F(hinge.z, 7, 3) + TestSuffix(F(test.HingeZ, 7, 3)));
    }
    r.Line(CheckText::T("Вал: ") + I(solvers::LegSize, 1) + TestSuffix(I(test.Shaft, 1)));
    r.Line(CheckText::T("Угол киль-вал, °:     ") + F(solvers::SolverState.ShaftAngle, 7, 1) +
           TestSuffix(F(test.ShaftAngle, 7, 1)));
}

void WriteWeather(CheckText& r, const records::TestRecord& test)
{
    const auto& env = solvers::Environment;
    r.Empty();
    r.Line(CheckText::T("Метеоданные:"));
    r.Empty();
    r.Line(CheckText::T("Вода:"));
    const std::string water = platform::TrimRight(env.Water.Sea ? "            морская " : "            пресная ");
    const std::string tested = platform::TrimRight(test.Sea ? " морская " : "  пресная ");
    // Both words are still UTF-8 here, so the line is joined first and converted whole; TestSuffix
    // would append the test's word unconverted.
    r.Line(CheckText::T(water + " (тест: " + tested + ")"));
    r.Line(CheckText::T("            температура, С: ") + I(env.Water.Temperature, 3) + TestSuffix(I(test.Tw, 3)));
    r.Empty();
    r.Line(CheckText::T("Воздух:"));
    r.Line(CheckText::T("            температура, С: ") + I(env.Air.Temperature, 3) + TestSuffix(I(test.Ta, 3)));
    r.Line(CheckText::T("       давление, мм рт.ст.: ") + I(env.Air.Pressure, 3) + TestSuffix(I(test.mmHg, 3)));
    r.Line(CheckText::T("         отн. влажность, %: ") + I(env.Air.Humidity, 3) + TestSuffix(I(test.Rh, 3)));
}

void WriteModel(CheckText& r)
{
    const auto& options = solvers::CalcOptions;
    r.Empty();
    r.Line(CheckText::T("Модель:"));
    r.Empty();
    // The porpoising and buoyancy switches are reported only with the Savitsky model; for the
    // other one their settings are left out.
    if (options.DragModel == solvers::DragModelSavitsky) {
        r.Line(CheckText::T("Выбрана модель Савитски"));
        r.Line(CheckText::T(options.PorpoisingOn ? "Учёт дельфинирования ВКЛЮЧЁН" : "Учёт дельфинирования ВЫКЛЮЧЕН"));
        r.Line(CheckText::T(options.BuoyancyOn ? "Учёт выталкивющей силы ВКЛЮЧЁН" : "Учёт выталкивющей силы ВЫКЛЮЧЕН"));
    } else {
        r.Line(CheckText::T("Выбрана модель RUR"));
    }
}

void WriteWorkingPoints(CheckText& r, const records::TestRecord& test)
{
    // Here the shared buffer supplies the computed speed and rpm, while the test parameter
    // supplies the measured ones.
    const records::TestRecord& calc = records::TestBuffer;
    const records::PropRecord& prop = records::PropBuffer;
    r.Empty();
    r.Line(CheckText::T("РАБОЧИЕ ТОЧКИ"));
    r.Empty();
    r.Line(CheckText::T("Винт  Диаметр    Шаг   Об.к-вала Скорость"));
    r.Line(CheckText::T(" #       м        м      1/мин     км/ч"));
    r.Empty();
    // This sets the shared solver index, not a local one, and it stays 1 after the report is made.
    solvers::PropIndex = 1;
    const std::string head = I(solvers::PropIndex, 2) + "  " + F(prop.Diameter, 7, 3) + "  " + F(prop.Pitch, 7, 3);
    // A negative computed speed or rpm is a working point not found.
    if (calc.CalcKMH >= 0 && calc.CalcRPM >= 0)
        r.Line(head + "  " + F(calc.CalcRPM, 8, 2) + "  " + F(calc.CalcKMH, 8, 2));
    else
        r.Line(head + CheckText::T(" - нет рабочей точки"));
    r.Line(CheckText::T("Тест:"));
    // Same field widths as the calculated row, so both rows line up under the heading: rpm first,
    // then speed.
    r.Line(I(solvers::PropIndex, 2) + "  " + F(test.D, 7, 3) + "  " + F(test.H, 7, 3) + "  " + F(test.RPM, 8, 2) +
           "  " + F(test.KMH, 8, 2));
}

}  // namespace

std::string CheckReportName(std::int32_t key)
{
    return "Check_" + std::to_string(key) + ".txt";
}

// Returns an empty string when n is outside the sample. The stamp goes in unconverted, so it must
// be ASCII or code page 1251.
std::string CheckReportText(int n, const std::string& stamp)
{
    if (!InSample(n))
        return {};
    const records::TestRecord& test = records::TestSample[static_cast<std::size_t>(n - 1)];
    const records::PropRecord& prop = records::PropBuffer;
    CheckText r;
    r.Empty();
    r.Line(stamp);
    r.Empty();
    // The first number is the key of the sample's test, the second that of the record in the
    // buffer, so a reader can see whether the two belong together.
    r.Line(CheckText::T("Тест: ") + I(test.I, 5) + CheckText::T(" расчёт для теста: ") + I(records::TestBuffer.I, 5));

    r.Empty();
    r.Line(CheckText::T("Коррекция: "));
    r.Empty();
    const struct {
        const char* label;
        float value;
    } coefficients[] = {{"C0: ", prop.C0}, {"C1: ", prop.C1}, {"C2: ", prop.C2},
                        {"C3: ", prop.C3}, {"C4: ", prop.C4}, {" P: ", prop.P}};
    for (const auto& c : coefficients)
        r.Line(std::string(c.label) + " " + E(c.value, 9, 3));

    r.Empty();
    r.Line(CheckText::T("ИСХОДНЫЕ ДАННЫЕ"));
    r.Line(CheckText::T("Корпус: ") + records::HullBuffer.Name.Trimmed() + TestSuffix(test.Hull.Trimmed()));
    r.Line(CheckText::T("Мотор:  ") + records::MotorBuffer.Name.Trimmed() + TestSuffix(test.Mot.Trimmed()));
    r.Line(CheckText::T("Винт:   ") + prop.Name.Trimmed() + TestSuffix(test.Prop.Trimmed()));
    // The calculated payload is rounded to whole kilograms, halves away from zero, while the
    // test's keeps two decimals: 412.5 in both gives 413 against 412.50. Trimming removes the
    // padding inside the brackets.
    r.Line(CheckText::T("Полезная загрузка, вкл. топливо, кГ: ") +
           I(std::lround(static_cast<double>(records::TestBuffer.PL)), 6) +
           TestSuffix(platform::TrimBoth(F(test.PL, 9, 2))));
    r.Empty();
    r.Empty();

    WriteHulls(r, test);
    WriteDrives(r, test);
    WriteWeather(r, test);
    WriteModel(r);
    WriteWorkingPoints(r, test);
    return r.Text();
}

void WriteCheckReport(int n)
{
    // Cleared first, so that each early return leaves failure behind; only a completed write sets
    // it again.
    core::OkFlag = false;
    if (!InSample(n)) {
        platform::ShowMessageBox(std::string(core::Tr("Нет теста с номером ", "There is no test number ")) +
                                     std::to_string(n) + std::string(core::Tr(" в выборке", " in the sample")),
                                 std::string(core::Tr(core::kErrorCaption)), platform::MsgButtons::Ok,
                                 platform::MsgIcon::Stop);
        return;
    }
    // The name uses the record's key, not its position n, so it does not change when the sample is
    // chosen differently, and a new report on the same test replaces the earlier one without
    // asking.
    const std::string name = CheckReportName(records::TestSample[static_cast<std::size_t>(n - 1)].I);
    if (!platform::WriteFileAtomically(name, CheckReportText(n, platform::LocalTimeText()))) {
        platform::ShowMessageBox(std::string(core::Tr("Файл не записан: ", "The file could not be written: ")) + name +
                                     core::ReasonLine(platform::LastWriteError()),
                                 std::string(core::Tr(core::kErrorCaption)), platform::MsgButtons::Ok,
                                 platform::MsgIcon::Stop);
        return;
    }
    core::OkFlag = true;
}

}  // namespace seatrials
