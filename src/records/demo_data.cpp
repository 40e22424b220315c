/*
 * Builds a demonstration data folder from tab-separated text tables. Each table is loaded as rows
 * of named text fields, and Row turns those fields into numbers, flags and dates, throwing when
 * one does not fit. ReadDemoTables gathers hulls, motors and props first and then the tests, which
 * look up their three partners by key. WriteDemoData creates the folders, points core::FolderPaths
 * at them, and passes the records one by one through the global record buffers into database files
 * numbered from 1. Helpers report trouble by exception; the two public readers and writers turn it
 * into false and an error text.
 */
#include "records/demo_data.h"

#include <charconv>
#include <cstdint>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "core/state.h"
#include "platform/files.h"
#include "platform/fortran_format.h"
#include "platform/text.h"
#include "records/pitch_groups.h"
#include "records/record_io.h"
#include "records/state.h"

namespace records {

namespace {

// One table: rows of named fields.
struct Table {
    // The table's file name, such as hulls.tsv, which Row puts in front of its error messages.
    std::string name;
    // One map per data line, from header name to the raw text of the field; conversion waits until
    // Row asks for a field, so a column nobody reads is not checked for its type.
    std::vector<std::map<std::string, std::string>> rows;
};

// Empty fields are kept, so positions stay in step with the header: "a", tab, tab, "b" gives three
// fields, the middle one empty, and a trailing tab adds an empty last field. A line without a tab
// comes back as one field.
std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    return fields;
}

// The first line that is not empty becomes the header and each later one a row. A file with
// nothing below its header gives a table without rows, not an error; a file that cannot be read,
// or a row of the wrong width, throws.
Table LoadTable(const std::string& folder, const std::string& name)
{
    Table table{name, {}};
    std::string bytes;
    // Named with the folder looked in: a relative folder is taken from where
    // the tool was started, which need not be the checkout's root.
    if (!platform::ReadWholeFile(folder + "/" + name, bytes))
        throw std::runtime_error("cannot read " + name + " in " + platform::FullPath(folder) + ": " +
                                 platform::SystemErrorText(platform::LastOpenError(), 2));
    std::istringstream in(bytes);
    std::string line;
    std::vector<std::string> header;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        // Counted before empty lines are skipped, so the number in an error message matches the
        // line number a text editor shows.
        ++lineNumber;
        // With Windows line ends getline leaves the carriage return on the line. Kept, it would
        // become part of the last header name, and looking up that column would fail.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        std::vector<std::string> fields = SplitTabs(line);
        if (header.empty()) {
            header = fields;
            continue;
        }
        // The loop below indexes the fields by header position, so a short row must be stopped
        // here; a long one is refused too, since a stray tab would shift its values into the wrong
        // columns.
        if (fields.size() != header.size())
            throw std::runtime_error(name + " line " + std::to_string(lineNumber) + ": " +
                                     std::to_string(fields.size()) + " fields, the header has " +
                                     std::to_string(header.size()));
        std::map<std::string, std::string> row;
        // Columns are found by name afterwards, so their order in the file does not matter. If a
        // header name occurs twice, the rightmost column's value stays.
        for (std::size_t k = 0; k < header.size(); ++k) row[header[k]] = fields[k];
        table.rows.push_back(std::move(row));
    }
    return table;
}

// Field access with the table and field named in errors.
class Row {
public:
    Row(const Table& table, const std::map<std::string, std::string>& row) : table_(table), row_(row) {}

