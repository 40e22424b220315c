/*
 * Builds the text box written over a picture and draws it. DrawChartTextBox checks the indices and
 * the shown point, sets up viewport, colour and font, then lets one of three builders fill
 * TextBoxLines according to ChartKind. The builders index the result tables without checks of
 * their own, so ShownPointExists must have passed first. Each line goes through AddLine, which
 * stores both languages under one shared count; only the current language is drawn. Missing values
 * travel as NaN and appear as asterisks.
 */
#include "charts/text_box.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "charts/colors.h"
#include "charts/panes.h"
#include "charts/state.h"
#include "charts/trim_number.h"
#include "core/speed_units.h"
#include "core/state.h"
#include "platform/fortran_format.h"
#include "platform/graphics.h"
#include "platform/text.h"
#include "records/state.h"
#include "solvers/mass_balance.h"
#include "solvers/result_tables.h"
#include "solvers/state.h"

namespace charts {

namespace {

// Stands for a value that is missing, such as the hinge of a boat without drives. The formatting
// helpers turn it into asterisks, so a builder can add its line without a special case.
constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();
const std::string kStars = "*********";

// A value written into nine places and left-adjusted without its blanks; a
// value that is no number shows as the nine asterisks of a value too wide.
std::string FixedText(double value, int decimals)
{
    if (!std::isfinite(value))
        return kStars;
    return platform::TrimBoth(platform::FormatF(value, 9, decimals));
}

// The same with the trailing zeros and point dropped ("5200." -> "5200").
std::string TrimmedFixedText(double value, int decimals)
{
    if (!std::isfinite(value))
        return kStars;
    return TrimmedNumber(platform::FormatF(value, 9, decimals));
}

// The cast drops any fraction, so a caller wanting rounding does it beforehand. The 1.0e15 limit
// keeps the value well inside long long, where the conversion is defined.
std::string IntegerText(double value, int width)
{
    if (!std::isfinite(value) || std::fabs(value) > 1.0e15)
        return kStars;
    return platform::TrimBoth(platform::FormatI(static_cast<long long>(value), width));
}

// At most 56 characters (a UTF-8 sequence stays whole), no trailing blanks.
std::string First56(const std::string& text)
{
    int characters = 0;
    std::size_t end = text.size();
    // UTF-8 continuation bytes have the top bits 10, so only the first byte of each character is
    // counted. The cut falls on the first byte of character 57: for 57 two-byte Cyrillic letters,
    // end becomes 112 and 56 whole letters remain.
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && ++characters > 56) {
            end = i;
            break;
        }
    return platform::TrimRight(text.substr(0, end));
}

void AddLine(const std::string& russian, const std::string& english)
{
    // A line past the limit is dropped in both languages, so the two columns stay in step and the
    // index stays inside the array.
    if (TextBoxLineCount >= kTextBoxMaxLines)
        return;
    // Counting before storing puts the first line in slot 1; slot 0 stays unused.
    ++TextBoxLineCount;
    TextBoxLines[1][static_cast<std::size_t>(TextBoxLineCount)] = First56(russian);
    TextBoxLines[2][static_cast<std::size_t>(TextBoxLineCount)] = First56(english);
}

// label + value + unit in each language.
void AddValueLine(const char* ruLabel, const char* enLabel, const std::string& value, const char* ruUnit,
                  const char* enUnit)
{
    AddLine(ruLabel + value + ruUnit, enLabel + value + enUnit);
}

// A speed given in km/h, shown in the chosen unit with the unit's name in
// the current language on both lines.  The product is single precision, as
// every speed the program shows.
void AddSpeedLine(const char* ruLabel, const char* enLabel, float kmh)
{
    const core::SpeedUnit& unit = core::CurrentSpeedUnit();
    const std::string value = FixedText(static_cast<double>(kmh * unit.factor), 1);
    const std::string name = " " + platform::TrimRight(core::Tr(unit.name));
    AddLine(ruLabel + value + name, enLabel + value + name);
}

// Largest element over the whole array: the first, then each greater one;
// the most negative real for an empty array.
float Largest(const std::vector<float>& values)
{
    // A NaN in first place stays the result, since no comparison with it is true, and the line
    // shows asterisks; a later NaN is passed over. The start value for an empty array is finite
    // but far too wide for nine places, so it ends as asterisks too.
    float largest = -std::numeric_limits<float>::max();
    for (std::size_t i = 0; i < values.size(); ++i)
        if (i == 0 || values[i] > largest)
            largest = values[i];
    return largest;
}

// Table indices are 1-based, and a table with no entries fails every test.
bool InResistanceTable(int k, int i, int p)
{
    const solvers::PointTable3& t = solvers::ResistanceTable;
    return k >= 1 && k <= t.SpeedPoints() && i >= 1 && i <= t.Payloads() && p >= 1 && p <= t.Props();
}

template <class Table>
bool InTable2(const Table& t, int i, int p)
{
    return i >= 1 && i <= t.Payloads() && p >= 1 && p <= t.Props();
}

bool IsAccelerationKind(int kind)
{
    return kind == 7 || kind == 8 || kind == 9 || kind == 15;
}

// Whether the data that the lines of the kind read are there: the shown
// point of the resistance table for the flow-model kinds, a working point
// and its acceleration run for the others.
bool ShownPointExists(int kind, int payload, int prop)
{
    // Propeller index 1 is fixed here because FlowModelLines reads that same entry, whichever
    // propeller is shown. The PayloadList test covers its other lookup, at payload - 1.
    if (kind == 1 || kind == 2)
        return InResistanceTable(solvers::SolverState.SpeedIndex, payload, 1) &&
               static_cast<std::size_t>(payload) <= solvers::PayloadList.size();
    if (kind == 5 || kind == 6 || IsAccelerationKind(kind)) {
        // Both tables are tested because the builders for these kinds read the working point and
        // the acceleration run of the same pair.
        if (!InTable2(solvers::WorkingPointRecord, payload, prop) || !InTable2(solvers::AccelRecord, payload, prop))
            return false;
        const solvers::PointRecord& w = solvers::WorkingPointRecord(payload, prop);
        // The comparison is also false for a NaN speed, so such a point counts as missing.
        return !w.NoWorkingPoint && w.SpeedKmh >= 0.0f;
    }
    // The remaining kinds read no table: they pass, and DrawChartTextBox then adds no lines for
    // them.
    return true;
}

// ---- Lines of the kinds ----------------------------------------------------

// The hinge of drive 1 (model position); no number without a drive.
solvers::Coord3 HingeOfDrive1(bool& exists)
{
    // Without a drive the returned position is all zeros, which looks like a real point; the
    // caller has to test exists before using it.
    exists = !solvers::DriveEntry.empty();
    return exists ? solvers::DriveEntry.front().Hinge().Frame : solvers::Coord3{};
}

// Lines for the boat view (kind 1) and thrustline drag (kind 2). The four lambdas let both kinds
// share the wording of their first lines while putting speed and trim in a different order.
void FlowModelLines(int kind, int payload)
{
    const solvers::PointRecord& p = solvers::ResistanceTable(solvers::SolverState.SpeedIndex, payload, 1);
    const auto wetted = [&] { AddValueLine("Смоченная площадь ", "Wetted area ", FixedText(p.WettedArea, 2), " м2", " m2"); };
    const auto draft = [&] {
        AddValueLine("Осадка ", "Draft ", FixedText(solvers::WaterPlane.Corner[0].Placed.z, 2), "м", " m");
    };
    // The table holds this speed in m/s and AddSpeedLine expects km/h: 10 m/s is passed on as 36.
    const auto speed = [&] { AddSpeedLine("Скорость ", "Speed ", p.Speed * 3.6f); };
    const auto trim = [&] { AddValueLine("Угол атаки ", "Trim ", FixedText(p.Trim, 2), "°", "°"); };

    wetted();
    draft();
    if (kind == 1) {
        speed();
        trim();
    } else {
        trim();
        speed();
        // Reaching the porpoising trim exactly already counts here.
        if (p.Trim >= p.PorpoisingTrim)
            AddLine("Дельфинирует", "Porpoising");
    }
    AddValueLine("Загрузка ", "Payload ", FixedText(solvers::PayloadList[static_cast<std::size_t>(payload - 1)].Payload, 0),
                 " кГ", " kG");
    AddValueLine("X ЦТ ", "LCG ", FixedText(p.CgX, 3), " м", " m");
    AddValueLine("Z ЦТ ", "VCG ", FixedText(solvers::SolverState.Vcg, 3), " м", " m");
    if (kind == 2) {
        AddValueLine("X ЦД ", "X Cp ", FixedText(p.ResultantPoint.x, 3), " м", " m");
        AddValueLine("Z ЦД ", "Z Cp ", FixedText(p.ResultantPoint.z, 3), " м", " m");
    }
    bool hinge = false;
    const solvers::Coord3 h = HingeOfDrive1(hinge);
    // NaN replaces the zeros of a missing hinge, so the line shows asterisks instead of a
    // believable 0.000.
    AddValueLine("X шарнира ", "Hinge X ", FixedText(hinge ? h.x : kNotANumber, 3), " м", " m");
    AddValueLine("Z шарнира ", "Hinge Z ", FixedText(hinge ? h.z : kNotANumber, 3), " м", " m");
    const auto& leg = solvers::ProjectLeg;
    const int size = solvers::LegSize;
    // LegSize is a 1-based choice among three leg lengths. Any other value gives asterisks rather
    // than a read outside LegPropZ.
    const double propZ = size >= 1 && size <= 3 ? leg.LegPropZ[static_cast<std::size_t>(size - 1)] : kNotANumber;
    AddValueLine("Шарнир-линия вала ", "Hinge-shaft line ", FixedText(propZ, 3), " м", " m");
    AddValueLine("Шарнир-винт ", "Hinge-prop ", FixedText(leg.HingePropX, 3), " м", " m");
    // The area is converted from square metres and rounded before IntegerText truncates it:
    // 0.01237 m2 becomes 123.7 and shows as 124.
    AddValueLine("Антикав. пластина ", "Anti vent. plate ",
                 IntegerText(std::round(static_cast<double>(leg.PlateArea) * 10000.0), 6), " см2", " cm2");
    AddValueLine("Угол киль-вал ", "Keel-shaft angle ", FixedText(solvers::SolverState.ShaftAngle, 1), "°", "°");
}

// The payload's centre of gravity as a fraction of the hull length, found
// from the boat's overall centre with the mean payload, the empty hull and
// the motors; stored in the options.  Without a mean payload or a hull
// length there is no such fraction: the options keep theirs and the line
// shows asterisks.
double RecomputedPayloadCgPercent()
{
    solvers::CalcOptionsRecord& options = solvers::CalcOptions;
    // The midpoint of the payload range, not the payload shown: limits of 100 and 300 give 200.
    const double meanPayload = (static_cast<double>(options.PayloadMax) + options.PayloadMin) * 0.5;
    const records::HullRecord& hull = records::CurrentHull;
    // The weight of one motor times the number of drives. The position below is taken from the
    // first drive alone, or is 0 when there is none.
    const double motorsWeight = static_cast<double>(records::CurrentMotor.Weight) * options.DriveCount;
    const double motorsX = solvers::DriveEntry.empty() ? 0.0 : solvers::DriveEntry.front().MotorPoint().Frame.x;
    const float fraction = static_cast<float>(solvers::PayloadCgFromOverall(
        meanPayload, solvers::SolverState.Xg, hull.Lcg, motorsX, hull.EmptyWeight, motorsWeight, hull.Length,
        kNotANumber));
    // Leaving before the assignment keeps the last good fraction in the options. The test is made
    // on the float, so a result that turned infinite in the narrowing is caught as well.
    if (!std::isfinite(fraction))
        return kNotANumber;
    // Stored as a fraction but returned in percent for the line: 0.42 is stored and 42 returned.
    // Drawing the box therefore changes a calculation option.
    options.PayloadCgFraction = fraction;
    return static_cast<double>(fraction) * 100.0;
}

// Lines for kinds 5 and 6. They differ only in the line after the engine speed: thrust for kind 5,
// crankshaft power otherwise.
void WorkingPointLines(int kind, int payload, int prop)
{
    const solvers::PointRecord& w = solvers::WorkingPointRecord(payload, prop);
    const solvers::AccelerationRecord& a = solvers::AccelRecord(payload, prop);
    AddSpeedLine("Скорость ", "Speed ", w.SpeedKmh);
    // Needs a trim strictly above the limit and a DragModel above 1; with other drag models the
    // line is left out whatever the trim.
    if (w.Trim > w.PorpoisingTrim && solvers::CalcOptions.DragModel > 1)
        AddLine("Дельфинирует", "Porpoising");
    const std::string rpm = TrimmedFixedText(w.Rpm, 0);
    AddLine(rpm + " об/мин", rpm + " RPM");
    if (kind == 5)
        AddValueLine("Упор ", "Thrust ", TrimmedFixedText(w.Thrust, 1), " кГ", " kG");
    else
        AddValueLine("Мощность на коленвалу ", "Crankshaft power ", TrimmedFixedText(w.AvailablePower, 1), " лс",
                     " HP");
    AddValueLine("Время разгона ", "Time to max. ", FixedText(a.TimeToMax, 1), " с", " s");
    // The planing time appears only if it comes before the time to maximum speed; equal times
    // leave the line out.
    if (a.TimeToPlane < a.TimeToMax)
        AddValueLine("Время вых. на глис. ", "Time to plane ", FixedText(a.TimeToPlane, 1), " с", " s");
    AddValueLine("ЦТ груза ", "Payload CG ", FixedText(RecomputedPayloadCgPercent(), 0), "%", "%");
    AddValueLine("Наклон вала ", "Shaft angle ", FixedText(w.ShaftAngle, 1), "°", "°");
    if (records::PropBuffer.SurfacePiercing) {
        // Stays NaN when there is no drive disc, so the line still appears, with asterisks. A disc
        // area of zero ends the same way, because the division then gives no finite number.
        double share = kNotANumber;
        if (!solvers::DriveDisc.empty()) {
            const solvers::DriveDiscRecord& disc = solvers::DriveDisc.front();
            share = static_cast<double>(disc.ImmersedArea) / disc.DiscArea * 100.0;
        }
        AddValueLine("Погруж. винта ", "Prop immersion ", FixedText(share, 1), "%", "%");
    }
    // The measured test is added below the computed values only when samples exist and one is
    // selected. Its speed is passed on as km/h, without conversion.
    if (records::TestSampleCount != 0 && core::SelectedTestIndex != 0) {
        const records::TestRecord& test = records::TestBuffer;
        AddValueLine("Замер № ", "Test # ", IntegerText(test.I, 9), "", "");
        AddSpeedLine("Скорость ", "Speed ", test.KMH);
        const std::string testRpm = FixedText(test.RPM, 0);
        AddLine(testRpm + " об/мин", testRpm + " RPM");
    }
}

// Lines for the acceleration kinds. The maxima are searched over the whole run by Largest, not
// taken from its last point, so a trim peak partway through is still found.
void AccelerationLines(int payload, int prop)
{
    const solvers::PointRecord& w = solvers::WorkingPointRecord(payload, prop);
    const solvers::AccelerationRecord& a = solvers::AccelRecord(payload, prop);
    AddValueLine("Время разгона ", "Time to max. ", FixedText(a.TimeToMax, 1), " с", " s");
    if (a.TimeToPlane < a.TimeToMax)
        AddValueLine("Время вых. на глис. ", "Time to plane ", FixedText(a.TimeToPlane, 1), " с", " s");
    // PlaningSpeed is in m/s and needs the factor 3.6; SpeedKmh on the next line is already in
    // km/h.
    AddSpeedLine("Скорость глис. ", "Plane speed ", a.PlaningSpeed * 3.6f);
    AddSpeedLine("Макс. скорость ", "Max. speed ", w.SpeedKmh);
    // Dividing by 9.81 turns m/s2 into g: a peak of 4.905 shows as 0.50.
    AddValueLine("Макс. ускорение ", "Max. acceleration ",
                 FixedText(static_cast<double>(Largest(a.Acceleration)) / 9.81, 2), " g", " g");
    AddValueLine("Путь разгона ", "Accel. distance ", FixedText(Largest(a.Distance), 1), " м", " m");
    AddValueLine("Макс. угол атаки ", "Max. trim ", FixedText(Largest(a.Trim), 1), "°", "°");
}

}  // namespace

