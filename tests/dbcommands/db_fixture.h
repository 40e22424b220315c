// Small hull, motor, prop and test databases written into the temporary
// working folder of the records fixture and opened as the program opens them,
// with the English texts.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/state.h"
#include "platform/files.h"
#include "records/databases.h"
#include "records/record_io.h"
#include "records/records_fixture.h"
#include "records/state.h"
#include "records/testdb_base.h"

namespace dbtest {

class DbFixture : public records_test::RecordsFixture {
protected:
    void SetUp() override
    {
        RecordsFixture::SetUp();
        core::SetLanguage(2);
    }

    template <typename Record, typename Pack>
    void WriteFile(const std::string& relative, const std::vector<Record>& records, Pack pack)
    {
        std::vector<std::uint8_t> bytes;
        for (const Record& r : records) {
            const auto b = pack(r);
            bytes.insert(bytes.end(), b.begin(), b.end());
        }
        CloseDatabaseOn(Path(relative));
        WriteBytes(Path(relative), bytes);
    }
    // A fresh database, as a test sets one up: the program's unit on the file
    // it replaces is closed first, so that the next opening takes it as a new
    // file, not as one that another program cut or wrote while it was open.
    static void CloseDatabaseOn(const std::string& path)
    {
        for (int* unit : {&records::HullUnit, &records::MotorUnit, &records::PropUnit, &records::TestUnit}) {
            if (*unit < 1 || platform::UnitPath(*unit) != path) continue;
            platform::CloseUnit(*unit);
            *unit = 0;
        }
    }
    // A synchronisation tool renames its copy (these bytes) over the file
    // right after the next sync: between a command's write and what the
    // command does after it.
    void ReplaceAfterNextSync(const std::string& file, const std::vector<std::uint8_t>& copy)
    {
        platform::AfterNextSync([file, copy] {
            WriteBytes(file + ".sync", copy);
            ASSERT_EQ(::rename((file + ".sync").c_str(), file.c_str()), 0);
        });
    }
    void WriteHulls(const std::vector<records::HullRecord>& hulls)
    {
        WriteFile("Hulls/AllHulls.hub", hulls,
                  [](const records::HullRecord& h) { return records::PackHull(h, records::HullSpecsData{}); });
        records::OpenHullBase();
        ASSERT_TRUE(core::OkFlag);
    }
    void WriteMotors(const std::vector<records::MotorRecord>& motors)
    {
        WriteFile("Motors/AllMotors.mob", motors, records::PackMotor);
        records::OpenMotorBase();
        ASSERT_TRUE(core::OkFlag);
    }
    void WriteProps(const std::vector<records::PropRecord>& props)
    {
        WriteFile("Props/AllProps.prb", props, records::PackProp);
        records::OpenPropBase();
        ASSERT_TRUE(core::OkFlag);
    }
    // Test/test.dat; not opened.
    void WriteTests(const std::vector<records::TestRecord>& tests)
    {
        WriteFile("Test/test.dat", tests, records::PackTest);
    }

    // Record n of a database file as it is stored now.
    records::HullRecord StoredHull(int n)
    {
        const auto bytes = FileBytes(Path("Hulls/AllHulls.hub"));
        records::HullBytes image{};
        EXPECT_GE(bytes.size(), static_cast<std::size_t>(n * records::kHullRecordLength));
        if (bytes.size() < static_cast<std::size_t>(n * records::kHullRecordLength)) return {};
        std::copy_n(bytes.begin() + (n - 1) * records::kHullRecordLength, records::kHullRecordLength, image.begin());
        records::HullRecord hull;
        records::HullSpecsData specs;
        records::UnpackHull(image, hull, specs);
        return hull;
    }
    records::HullSpecsData StoredHullSpecs(int n)
    {
        const auto bytes = FileBytes(Path("Hulls/AllHulls.hub"));
        records::HullBytes image{};
        if (bytes.size() < static_cast<std::size_t>(n * records::kHullRecordLength)) return {};
        std::copy_n(bytes.begin() + (n - 1) * records::kHullRecordLength, records::kHullRecordLength, image.begin());
        records::HullRecord hull;
        records::HullSpecsData specs;
        records::UnpackHull(image, hull, specs);
        return specs;
    }
    records::MotorRecord StoredMotor(int n)
    {
        const auto bytes = FileBytes(Path("Motors/AllMotors.mob"));
        records::MotorBytes image{};
        EXPECT_GE(bytes.size(), static_cast<std::size_t>(n * records::kMotorRecordLength));
        if (bytes.size() < static_cast<std::size_t>(n * records::kMotorRecordLength)) return {};
        std::copy_n(bytes.begin() + (n - 1) * records::kMotorRecordLength, records::kMotorRecordLength,
                    image.begin());
        records::MotorRecord motor;
        records::UnpackMotor(image, motor);
        return motor;
    }
    records::PropRecord StoredProp(int n)
    {
        const auto bytes = FileBytes(Path("Props/AllProps.prb"));
        records::PropBytes image{};
        EXPECT_GE(bytes.size(), static_cast<std::size_t>(n * records::kPropRecordLength));
        if (bytes.size() < static_cast<std::size_t>(n * records::kPropRecordLength)) return {};
        std::copy_n(bytes.begin() + (n - 1) * records::kPropRecordLength, records::kPropRecordLength, image.begin());
        records::PropRecord prop;
        records::UnpackProp(image, prop);
        return prop;
    }
    int FileRecords(const std::string& relative, int length)
    {
        return static_cast<int>(FileBytes(Path(relative)).size()) / length;
    }
};

}  // namespace dbtest