    // A missing column throws instead of giving empty text, so a renamed or forgotten header stops
    // the load. The reference points into the table's row and lasts as long as that row.
    const std::string& Text(const std::string& field) const
    {
        const auto it = row_.find(field);
        if (it == row_.end()) throw std::runtime_error(table_.name + ": no field " + field);
        return it->second;
    }
    double Real(const std::string& field) const
    {
        const std::string& t = Text(field);
        const std::optional<double> v = platform::ReadDecimal(t);
        if (!v) throw std::runtime_error(table_.name + ": " + field + " is not a number: " + t);
        return *v;
    }
    float F(const std::string& field) const { return static_cast<float>(Real(field)); }
    int Int(const std::string& field) const
    {
        const double v = Real(field);
        // Going to long long drops the fraction, so only a whole value survives the round trip:
        // "12.0" passes as 12, while "12.5" becomes 12, differs, and throws.
        if (v != static_cast<double>(static_cast<long long>(v)))
            throw std::runtime_error(table_.name + ": " + field + " is not a whole number");
        return static_cast<int>(v);
    }
    // The number must lie between -128 and 127 to keep its value through the cast.
    std::int8_t I8(const std::string& field) const { return static_cast<std::int8_t>(Int(field)); }
    // Zero is false and any other whole number is true; words such as "yes" throw in Real.
    bool Flag(const std::string& field) const { return Int(field) != 0; }
    // A date "yyyy-mm-dd" as the save stamp: seconds since 1970 of noon UTC
    // of that day, which shows as that date wherever the local clock is
    // within twelve hours of UTC.
    std::int32_t Stamp(const std::string& field) const
    {
        const std::string text = Text(field);
        const char* at = text.data();
        const char* const end = at + text.size();
        int parts[3] = {0, 0, 0};
        // Reads year, month and day in turn. from_chars stops at the first character that is no
        // digit, so each later part must begin by finding and stepping over a dash; the end test
        // comes first so that nothing is read behind the text.
        for (int k = 0; k < 3; ++k) {
            if (k > 0 && (at == end || *at++ != '-'))
                throw std::runtime_error(table_.name + ": " + field + " is not a date");
            const auto read = std::from_chars(at, end, parts[k]);
            if (read.ec != std::errc())
                throw std::runtime_error(table_.name + ": " + field + " is not a date");
            at = read.ptr;
        }
        int y = parts[0];
        const int m = parts[1], d = parts[2];
        // Days from the civil date (proleptic Gregorian calendar).
        y -= m <= 2;
        // The line above counts January and February as part of the year before, which puts a leap
        // day at the very end of the counted year. The era is a block of 400 such years;
        // subtracting 399 from a negative year makes the division round down, so the year of the
        // era stays within 0 to 399.
        const int era = (y >= 0 ? y : y - 399) / 400;
        const int yoe = y - era * 400;
        // Day of the year counted from 1 March, which is day 0. For 15 January the month term is 1
        // + 9 = 10, so (1530 + 2) / 5 = 306, and 306 + 15 - 1 = 320.
        const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
        const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        // An era has 146097 days, and 719468 days lie between 1 March of year 0 and 1 January
        // 1970. For 2024-03-01: era 5, year of era 24, day of era 8760 + 6 - 0 + 0 = 8766, so
        // 730485 + 8766 - 719468 = 19783 days.
        const long long days = static_cast<long long>(era) * 146097 + doe - 719468;
        // Noon adds 43200 seconds: 19783 days give 1709251200 + 43200 = 1709294400.
        return static_cast<std::int32_t>(days * 86400 + 12 * 3600);
    }

private:
    // Both members are references, so the table and the row must outlive this object; the loops
    // below make one Row per pass, while their table is still in scope.
    const Table& table_;
    const std::map<std::string, std::string>& row_;
};

// Right-justified two-digit text of a date part.
platform::FixedText<2> TwoDigits(int value)
{
    // The remainder drops the century and the padding is a blank, not a zero: 2024 gives "24",
    // 2007 gives " 7" and 2000 gives " 0".
    std::string s = std::to_string(value % 100);
    if (s.size() < 2) s = " " + s;
    platform::FixedText<2> t;
    t.Assign(s);
    return t;
}

