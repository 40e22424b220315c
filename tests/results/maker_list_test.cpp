// The motor maker list of the Russian export: the maker codes, Motors.txt
// and the paged screen list with its waits for Enter.
#include "results/maker_list.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "core/fonts.h"
#include "platform/files.h"
#include "platform/frame.h"
#include "platform/graphics.h"
#include "platform/msgbox.h"
#include "records/state.h"
#include "results/report.h"
#include "results/report_fixture.h"
#include "results/state.h"
#include "support/message_boxes.h"

namespace {

records::Name64 Name(const char* utf8)
{
    records::Name64 name;
    name.SetUtf8(utf8);
    return name;
}

void SetMotors(const std::vector<records::Name64>& names)
{
    records::MotorList.Clear();
    for (std::size_t i = 0; i < names.size(); ++i) {
        records::MotorList.Keys.push_back(static_cast<std::int32_t>(i + 1));
        records::MotorList.RecordNumbers.push_back(static_cast<std::int32_t>(i + 1));
        records::MotorList.Names.push_back(names[i]);
    }
}

// Plays the user at the screen list: at every wait for a key it notes what
// the main window shows and presses Enter.  It acts on the waiting thread as
// each wait begins, so every wait is one page and no key lands between them.
class ListReader {
public:
    ListReader()
    {
        platform::SetKeyWaitHook([this] {
            pages.push_back(platform::CopyCanvas(core::MainUnit));
            platform::PostKey('\r');
        });
    }
    ~ListReader() { Stop(); }
    ListReader(const ListReader&) = delete;
    ListReader& operator=(const ListReader&) = delete;
    void Stop() { platform::SetKeyWaitHook({}); }
    std::vector<platform::CanvasImage> pages;
};

// Whether a band of rows of the canvas holds any lit pixel.
bool BandLit(const platform::CanvasImage& image, int top, int bottom)
{
    for (int y = top; y < bottom && y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.At(x, y) != platform::PackRgb(0, 0, 0))
                return true;
    return false;
}

class MakerListTest : public reporttest::ReportFixture {};

TEST_F(MakerListTest, CodesFollowThePrefixAndTheModelName)
{
    struct Case {
        const char* name;
        int stroke;
        int fuel;
    };
    const std::vector<Case> cases = {
        {"YAMAHA F115", 4, 2}, {"YAMAHA 40", 4, 2},   {"Orcas DF140", 4, 1}, {"Orcas DT40", 2, 1},
        {"Orcas 40F", 2, 1},   {"VortexF5", 2, 1},    {"М-412 E", 4, 1},     {"M-412 E", 2, 1},
        {"Бийск 4F12", 2, 1},  {"Cat C7 V8", 4, 2},   {"Orcas 4stroke", 4, 1},
    };
    std::vector<records::Name64> names;
    for (const Case& c : cases)
        names.push_back(Name(c.name));
    const std::vector<std::string> prefixes = results::MakerPrefixList(names);
    results::AssignMakerCodes(names, prefixes);
    ASSERT_EQ(results::StrokeCode.size(), cases.size());
    ASSERT_EQ(results::FuelCode.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(results::StrokeCode[i], cases[i].stroke);
        EXPECT_EQ(results::FuelCode[i], cases[i].fuel);
    }
    // YAMAH, Orcas, Vorte, Cyrillic М-412, Latin M-412, Бийск, Cat C.
    ASSERT_EQ(prefixes.size(), 7u);
    EXPECT_EQ(prefixes[0], platform::PadRight("YAMAH", 64));
    EXPECT_EQ(prefixes[3], platform::PadRight(platform::Utf8ToCp1251("М-412"), 64));
    EXPECT_NE(prefixes[3], prefixes[4]);
}

TEST_F(MakerListTest, MotorsFileHasOneLineOfSeventyTwoCharactersPerPrefix)
{
    SetMotors({Name("YAMAHA F115"), Name("YAMAHA 40"), Name("Бийск 12")});
    {
        ListReader reader;
        results::WriteMakerList();
    }
    const std::vector<std::string> lines = reporttest::SplitCrlf(reporttest::ReadFileBytes("Motors.txt"));
    ASSERT_EQ(lines.size(), 2u);
    for (const std::string& line : lines)
        EXPECT_EQ(line.size(), 72u);
    EXPECT_EQ(lines[0], "    1   YAMAH" + std::string(59, ' '));
    EXPECT_EQ(lines[1], "    2   " + platform::PadRight(platform::Utf8ToCp1251("Бийск"), 64));
}

TEST_F(MakerListTest, FortyOneMotorsGiveTwoPagesWithTheWindowClearedBetween)
{
    std::vector<records::Name64> names;
    for (int i = 1; i <= 41; ++i)
        names.push_back(Name(("Orcas DT" + std::to_string(i)).c_str()));
    SetMotors(names);
    ListReader reader;
    results::WriteMakerList();
    reader.Stop();
    ASSERT_EQ(reader.pages.size(), 2u);
    std::int16_t height = 0, width = 0;
    core::SetTextOutputFont(4, height, width);
    ASSERT_GT(height, 0);
    // Page 1 fills rows 1 and 2 and more; page 2 holds motor 41 in row 1
    // alone.
    EXPECT_TRUE(BandLit(reader.pages[0], 0, height));
    EXPECT_TRUE(BandLit(reader.pages[0], height, 2 * height));
    EXPECT_TRUE(BandLit(reader.pages[1], 0, height));
    EXPECT_FALSE(BandLit(reader.pages[1], height, reader.pages[1].height));
}

TEST_F(MakerListTest, EmptyDatabaseGivesAnEmptyFileAndNoWait)
{
    SetMotors({});
    ListReader reader;
    results::WriteMakerList();
    reader.Stop();
    EXPECT_TRUE(reader.pages.empty());
    EXPECT_TRUE(results::StrokeCode.empty());
    EXPECT_TRUE(std::filesystem::exists("Motors.txt"));
    EXPECT_EQ(reporttest::ReadFileBytes("Motors.txt"), "");
}

TEST_F(MakerListTest, CancelledWaitEndsTheList)
{
    std::vector<records::Name64> names(90, Name("Orcas DT40"));
    SetMotors(names);
    int waits = 0;
    platform::SetKeyWaitHook([&] {
        ++waits;
        platform::CancelWaits();
    });
    results::WriteMakerList();   // returns: the first cancelled wait ends it
    platform::SetKeyWaitHook({});
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(results::StrokeCode.size(), 90u);
    // The window still shows the first page (row 11 written); going on
    // would have ended on the last page, motors 81 to 90 in rows 1 to 10.
    std::int16_t height = 0, width = 0;
    core::SetTextOutputFont(4, height, width);
    EXPECT_TRUE(BandLit(platform::CopyCanvas(core::MainUnit), 10 * height, 11 * height));
}

TEST_F(MakerListTest, UnwrittenMotorsFileGetsABoxAndTheReportStillCounts)
{
    std::filesystem::create_directory("Motors.txt");
    SetMotors({Name("Orcas DT40")});
    for (const int language : {1, 2}) {
        SCOPED_TRACE(language);
        core::SetLanguage(language);
        testsupport::MessageBoxRecorder boxes;
        ListReader reader;
        EXPECT_TRUE(results::WriteReportRu());
        reader.Stop();
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, std::string(language == 1 ? "Файл Motors.txt не записан" : "Motors.txt was not written") +
                                           "\r" + platform::SystemErrorText(EISDIR, language));
        EXPECT_EQ(reader.pages.size(), 1u) << "the list is shown all the same";
        EXPECT_TRUE(std::filesystem::exists("report.txt"));
    }
}

}  // namespace
