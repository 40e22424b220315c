// The check report: its lines against a golden file for the case of two
// drives, fresh-water test against a sea-water calculation, no working point
// and a rounded payload; the model lines and the numbers row; the file's
// name, its replacement and the refusals.
#include "records/records_fixture.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/state.h"
#include "platform/files.h"
#include "platform/text.h"
#include "records/state.h"
#include "seatrials/check_report.h"
#include "solvers/drive_layout.h"
#include "solvers/result_tables.h"
#include "solvers/state.h"
#include "support/sample_records.h"

namespace {

// A fixed stamp keeps CheckReportText repeatable, so its lines can be compared with a stored file.
// WriteCheckReport takes no stamp, which is why the tests of the written file search it for pieces
// of text instead of comparing it whole.
constexpr const char* kStamp = "Tue Mar  4 09:05:07 2003";

// The report is built from global records and solver state, so SetUp fills in one complete case
// and each test changes only the values it is about. CheckReportText gives the text for the
// line-by-line tests; WriteCheckReport puts a report on disk, where FileText reads it back.
class CheckReportTest : public records_test::RecordsFixture {
protected:
    void SetUp() override
    {
        // The base setup runs first, so the values assigned below are the ones standing when a
        // test starts.
        RecordsFixture::SetUp();
        records::TestRecord test = testsupport::MakeTest(57, 7, 3, 5);
        test.Hull.SetUtf8("Bay Rider   ");
        test.Mot.SetUtf8("Drive 90");
        test.Prop.SetUtf8("Test prop 13x17");
        test.PL = 350;
        test.D = 0.33f;
        test.H = 0.43f;
        test.RPM = 5200;
        test.KMH = 61.5f;
        test.Xg = 1.9f;
        test.Zg = 0.45f;
        test.HingeX = 0.05f;
        test.HingeZ = 0.3f;
        test.ShaftAngle = 3;
        test.Shaft = 2;
        test.Tw = 18;
        test.Sea = false;
        test.Ta = 25;
        test.mmHg = 755;
        test.Rh = 70;
        // The test under report is the second entry, and the report functions count from 1: number
        // 2 means TestSample[1], and with two entries only 1 and 2 are inside the sample.
        records::TestSample = {testsupport::MakeTest(12, 7), test};
        records::TestSampleCount = 2;

        records::TestBuffer = test;
        // The buffer's payload differs from the sample's 350 by less than half a unit, so the two
        // agree only after rounding.
        records::TestBuffer.PL = 349.6f;
        // A value of -1 stands for no working point. Zero would not do, since it is printed as an
        // ordinary result.
        records::TestBuffer.CalcKMH = -1;
        records::TestBuffer.CalcRPM = -1;

        records::HullBuffer = testsupport::MakeHull(3, "Bay Rider");
        records::HullBuffer.ChineLength = 5.125f;
        records::HullBuffer.BottomBeam = 1.8f;
        records::HullBuffer.DeadriseMidship = 16.5f;
        records::HullBuffer.DeadriseTransom = 14;
        records::MotorBuffer = testsupport::MakeMotor(5, "Drive 90");
        records::PropBuffer = testsupport::MakeProp(7, "Test prop 13x17", 0.33f, 0.432f);
        records::PropBuffer.C0 = 1.25f;
        records::PropBuffer.C1 = -0.5f;
        records::PropBuffer.C2 = 0;
        records::PropBuffer.C3 = 0.0123f;
        records::PropBuffer.C4 = 523.456f;
        records::PropBuffer.P = 1.05f;

        // The calculation's position differs slightly from the measured one (1.85 against 1.9, 0.5
        // against 0.45), as do the hinge height and shaft angle below, so taking a value from the
        // wrong side changes the report.
        solvers::CgPoint.Frame = {1.85f, 0.0f, 0.5f};
        // The arrays get their two entries before these are indexed. The drives mirror each other
        // at 0.4 either side of the centre line.
        solvers::ResizeDriveArrays(2);
        solvers::DriveEntry[0].Hinge().Frame = {0.05f, 0.4f, 0.31f};
        solvers::DriveEntry[1].Hinge().Frame = {0.05f, -0.4f, 0.31f};
        solvers::LegSize = 2;
        solvers::SolverState.ShaftAngle = 2.5f;
        solvers::Environment.Water.Sea = true;
        solvers::Environment.Water.Temperature = 15;
        solvers::Environment.Air = {760, 18, 60, 1.25f};
        solvers::CalcOptions.DragModel = solvers::DragModelSavitsky;
        solvers::CalcOptions.PorpoisingOn = false;
        solvers::CalcOptions.BuoyancyOn = true;
    }

