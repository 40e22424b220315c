/*
 * Checks how the colour table is written to Color.dat and its listing Color.txt, and how Color.dat
 * is read back. The tests share one global table: they set colours in it, save or build the bytes,
 * run InitColorTable again, load, and compare. Entries are matched by the name in the current
 * language, or by position where an element has no name. The later tests cover damaged files, a
 * file that cannot be opened and a folder that forbids replacing it, where both the message and
 * the files left on disk matter.
 */
#include "app/colour_files.h"

#include <cerrno>

#include "app_fixture.h"
#include "charts/colors.h"
#include "core/bitext.h"
#include "platform/files.h"
#include "support/group_members.h"

namespace {

class ColourFilesTest : public apptest::AppFixture {
protected:
    // The colour table is global, so without a new initialisation the colours set by one test
    // could reach the next.
    void SetUp() override
    {
        AppFixture::SetUp();
        charts::InitColorTable();
    }
};

TEST_F(ColourFilesTest, ColorDatRoundTripsAllSchemes)
{
    // Every element and scheme gets its own colour, so a swapped entry or scheme shows up: element
    // 5, scheme 2 is (5, 20, 250).
    for (int e = 1; e <= 40; ++e)
        for (int s = 1; s <= 3; ++s)
            charts::ColorTable[e].SchemeRgb[s] = charts::PackRgb(e, s * 10, 255 - e);
    ASSERT_TRUE(app::SaveColors());
    const std::string dat = apptest::ReadFileBytes("Color.dat");
    // A 4-byte count and 40 entries of 204 bytes: 4 + 8160 = 8164.
    EXPECT_EQ(dat.size(), 8164u);
    // The count 40 is stored low byte first. The explicit length is needed because the literal
    // contains zero bytes and would otherwise end after its first character.
    EXPECT_EQ(dat.substr(0, 4), std::string("\x28\0\0\0", 4));
    // An entry starts with two 64-byte names and a 64-byte blank field, which leaves 12 of its 204
    // bytes.
    EXPECT_EQ(dat.substr(4 + 128, 64), std::string(64, ' '));
    charts::InitColorTable();
    app::LoadColors();
    EXPECT_TRUE(boxes.empty());
    for (int e = 1; e <= 40; ++e)
        for (int s = 1; s <= 3; ++s)
            EXPECT_EQ(charts::ColorTable[e].SchemeRgb[s], charts::PackRgb(e, s * 10, 255 - e)) << e << " " << s;
}

TEST_F(ColourFilesTest, UnnamedElementsAreStoredWithZeroByteNames)
{
    // As the program starts: every element as constructed, names blank.
    for (auto& element : charts::ColorTable)
        element = charts::ColorElement{};
    charts::InitColorTable();
    const std::string dat = app::ColorDatBytes();
    // Elements count from 1, so element 23 starts at 4 + 22 * 204 = 4492.
    const auto entry = [&](int e) { return dat.substr(4 + static_cast<std::size_t>(e - 1) * 204, 204); };
    for (int e : {23, 34, 40}) {
        EXPECT_EQ(entry(e).substr(0, 128), std::string(128, '\0')) << e;
        EXPECT_EQ(entry(e).substr(128, 64), std::string(64, ' ')) << e;
    }
    // The English name is the second of the two, its 19 characters padded with blanks to 64.
    EXPECT_EQ(entry(1).substr(64, 64), "Viewport background" + std::string(64 - 19, ' '));
}

TEST_F(ColourFilesTest, UnnamedElementsAreMatchedByPosition)
{
    // Elements 23 and 40 have no names to tell them apart, so each gets its own colour; 24 would
    // show a shift by one.
    charts::ColorTable[23].SchemeRgb[1] = charts::PackRgb(1, 2, 3);
    charts::ColorTable[24].SchemeRgb[1] = charts::PackRgb(4, 5, 6);
    charts::ColorTable[40].SchemeRgb[1] = charts::PackRgb(7, 8, 9);
    ASSERT_TRUE(app::SaveColors());
    charts::InitColorTable();
    app::LoadColors();
    EXPECT_EQ(charts::ColorTable[23].SchemeRgb[1], charts::PackRgb(1, 2, 3));
    EXPECT_EQ(charts::ColorTable[24].SchemeRgb[1], charts::PackRgb(4, 5, 6));
    EXPECT_EQ(charts::ColorTable[40].SchemeRgb[1], charts::PackRgb(7, 8, 9));
}

TEST_F(ColourFilesTest, ReversedFileLoadsTheSameAndLanguageChoosesTheName)
{
    charts::ColorTable[3].SchemeRgb[2] = charts::PackRgb(11, 22, 33);
    const std::string dat = app::ColorDatBytes();
    std::string reversed = dat.substr(0, 4);
    // Writes the entries from 40 down to 1, so position no longer agrees with the element and only
    // the names can place the colours.
    for (int k = 40; k >= 1; --k)
        reversed += dat.substr(4 + static_cast<std::size_t>(k - 1) * 204, 204);
    // An English name changed by hand: found under Russian, not under English.
    const std::size_t entry3 = 4 + static_cast<std::size_t>(40 - 3) * 204;
    // Element 3 now starts at 4 + 37 * 204 = 7552, and its English name 64 bytes further on. Five
    // characters replace five, so no later entry moves.
    reversed.replace(entry3 + 64, 5, "Xxxxx");
    apptest::WriteFileBytes("Color.dat", reversed);
    charts::InitColorTable();
    core::Language = 1;
    app::LoadColors();
    EXPECT_EQ(charts::ColorTable[3].SchemeRgb[2], charts::PackRgb(11, 22, 33));
    // Without this the colour loaded under Russian would still be in the table and hide the failed
    // match under English.
    charts::InitColorTable();
    core::Language = 2;
    app::LoadColors();
    // No entry matched, so element 3 keeps its default for scheme 2.
    EXPECT_EQ(charts::ColorTable[3].SchemeRgb[2], charts::PackRgb(255, 255, 207));
}

TEST_F(ColourFilesTest, DamagedFilesGiveAMessageAndKeepWhatWasRead)
{
    charts::ColorTable[1].SchemeRgb[1] = charts::PackRgb(9, 9, 9);
    charts::ColorTable[2].SchemeRgb[1] = charts::PackRgb(8, 8, 8);
    const std::string dat = app::ColorDatBytes();
    // Keeps 308 bytes: the count, the whole of entry 1 and 100 bytes of entry 2, while the count
    // still promises 40.
    apptest::WriteFileBytes("Color.dat", dat.substr(0, 4 + 204 + 100));   // entry 2 cut short
    charts::InitColorTable();
    app::LoadColors();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Color.dat");
    EXPECT_EQ(boxes[0].text, "Wrong file format or file is corrupted.\rLoading default colors.");
    EXPECT_EQ(charts::ColorTable[1].SchemeRgb[1], charts::PackRgb(9, 9, 9));
    // Black is the default here; (8, 8, 8) would mean that the cut entry had been used.
    EXPECT_EQ(charts::ColorTable[2].SchemeRgb[1], charts::PackRgb(0, 0, 0));

    boxes.clear();
    // Two bytes are too short even for the count.
    apptest::WriteFileBytes("Color.dat", "ab");
    app::LoadColors();
    EXPECT_EQ(boxes.size(), 1u);

    boxes.clear();
    std::string three = dat.substr(0, 4 + 3 * 204);
    // Lowers the stored count from 40 to 3 to agree with the three entries kept. A short file is
    // accepted when its count fits its length.
    three[0] = 3;
    apptest::WriteFileBytes("Color.dat", three);
    charts::InitColorTable();
    app::LoadColors();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(charts::ColorTable[2].SchemeRgb[1], charts::PackRgb(8, 8, 8));
}

// A Color.dat this user may not read (another user's, in a shared folder;
// the refusal is the files seam's, the tests run as root) is not called
// corrupted: the box names the system's reason, the default colours apply,
// and the exit writes over neither colour file.
TEST_F(ColourFilesTest, AFileThatCannotBeReadIsNamedWithTheReasonAndNotWrittenOver)
{
    charts::ColorTable[1].SchemeRgb[1] = charts::PackRgb(9, 9, 9);
    const std::string dat = app::ColorDatBytes();
    apptest::WriteFileBytes("Color.dat", dat);
    apptest::WriteFileBytes("Color.txt", "their listing");
    charts::InitColorTable();
    // Read after the initialisation, so it holds the default and not the (9, 9, 9) saved in the
    // file.
    const int defaultColour = charts::ColorTable[1].SchemeRgb[1];
    for (int language : {1, 2}) {
        SCOPED_TRACE(language);
        core::Language = language;
        boxes.clear();
        platform::RefuseOpens("Color.dat", EACCES);
        app::LoadColors();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, language == 2 ? "The file Color.dat cannot be read:\rPermission denied\rLoading "
                                                 "default colors. The colour files are not written over at exit."
                                               : "Файл Color.dat не может быть прочитан:\rОтказано в доступе\rПриняты "
                                                 "цвета по умолчанию. Файлы цветов не будут перезаписаны при выходе.");
        EXPECT_EQ(boxes[0].caption, "Color.dat");
        EXPECT_EQ(charts::ColorTable[1].SchemeRgb[1], defaultColour);
        // Starts at -1 so that the 0 expected below must come from SaveColors; leaving the files
        // alone counts as success, not as a failed write.
        int reason = -1;
        EXPECT_TRUE(app::SaveColors(&reason));
        EXPECT_EQ(reason, 0);
        EXPECT_EQ(apptest::ReadFileBytes("Color.dat"), dat);
        EXPECT_EQ(apptest::ReadFileBytes("Color.txt"), "their listing");
        platform::ClearOpenRefusals();
    }
    // With the refusal lifted, saving writes again, with no load in between.
    ASSERT_TRUE(app::SaveColors());
    EXPECT_EQ(apptest::ReadFileBytes("Color.txt"), app::ColorTxtBytes());
}

