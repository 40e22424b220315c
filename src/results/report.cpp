/*
 * Builds the plain-text export of the current project and its results, and separately draws single
 * lines of text in the window. ReportText passes one Report object through a chain of section
 * writers, each of which reads the shared project records and solver tables and appends lines to
 * it. Progress flags decide which result sections appear, while project indices count from 1 and
 * are bounded by both the stored count and the container size. Bad or absent figures become
 * asterisks, "N/A" or a remark, so a partly computed project can still be exported. Only the
 * finished string goes to disk, so the order of the calls in ReportText is the order of the
 * sections in the file.
 */
#include "results/report.h"

#include <cmath>
#include <string_view>

#include "core/fonts.h"
#include "core/state.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/fortran_format.h"
#include "platform/graphics.h"
#include "platform/text.h"
#include "records/state.h"
#include "records/test_selection.h"
#include "results/maker_list.h"
#include "solvers/result_tables.h"
#include "solvers/state.h"

namespace results {

namespace {

// The name is relative, so the file lands in the process's current directory. Both languages use
// it, and the later export replaces the earlier one.
constexpr const char* kReportFile = "report.txt";

std::string I(long long value, int width) { return platform::FormatI(value, width); }
// A value that is no number, or an infinite one (a record's weight or a
// curve point no field holds), does not fit its field: asterisks, as for a
// value too large, never "NaN" or "Infinity".
std::string F(double value, int width, int decimals)
{
    // The asterisks fill exactly the requested width, so the columns after a bad value stay
    // aligned: a NaN at width 7 prints as seven asterisks.
    return std::isfinite(value) ? platform::FormatF(value, width, decimals) : std::string(width, '*');
}
std::string E(double value, int width, int decimals)
{
    return std::isfinite(value) ? platform::FormatE(value, width, decimals) : std::string(width, '*');
}

// A record name with its edit mark: the name without trailing blanks and
// "*" while it has unsaved edits, else a blank.
std::string Marked(const records::Name64& name, bool edited)
{
    // The mark takes one character in either state, so text appended after a name starts at the
    // same place whether or not the record has been edited.
    return name.Trimmed() + (edited ? "*" : " ");
}

// The report's lines in code page 1251.  Texts are given in the program's
// UTF-8 (the labels carry Cyrillic units even in English); record names
// are already code page 1251 and pass as they are.
class Report {
public:
    explicit Report(bool russian) : russian_(russian) {}

