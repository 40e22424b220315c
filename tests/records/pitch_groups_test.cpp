#include "records/pitch_groups.h"

#include <cerrno>
#include <fstream>

#include "records_fixture.h"

namespace {

using namespace records;

class PitchGroups : public records_test::RecordsFixture {
protected:
    void WriteGroupFile(const std::string& text)
    {
        WriteBytes(Path("Props/PitGroups.dat"), std::vector<std::uint8_t>(text.begin(), text.end()));
    }
};

TEST_F(PitchGroups, AFileOfTwoGroupsIsRead)
{
    WriteGroupFile("header\r\nNTh:   12\r\n  1.Series A\r\n 12.Series B\r\n");
    ReadPitGroups();
    EXPECT_TRUE(core::OkFlag);
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(PitchGroupCount, 2);
    EXPECT_EQ(MinSampleForGroups, 12);
    ASSERT_EQ(PitchGroupTable.size(), 2u);
    EXPECT_EQ(PitchGroupTable[0].Number, 1);
    EXPECT_EQ(PitchGroupTable[0].Text.View(), "Series A" + std::string(24, ' '));
    EXPECT_EQ(PitchGroupTable[1].Number, 12);
    EXPECT_EQ(PitchGroupTable[1].Text.Trimmed(), "Series B");
    EXPECT_EQ(DialogFileName, Path("Props/PitGroups.dat"));
}

TEST_F(PitchGroups, ShortFilesAndLines)
{
    struct Case { std::string text; int count; int minimum; int firstNumber; } cases[] = {
        {"header only\n", -1, 99, 0},         // the minimum keeps its value
        {"h\nNTh:\n  7\n", 1, 0, 7},          // blank integer field reads 0; a number without a name
        {"h\nNTh: 1 2\n3 4.x\n", 1, 12, 34},  // blanks inside a field are ignored
    };
    for (const Case& c : cases) {
        MinSampleForGroups = 99;
        WriteGroupFile(c.text);
        ReadPitGroups();
        EXPECT_TRUE(core::OkFlag) << c.text;
        EXPECT_EQ(PitchGroupCount, c.count) << c.text;
        EXPECT_EQ(MinSampleForGroups, c.minimum) << c.text;
        if (c.count > 0) {
            EXPECT_EQ(PitchGroupTable[0].Number, c.firstNumber);
        }
    }
    EXPECT_EQ(PitchGroupTable[0].Text.Trimmed(), "x");
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(PitchGroups, LettersInANumberGiveTheFormatMessageAndKeepTheGroupsBefore)
{
    core::Language = 2;
    WriteGroupFile("h\nNTh:    5\n  1.First\nab .Bad\n  3.Third\n");
    ReadPitGroups();
    EXPECT_FALSE(core::OkFlag);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "Wrong file format or file is corrupted");
    EXPECT_EQ(boxes_[0].caption, Path("Props/PitGroups.dat") + " ");
    EXPECT_EQ(PitchGroupTable[0].Number, 1);
    EXPECT_EQ(PitchGroupTable[0].Text.Trimmed(), "First");

    boxes_.clear();
    core::Language = 1;
    ReadPitGroups();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "Неверный формат файла или файл повреждён");

    std::filesystem::remove(Path("Props/PitGroups.dat"));
    for (int language : {1, 2}) {
        boxes_.clear();
        core::Language = language;
        ReadPitGroups();
        EXPECT_FALSE(core::OkFlag);
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].text, language == 2 ? "File open error\rNo such file or directory"
                                                : "Ошибка открытия файла\rНет такого файла или папки");
        EXPECT_EQ(boxes_[0].caption, Path("Props/PitGroups.dat") + " ");
        EXPECT_EQ(boxes_[0].icon, platform::MsgIcon::Stop);
    }
    // A file the user may not read (the tests run as root: the seam refuses it).
    std::ofstream(Path("Props/PitGroups.dat")) << "header\r\nNTh:   12\r\n";
    platform::RefuseOpens(Path("Props/PitGroups.dat"), EACCES);
    boxes_.clear();
    core::Language = 1;
    ReadPitGroups();
    EXPECT_FALSE(core::OkFlag);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "Ошибка открытия файла\rОтказано в доступе");
}