// A group's sticky folder where both colour files are other members' and
// this member may write neither: the exit's box names the file that could
// not be written with its own owner, never the owner of the other colour
// file, and Color.txt, the listing of the Color.dat that stays, stays too.
TEST_F(ColourFilesTest, AColourFileThatCannotBeWrittenIsNamedWithItsOwnOwner)
{
    using testsupport::AsUser;
    if (!AsUser::Available())
        GTEST_SKIP() << "the members' identities need root";
    apptest::WriteFileBytes("Color.dat", "member A's colours");
    apptest::WriteFileBytes("Color.txt", "root's listing");
    testsupport::Own(Folder() / "Color.dat", testsupport::kMemberA, testsupport::kGroup, 0644);
    testsupport::Own(Folder() / "Color.txt", 0, testsupport::kGroup, 0644);
    // Group members may create files here, but the sticky bit lets only a file's owner, the
    // folder's owner or root rename or delete it. Member B is none of these for either file.
    testsupport::Own(Folder(), testsupport::kMemberA, testsupport::kGroup, 03775);
    core::Language = 2;
    int reason = 0;
    std::string file;
    std::string line;
    {
        // The other identity lasts to the end of this block; the files are read back after it.
        const AsUser b(testsupport::kMemberB, testsupport::kGroup);
        EXPECT_FALSE(app::SaveColors(&reason, &file));
        line = core::ReasonLine(reason);
    }
    EXPECT_EQ(reason, platform::kStickyFolder);
    EXPECT_EQ(file, "Color.dat");
    EXPECT_NE(line.find("Color.dat, owner " + std::to_string(testsupport::kMemberA)), std::string::npos) << line;
    EXPECT_EQ(line.find("Color.txt"), std::string::npos) << line;
    EXPECT_EQ(apptest::ReadFileBytes("Color.dat"), "member A's colours");
    EXPECT_EQ(apptest::ReadFileBytes("Color.txt"), "root's listing");
}

TEST_F(ColourFilesTest, ColorTxtListsEveryElement)
{
    charts::ColorTable[2].SchemeRgb[2] = charts::PackRgb(255, 255, 255);
    ASSERT_TRUE(app::SaveColors());
    const std::string txt = apptest::ReadFileBytes("Color.txt");
    int lines = 0, empty = 0;
    std::size_t start = 0;
    while (start < txt.size()) {
        const std::size_t end = txt.find("\r\n", start);
        // The last line must end with a line break too; a missing one stops the test here.
        ASSERT_NE(end, std::string::npos);
        ++lines;
        if (end == start)
            ++empty;
        start = end + 2;
    }
    // 121 lines less 41 empty ones leave 80 filled, two for each of the 40 elements.
    EXPECT_EQ(lines, 121);
    EXPECT_EQ(empty, 41);
    EXPECT_NE(txt.find("\r\n  2  "), std::string::npos);
    // Element 2 with its default black in scheme 1 and the white set above in scheme 2, each
    // number padded to three places.
    EXPECT_NE(txt.find("     0,  0,  0,   255,255,255,   "), std::string::npos);
}

}  // namespace
