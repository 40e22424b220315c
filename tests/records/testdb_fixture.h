// A working folder with small hull, motor, prop and tests databases for the
// tests of the tests database, message boxes answered from a queue, and the
// status lines recorded.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <deque>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/status.h"
#include "platform/dialog_script.h"
#include "platform/files.h"
#include "platform/text.h"
#include "records/databases.h"
#include "records/record_io.h"
#include "records/slots.h"
#include "records/state.h"
#include "records/testdb_base.h"
#include "records/testdb_commands.h"
#include "records/test_selection.h"
#include "records/testdb_links.h"
#include "support/sample_records.h"
#include "support/status_lines.h"
#include "records_fixture.h"

namespace test_db {

using records::HullRecord;
using records::MotorRecord;
using records::PropRecord;
using records::TestRecord;

using testsupport::MakeHull;
using testsupport::MakeMotor;
using testsupport::MakeProp;
using testsupport::MakeTest;

// A record image as the bytes a file holds.
template <std::size_t L>
std::vector<std::uint8_t> Vector(const std::array<std::uint8_t, L>& image)
{
    return std::vector<std::uint8_t>(image.begin(), image.end());
}

// The pieces of a file's bytes that a command reads or writes: a call at
// least for each (records::kPieceBytes), so that a count of file calls has
// a floor as well as a ceiling.
constexpr std::int64_t PiecesOf(std::int64_t bytes)
{
    const auto piece = static_cast<std::int64_t>(records::kPieceBytes);
    return (bytes + piece - 1) / piece;
}

class TestDbFixture : public records_test::RecordsFixture {
protected:
    void SetUp() override
    {
        RecordsFixture::SetUp();
        records::UpLinksPauseMs = 0;
        boxRecorder_.fallback = [](const platform::MessageBoxRequest& r) {
            return r.buttons == platform::MsgButtons::YesNo ? platform::MsgAnswer::No : platform::MsgAnswer::Ok;
        };
    }