// A database file rewritten whole: records go to a new temporary file that
// is put in the old one's place.
template <typename WriteRecord>
void WriteDatabase(const std::string& path, int recordLength, int count, WriteRecord writeRecord)
{
    const int unit = platform::FirstFreeUnit();
    if (!platform::OpenDirectFile(unit, path + ".tmp", recordLength, platform::FileAccess::CreateNew))
        throw std::runtime_error("cannot create " + path + ".tmp");
    // OkFlag is shared by the whole program. It is raised first so that a false left by earlier
    // work does not reach ReplaceWithCopy as if writing this file had failed.
    core::OkFlag = true;
    for (int n = 1; n <= count; ++n) writeRecord(n, unit);
    int reason = 0;
    if (!ReplaceWithCopy(unit, path, core::OkFlag, reason)) throw std::runtime_error("cannot write " + path);
}

// Searches from the front, so the first of several records with the same key is taken. The
// reference points into the vector and holds only while that vector is not changed; a key that is
// not found throws with the kind of record named.
template <typename Record>
const Record& ByKey(const std::vector<Record>& records, std::int32_t key, const char* what)
{
    for (const Record& r : records) {
        if (r.Key == key) return r;
    }
    throw std::runtime_error(std::string("no ") + what + " with key " + std::to_string(key));
}

}  // namespace

// The list is built on the first call and shared by later ones. The last number of each row is the
// result of the sum in the comment above it, 0.28 and 0.654, entered by hand: a change to the
// geometry means working the sum again. The 0.134 m is 0.368 times the tangent of 20 degrees.
const std::vector<DemoProjectSpec>& DemoProjects()
{
    static const std::vector<DemoProjectSpec> projects{
        // Plate 0.15 m above the prop axis, 0.01 m below the keel, so the
        // whole disc (radius 0.143 m, trimmed in 2 degrees) stays below the
        // bottom: 0.44 - 0.15 - 0.01.
        {1, 1, {13, 14, 15}, 1, 100.0f, 300.0f, 0.40f, -2.0f, 1, 0.28f},
        // Extra-long legs; the drives stand at +-0.368 m, where the 20 degree
        // bottom lies 0.134 m above the keel; the plate 0.19 m above the axis
        // goes 0.04 m below that bottom so the whole disc (radius 0.216 m)
        // stays below it: 0.75 - 0.19 + 0.134 - 0.04.
        {4, 4, {16, 17}, 2, 300.0f, 900.0f, 0.60f, -2.0f, 3, 0.654f},
    };
    return projects;
}