// A group number of four digits or more runs past its three columns: the
// line is refused as damaged, and the groups before it stay.
TEST_F(PitchGroups, AGroupNumberOf1000OrMoreGivesTheFormatMessage)
{
    core::Language = 2;
    struct Case {
        const char* line;
        bool refused;
    } cases[] = {
        {"1000.Big", true},
        {"12345.Bigger", true},
        {"-100.Negative", true},
        {"999.Largest", false},
        {"999", false},
        {" 12 .Blank separator", false},
        {"  7Name at once", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        boxes_.clear();
        WriteGroupFile(std::string("h\nNTh:    5\n  1.First\n") + c.line + "\n");
        ReadPitGroups();
        EXPECT_EQ(core::OkFlag, !c.refused);
        ASSERT_EQ(boxes_.size(), c.refused ? 1u : 0u);
        if (c.refused) {
            EXPECT_EQ(boxes_[0].text, "Wrong file format or file is corrupted");
        }
        EXPECT_EQ(PitchGroupTable[0].Number, 1);
    }
}

TEST_F(PitchGroups, MoreThan127GroupsAreCountedWithoutWrapping)
{
    std::string text = "h\nNTh:   20\n";
    for (int k = 1; k <= 200; ++k) {
        std::string number = std::to_string(k);
        text += std::string(3 - number.size(), ' ') + number + ".G" + number + "\n";
    }
    WriteGroupFile(text);
    ReadPitGroups();
    EXPECT_TRUE(core::OkFlag);
    EXPECT_EQ(PitchGroupCount, 200);
    ASSERT_EQ(PitchGroupTable.size(), 200u);
    EXPECT_EQ(PitchGroupTable[199].Number, 200);
    EXPECT_EQ(PitchGroupTable[199].Text.Trimmed(), "G200");
}

TEST_F(PitchGroups, WritingAndReadingBackKeepsTheTable)
{
    PitchGroupTable.resize(3);
    PitchGroupTable[0].Number = 1;
    PitchGroupTable[0].Text.Assign("Aluminium 3-blade");
    PitchGroupTable[1].Number = 42;
    PitchGroupTable[1].Text.Assign("\xCD\xE5\xF0\xE6");  // code page 1251 bytes
    PitchGroupTable[2].Number = 300;
    PitchGroupTable[2].Text.Assign("");
    PitchGroupCount = 3;
    MinSampleForGroups = 15;
    core::OkFlag = true;
    WritePitGroups();
    EXPECT_TRUE(core::OkFlag);

    std::ifstream in(Path("Props/PitGroups.dat"), std::ios::binary);
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(in, line)) lines.push_back(line);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "AUTOMATICALLY GENERATED DATA FILE. PLEASE DO NOT EDIT.\r");
    EXPECT_EQ(lines[1], "NTh:   15\r");
    for (std::size_t k = 2; k < 5; ++k) EXPECT_EQ(lines[k].size(), 37u) << k;  // 36 and the "\r"
    EXPECT_EQ(lines[2].substr(0, 4), "  1.");

    PitchGroupTable.clear();
    PitchGroupCount = 0;
    MinSampleForGroups = 0;
    ReadPitGroups();
    EXPECT_TRUE(core::OkFlag);
    ASSERT_EQ(PitchGroupCount, 3);
    EXPECT_EQ(MinSampleForGroups, 15);
    EXPECT_EQ(PitchGroupTable[1].Number, 42);
    EXPECT_EQ(PitchGroupTable[1].Text.Trimmed(), "\xCD\xE5\xF0\xE6");
    EXPECT_EQ(PitchGroupTable[2].Number, 300);
    EXPECT_EQ(PitchGroupTable[0].Text.Trimmed(), "Aluminium 3-blade");
}

}  // namespace
