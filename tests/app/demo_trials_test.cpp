// The sea trials of the demo data: what the test pickers and a propeller
// correction need of them, and their agreement with the model they were
// computed from (demo/tests.tsv is rewritten by `makedemo --trials demo`).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/demo_trials.h"
#include "app_fixture.h"
#include "platform/files.h"
#include "records/demo_data.h"
#include "records/record_io.h"
#include "records/state.h"

namespace {

using apptest::AppFixture;

// Checks the demo trials by two routes: the first test reads them back from the written
// Test/test.dat, the next two take the source tables through Tables() and look up hulls, motors
// and props with ByKey(). The last test runs the regeneration on a changed copy below the test's
// own folder, so the demo source is only read.
class DemoTrials : public AppFixture {
protected:
    records::DemoTables Tables()
    {
        // A failed read is recorded but does not stop the test, so a caller that loops over a
        // table may get it empty and then checks nothing in that loop.
        records::DemoTables tables;
        std::string error;
        EXPECT_TRUE(records::ReadDemoTables(DemoSourceFolder(), tables, error)) << error;
        return tables;
    }
    // Returns the first match by reference into the list, so the list must outlive the result and
    // must not be empty. An unknown key fails the test and yields the first record, which lets the
    // caller run on to its end.
    template <typename Record>
    static const Record& ByKey(const std::vector<Record>& list, std::int32_t key)
    {
        for (const Record& r : list)
            if (r.Key == key) return r;
        ADD_FAILURE() << "no record with key " << key;
        return list.front();
    }
};

bool SameFamily(const records::PropRecord& a, const records::PropRecord& b)
{
    // Only these three fields decide; props of one family may differ in name, key and
    // coefficients.
    return a.Material == b.Material && a.Blades == b.Blades && a.Exhaust == b.Exhaust;
}

TEST_F(DemoTrials, TheWrittenTestsHoldWhatThePickersAndTheCorrectionNeed)
{
    OpenDemoData();
    records::TestUnit = platform::FirstFreeUnit();
    ASSERT_TRUE(platform::OpenDirectFile(records::TestUnit, (Folder() / "Test/test.dat").string(),
                                         records::kTestRecordLength, platform::FileAccess::Read));
    std::vector<records::TestRecord> tests;
    const int count = platform::DirectRecordCount(records::TestUnit);
    for (int n = 1; n <= count; ++n) {
        bool missing = false;
        // The record arrives in records::TestBuffer and the success in core::OkFlag. Both are
        // shared, so they are checked and copied before the next read. Record numbers start at 1.
        records::ReadTestRecord(n, records::TestUnit, missing);
        ASSERT_TRUE(core::OkFlag);
        ASSERT_FALSE(missing) << n;
        tests.push_back(records::TestBuffer);
    }
    const records::DemoTables tables = Tables();
    const records::PropRecord& prop2 = ByKey(tables.Props, 2);

    // Sets count distinct values: payloads of 100, 100 and 150 would make two, not three.
    std::set<float> runaboutPayloads;
    std::set<std::string> years;
    int family = 0, rpmOnly = 0, hidden = 0, unknownTester = 0;
    for (const records::TestRecord& t : tests) {
        if (t.HullKey == 1 && t.MotKey == 1 && t.PropKey == 2 && t.Zp == 1) runaboutPayloads.insert(t.PL);
        family += SameFamily(ByKey(tables.Props, t.PropKey), prop2);
        // A speed of 0 stands for a trial with revolutions only; its speed is not compared with
        // the model further down either.
        rpmOnly += t.KMH == 0 && t.RPM > 0;
        hidden += t.Hid;
        unknownTester += t.User.Trimmed() == "???";
        years.insert(std::string(t.Year.View()));
        if (t.I == 11) {
            EXPECT_FALSE(t.Good);
        }
        if (t.I == 15) {
            EXPECT_EQ(t.Zp, 2);
        }
    }
    EXPECT_GE(runaboutPayloads.size(), 3u);
    EXPECT_GE(family, 8);
    EXPECT_GE(rpmOnly, 1);
    EXPECT_GE(hidden, 1);
    EXPECT_GE(unknownTester, 1);
    EXPECT_GE(years.size(), 3u);

    // A correction saves the fitted prop over every prop of the family:
    // none may be protected, and a stored P below 1 rejects every trial.
    for (const records::PropRecord& p : tables.Props) {
        // The family's own prop 2 passes this filter too, so it is held to the same conditions.
        if (!SameFamily(p, prop2)) continue;
        SCOPED_TRACE(p.Name.Trimmed());
        EXPECT_FALSE(p.Protected);
        EXPECT_GE(p.P, 1.0f);
    }
}

TEST_F(DemoTrials, TheTrueSetsLieAFewIncrementsFromTheStoredOnesInsideTheOpeningRanges)
{
    // The member pointers pair a stored coefficient with its true counterpart, so one loop checks
    // each variable against its own range and step.
    struct Variable {
        const char* name;
        float records::PropRecord::*field;
        float app::DemoCoefficients::*truth;
        double min, max, step;
    };
    using P = records::PropRecord;
    using C = app::DemoCoefficients;
    const Variable variables[] = {
        {"C0", &P::C0, &C::C0, 0.5, 2.0, 0.05},   {"C1", &P::C1, &C::C1, -1, 1, 0.05},
        {"C2", &P::C2, &C::C2, -0.5, 0.5, 0.05},  {"C3", &P::C3, &C::C3, 0.7, 0.9999, 0.01},
        {"C4", &P::C4, &C::C4, 0.25, 1.5, 0.05},  {"P", &P::P, &C::P, 1.0, 1.3, 0.05},
    };
    const records::DemoTables tables = Tables();
    for (const records::PropRecord& prop : tables.Props) {
        SCOPED_TRACE(prop.Name.Trimmed());
        const app::DemoCoefficients truth = app::TrueCoefficients(prop);
        // Sums the distances over all six variables, so one full step in a single variable, or
        // half a step in two, is enough.
        double moved = 0;
        for (const Variable& v : variables) {
            SCOPED_TRACE(v.name);
            const double t = truth.*v.truth;
            EXPECT_GE(t, v.min);
            EXPECT_LE(t, v.max);
            // The distance in search steps: C0 stored as 1.00 with a true value of 1.10 and a step
            // of 0.05 gives 2. The fields are floats, so exactly four steps may come out slightly
            // above 4; hence the 4.001.
            const double increments = std::fabs(t - prop.*v.field) / v.step;
            EXPECT_LE(increments, 4.001);
            moved += increments;
        }
        // Something for a correction to find.
        EXPECT_GE(moved, 1.0);
        // Each value lying in its own range does not show that the six work together, so the whole
        // set is tried in the prop.
        EXPECT_TRUE(app::PlausibleCoefficients(app::WithCoefficients(prop, truth)));
    }
}

TEST_F(DemoTrials, EveryTrialLiesWellInsideItsRangeAndItsValuesAreTheModels)
{
    const records::DemoTables tables = Tables();
    ASSERT_FALSE(tables.Tests.empty());
    for (const records::TestRecord& t : tables.Tests) {
        SCOPED_TRACE("trial " + std::to_string(t.I) + " (after a model change: makedemo --trials demo)");
        const records::HullRecord& hull = ByKey(tables.Hulls, t.HullKey);
        const records::MotorRecord& motor = ByKey(tables.Motors, t.MotKey);
        const records::PropRecord& prop = ByKey(tables.Props, t.PropKey);
        // The range depends on hull, motor and trial but not on the prop, so it serves both the
        // stored and the true coefficients.
        const app::SpeedRange range = app::CorrectionSpeedRange(hull, motor, t);
        ASSERT_LT(range.MinKmh, range.MaxKmh);

        app::DemoPoint stored;
        // The Calc values belong to the prop as stored, while the measured ones below are compared
        // with the true set.
        ASSERT_TRUE(app::TrialWorkingPoint(hull, motor, prop, t, stored));
        EXPECT_NEAR(t.CalcKMH, stored.Kmh, 0.01);
        EXPECT_NEAR(t.CalcRPM, stored.Rpm, 0.1);
        EXPECT_NEAR(t.CalcSlip, stored.Slip, 1e-4);
        EXPECT_TRUE(app::WellInside(range, t.CalcKMH)) << t.CalcKMH << " in " << range.MinKmh << ".." << range.MaxKmh;

        // The measured values: the true set's point, moved 3 % at most
        // (plus the rounding to 0.1 km/h and 10 rpm).
        app::DemoPoint truth;
        ASSERT_TRUE(app::TrialWorkingPoint(hull, motor, app::WithCoefficients(prop, app::TrueCoefficients(prop)), t,
                                           truth));
        EXPECT_TRUE(app::WellInside(range, truth.Kmh)) << truth.Kmh;
        if (t.KMH > 0) {
            // Half the rounding step, 0.05 km/h, is added as a share of the speed: at 50 km/h the
            // limit is 0.031, so 48.45 to 51.55 passes.
            EXPECT_LE(std::fabs(t.KMH / truth.Kmh - 1), 0.03 + 0.05 / truth.Kmh);
            EXPECT_NE(t.KMH, std::round(stored.Kmh * 10) / 10);
        }
        // Unlike the speed, the revolutions are required in every trial.
        ASSERT_GT(t.RPM, 0);
        EXPECT_LE(std::fabs(t.RPM / truth.Rpm - 1), 0.03 + 5 / truth.Rpm);
    }
}

// A two-trial table: the runabout's trial 2 and a copy changed by the case.
TEST_F(DemoTrials, ARegenerationWithAnUnfitTrialNamesItAndLeavesTheTableAsItWas)
{
    struct Case {
        const char* name;
        const char* column;
        const char* value;
        const char* problem;
    };
    const Case cases[] = {
        {"a payload the motor cannot plane", "PL", "2500", "trial 22"},
        {"a scatter beyond 3 %", "KmhDev", "4", "trial 22: a scatter beyond 3 %"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path source = Folder() / "demo";
        // Each case needs an empty folder, since copy_file throws when its target already exists.
        std::filesystem::remove_all(source);
        std::filesystem::create_directories(source);
        for (const char* table : {"hulls.tsv", "motors.tsv", "props.tsv", "pitch_groups.tsv", "settings.tsv"})
            std::filesystem::copy_file(std::filesystem::path(DemoSourceFolder()) / table, source / table);
        const std::string all = apptest::ReadFileBytes(std::filesystem::path(DemoSourceFolder()) / "tests.tsv");
        std::vector<std::string> lines;
        // Without a last newline the rest of the text becomes the final line; with one, no empty
        // line is added.
        for (std::size_t start = 0; start < all.size();) {
            const std::size_t end = all.find('\n', start);
            lines.push_back(all.substr(start, end - start));
            start = end == std::string::npos ? all.size() : end + 1;
        }
        // Empty fields are kept, so positions stay aligned with the header: "2", two tabs and "5"
        // give three fields, the middle one empty.
        const auto fields = [](const std::string& line) {
            std::vector<std::string> f;
            for (std::size_t start = 0;;) {
                const std::size_t tab = line.find('\t', start);
                f.push_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
                if (tab == std::string::npos) return f;
                start = tab + 1;
            }
        };
        const std::vector<std::string> header = fields(lines[0]);
        std::vector<std::string> changed = fields(lines[2]);
        ASSERT_EQ(changed[0], "2");
        // A number of its own tells the changed copy from the untouched trial 2 in the reported
        // problems.
        changed[0] = "22";
        for (std::size_t k = 0; k < header.size(); ++k)
            if (header[k] == c.column) changed[k] = c.value;
        std::string line;
        for (std::size_t k = 0; k < changed.size(); ++k) line += (k ? "\t" : "") + changed[k];
        const std::string table = lines[0] + "\n" + lines[2] + "\n" + line + "\n";
        apptest::WriteFileBytes(source / "tests.tsv", table);

        std::vector<std::string> problems;
        std::string error;
        EXPECT_FALSE(app::RegenerateDemoTrials(source.string(), problems, error));
        ASSERT_FALSE(problems.empty());
        // rfind from position 0 tests for a prefix, so a problem that names trial 2 would fail
        // here.
        for (const std::string& p : problems) EXPECT_EQ(p.rfind(c.problem, 0), 0u) << p;
        // The fit trial stands first in the table, so a rewrite of even that row would show in
        // this comparison.
        EXPECT_EQ(apptest::ReadFileBytes(source / "tests.tsv"), table);
    }
}

}  // namespace