// Clears the tables before reading. On failure it returns false with the reason in error, and the
// tables keep the rows read up to that point, so they are complete only after true; on success
// error is left alone.
bool ReadDemoTables(const std::string& sourceFolder, DemoTables& tables, std::string& error)
{
    tables = DemoTables{};
    try {
        // Hulls.
        const Table hullTable = LoadTable(sourceFolder, "hulls.tsv");
        for (const auto& fields : hullTable.rows) {
            const Row r(hullTable, fields);
            HullRecord h;
            h.Key = r.Int("Key");
            h.Name.SetUtf8(r.Text("Name"));
            h.SaveTime = r.Stamp("SaveDate");
            h.Protected = r.Flag("Protected");
            h.EmptyWeight = r.F("EmptyWeight");
            h.Displacement = r.F("Displacement");
            h.BottomBeam = r.F("BottomBeam");
            h.ChineLength = r.F("ChineLength");
            h.Lcg = r.F("Lcg");
            h.DeadriseMidship = r.F("DeadriseMidship");
            h.DeadriseTransom = r.F("DeadriseTransom");
            // Derived, not read from the table: 20 degrees amidships and 16 at the transom give
            // 18.
            h.MeanDeadrise = (h.DeadriseMidship + h.DeadriseTransom) / 2;
            h.HasAppendages = r.Flag("HasAppendages");
            h.RigidBottom = r.Flag("RigidBottom");
            h.Material = r.I8("Material");
            h.TransomAngle = r.F("TransomAngle");
            h.Length = r.F("Length");
            h.HullCount = 1;
            h.BeamOverall = r.F("BeamOverall");
            h.Beam = r.F("Beam");
            HullSpecsData s;
            s.SpecHullCount = r.I8("SpecHullCount");
            s.SpecEmptyWeight = r.F("SpecEmptyWeight");
            s.SpecDisplacement = r.F("SpecDisplacement");
            s.SpecBeamOverall = r.F("SpecBeamOverall");
            s.SpecBeam = r.F("SpecBeam");
            s.SpecLength = r.F("SpecLength");
            s.SpecDeadriseMidship = r.F("SpecDeadriseMidship");
            s.SpecDeadriseTransom = r.F("SpecDeadriseTransom");
            s.SpecTransomAngle = r.F("SpecTransomAngle");
            // Hulls and HullSpecs run in parallel: entry k of both describes the same hull.
            // WriteDemoData relies on this when it fills both buffers from one index, so the two
            // must be appended together.
            tables.Hulls.push_back(h);
            tables.HullSpecs.push_back(s);
        }
        // Motors.
        const Table motorTable = LoadTable(sourceFolder, "motors.tsv");
        for (const auto& fields : motorTable.rows) {
            const Row r(motorTable, fields);
            MotorRecord m;
            m.Key = r.Int("Key");
            m.Name.SetUtf8(r.Text("Name"));
            m.Description.SetUtf8(r.Text("Description"));
            m.SaveTime = r.Stamp("SaveDate");
            m.Protected = r.Flag("Protected");
            m.GearRatio = r.F("GearRatio");
            m.Weight = r.F("Weight");
            m.Transmission = r.I8("Transmission");
            m.Strokes = r.I8("Strokes");
            m.RatedRpm = r.F("RatedRpm");
            m.MinRpm = r.F("MinRpm");
            m.MaxRpm = r.F("MaxRpm");
            m.MaxPower = r.F("MaxPower");
            m.FuelRate = r.F("FuelRate");
            m.FuelKind = r.I8("FuelKind");
            m.HubExhaust = r.Flag("HubExhaust");
            m.CurveStartRpm = r.F("CurveStartRpm");
            m.CurveRpmStep = r.F("CurveRpmStep");
            // The array's size decides how many columns the table must have. Column names count
            // from 1, so CurvePower1 goes into element 0; the leg columns below follow the same
            // pattern.
            for (std::size_t k = 0; k < m.CurvePower.size(); ++k)
                m.CurvePower[k] = r.F("CurvePower" + std::to_string(k + 1));
            for (std::size_t k = 0; k < m.Leg.LegPropZ.size(); ++k)
                m.Leg.LegPropZ[k] = r.F("LegPropZ" + std::to_string(k + 1));
            m.Leg.HingePropX = r.F("HingePropX");
            m.Leg.PlateArea = r.F("PlateArea");
            m.Leg.PlateL = r.F("PlateL");
            m.Leg.PlateH = r.F("PlateH");
            m.Leg.PlateO = r.F("PlateO");
            tables.Motors.push_back(m);
        }
        // Propellers.
        const Table propTable = LoadTable(sourceFolder, "props.tsv");
        for (const auto& fields : propTable.rows) {
            const Row r(propTable, fields);
            PropRecord p;
            p.Key = r.Int("Key");
            p.Name.SetUtf8(r.Text("Name"));
            p.SaveTime = r.Stamp("SaveDate");
            p.Protected = r.Flag("Protected");
            p.Blades = r.I8("Blades");
            p.Material = r.I8("Material");
            p.Series = r.Int("Series");
            p.Exhaust = r.I8("Exhaust");
            p.SurfacePiercing = r.Flag("SurfacePiercing");
            p.DiameterInches = r.I8("DiameterInches");
            p.DiameterNum = r.I8("DiameterNum");
            p.DiameterDen = r.I8("DiameterDen");
            p.PitchInches = r.I8("PitchInches");
            p.PitchNum = r.I8("PitchNum");
            p.PitchDen = r.I8("PitchDen");
            p.Diameter = r.F("Diameter");
            p.Pitch = r.F("Pitch");
            p.MinMotorPower = static_cast<std::int16_t>(r.Int("MinMotorPower"));
            p.MaxMotorPower = static_cast<std::int16_t>(r.Int("MaxMotorPower"));
            p.P = r.F("P");
            p.C0 = r.F("C0");
            p.C1 = r.F("C1");
            p.C2 = r.F("C2");
            p.C3 = r.F("C3");
            p.C4 = r.F("C4");
            tables.Props.push_back(p);
        }
        // Sea-trial tests, linked by key.
        const Table testTable = LoadTable(sourceFolder, "tests.tsv");
        for (const auto& fields : testTable.rows) {
            const Row r(testTable, fields);
            TestRecord t;
            t.I = r.Int("I");
            t.HullKey = r.Int("HullKey");
            t.MotKey = r.Int("MotKey");
            t.PropKey = r.Int("PropKey");
            // The tests come last because their partners must already be loaded; a key without a
            // record ends the whole read. Names and the other hull and prop details are then
            // copied from these records, so a test cannot disagree with the hull, motor or prop it
            // points to.
            const HullRecord& hull = ByKey(tables.Hulls, t.HullKey, "hull");
            const MotorRecord& motor = ByKey(tables.Motors, t.MotKey, "motor");
            const PropRecord& prop = ByKey(tables.Props, t.PropKey, "prop");
            t.Hull = hull.Name;
            t.RigidBottom = hull.RigidBottom;
            // The hull's material is carried over only for a rigid bottom; otherwise the test
            // stores 0, whatever the hull record says.
            t.HullMaterial = hull.RigidBottom ? hull.Material : 0;
            t.Mot = motor.Name;
            t.Prop = prop.Name;
            t.B = prop.Blades;
            t.M = prop.Material;
            t.E = prop.Exhaust;
            t.S = prop.SurfacePiercing;
            t.Duo = prop.Coaxial;
            t.D = prop.Diameter;
            t.H = prop.Pitch;
            t.Zp = r.I8("Zp");
            t.PL = r.F("PL");
            t.RPM = r.F("RPM");
            t.KMH = r.F("KMH");
            // The model's answer with the stored coefficients, as a
            // correction or payload series would write it.
            t.CalcKMH = r.F("CalcKMH");
            t.CalcRPM = r.F("CalcRPM");
            t.CalcSlip = r.F("CalcSlip");
            t.User.SetUtf8(r.Text("User"));
            t.Year = TwoDigits(r.Int("Year"));
            t.Mon = TwoDigits(r.Int("Mon"));
            t.Day = TwoDigits(r.Int("Day"));
            t.Ta = r.I8("Ta");
            t.Rh = r.I8("Rh");
            t.mmHg = static_cast<std::int16_t>(r.Int("mmHg"));
            t.Tw = r.I8("Tw");
            t.Sea = r.Flag("Sea");
            t.Good = r.Flag("Good");
            t.Hid = r.Flag("Hid");
            t.Mail = r.Flag("Mail");
            t.Xg = r.F("Xg");
            t.Zg = r.F("Zg");
            t.ShaftAngle = r.F("ShaftAngle");
            t.Shaft = r.I8("Shaft");
            t.HingeX = r.F("HingeX");
            t.HingeZ = r.F("HingeZ");
            t.DriveSpacing = r.F("DriveSpacing");
            // Not yet compared with a calculation.
            t.RpmClass = 7;
            t.SpeedClass = 7;
            tables.Tests.push_back(t);
        }
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    return true;
}

// The order matters: folders, then paths, then all record tables, and only then the first
// database. A bad row in those tables therefore ends the call before a database is written. On
// false, error holds the reason, and files finished before the failure stay in place.
bool WriteDemoData(const std::string& sourceFolder, const std::string& workFolder, std::string& error)
{
    try {
        const std::string base = platform::FullPath(workFolder) + "/";
        // The result is not looked at, since the folder may already exist. One that could not be
        // made shows itself when its first subfolder cannot be created.
        platform::MakeFolder(base);
        for (const char* folder : {"Projects", "Hulls", "Motors", "Props", "Test", "Pictures", "Help"}) {
            if (!platform::FolderExists(base + folder) && !platform::MakeFolder(base + folder))
                throw std::runtime_error("cannot create " + base + folder);
        }
        // These are program-wide settings and stay changed after the call, also when a later step
        // fails. Each ends in a slash because file names are appended to it directly.
        core::FolderPaths.Projects = base + "Projects/";
        core::FolderPaths.Hulls = base + "Hulls/";
        core::FolderPaths.Motors = base + "Motors/";
        core::FolderPaths.Props = base + "Props/";
        core::FolderPaths.Test = base + "Test/";
        core::FolderPaths.Pictures = base + "Pictures/";
        core::FolderPaths.Help = base + "Help/";

        DemoTables tables;
        if (!ReadDemoTables(sourceFolder, tables, error)) return false;

        WriteDatabase(core::FolderPaths.Hulls + "AllHulls.hub", kHullRecordLength, static_cast<int>(tables.Hulls.size()),
                      [&](int n, int unit) {
                          // Records count from 1 and the vector from 0, hence n - 1. The writer
                          // takes its data from the global buffers, so both the hull and its specs
                          // must be in place before the call.
                          HullBuffer = tables.Hulls[static_cast<std::size_t>(n - 1)];
                          HullSpecs = tables.HullSpecs[static_cast<std::size_t>(n - 1)];
                          WriteHullRecord(n, unit);
                      });

        WriteDatabase(core::FolderPaths.Motors + "AllMotors.mob", kMotorRecordLength,
                      static_cast<int>(tables.Motors.size()), [&](int n, int unit) {
                          MotorBuffer = tables.Motors[static_cast<std::size_t>(n - 1)];
                          WriteMotorRecord(n, unit);
                      });

        WriteDatabase(core::FolderPaths.Props + "AllProps.prb", kPropRecordLength, static_cast<int>(tables.Props.size()),
                      [&](int n, int unit) {
                          PropBuffer = tables.Props[static_cast<std::size_t>(n - 1)];
                          WritePropRecord(n, unit);
                      });

        // Pitch groups.
        const Table groupTable = LoadTable(sourceFolder, "pitch_groups.tsv");
        const Table settingsTable = LoadTable(sourceFolder, "settings.tsv");
        // The global list is replaced, not extended, so a second run does not double the groups;
        // PitchGroupCount must follow its size and is set once the loop is done.
        PitchGroupTable.clear();
        for (const auto& fields : groupTable.rows) {
            const Row r(groupTable, fields);
            PitchGroup g;
            g.Number = r.Int("Number");
            g.Text.SetUtf8(r.Text("Text"));
            PitchGroupTable.push_back(g);
        }
        PitchGroupCount = static_cast<int>(PitchGroupTable.size());
        for (const auto& fields : settingsTable.rows) {
            const Row r(settingsTable, fields);
            // Rows with other setting names are passed over. Without a matching row
            // MinSampleForGroups keeps the value it had, and with several the last one counts.
            if (r.Text("Setting") == "MinSampleForGroups") MinSampleForGroups = r.Int("Value");
        }
        // WritePitGroups returns nothing and its outcome is read from OkFlag, so the flag has to
        // be true beforehand for a false to mean that this write failed.
        core::OkFlag = true;
        WritePitGroups();
        if (!core::OkFlag) throw std::runtime_error("cannot write " + DialogFileName);

        WriteDatabase(core::FolderPaths.Test + "test.dat", kTestRecordLength, static_cast<int>(tables.Tests.size()),
                      [&](int n, int unit) {
                          TestBuffer = tables.Tests[static_cast<std::size_t>(n - 1)];
                          WriteTestRecord(n, unit);
                      });
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    return true;
}

}  // namespace records