    // The report as UTF-8 lines.
    static std::vector<std::string> Lines(const std::string& cp1251)
    {
        std::vector<std::string> lines;
        std::size_t at = 0;
        while (at < cp1251.size()) {
            const std::size_t end = cp1251.find("\r\n", at);
            EXPECT_NE(end, std::string::npos) << "every line ends in CR LF";
            // Stopping here matters: npos + 2 wraps round to 1, so without the break the loop
            // would start again near the beginning of the text.
            if (end == std::string::npos)
                break;
            lines.push_back(platform::Cp1251ToUtf8(cp1251.substr(at, end - at)));
            at = end + 2;
        }
        return lines;
    }
    static std::vector<std::string> GoldenLines(const std::string& name)
    {
        std::ifstream in(std::string(BOAT_TEST_DATA_DIR) + "/" + name);
        // A missing golden file gives an empty list, so the size comparison in the caller fails
        // too.
        EXPECT_TRUE(in.good()) << name;
        std::vector<std::string> lines;
        std::string line;
        while (std::getline(in, line))
            lines.push_back(line);
        return lines;
    }
    static std::string FileText(const std::string& path)
    {
        // Binary mode keeps the CR LF pairs and the code page bytes just as they were written.
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The lines after "Модель:".
    static std::vector<std::string> ModelLines(const std::vector<std::string>& lines)
    {
        std::vector<std::string> model;
        bool in = false;
        // The flag is raised after the push, so the heading itself is left out, and the working
        // points heading ends the collection. The blank lines around the model text are kept, and
        // without the heading the result is empty.
        for (const std::string& line : lines) {
            if (line == " РАБОЧИЕ ТОЧКИ")
                break;
            if (in)
                model.push_back(line);
            in = in || line == " Модель:";
        }
        return model;
    }
};

TEST_F(CheckReportTest, TheLinesMatchTheGoldenReport)
{
    const std::vector<std::string> lines = Lines(seatrials::CheckReportText(2, kStamp));
    const std::vector<std::string> golden = GoldenLines("check_report_57.txt");
    // Equal sizes are required before the loop, which indexes both lists with the same k.
    ASSERT_EQ(lines.size(), golden.size());
    for (std::size_t k = 0; k < lines.size(); ++k)
        EXPECT_EQ(lines[k], golden[k]) << "line " << k + 1;
}

TEST_F(CheckReportTest, TheModelLinesFollowTheDragModelAndItsSwitches)
{
    struct Case {
        std::uint8_t model;
        bool porpoising, buoyancy;
        std::vector<std::string> lines;
    };
    // The first case has both switches on and still expects no switch lines, as these belong to
    // the Savitsky model only. The second sets the switches differently, so swapping them would
    // show.
    const Case cases[] = {
        {solvers::DragModelRuz, true, true, {"", " Выбрана модель RUR", ""}},
        {solvers::DragModelSavitsky, true, false,
         {"", " Выбрана модель Савитски", " Учёт дельфинирования ВКЛЮЧЁН", " Учёт выталкивющей силы ВЫКЛЮЧЕН", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.model));
        solvers::CalcOptions.DragModel = c.model;
        solvers::CalcOptions.PorpoisingOn = c.porpoising;
        solvers::CalcOptions.BuoyancyOn = c.buoyancy;
        EXPECT_EQ(ModelLines(Lines(seatrials::CheckReportText(2, kStamp))), c.lines);
    }
}

TEST_F(CheckReportTest, AWorkingPointAtZeroIsARowOfNumbers)
{
    // Zero is the border case next to the -1 of SetUp: it must come out as 0.00 in the row.
    records::TestBuffer.CalcKMH = 0;
    records::TestBuffer.CalcRPM = 0;
    const std::vector<std::string> lines = Lines(seatrials::CheckReportText(2, kStamp));
    ASSERT_GE(lines.size(), 3u);
    // The row is the third line from the end. Its 0.432 is the pitch in PropBuffer; the test's own
    // H is 0.43 and would read 0.430.
    EXPECT_EQ(lines[lines.size() - 3], "  1    0.330    0.432      0.00      0.00");
    EXPECT_EQ(solvers::PropIndex, 1);
}

TEST_F(CheckReportTest, TheFileIsNamedByEveryDigitOfTheKeyAndReplaced)
{
    // Only the sample entry gets the long key. The file name follows it, while the test number
    // inside the text still comes from TestBuffer, here 57.
    records::TestSample[1].I = 1234567;
    seatrials::WriteCheckReport(2);
    ASSERT_TRUE(core::OkFlag);
    const std::string first = FileText(Path("Check_1234567.txt"));
    EXPECT_NE(first.find(platform::Utf8ToCp1251(" Тест: ***** расчёт для теста:    57")), std::string::npos);

    // The sample key stays the same, so the second report goes to the same file. Finding 58 and no
    // longer 57 shows that the old text was replaced and not added to.
    records::TestBuffer.I = 58;
    seatrials::WriteCheckReport(2);
    ASSERT_TRUE(core::OkFlag);
    const std::string second = FileText(Path("Check_1234567.txt"));
    EXPECT_NE(second.find(platform::Utf8ToCp1251("расчёт для теста:    58")), std::string::npos);
    EXPECT_EQ(second.find(platform::Utf8ToCp1251("расчёт для теста:    57")), std::string::npos);
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(CheckReportTest, ATestOutsideTheSampleOrAFileThatCannotBeWrittenIsReported)
{
    // The values lie just below, just above and well below the valid range 1 to 2.
    for (int n : {0, 3, -1}) {
        SCOPED_TRACE(n);
        boxes_.clear();
        seatrials::WriteCheckReport(n);
        EXPECT_FALSE(core::OkFlag);
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_TRUE(seatrials::CheckReportText(n, kStamp).empty());
    }
    // A folder in the file's place: the report cannot be renamed over it.
    boxes_.clear();
    std::filesystem::create_directory(Path("Check_57.txt"));
    seatrials::WriteCheckReport(2);
    EXPECT_FALSE(core::OkFlag);
    ASSERT_EQ(boxes_.size(), 1u);
    // The file named, and the system's reason on the line below it.
    EXPECT_NE(boxes_[0].text.find("Check_57.txt\r" + platform::SystemErrorText(EISDIR, core::Language == 2 ? 2 : 1)),
              std::string::npos);
    // The folder must survive the refused write, with nothing left inside it.
    EXPECT_TRUE(std::filesystem::is_directory(Path("Check_57.txt")));
    EXPECT_TRUE(std::filesystem::is_empty(Path("Check_57.txt")));
}

}  // namespace
