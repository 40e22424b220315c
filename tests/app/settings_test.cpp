#include "app/settings.h"

#include <cerrno>
#include <cstdlib>

#include "app_fixture.h"
#include "platform/files.h"

namespace {

class SettingsTest : public apptest::AppFixture {};

TEST_F(SettingsTest, NoFileStartsInRussianWithNoFileValues)
{
    app::ReadSettings();
    EXPECT_EQ(core::Language, 1);
    EXPECT_EQ(core::Colorscheme, 1);
    EXPECT_FLOAT_EQ(core::LineWeight, 2.0f);
    EXPECT_FALSE(core::ShowMarkers);
    EXPECT_FALSE(core::SmoothCurves);
    EXPECT_TRUE(core::ShowStdDev);
    EXPECT_EQ(core::SpeedUnits, 1);
    EXPECT_FALSE(core::LogEnabled);
    EXPECT_TRUE(boxes.empty());
}

struct SettingsCase {
    std::string file;
    void (*check)();
    const char* what;
};

TEST_F(SettingsTest, LinesAreReadByTheirKeysAndFields)
{
    const std::vector<SettingsCase> cases = {
        {"AUTOMATICALLY GENERATED FILE. PLEASE DO NOT EDIT!\r\n",
         [] {
             EXPECT_EQ(core::Language, 2);
             EXPECT_TRUE(core::SmoothCurves);
         },
         "header only: English, smoothing on"},
        {"Log=t\r\n", [] { EXPECT_FALSE(core::LogEnabled); }, "Log=t is off"},
        {"Log=T\n", [] { EXPECT_TRUE(core::LogEnabled); }, "Log=T with a bare line feed"},
        {"Log =T\r\n", [] { EXPECT_FALSE(core::LogEnabled); }, "blank before = is skipped"},
        {"Colorscheme=12\r\n", [] { EXPECT_EQ(core::Colorscheme, 1); }, "one character read"},
        {"Colorscheme=3\r\n", [] { EXPECT_EQ(core::Colorscheme, 3); }, "scheme 3"},
        {"Colorscheme=7\r\n", [] { EXPECT_EQ(core::Colorscheme, 1); }, "scheme out of range keeps start value"},
        {"Colorscheme=0\r\nSpeedUnits=9\r\n",
         [] {
             EXPECT_EQ(core::Colorscheme, 1);
             EXPECT_EQ(core::SpeedUnits, 1);
         },
         "zero and nine refused"},
        {"Lang=2   \r\n", [] { EXPECT_EQ(core::Language, 2); }, "Lang=2 with blanks"},
        {"Lang=1\r\n", [] { EXPECT_EQ(core::Language, 1); }, "Lang=1"},
        {"Lang=3\r\n", [] { EXPECT_EQ(core::Language, 2); }, "Lang=3 keeps the start value"},
        {"Lang=x\r\n", [] { EXPECT_EQ(core::Language, 2); }, "a letter keeps the start value"},
        {"Linwght=2.5\r\n", [] { EXPECT_FLOAT_EQ(core::LineWeight, 2.5f); }, "Linwght=2.5"},
        {"Linwght= 2.5\r\n", [] { EXPECT_FLOAT_EQ(core::LineWeight, 2.5f); }, "Linwght with a blank"},
        {"Linwght=35\r\n", [] { EXPECT_FLOAT_EQ(core::LineWeight, 3.5f); }, "implied decimal"},
        {"ScrFontCorr=-2\r\n", [] { EXPECT_EQ(core::ScrFontCorr, -2); }, "negative step"},
        {"ScrFontCorr=3\r\n", [] { EXPECT_EQ(core::ScrFontCorr, 3); }, "step at the line end"},
        {"CapFontCorr= 4\r\n", [] { EXPECT_EQ(core::CapFontCorr, 4); }, "chart font step"},
        {"FileP=Sea Fox_Twin   \r\nLang=1\r\n",
         [] {
             EXPECT_EQ(core::ProjectName, "Sea Fox_Twin");
             EXPECT_EQ(core::StartupProjectName, "Sea Fox_Twin");
         },
         "project name"},
        {"Circ=T\r\nSpline=F\r\nCKO=F\r\nLang=2\r\nLang=1\r\n",
         [] {
             EXPECT_TRUE(core::ShowMarkers);
             EXPECT_FALSE(core::SmoothCurves);
             EXPECT_FALSE(core::ShowStdDev);
             EXPECT_EQ(core::Language, 1);
         },
         "switches and the last of repeated keys"},
        {"\x01\xff garbage=\r\nMonTest=abc\r\nLang=1\r\n",
         [] {
             EXPECT_EQ(core::MonTest, 0);
             EXPECT_EQ(core::Language, 1);
         },
         "unrecognised lines and fields are skipped"},
    };
    for (const SettingsCase& c : cases) {
        ResetAll();
        apptest::WriteFileBytes("duvaro.ini", c.file);
        app::ReadSettings();
        SCOPED_TRACE(c.what);
        c.check();
    }
}

TEST_F(SettingsTest, BinaryFileGivesAMessageAndTheNoFileValues)
{
    apptest::WriteFileBytes("duvaro.ini", std::string("Lang=2\r\nSpline=T\r\n\0\0\0", 21));
    app::ReadSettings();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "duvaro.ini");
    EXPECT_EQ(core::Language, 1);
    EXPECT_FALSE(core::SmoothCurves);
}