    void WriteProps(const std::vector<PropRecord>& props)
    {
        std::vector<std::uint8_t> bytes;
        for (const auto& p : props) {
            const auto b = records::PackProp(p);
            bytes.insert(bytes.end(), b.begin(), b.end());
        }
        CloseFirst(records::PropUnit);
        WriteBytes(Path("Props/AllProps.prb"), bytes);
        records::OpenPropBase();
        ASSERT_TRUE(core::OkFlag);
    }
    void WriteHulls(const std::vector<HullRecord>& hulls)
    {
        std::vector<std::uint8_t> bytes;
        for (const auto& h : hulls) {
            const auto b = records::PackHull(h, records::HullSpecsData{});
            bytes.insert(bytes.end(), b.begin(), b.end());
        }
        CloseFirst(records::HullUnit);
        WriteBytes(Path("Hulls/AllHulls.hub"), bytes);
        records::OpenHullBase();
        ASSERT_TRUE(core::OkFlag);
    }
    void WriteMotors(const std::vector<MotorRecord>& motors)
    {
        std::vector<std::uint8_t> bytes;
        for (const auto& m : motors) {
            const auto b = records::PackMotor(m);
            bytes.insert(bytes.end(), b.begin(), b.end());
        }
        CloseFirst(records::MotorUnit);
        WriteBytes(Path("Motors/AllMotors.mob"), bytes);
        records::OpenMotorBase();
        ASSERT_TRUE(core::OkFlag);
    }
    // A large test.dat over the usual databases: `count` live trials, keys
    // 1..count, over the three props in turn; English boxes and no question
    // of the reference copy, as the tests of a large file's commands want.
    // Returns the trials written.
    std::vector<TestRecord> LargeTestDb(int count)
    {
        core::Language = 2;
        StandardDatabases();
        std::vector<TestRecord> trials;
        for (int n = 1; n <= count; ++n) trials.push_back(MakeTest(n, 1 + n % 3));
        WriteTests("Test/test.dat", trials);
        records::RefComparePending = false;
        return trials;
    }
    // Databases as large as a user's: props "Prop 1".."Prop n" and as many
    // hulls and motors "Hull k", "Motor k" as given, keys from 1.
    void WriteUsersDatabases(int props, int hullsAndMotors)
    {
        std::vector<PropRecord> allProps;
        for (int k = 1; k <= props; ++k) allProps.push_back(MakeProp(k, "Prop " + std::to_string(k)));
        WriteProps(allProps);
        std::vector<HullRecord> hulls;
        std::vector<MotorRecord> motors;
        for (int k = 1; k <= hullsAndMotors; ++k) {
            hulls.push_back(MakeHull(k, "Hull " + std::to_string(k)));
            motors.push_back(MakeMotor(k, "Motor " + std::to_string(k)));
        }
        WriteHulls(hulls);
        WriteMotors(motors);
    }
    // Trials over such databases: every other one on hull 2, every 50th
    // deleted, the props, hulls and motors spread over their databases.
    static std::vector<TestRecord> SpreadTrials(int trials, int props, int hullsAndMotors)
    {
        std::vector<TestRecord> all;
        for (int n = 1; n <= trials; ++n) {
            TestRecord t = MakeTest(n, 1 + (n * 97) % props, n % 2 == 0 ? 2 : 1 + (n * 37) % hullsAndMotors,
                                    1 + (n * 53) % hullsAndMotors);
            t.Del = n % 50 == 0;
            all.push_back(t);
        }
        return all;
    }
    static std::vector<std::uint8_t> TestBytes(const std::vector<TestRecord>& tests)
    {
        std::vector<std::uint8_t> bytes;
        for (const auto& t : tests) {
            const auto b = records::PackTest(t);
            bytes.insert(bytes.end(), b.begin(), b.end());
        }
        return bytes;
    }
    void WriteTests(const std::string& relative, const std::vector<TestRecord>& tests)
    {
        WriteBytes(Path(relative), TestBytes(tests));
    }
    // The records of a tests-format file.
    std::vector<TestRecord> ReadTests(const std::string& relative)
    {
        const auto bytes = FileBytes(Path(relative));
        std::vector<TestRecord> tests;
        for (std::size_t at = 0; at + 400 <= bytes.size(); at += 400) {
            records::TestBytes b;
            std::copy(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + 400), b.begin());
            TestRecord t;
            records::UnpackTest(b, t);
            tests.push_back(t);
        }
        return tests;
    }
    static std::vector<std::string> Lines(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::vector<std::string> lines;
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(platform::Cp1251ToUtf8(line));
        }
        return lines;
    }
    // Points the tests database at Test/test.dat as Tests > Open Database does.
    void UseTestDb()
    {
        records::TestDbName = "test.dat";
        records::TestDbPath = core::FolderPaths.Test + "test.dat";
    }
    // Three props, one hull, one motor: the usual databases.
    void StandardDatabases()
    {
        WriteProps({MakeProp(1, "Prop 1"), MakeProp(2, "Prop 2", 0.3f, 0.35f), MakeProp(3, "Prop 3")});
        WriteHulls({MakeHull(1, "Hull 1")});
        WriteMotors({MakeMotor(1, "Motor 1")});
    }
    // Hulls 1 and 2 and motors 1 and 2, hull 2 and motor 2 each holding a
    // value no Data field can (a bottom breadth of infinity, a NaN weight).
    void WriteHullAndMotorOutOfRange()
    {
        HullRecord absurdHull = MakeHull(2, "Hull 2");
        absurdHull.BottomBeam = std::numeric_limits<float>::infinity();
        WriteHulls({MakeHull(1, "Hull 1"), absurdHull});
        MotorRecord absurdMotor = MakeMotor(2, "Motor 2");
        absurdMotor.Weight = std::numeric_limits<float>::quiet_NaN();
        WriteMotors({MakeMotor(1, "Motor 1"), absurdMotor});
    }
    // The feature dialog accepted with no feature that must agree, and the
    // project's one prop, "Prop 1", selected: the prop of every trial
    // matches it, as in the histograms of every trial.
    static void EveryTrialMatchesTheProjectsProp()
    {
        records::Slots.Design = [] {
            records::DataSelection.SameMaterial = false;
            records::DataSelection.SameBlades = false;
            records::DataSelection.SameExhaust = false;
            records::DataSelection.SameSeries = false;
            core::OkFlag = true;
        };
        records::ProjectProps = {MakeProp(1, "Prop 1")};
        records::PropCount = 1;
        records::SelectedProp = 1;
    }
    bool AnyBoxWithText(const std::string& text) const
    {
        for (const auto& b : boxes_)
            if (b.text.find(text) != std::string::npos) return true;
        return false;
    }
    bool AnyStatus(const std::string& text) const
    {
        for (const auto& s : status_)
            if (s.find(text) != std::string::npos) return true;
        return false;
    }
    // The log on, but not opened at this run's start (neither a new Log.txt
    // nor the old one could be written): a Log.txt there is an older run's.
    static void LogOnButNotOpened()
    {
        core::LogEnabled = true;
        platform::RefuseOpens(core::kLogFile, EACCES);
        platform::RefuseOpens(core::kLogTemporaryFile, EACCES);
        ASSERT_FALSE(core::OpenLog());
        platform::ClearOpenRefusals();
    }

    std::deque<platform::MsgAnswer>& answers_ = boxRecorder_.answers;
    testsupport::StatusRecorder statusRecorder_;
    std::vector<std::string>& status_ = statusRecorder_.page;
};

// The standard hull, motor and prop databases and the tests database,
// opened, for the tests that inject a disk failure; the failure is cleared
// after each test.
class WriteFaultFixture : public TestDbFixture {
protected:
    void SetUp() override
    {
        TestDbFixture::SetUp();
        StandardDatabases();
        UseTestDb();
    }
    void TearDown() override
    {
        platform::ClearWriteFault();
        TestDbFixture::TearDown();
    }
};

}  // namespace test_db