    // The label of the report's language, as file bytes.
    std::string T(std::string_view ru, std::string_view en) const
    {
        // Only text held in UTF-8 goes through here. A record name passed in would be converted a
        // second time and its Cyrillic letters garbled, which is why callers append names after
        // the converted label.
        return platform::Utf8ToCp1251(russian_ ? ru : en);
    }
    bool Russian() const { return russian_; }
    // One line: a blank and the text.
    void Line(const std::string& text) { text_ += " " + text + "\r\n"; }
    // Adds a bare line end, without the leading blank that Line puts before its text.
    void Empty() { text_ += "\r\n"; }
    const std::string& Text() const { return text_; }

private:
    bool russian_;
    std::string text_;
};

// The props the result sections show: every project prop, or only the
// selected one.  Bounded by the props that exist.
std::vector<int> ShownProps()
{
    const int count = std::min<int>(records::PropCount, static_cast<int>(records::ProjectProps.size()));
    std::vector<int> props;
    // Zero selects the whole project. A selection outside 1..count yields an empty list, so the
    // sections that loop over it print their headings and no prop rows.
    if (records::SelectedProp == 0) {
        for (int k = 1; k <= count; ++k)
            props.push_back(k);
    } else if (records::SelectedProp >= 1 && records::SelectedProp <= count) {
        props.push_back(records::SelectedProp);
    }
    return props;
}

int PayloadCount()
{
    // The option's count may not exceed the list it indexes, since callers read PayloadList[p - 1]
    // for p from 1 to this value without a further check.
    return std::min<int>(solvers::CalcOptions.PayloadCount, static_cast<int>(solvers::PayloadList.size()));
}

// The working point of payload p and prop k; nullptr when the table has no
// such entry or no working point was found (negative speed or rpm).
const solvers::PointRecord* WorkingPoint(int p, int k)
{
    const auto& table = solvers::WorkingPointRecord;
    // The range test has to come before the table access below. It also lets callers pass any
    // payload and prop pair, even when the table is empty or smaller than the project.
    if (p < 1 || p > table.Payloads() || k < 1 || k > table.Props())
        return nullptr;
    const solvers::PointRecord& point = table(p, k);
    // A NaN speed or rpm is not caught by these comparisons; such a point is returned and its
    // figures print as asterisks through F.
    if (point.SpeedKmh < 0 || point.Rpm < 0)
        return nullptr;
    return &point;
}

const records::PropRecord& ProjectProp(int k)
{
    // Takes a 1-based number and does not check it: k = 0 would wrap to a huge index. Callers pass
    // numbers already bounded by the size of ProjectProps.
    return records::ProjectProps[static_cast<std::size_t>(k - 1)];
}

void WriteHead(Report& r)
{
    const records::HullRecord& hull = records::CurrentHull;
    // The two languages differ in the placing of blank lines as well as in wording, hence two
    // branches. The English literals here are plain ASCII and need no conversion.
    if (r.Russian()) {
        r.Empty();
        r.Line(platform::LocalTimeText());
        r.Empty();
        r.Line(r.T("РЕЗУЛЬТАТЫ", ""));
        r.Line(r.T("Корпус: ", "") + Marked(hull.Name, hull.Edited));
    } else {
        r.Line(platform::LocalTimeText());
        r.Empty();
        r.Line("RESULTS");
        r.Empty();
        r.Line("Hull: " + Marked(hull.Name, hull.Edited));
    }
    r.Empty();
    r.Line(r.T("Длина по скуле, м: ", "Length along chine, m: ") + F(hull.ChineLength, 8, 3));
    r.Line(r.T("Ширина на миделе, м: ", "Bottom breadth amidships, m: ") + F(hull.BottomBeam, 7, 3));
    r.Line(r.T("Внеш. угол килеватости на миделе, град.: ", "Deadrise amidships, deg.: ") +
           F(hull.DeadriseMidship, 5, 1));
    r.Line(r.T("                       на транце, град.: ", "        at transom, deg.: ") +
           F(hull.DeadriseTransom, 5, 1));
    // With the optimum centre of gravity switched on there is no single value to print here;
    // WriteDragTable then adds a column giving it for each speed.
    if (!solvers::CalcOptions.OptimumCgOn)
        r.Line(r.T("X ц.т., м: ", "LCG, m: ") + F(solvers::CgPoint.Frame.x, 7, 3));
    r.Line(r.T("Z ц.т., м: ", "VCG, m: ") + F(solvers::SolverState.Vcg, 7, 3));
    r.Line(r.T("Мотор: ", "Motor: ") + Marked(records::CurrentMotor.Name, records::CurrentMotor.Edited));
}

void WriteDrives(Report& r)
{
    const int drives = std::min<int>(solvers::CalcOptions.DriveCount, static_cast<int>(solvers::DriveEntry.size()));
    for (int k = 1; k <= drives; ++k) {
        const solvers::Coord3& hinge = solvers::DriveEntry[static_cast<std::size_t>(k - 1)].Hinge().Frame;
        r.Line(r.T("Номер:                  ", "Unit:                  ") + I(k, 3));
        r.Line(r.T(" X шарнира, м:          ", " X hinge, m:           ") + F(hinge.x, 7, 3));
        r.Line(r.T(" Y шарнира, м:          ", " Y hinge, m:           ") + F(hinge.y, 7, 3));
        r.Line(r.T(" Z шарнира, м:          ", " Z hinge, m:           ") + F(hinge.z, 7, 3));
    }
}

void WriteMounting(Report& r)
{
    const records::LegDimensions& leg = solvers::ProjectLeg;
    const int size = solvers::LegSize;
    // LegSize 1 to 3 picks elements 0 to 2 of the array. Any other size prints as 0.000 instead of
    // reading outside it.
    const double propZ = size >= 1 && size <= 3 ? leg.LegPropZ[static_cast<std::size_t>(size - 1)] : 0.0;
    r.Line(r.T("Шарнир-линия вала, м: ", "Hinge-shaft line, m:   ") + F(propZ, 7, 3));
    r.Line(r.T("Шарнир-винт, м:       ", "Hinge-prop, m:         ") + F(leg.HingePropX, 7, 3));
    // The plate area is kept in m2 and shown in cm2.
    r.Line(r.T("Антикав. плита, см2:  ", "Anti vent. plate, см2: ") +
           I(std::llround(static_cast<double>(leg.PlateArea) * 10000.0), 7));
    r.Line(r.T("Угол киль-вал, °:     ", "Shaft-keel angle, °:   ") + F(solvers::SolverState.ShaftAngle, 7, 1));
    // The factor is stored as a fraction and printed in percent: 0.97 becomes 97.00.
    r.Line(r.T("Атм. коэффициент мощности, %: ", "Atmosperic power factor, %: ") +
           F(static_cast<double>(solvers::PowerFactor) * 100.0, 7, 2));
    r.Line(r.T("Число винтов в установке: ", "Number of props (motors): ") + "   " +
           I(solvers::CalcOptions.DriveCount, 2));
}

void WriteModel(Report& r)
{
    const solvers::CalcOptionsRecord& options = solvers::CalcOptions;
    r.Empty();
    // Any model other than Savitsky takes this branch. It returns early because the porpoising and
    // buoyancy settings are reported for the Savitsky model alone.
    if (options.DragModel != solvers::DragModelSavitsky) {
        r.Line(r.T("Выбрана модель RUR", "RUZ model is selected"));
        return;
    }
    r.Line(r.T("Выбрана модель Савитски", "Savitsky`s model is selected"));
    r.Line(options.PorpoisingOn ? r.T("Учёт дельфинирования ВКЛЮЧЁН", "Porpoising detection is ON")
                                : r.T("Учёт дельфинирования ВЫКЛЮЧЕН", "Porpoising detection is OFF"));
    r.Line(options.BuoyancyOn ? r.T("Учёт выталкивющей силы ВКЛЮЧЁН", "Consideration of the buoyant force is ON")
                              : r.T("Учёт выталкивющей силы ВЫКЛЮЧЕН", "Consideration of the buoyant force is OFF"));
}

void WritePropModels(Report& r)
{
    // Without computed working points the section is dropped together with its heading.
    if (!solvers::SolverState.WorkingPointsComputed)
        return;
    r.Line(r.T("Модели винтов:", "Prop models:"));
    r.Empty();
    // Lists every project prop even when one is selected, unlike the result sections, which go
    // through ShownProps. The printed numbers are the ones the working point table uses in its
    // first column.
    const int count = std::min<int>(records::PropCount, static_cast<int>(records::ProjectProps.size()));
    for (int k = 1; k <= count; ++k)
        r.Line(I(k, 2) + " " + Marked(ProjectProp(k).Name, ProjectProp(k).Edited));
}

void WriteConditions(Report& r)
{
    const solvers::WaterConditions& water = solvers::Environment.ProjectWater;
    const solvers::AirConditions& air = solvers::Environment.ProjectAir;
    r.Empty();
    r.Line(r.T("Вода:", "Water:"));
    r.Line(water.Sea ? r.T("            морская ", "            sea ") : r.T("            пресная ", "            fresh "));
    r.Line(r.T("            температура, С: ", "            temperature, С: ") + I(water.Temperature, 3));
    r.Empty();
    r.Line(r.T("Воздух:", "Air:"));
    r.Line(r.T("            температура, С: ", "            temperature, С: ") + I(air.Temperature, 3));
    r.Line(r.T("       давление, мм рт.ст.: ", "            pressure, mmHg: ") + I(air.Pressure, 3));
    r.Line(r.T("         отн. влажность, %: ", "                     RH, %: ") + I(air.Humidity, 2));
}

void WriteMotorCurve(Report& r)
{
    const solvers::BalanceArrays& arrays = solvers::BalanceWorkArrays;
    r.Empty();
    r.Line(r.T("Аппрокс. внешняя хар-ка:", "Motor performance chart:"));
    r.Line(r.T("    Обороты   Мощность ", "      RPM      Power "));
    r.Line(r.T("     1/мин       лс ", "     1/min       hp "));
    // The two arrays are read in parallel, so the shorter one sets the number of rows. The index
    // runs from 0 and the printed row number from 1.
    const std::size_t count = std::min(arrays.BalanceRpm.size(), arrays.BalancePower.size());
    for (std::size_t i = 0; i < count; ++i)
        r.Line(I(static_cast<long long>(i + 1), 3) + "," + F(arrays.BalanceRpm[i], 7, 0) + ",  " +
               F(arrays.BalancePower[i], 7, 2));
}

void WriteDragTable(Report& r, int p)
{
    const solvers::PointTable3& table = solvers::ResistanceTable;
    const bool cgColumn = solvers::CalcOptions.OptimumCgOn;
    r.Empty();
    r.Line(r.T("Буксировочное сопротивление:", "Thrustline Drag:"));
    if (r.Russian())
        r.Empty();
    // This heading and the extra field in the row loop hang on the same flag; they must change
    // together or the column titles no longer match the figures.
    if (cgColumn) {
        r.Line(r.T("    Скорость   Скорость   Букс.сопр. Букс.мощн. X ц.т.",
                   "     Speed      Speed      Drag    Drag Power   X COG"));
        r.Line(r.T("      км/ч       м/c        кГ         кВт        м",
                   "      km/h       m/s        kG         kW         m"));
    } else {
        r.Line(r.T("    Скорость   Скорость   Букс.сопр. Букс.мощн.", "     Speed      Speed       Drag    Drag Power"));
        r.Line(r.T("      км/ч       м/c         кГ         кВт    ", "      km/h       m/s         kG         kW    "));
    }
    // The heading is already written at this point, so a payload the table does not hold leaves a
    // titled but empty table.
    if (p > table.Payloads() || table.Props() < 1)
        return;
    // SpeedCount is the requested number of speeds and SpeedPoints what the table holds; the
    // smaller keeps the 1-based index i inside it.
    const int points = std::min<int>(solvers::CalcOptions.SpeedCount, table.SpeedPoints());
    for (int i = 1; i <= points; ++i) {
        // The drag figures are taken from the entries of prop 1 whatever prop is selected, so
        // there is one drag table per payload. Speed is stored in m/s, and 3.6 turns it into km/h:
        // 10 m/s prints as 36.00 and 10.00.
        const solvers::PointRecord& point = table(i, p, 1);
        std::string line = I(i, 3) + "," + F(static_cast<double>(point.Speed) * 3.6, 7, 2) + ",  " +
                           F(point.Speed, 7, 2) + ",    " + E(point.Drag, 9, 3) + ",  " + E(point.DragPower, 9, 3) +
                           ",";
        if (cgColumn)
            line += "  " + E(point.CgX, 9, 3) + ",";
        r.Line(line);
    }
}

void WriteWorkingPoints(Report& r, int p)
{
    r.Empty();
    r.Line(r.T("Рабочие точки", "Working points"));
    r.Empty();
    r.Line(r.T("Винт  Диаметр    Шаг   Об.к-вала Скорость", "Prop  Diameter  Pitch     RPM     Speed"));
    r.Line(r.T(" #       м        м      1/мин     км/ч", " #       m        m      1/min     km/h"));
    r.Empty();
    for (const int k : ShownProps()) {
        const records::PropRecord& prop = ProjectProp(k);
        const std::string head = I(k, 2) + ",  " + F(prop.Diameter, 7, 3) + ",  " + F(prop.Pitch, 7, 3) + ",";
        // Diameter and pitch come from the prop record, so the row is printed even without a
        // working point; a remark then takes the place of rpm and speed.
        const solvers::PointRecord* point = WorkingPoint(p, k);
        if (point == nullptr)
            r.Line(head + r.T(" - нет рабочей точки", " - no working point"));
        else
            r.Line(head + "  " + F(point->Rpm, 8, 2) + ",  " + F(point->SpeedKmh, 8, 2) + ",");
    }
}

void WritePayloads(Report& r)
{
    const records::HullRecord& hull = records::CurrentHull;
    const int payloads = PayloadCount();
    for (int p = 1; p <= payloads; ++p) {
        const double payload = solvers::PayloadList[static_cast<std::size_t>(p - 1)].Payload;
        // The boat with its motors and this payload, kg.
        const double displacement = static_cast<double>(solvers::CalcOptions.DriveCount) *
                                        static_cast<double>(records::CurrentMotor.Weight) +
                                    static_cast<double>(hull.EmptyWeight) + payload;
        // Line adds its own blank, so this separator holds two blanks and is not the same bytes as
        // Empty would write.
        r.Line(" ");
        r.Line(r.T("Водоизмещение, кг: ", "Total displacement, kG: ") + F(displacement, 8, 0));
        if (r.Russian()) {
            r.Line(r.T("Полезная загрузка, вкл. топливо, кГ: ", "") + I(std::llround(payload), 6));
            r.Empty();
        } else {
            r.Empty();
            r.Line("Payload incl. fuel, kG: " + I(std::llround(payload), 6));
        }
        // The line appears only when the limit is exceeded. For example, two motors of 100 kg, a
        // 500 kg hull and 300 kg of payload make 1000 kg; against a hull limit of 900 the overload
        // is 100, and against 1000 nothing is printed.
        if (displacement > hull.Displacement)
            r.Line(r.T("Перегруз, кг: ", "Overload, kG: ") + F(displacement - hull.Displacement, 8, 0));
        // Drag and working points are separate stages with their own flags, so a project with only
        // the drag computed gets the drag table alone.
        if (core::DragDone)
            WriteDragTable(r, p);
        if (core::WorkingPointsDone)
            WriteWorkingPoints(r, p);
    }
}

void WritePayloadChart(Report& r)
{
    r.Empty();
    r.Line(r.T("Грузовая характеристика", "Payload chart"));
    const int payloads = PayloadCount();
    // Shows the same working points as WriteWorkingPoints turned the other way: one table per prop
    // with a row for each payload.
    for (const int k : ShownProps()) {
        r.Empty();
        r.Line(r.T("Винт ", "Prop ") + Marked(ProjectProp(k).Name, ProjectProp(k).Edited));
        r.Empty();
        r.Line(r.T("  Загрузка   Обороты   Скорость", "  Payload      RPM      Speed"));
        r.Line(r.T("    кг        1/мин      км/ч", "    kG        1/min      km/h"));
        r.Empty();
        for (int p = 1; p <= payloads; ++p) {
            const std::string payload = "  " + F(solvers::PayloadList[static_cast<std::size_t>(p - 1)].Payload, 7, 1);
            const solvers::PointRecord* point = WorkingPoint(p, k);
            // A payload without a working point keeps its row, so the table still lists the full
            // payload series.
            if (point == nullptr)
                r.Line(payload + "      " + " N/A," + "    " + " N/A");
            else
                r.Line(payload + ",  " + F(point->Rpm, 7, 0) + ",  " + F(point->SpeedKmh, 7, 2));
        }
    }
}

void WritePropChart(Report& r)
{
    const solvers::PointTable3& table = solvers::ResistanceTable;
    r.Empty();
    r.Line(r.T("Винтовая характеристика", "Prop Chart"));
    const int payloads = PayloadCount();
    for (const int k : ShownProps()) {
        r.Empty();
        r.Line(r.T("Винт ", "Prop ") + Marked(ProjectProp(k).Name, ProjectProp(k).Edited));
        // One table for each pair of prop and payload. The payload line and column titles are
        // written before the data is checked, so a pair without results still appears, with no
        // rows.
        for (int p = 1; p <= payloads; ++p) {
            const double payload = solvers::PayloadList[static_cast<std::size_t>(p - 1)].Payload;
            r.Line(r.T("Полезная загрузка, вкл. топливо, кГ: ", "Payload incl. fuel, kG: ") +
                   I(std::llround(payload), 6));
            r.Empty();
            r.Empty();
            r.Line(r.T("  Обороты   Скорость  Литр. пробег", "    RPM      Speed     Liter Range"));
            r.Line(r.T("   1/мин      км/ч        км/л", "   1/min      km/h        km/l"));
            r.Empty();
            const solvers::PointRecord* working = WorkingPoint(p, k);
            // The two tables are sized independently, so finding a working point does not prove
            // that ResistanceTable covers the same pair. Both have to hold before table(i, p, k)
            // is read.
            if (working == nullptr || p > table.Payloads() || k > table.Props())
                continue;
            const int points = std::min<int>(solvers::CalcOptions.SpeedCount, table.SpeedPoints());
            for (int i = 1; i <= points; ++i) {
                const solvers::PointRecord& point = table(i, p, k);
                // The working point's rpm is the upper end of the curve: with 5500 there, a point
                // at 5500 is printed and one at 5600 is left out. Skipping with continue instead
                // of stopping means the rows need not be in order of rpm.
                if (point.Rpm > working->Rpm)
                    continue;
                // Speed in km/h divided by litres per hour gives km per litre: 36 km/h at 12 l/h
                // prints as 3.00. Testing the rate for being positive also keeps the division away
                // from zero.
                const double kmh = static_cast<double>(point.Speed) * 3.6;
                // Km per litre; without fuel flow the figure has no value and
                // its field shows asterisks.
                const std::string range =
                    point.FuelRate > 0 ? F(kmh / static_cast<double>(point.FuelRate), 7, 2) : std::string(7, '*');
                r.Line("  " + F(point.Rpm, 7, 0) + ",  " + F(kmh, 7, 2) + ",  " + range);
            }
        }
    }
}

void WriteTestComparison(Report& r)
{
    const int selected = records::SelectedProp;
    // With no single prop selected, or a number outside the project, the title ends without a
    // name; the test rows below do not depend on it and are still written.
    const bool hasProp = selected >= 1 && selected <= records::PropCount &&
                         selected <= static_cast<int>(records::ProjectProps.size());
    r.Empty();
    r.Line(r.T("Сравнение замеров и расчёта для винта ", "Simulation vs test comparison for the prop ") +
           (hasProp ? Marked(ProjectProp(selected).Name, ProjectProp(selected).Edited) : std::string()));
    // The database name is held in UTF-8, unlike the record names, so it needs converting before
    // it joins the line.
    r.Line(r.T("Файл БД: ", "Database file: ") + platform::Utf8ToCp1251(platform::TrimRight(records::TestDbName)));
    r.Empty();
    r.Line(r.T("   №  Загрузка", "   #  Payload") + "\t" +
           r.T("Обороты  Обороты(р)  Скорость  Скорость(р)  Скольжение Скольж.(р) ",
               "  RPM    RPM(sim)    Speed    Speed(sim)       Slip     Slip(sim) "));
    r.Line(r.T("         кг      1/мин    1/мин       км/ч       км/ч            %          %     ",
               "         kG      1/min    1/min       km/h       km/h            %          %     "));
    r.Empty();
    const int tests = std::min<int>(records::TestSampleCount, static_cast<int>(records::TestSample.size()));
    for (int t = 1; t <= tests; ++t) {
        const records::TestRecord& test = records::TestSample[static_cast<std::size_t>(t - 1)];
        // std::trunc drops the fraction where the payload line of WritePayloads rounds it: 149.7
        // prints here as 149. Slips are stored as fractions and shown in percent, 0.125 as 12.50.
        r.Line(I(t, 4) + ", " + I(static_cast<long long>(std::trunc(test.PL)), 6) + ",  " + F(test.RPM, 7, 0) +
               ",   " + F(test.CalcRPM, 7, 0) + ",  " + F(test.KMH, 7, 2) + ",  " + F(test.CalcKMH, 7, 2) +
               ",     " + F(static_cast<double>(test.Slip) * 100.0, 7, 2) + ",  " +
               F(static_cast<double>(test.CalcSlip) * 100.0, 7, 2) + " ");
    }
    // The order 1, 0, 2 follows the columns, not the array: rpm, speed, slip. The padding puts
    // each figure under its "(sim)" column. The first starts after 26 characters, as the simulated
    // rpm does (4+2+6+3+7+4); the 13 blanks span separator, measured speed and separator (3+7+3),
    // and the 16 blanks do the same for slip (6+7+3). Changing a width or separator in the rows
    // above means changing these too.
    const auto& sigma = records::TestSigma;
    r.Line("CKO, %                    " + F(static_cast<double>(sigma[1]) * 100.0, 7, 2) + std::string(13, ' ') +
           F(static_cast<double>(sigma[0]) * 100.0, 7, 2) + std::string(16, ' ') +
           F(static_cast<double>(sigma[2]) * 100.0, 7, 2) + " ");
}

bool WriteReport(int language)
{
    // The text is complete before the write begins, because the argument is evaluated before the
    // call.
    return platform::WriteFileAtomically(kReportFile, ReportText(language));
}

}  // namespace

std::string ReportText(int language)
{
    // Only 1 gives Russian; any other value gives English.
    Report r(language == 1);
    WriteHead(r);
    WriteDrives(r);
    WriteMounting(r);
    // The Russian report gives the resistance model after the conditions.
    if (!r.Russian())
        WriteModel(r);
    WritePropModels(r);
    WriteConditions(r);
    if (r.Russian())
        WriteModel(r);
    // The curve comes from the balance work arrays, so it is printed only once the working points
    // are done. WritePayloads below runs regardless and tests the flags itself.
    if (core::WorkingPointsDone)
        WriteMotorCurve(r);
    WritePayloads(r);
    if (core::WorkingPointsDone) {
        WritePayloadChart(r);
        WritePropChart(r);
    }
    // Depends on the payload-series mode alone, so measured tests can be listed even when the
    // result sections above were skipped.
    if (core::PayloadSeriesMode)
        WriteTestComparison(r);
    return r.Text();
}

bool WriteReportRu()
{
    // The outcome is kept before the motor survey runs. WriteMakerList is called even when the
    // report could not be written, and it has no effect on the value returned.
    const bool written = WriteReport(1);
    WriteMakerList();
    return written;
}

bool WriteReportEn()
{
    return WriteReport(2);
}

void OutTextAt(int row, int column, const std::string& line)
{
    std::int16_t height = 0;
    std::int16_t width = 0;
    // The font has to be set first, because the cell size it reports is used to place the text.
    // With cells 16 high and 8 wide, row 3 and column 5 start at x = 32, y = 32; row 1 and column
    // 1 give the origin.
    core::SetTextOutputFont(4, height, width);
    platform::SetDrawingColour(platform::PackRgb(255, 255, 255));
    platform::MoveTo((column - 1) * width, (row - 1) * height);
    platform::OutText(platform::TrimRight(line));
}

}  // namespace results