// A file this user may not read (another user's, in a shared folder; the
// tests run as root: the refusal is the files seam's) is not damaged: the box
// names the system's reason, the no-file values apply, and the exit does not
// write over the other user's settings.  Once it can be read it is written
// again.
TEST_F(SettingsTest, AFileThatCannotBeReadIsNamedWithTheReasonAndNotWrittenOver)
{
    const std::string theirs = "Lang=2\r\nSpline=T\r\nMonTest=7\r\n";
    struct Case {
        int error;
        const char* desktop;  // the locale the desktop names
        int language;         // the language of the box and the session
        const char* text;
    };
    const Case cases[] = {
        {EACCES, "ru_RU.UTF-8", 1,
         "Файл настроек duvaro.ini не может быть прочитан:\rОтказано в доступе\rПриняты настройки по умолчанию. "
         "Файл не будет перезаписан при выходе."},
        {EIO, "ru_RU.UTF-8", 1,
         "Файл настроек duvaro.ini не может быть прочитан:\rОшибка ввода-вывода\rПриняты настройки по умолчанию. "
         "Файл не будет перезаписан при выходе."},
        {EACCES, "en_GB.UTF-8", 2,
         "The settings file duvaro.ini cannot be read:\rPermission denied\rDefault settings are used. The file is "
         "not written over at exit."},
        {EACCES, "C", 2,
         "The settings file duvaro.ini cannot be read:\rPermission denied\rDefault settings are used. The file is "
         "not written over at exit."},
    };
    // The desktop's locale, as the tests' own run set it.
    const char* saved = std::getenv("LC_ALL");
    const std::string savedAll = saved != nullptr ? saved : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.desktop);
        ::setenv("LC_ALL", c.desktop, 1);
        apptest::WriteFileBytes("duvaro.ini", theirs);
        boxes.clear();
        platform::RefuseOpens("duvaro.ini", c.error);
        app::ReadSettings();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.text);
        EXPECT_EQ(boxes[0].caption, "duvaro.ini");
        EXPECT_EQ(core::Language, c.language);
        EXPECT_FALSE(core::SmoothCurves);
        core::MonTest = 99;
        EXPECT_TRUE(app::WriteSettings());
        EXPECT_EQ(apptest::ReadFileBytes("duvaro.ini"), theirs);
        platform::ClearOpenRefusals();
    }
    if (saved != nullptr)
        ::setenv("LC_ALL", savedAll.c_str(), 1);
    else
        ::unsetenv("LC_ALL");
    ASSERT_TRUE(app::WriteSettings());
    EXPECT_NE(apptest::ReadFileBytes("duvaro.ini").find("MonTest=99\r\n"), std::string::npos);
}

TEST_F(SettingsTest, WrittenFileKeepsMonTestAndTheFileLayout)
{
    apptest::WriteFileBytes("duvaro.ini", "Lang=1\r\nMonTest=   42\r\nFileP=Boat_A\r\nScrFontCorr=-1\r\n");
    app::ReadSettings();
    core::ProjectName = "Other";
    core::ProjectSaved = false;   // unsaved: the remembered name stays
    ASSERT_TRUE(app::WriteSettings());
    EXPECT_EQ(apptest::ReadFileBytes("duvaro.ini"),
              "AUTOMATICALLY GENERATED FILE. PLEASE DO NOT EDIT!\r\n"
              "Log=F\r\nColorscheme=1\r\nLinwght= 2.0\r\nScrFontCorr=-1\r\nCapFontCorr= 0\r\n"
              "SpeedUnits=1\r\nCirc=F\r\nSpline=T\r\nCKO=T\r\nLang=1\r\nFileP=Boat_A\r\nMonTest=42\r\n");
    core::ProjectSaved = true;
    ASSERT_TRUE(app::WriteSettings());
    EXPECT_NE(apptest::ReadFileBytes("duvaro.ini").find("FileP=Other\r\n"), std::string::npos);
    // Read back: the same values.
    app::ReadSettings();
    EXPECT_EQ(core::ProjectName, "Other");
    EXPECT_EQ(core::MonTest, 42);
    EXPECT_EQ(core::ScrFontCorr, -1);
}