void DrawChartTextBox()
{
    const int payload = solvers::SolverState.PayloadIndex;
    const int prop = solvers::PropIndex;
    // These tests and the one on the shown point come before any change, so an early return leaves
    // the viewport, the colour and the previous TextBoxLines as they were.
    if (!TextBoxSettings.TextBoxShown || payload < 1 || payload > solvers::CalcOptions.PayloadCount || prop < 1 ||
        prop > records::PropCount)
        return;
    // The lines follow the kind of the moment, whoever draws.
    const int kind = ChartKind;
    if (!ShownPointExists(kind, payload, prop))
        return;

    const int left = TextBoxSettings.TextBoxX;
    const int top = TextBoxSettings.TextBoxY;
    // The box scales with the window but starts at a fixed pixel. With an extent of 1000 x 800 and
    // the corner at (100, 100), it ends at (350, 500).
    const int right = static_cast<int>(std::trunc(static_cast<float>(left) + 0.25f * static_cast<float>(core::DrawingExtent.x)));
    const int bottom = static_cast<int>(std::trunc(static_cast<float>(top) + 0.5f * static_cast<float>(core::DrawingExtent.y)));
    platform::SetViewport(left, top, right, bottom);
    platform::SetDrawingColour(static_cast<platform::Rgb>(ElementColour(2)));
    // Filled in by SetTextOutputFont; h then sets the line spacing below.
    std::int16_t h = 0, w = 0;
    SetTextOutputFont(TextBoxSettings.TextBoxLargeFont ? 6 : 4, h, w);

    // Must be cleared before a builder runs, because AddLine appends. Strings left from a longer
    // earlier box stay in the array beyond the new count.
    TextBoxLineCount = 0;
    if (kind == 1 || kind == 2)
        FlowModelLines(kind, payload);
    else if (kind == 5 || kind == 6)
        WorkingPointLines(kind, payload, prop);
    else if (IsAccelerationKind(kind))
        AccelerationLines(payload, prop);

    const int pitch = static_cast<int>(std::trunc(1.2 * h));
    // Any language value other than 2 selects the Russian column, which keeps the index within the
    // two filled ones.
    const std::size_t language = core::Language == 2 ? 2 : 1;
    for (int i = 1; i <= TextBoxLineCount; ++i) {
        platform::MoveTo(0, (i - 1) * pitch);
        platform::OutText(TextBoxLines[language][static_cast<std::size_t>(i)]);
    }
}

}  // namespace charts