// The file keeps the last project's name in code page 1251: a Russian name
// comes back as it was; a name the file cannot hold as it is (a project
// opened from a file copied in under it) leaves the remembered name, never
// a name with question marks or a line split in two.
TEST_F(SettingsTest, FilePKeepsOnlyANameItCanHoldAsItIs)
{
    struct Case {
        const char* name;
        const char* kept;
    };
    const Case cases[] = {
        {"Чайка ёлка", "Чайка ёлка"},
        {"Café", "Boat_A"},
        {"船 1", "Boat_A"},
        {"Sea\r\nFox", "Boat_A"},
        {"Sea\tFox", "Boat_A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        apptest::WriteFileBytes("duvaro.ini", "Lang=1\r\nFileP=Boat_A\r\n");
        app::ReadSettings();
        core::ProjectName = c.name;
        core::ProjectSaved = true;
        ASSERT_TRUE(app::WriteSettings());
        core::ProjectName.clear();
        app::ReadSettings();
        EXPECT_EQ(core::ProjectName, c.kept);
        EXPECT_EQ(core::Language, 1);
    }
}

// The line weight goes through the F4.1 edit descriptor: a tie rounds away
// from zero, as every number the program writes does; a weight too wide for
// the field gives asterisks; the font steps are I2 fields.
TEST_F(SettingsTest, NumbersAreWrittenByTheirEditDescriptors)
{
    struct Case {
        float weight;
        std::int8_t step;
        const char* linwght;
        const char* scr;
    };
    const Case cases[] = {
        {2.25f, 0, "Linwght= 2.3\r\n", "ScrFontCorr= 0\r\n"},   // the C library's %4.1f gives " 2.2"
        {0.25f, -1, "Linwght= 0.3\r\n", "ScrFontCorr=-1\r\n"},  // %4.1f gives " 0.2"
        {2.0f, 9, "Linwght= 2.0\r\n", "ScrFontCorr= 9\r\n"},
        {100.0f, -12, "Linwght=****\r\n", "ScrFontCorr=**\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.linwght);
        core::LineWeight = c.weight;
        core::ScrFontCorr = c.step;
        const std::string text = app::SettingsFileText();
        EXPECT_NE(text.find(c.linwght), std::string::npos) << text;
        EXPECT_NE(text.find(c.scr), std::string::npos) << text;
    }
    core::LineWeight = 2.25f;
    ASSERT_TRUE(app::WriteSettings());
    app::ReadSettings();
    EXPECT_FLOAT_EQ(core::LineWeight, 2.3f);
}

// The message boxes' buttons follow the language read, from the first box on
// (the damaged-file box is shown in the no-file language, Russian).
TEST_F(SettingsTest, LanguageReadReachesTheMessageBoxes)
{
    struct Case {
        const char* file;   // nullptr: no file
        int language;
    };
    const Case cases[] = {
        {"Lang=2\r\n", 2},
        {"Lang=1\r\n", 1},
        {"AUTOMATICALLY GENERATED FILE. PLEASE DO NOT EDIT!\r\n", 2},
        {nullptr, 1},
    };
    for (const Case& c : cases) {
        std::filesystem::remove("duvaro.ini");
        if (c.file != nullptr)
            apptest::WriteFileBytes("duvaro.ini", c.file);
        platform::SetMessageBoxLanguage(c.language == 1 ? 2 : 1);
        app::ReadSettings();
        EXPECT_EQ(core::Language, c.language) << (c.file ? c.file : "no file");
        EXPECT_EQ(platform::GetMessageBoxLanguage(), c.language) << (c.file ? c.file : "no file");
    }

    int boxLanguage = 0;
    platform::SetMessageBoxHook([&](const platform::MessageBoxRequest&) {
        boxLanguage = platform::GetMessageBoxLanguage();
        return platform::MsgAnswer::Ok;
    });
    platform::SetMessageBoxLanguage(2);
    apptest::WriteFileBytes("duvaro.ini", std::string("Lang=2\r\n\0", 9));
    app::ReadSettings();
    EXPECT_EQ(boxLanguage, 1);
}

}  // namespace
