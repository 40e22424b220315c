#include "app/startup.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include "app/colour_files.h"
#include "app/folder_lock_step.h"
#include "app/settings.h"
#include "app_fixture.h"
#include "core/log.h"
#include "core/menus.h"
#include "core/run.h"
#include "core/state.h"
#include "platform/application.h"
#include "platform/dialog_script.h"
#include "platform/files.h"
#include "platform/folder_lock.h"
#include "platform/graphics.h"
#include "records/pitch_groups.h"
#include "support/folder_lock_holder.h"
#include "support/full_disk.h"
#include "support/group_members.h"
#include "support/refused_reads.h"

namespace {

class StartupTest : public apptest::AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        OpenDemoData();
        ResetAll();
        app::EndProgramRoutine = [this](int code) { endedWith = code; };
    }
    // A fresh start of a table's case, its settings in the language given,
    // up to the first step of the start.
    void StartAfresh(int language)
    {
        platform::CloseAllUnits();
        platform::UnlockWorkingFolder();
        ResetAll();
        boxes.clear();
        endedWith = -1;
        apptest::WriteFileBytes("duvaro.ini", "Lang=" + std::to_string(language) + "\r\n");
        app::INITIALSETTINGS();
    }
    // White pixels of the main window's canvas in a band of rows.
    int WhitePixels(int top, int bottom) const
    {
        const platform::CanvasImage image = platform::CopyCanvas(core::MainUnit);
        int count = 0;
        for (int y = top; y < bottom && y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                if (image.At(x, y) == platform::PackRgb(255, 255, 255))
                    ++count;
        return count;
    }
    int endedWith = -1;
};

TEST_F(StartupTest, EnglishStartGreetsAndGreysTheDataMenus)
{
    apptest::WriteFileBytes("duvaro.ini", "Lang=2\r\n");
    ASSERT_TRUE(app::INITIALSETTINGS());
    EXPECT_EQ(platform::GetMenuItemState(1, 0).caption, "&Project ");
    EXPECT_EQ(platform::GetMenuItemState(10, 3).caption, "&About ");
    EXPECT_TRUE(platform::GetMenuItemState(1, 3).separator);
    // Nothing can be chosen before start-up has finished.
    EXPECT_FALSE(platform::GetMenuItemState(1, 1).enabled);

    ASSERT_TRUE(app::MainProgram());
    EXPECT_EQ(endedWith, -1);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(app::WelcomeLine(), "Welcome to Zavrion Ver. 2.7!");
    EXPECT_TRUE(core::StartupFinished);
    for (int menu : {2, 3, 4, 5})
        EXPECT_FALSE(platform::GetMenuItemState(menu, 0).enabled) << menu;
    EXPECT_TRUE(platform::GetMenuItemState(1, 1).enabled);
    EXPECT_TRUE(platform::GetMenuItemState(1, 2).enabled);
    EXPECT_FALSE(platform::GetMenuItemState(1, 4).enabled);
    EXPECT_FALSE(platform::GetMenuItemState(7, 1).enabled);
    EXPECT_TRUE(platform::GetMenuItemState(10, 1).enabled);
    EXPECT_GT(records::HullList.Count(), 0);
    EXPECT_GT(records::PropList.Count(), 0);
    EXPECT_EQ(core::FolderPaths.Help, (Folder() / "Help").string() + "/");
    // The welcome line is drawn at the top of the main window and nowhere else.
    EXPECT_GT(WhitePixels(0, 40), 50);
    EXPECT_EQ(WhitePixels(60, 400), 0);
    EXPECT_EQ(charts::ChartPane[3].PixelLeft, static_cast<int>(0.01f * core::DrawingExtent.x));
    EXPECT_EQ(charts::ColorTable[3].EnglishName.Trimmed(), "Diagram backgroung");
}

TEST_F(StartupTest, RussianWithoutSettingsAndTheLogFile)
{
    ASSERT_TRUE(app::INITIALSETTINGS());
    EXPECT_EQ(platform::GetMenuItemState(5, 0).caption, "&Расчёт ");
    EXPECT_EQ(app::WelcomeLine(), "Добро пожаловать в Zavrion Ver. 2.7!");
    core::LogEnabled = true;
    ASSERT_TRUE(app::MainProgram());
    core::CloseLog();
    const std::string log = apptest::ReadFileBytes("Log.txt");
    const std::size_t first = log.find("\r\n");
    ASSERT_EQ(first, 0u);   // the first line is empty
    const std::size_t second = log.find("\r\n", 2);
    EXPECT_EQ(second - 2, 25u);   // a blank and the 24-character start time
    EXPECT_NE(log.find(" " + (Folder() / "Projects").string() + "/\r\n"), std::string::npos);
    EXPECT_NE(log.find(" Hulls opened\r\n Motors opened\r\n Props opened\r\n"), std::string::npos);
}

TEST_F(StartupTest, MissingDatabaseEndsStartUpAfterItsMessage)
{
    std::filesystem::remove(Folder() / "Motors" / "AllMotors.mob");
    app::INITIALSETTINGS();
    EXPECT_FALSE(app::MainProgram());
    EXPECT_EQ(endedWith, 1);
    EXPECT_EQ(boxes.size(), 2u);  // the opening's, then that the program cannot start
    EXPECT_FALSE(core::StartupFinished);
    EXPECT_GT(records::HullList.Count(), 0);
    EXPECT_EQ(records::PropList.Count(), 0);
    EXPECT_FALSE(platform::GetMenuItemState(1, 1).enabled);
}

// A database the start cannot use ends it, by design; but never without a
// word: after the opener's own box, a last one says that the program cannot
// start, names the database, and says what to do, in the language of the
// settings.  A full disk fails the hull backup; a missing file, the motor
// database's opening.
TEST_F(StartupTest, ADatabaseThatEndsTheStartIsNamedInALastBoxThatSaysWhatToDo)
{
    struct Case {
        const char* what;
        int language;
        bool fullDisk;  // otherwise the motor database is missing
        const char* firstBox;  // how the opener's box begins
        std::string last;
    };
    const std::string hulls = (Folder() / "Hulls" / "AllHulls.hub").string();
    const std::string motors = (Folder() / "Motors" / "AllMotors.mob").string();
    const Case cases[] = {
        {"the hull backup on a full disk, English", 2, true, "The database backup could not be written",
         "The program cannot start: the hull database\r" + hulls +
             "\rcould not be opened, or its backup could not be written (the message before gives the reason).\r"
             "Free space on the disk, or make the file readable (or put it back in its place), then start the "
             "program again."},
        {"the hull backup on a full disk, Russian", 1, true, "Резервная копия базы данных не записана",
         "Программа не может начать работу: база корпусов\r" + hulls +
             "\rне открыта или её резервная копия не записана (причина названа в предыдущем сообщении).\r"
             "Освободите место на диске или дайте право читать этот файл (или верните его на место) и "
             "запустите программу снова."},
        {"a missing motor database, English", 2, false, "Ошибка открытия файла",
         "The program cannot start: the motor database\r" + motors +
             "\rcould not be opened, or its backup could not be written (the message before gives the reason).\r"
             "Free space on the disk, or make the file readable (or put it back in its place), then start the "
             "program again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartAfresh(c.language);
        if (c.fullDisk)
            platform::InjectWriteFault({.failingWrite = 1, .diskStaysFull = true});
        else
            std::filesystem::remove(motors);
        EXPECT_FALSE(app::MainProgram());
        platform::ClearWriteFault();
        EXPECT_EQ(endedWith, 1);
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[0].text.rfind(c.firstBox, 0), 0u) << boxes[0].text;
        EXPECT_EQ(boxes[1].text, c.last);
        EXPECT_EQ(boxes[1].caption, c.language == 2 ? "Error" : "Ошибка");
        EXPECT_EQ(boxes[1].icon, platform::MsgIcon::Stop);
        EXPECT_FALSE(core::StartupFinished);
    }
}

// A working folder on a share that refuses to rename or remove a file a
// client holds open (an SMB server), where the client removes the file a
// rename would replace first: the start writes every backup, the program's
// end removes its lock, and nothing is lost.  Where another program holds
// the backup open, the backup is kept and the boxes say so and what to do;
// a backup that is gone is never said to be kept.
TEST_F(StartupTest, AWorkingFolderOnAShareThatRefusesToRenameOpenFilesWorks)
{
    const std::filesystem::path backup = Folder() / "Hulls" / "AllHulls.bak";
    StartAfresh(2);
    core::LogEnabled = true;
    platform::BusyLikeAShare(true);
    EXPECT_TRUE(app::MainProgram());
    EXPECT_TRUE(boxes.empty()) << boxes.size() << (boxes.empty() ? "" : boxes[0].text);
    EXPECT_TRUE(std::filesystem::exists(backup));
    core::CloseLog();
    EXPECT_NE(apptest::ReadFileBytes("Log.txt").find(" Hulls opened\r\n"), std::string::npos);
    platform::CloseAllUnits();
    platform::UnlockWorkingFolder();
    EXPECT_FALSE(std::filesystem::exists(Folder() / platform::kFolderLockFile));

    // Another program holds the backup open.
    const std::string before = apptest::ReadFileBytes(backup);
    const int held = ::open(backup.c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    StartAfresh(2);
    platform::BusyLikeAShare(true);
    EXPECT_FALSE(app::MainProgram());
    ::close(held);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].text.find("\rDevice or resource busy\rThe previous backup is kept unchanged."),
              std::string::npos)
        << boxes[0].text;
    EXPECT_NE(boxes[1].text.find("holds the file open, and the share (SMB) does not let an open file be replaced"),
              std::string::npos)
        << boxes[1].text;
    EXPECT_EQ(apptest::ReadFileBytes(backup), before);

    // No backup at all, and a full disk: none is said to be kept.
    std::filesystem::remove(backup);
    StartAfresh(2);
    platform::InjectWriteFault({.failingWrite = 1, .diskStaysFull = true});
    EXPECT_FALSE(app::MainProgram());
    platform::ClearWriteFault();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0].text.find("kept unchanged"), std::string::npos) << boxes[0].text;
    EXPECT_NE(boxes[0].text.find("There is no previous backup either"), std::string::npos) << boxes[0].text;
}

// A hull database the system will not read (a failing disk, or a network
// mount that cannot read a file it opened to write), and one this user may
// not write where the folder lets them: the opener's box gives the system's
// reason, never a damaged or empty file, and the last box advises by that
// reason, never a full disk.
TEST_F(StartupTest, TheLastBoxAdvisesByTheReasonARefusedReadOrAFileNotWritable)
{
    enum class Refusal { Reads, Open, Write };
    struct Case {
        const char* what;
        int language;
        Refusal refusal;
        std::string first;
        std::string advice;
    };
    const std::string hulls = (Folder() / "Hulls" / "AllHulls.hub").string();
    const std::string readAdvice =
        "The system refused to read that file: the disk fails, or the working folder is on a network mount that "
        "cannot read a file it opened to write (rclone without a write cache). Check the disk, or copy the working "
        "folder to a local disk and start the program there.";
    const Case cases[] = {
        {"reads refused, English", 2, Refusal::Reads,
         "The database file cannot be read:\r" + hulls +
             "\rInput/output error\rThe system refused to read its record 1. The file is not changed.",
         readAdvice},
        {"reads refused, Russian", 1, Refusal::Reads,
         "Файл базы данных не удаётся прочитать:\r" + hulls +
             "\rОшибка ввода-вывода\rСистема отказала в чтении его записи 1. Файл не изменён.",
         "Система отказала в чтении этого файла: неисправен диск, или рабочая папка находится на сетевом диске, "
         "который не может читать файл, открытый для записи (rclone без кэша записи). Проверьте диск или "
         "скопируйте рабочую папку на локальный диск и запустите программу там."},
        {"the open refused with an input/output error", 2, Refusal::Open,
         "Ошибка открытия файла\rInput/output error", readAdvice},
        {"this user's own file the system will not let it write", 2, Refusal::Write,
         "Ошибка открытия файла\rPermission denied",
         "This user may not write into the file\r" + hulls +
             "\rThat is this user's own file, but the system does not let it be written: the file system does not "
             "allow it (an rclone mount without a write cache, for instance, cannot write a file it opened to read), "
             "or the file is marked immutable. Copy the working folder to a local disk and start the program there."},
    };
    const std::string stored = apptest::ReadFileBytes(hulls);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartAfresh(c.language);
        if (c.refusal == Refusal::Reads)
            testsupport::RefuseReadsOfWritable(hulls, EIO);
        else
            platform::RefuseOpens(hulls, c.refusal == Refusal::Open ? EIO : EACCES);
        EXPECT_FALSE(app::MainProgram());
        testsupport::StopRefusingReads();
        platform::ClearOpenRefusals();
        EXPECT_EQ(endedWith, 1);
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[0].text, c.first);
        const std::string start = c.language == 2
                                      ? "The program cannot start: the hull database\r" + hulls +
                                            "\rcould not be opened, or its backup could not be written (the message "
                                            "before gives the reason).\r"
                                      : "Программа не может начать работу: база корпусов\r" + hulls +
                                            "\rне открыта или её резервная копия не записана (причина названа в "
                                            "предыдущем сообщении).\r";
        EXPECT_EQ(boxes[1].text, start + c.advice);
        EXPECT_EQ(apptest::ReadFileBytes(hulls), stored);
    }
    // Another user's file: that user is named and asked.  (Only root can
    // give the file away.)
    if (::geteuid() != 0) return;
    ASSERT_EQ(::chown(hulls.c_str(), 65534, static_cast<gid_t>(-1)), 0);
    StartAfresh(2);
    platform::RefuseOpens(hulls, EACCES);
    EXPECT_FALSE(app::MainProgram());
    platform::ClearOpenRefusals();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, "The program cannot start: the hull database\r" + hulls +
                                 "\rcould not be opened, or its backup could not be written (the message before "
                                 "gives the reason).\rThis user may not write into the file\r" + hulls +
                                 "\rwhich belongs to the user " + platform::FileOwnerName(hulls) +
                                 ". Ask that user to let the group write it, or start the program as that user.");
    EXPECT_EQ(apptest::ReadFileBytes(hulls), stored);
}

// With the log on, in a folder shared by a group: another user's Log.txt,
// which this user may not open, is replaced by this start's log.  Where no
// new log can be put in its place either (a folder this user may not
// write), one warning at the start names it with the system's reason, in
// the language of the settings; the start goes on, and the old log stays as
// it was.  The tests run as root: the refusals are the files seam's.
TEST_F(StartupTest, AnotherUsersLogIsReplacedOrOneWarningSaysItCannotBeWritten)
{
    struct Case {
        const char* what;
        int language;
        bool folderWritable;
        std::string warning;  // none: the log is this start's
    };
    const std::string log = (Folder() / "Log.txt").string();
    const Case cases[] = {
        {"a folder the group may write", 2, true, ""},
        {"a folder this user may not write, English", 2, false,
         "The program's log\r" + log +
             "\rcannot be written: this copy can neither put a new one in its place nor write into it:\r"
             "Permission denied\rThe program works without its log this time. To keep one, let this user write "
             "in the working folder or into that file, then start the program again."},
        {"a folder this user may not write, Russian", 1, false,
         "Журнал работы программы\r" + log +
             "\rне может быть записан: эта копия не может ни поставить на его место новый, ни писать в него:\r"
             "Отказано в доступе\rПрограмма работает на этот раз без журнала. Чтобы журнал вёлся, дайте этому "
             "пользователю право записи в рабочую папку или в этот файл и запустите программу снова."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        core::CloseLog();
        platform::CloseAllUnits();
        platform::UnlockWorkingFolder();
        ResetAll();
        boxes.clear();
        apptest::WriteFileBytes("Log.txt", "the other user's run\r\n");
        platform::RefuseOpens("Log.txt", EACCES);
        if (!c.folderWritable)
            platform::RefuseOpens(core::kLogTemporaryFile, EACCES);
        apptest::WriteFileBytes("duvaro.ini", "Lang=" + std::to_string(c.language) + "\r\n");
        app::INITIALSETTINGS();
        core::LogEnabled = true;
        ASSERT_TRUE(app::MainProgram());
        EXPECT_EQ(endedWith, -1);
        core::CloseLog();
        platform::ClearOpenRefusals();
        if (c.warning.empty()) {
            EXPECT_TRUE(boxes.empty());
            EXPECT_NE(apptest::ReadFileBytes("Log.txt").find(" Hulls opened\r\n"), std::string::npos);
        } else {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, c.warning);
            EXPECT_EQ(boxes[0].caption, c.language == 2 ? "Warning" : "Предупреждение");
            EXPECT_EQ(boxes[0].icon, platform::MsgIcon::Exclamation);
            EXPECT_EQ(apptest::ReadFileBytes("Log.txt"), "the other user's run\r\n");
        }
        EXPECT_TRUE(core::StartupFinished);
    }
}

// Started in a folder that holds none of the data folders (a desktop
// shortcut that starts it elsewhere): the box of the hull database names the
// system's reason and the folder the program works in, in the language of
// the settings, and start-up ends.
TEST_F(StartupTest, AStartInAFolderWithoutTheDataFoldersSaysWhereTheProgramWorks)
{
    const std::filesystem::path elsewhere = Folder() / "Desktop";
    std::filesystem::create_directory(elsewhere);
    std::filesystem::current_path(elsewhere);
    for (int language : {1, 2}) {
        SCOPED_TRACE(language);
        platform::UnlockWorkingFolder();
        platform::CloseAllUnits();
        ResetAll();
        apptest::WriteFileBytes("duvaro.ini", language == 2 ? "Lang=2\r\n" : "Lang=1\r\n");
        endedWith = -1;
        boxes.clear();
        app::INITIALSETTINGS();
        EXPECT_FALSE(app::MainProgram());
        EXPECT_EQ(endedWith, 1);
        ASSERT_EQ(boxes.size(), 2u);  // then that the program cannot start
        EXPECT_EQ(boxes[1].text.rfind(language == 1 ? "Программа не может начать работу: база корпусов\r"
                                                    : "The program cannot start: the hull database\r",
                                      0),
                  0u)
            << boxes[1].text;
        const std::string folder = platform::CurrentFolder();
        EXPECT_EQ(boxes[0].text,
                  language == 1
                      ? "Ошибка открытия файла\rНет такого файла или папки\rПрограмма работает в папке, из которой она "
                        "запущена:\r" +
                            folder + "\rВ этой папке нет ни одной из её папок данных (Hulls, Motors, Props, Test, Projects)."
                      : "Ошибка открытия файла\rNo such file or directory\rThe program works in the folder it is started "
                        "in:\r" +
                            folder + "\rThat folder holds none of its data folders (Hulls, Motors, Props, Test, Projects).");
        EXPECT_EQ(boxes[0].caption, folder + "/Hulls/AllHulls.hub ");
        EXPECT_FALSE(core::StartupFinished);
    }
}

// On a share whose client answers a look with an input/output error for a
// while, or a folder on the way this user may not enter, a look at a data
// folder that fails says nothing of whether it is there: the opener's box
// names the first such folder with its reason, never that the folder the
// program works in holds none of its data folders.  (A member of the group
// who may not enter the working folder stands for the failed look.)
TEST_F(StartupTest, ADataFolderThatCannotBeLookedAtIsNamedWithItsReasonNotCalledMissing)
{
    using testsupport::AsUser;
    if (!AsUser::Available())
        GTEST_SKIP() << "a member's identity needs root";
    core::ResolveFolderPaths();
    ASSERT_EQ(::chmod(Folder().c_str(), 0700), 0);
    const std::string projects = (Folder() / "Projects").string();
    for (int language : {1, 2}) {
        SCOPED_TRACE(language);
        core::SetLanguage(language);
        boxes.clear();
        {
            const AsUser b(testsupport::kMemberB, testsupport::kGroup);
            records::OpenHullBase();
        }
        EXPECT_FALSE(core::OkFlag);
        ASSERT_EQ(boxes.size(), 1u);
        const std::string denied = platform::SystemErrorText(EACCES, language);
        EXPECT_EQ(boxes[0].text,
                  "Ошибка открытия файла\r" + denied +
                      (language == 1 ? "\rПапку данных\r" + projects +
                                           "\rне удалось посмотреть (она может быть на месте):\r" + denied
                                     : "\rThe data folder\r" + projects +
                                           "\rcould not be looked at (it may be there all the same):\r" + denied));
    }
    ASSERT_EQ(::chmod(Folder().c_str(), 0755), 0);
}

// With the log on, in a working folder on an SMB share (smbnetfs), whose
// client answers an open of Log.txt with an input/output error (as it does
// for seconds after a rename put a file under that name) and whose server
// refuses to rename a file a client holds open: the start goes on without
// a box, and its log reaches Log.txt when the log is closed.
TEST_F(StartupTest, WithTheLogOnAShareThatAnswersOpensOfTheLogWithAnInputOutputErrorTheStartWritesItsLog)
{
    StartAfresh(2);
    core::LogEnabled = true;
    std::filesystem::remove(Folder() / core::kLogFile);
    platform::BusyLikeAShare(true);
    platform::RefuseOpens(core::kLogFile, EIO);
    EXPECT_TRUE(app::MainProgram());
    EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].text);
    EXPECT_TRUE(core::CloseLog());
    platform::ClearOpenRefusals();
    EXPECT_NE(apptest::ReadFileBytes("Log.txt").find(" Hulls opened\r\n"), std::string::npos);
}

// A second copy started in a folder that another copy works in: one box,
// in the language of the settings, naming the folder, the user who started
// the other copy (as its lock's lines name it: another user's here) and its
// process, and the end, before the log or any database is opened.  A copy
// that was killed leaves nothing that keeps the next start from running.
TEST_F(StartupTest, ASecondCopyInAFolderInUseSaysSoOnceAndEndsBeforeItsDatabases)
{
    struct Case {
        const char* settings;
        const char* first;
        const char* caption;
        const char* byUser;
        const char* process;
        const char* last;
    };
    for (Case c : {Case{"Lang=2\r\n", "The program is already running in the folder\r", "Error", "started by the user ",
                        "process ", "Only one copy of the program can work in a folder; this copy closes."},
                   Case{nullptr, "Программа уже работает в папке\r", "Ошибка", "запущена пользователем ", "процесс ",
                        "В одной папке может работать только одна копия программы; эта копия закрывается."}}) {
        SCOPED_TRACE(c.caption);
        ResetAll();
        boxes.clear();
        endedWith = -1;
        if (c.settings != nullptr)
            apptest::WriteFileBytes("duvaro.ini", c.settings);
        else
            std::filesystem::remove("duvaro.ini");
        // Another user's copy (a user the system knows no name for; where
        // the tests may not take another user's identity, this user's own);
        // its lock's first lines name its process and program.
        const bool root = testsupport::AsUser::Available();
        const std::string user = root ? "54321" : platform::ThisUserName();
        std::unique_ptr<testsupport::FolderLockHolder> started;
        {
            ASSERT_EQ(::chmod(Folder().c_str(), 0777), 0);
            const testsupport::AsUser as(54321, testsupport::kGroup);
            started = std::make_unique<testsupport::FolderLockHolder>(Folder().string());
        }
        testsupport::FolderLockHolder& other = *started;
        ASSERT_EQ(other.Answer(), "taken");
        const std::filesystem::path lock = Folder() / platform::kFolderLockFile;
        const std::string named = apptest::ReadFileBytes(lock);
        const std::size_t pidEnd = named.find('\n');
        const std::size_t programEnd = named.find('\n', pidEnd + 1);
        ASSERT_NE(programEnd, std::string::npos) << named;

        app::INITIALSETTINGS();
        core::LogEnabled = true;
        EXPECT_FALSE(app::MainProgram());
        EXPECT_EQ(endedWith, 1);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.first + Folder().string() + "\r" + c.byUser + user + ", " + c.process +
                                     named.substr(0, pidEnd) + " (" +
                                     named.substr(pidEnd + 1, programEnd - pidEnd - 1) + ").\r" + c.last);
        EXPECT_EQ(boxes[0].caption, c.caption);
        EXPECT_EQ(records::HullUnit, 0);
        EXPECT_EQ(records::HullList.Count(), 0);
        EXPECT_FALSE(platform::FileExists("Log.txt"));
        EXPECT_FALSE(core::StartupFinished);
        other.Kill();
    }
    // The killed copy's lock file is still there; the next start takes it over.
    EXPECT_TRUE(platform::FileExists(platform::kFolderLockFile));
    ResetAll();
    boxes.clear();
    endedWith = -1;
    app::INITIALSETTINGS();
    ASSERT_TRUE(app::MainProgram());
    EXPECT_EQ(endedWith, -1);
    EXPECT_TRUE(boxes.empty());
    EXPECT_GT(records::HullList.Count(), 0);
    // While it runs, a further copy is refused.
    testsupport::FolderLockHolder third(Folder().string());
    EXPECT_EQ(third.Answer(), "in use");
}

// What the start-up clean-up removes, each of them possibly a running
// copy's write in progress: the temporary files of whole-file writes here and
// in a data folder, a backup's temporary copy, and Update Database's rebuilt
// tests before they take test.dat's place.
const char* const kWritesInProgress[] = {".~tmp41", "Hulls/.~tmp7", "Hulls/AllHulls.bak.tmp", "Test/temp.dat"};

// The lock file a copy on another computer wrote (the folder on a shared
// drive or a removable disk): process number, program, host name, that
// computer's identity and boot.  No process number of this computer goes so
// high.
const std::string kOtherComputersLock =
    "2147480000\nboatsim\nfar-away\n0123456789abcdef0123456789abcdef\nfedcba98-7654-3210-fedc-ba9876543210\n";

// What the warnings say where the start goes on without the lock file: in
// Russian and in English.
const std::string kWithoutTheLockFile[] = {
    "Программа работает без файла блокировки, но держит саму папку блокировкой системы: вторая копия, запущенная "
    "на этом компьютере, не будет допущена; копия, запущенная на другом компьютере, остановлена не будет.",
    "The program works without the lock file, but holds the folder itself by the system's lock: a second copy "
    "started on this computer is refused; one started on another computer would not be."};

class StartupLockTest : public StartupTest {
protected:
    // A fresh start of the program, in the language of the settings (1 or 2).
    bool Start(int language)
    {
        ResetAll();
        boxes.clear();
        endedWith = -1;
        apptest::WriteFileBytes("duvaro.ini", "Lang=" + std::to_string(language) + "\r\n");
        app::INITIALSETTINGS();
        return app::MainProgram();
    }
    static std::filesystem::path LockPath() { return std::filesystem::current_path() / platform::kFolderLockFile; }
    void WriteWritesInProgress()
    {
        ASSERT_TRUE(platform::FileExists("Test/test.dat"));
        for (const char* name : kWritesInProgress)
            apptest::WriteFileBytes(name, std::string("in progress: ") + name);
    }
    void ExpectWritesInProgressKept()
    {
        for (const char* name : kWritesInProgress)
            EXPECT_EQ(apptest::ReadFileBytes(name), std::string("in progress: ") + name) << name;
    }
    // A start refused: it ended before its log and databases.
    void ExpectEndedBeforeTheDatabases()
    {
        EXPECT_EQ(endedWith, 1);
        EXPECT_EQ(records::HullUnit, 0);
        EXPECT_EQ(records::HullList.Count(), 0);
        EXPECT_FALSE(platform::FileExists("Log.txt"));
        EXPECT_FALSE(core::StartupFinished);
    }
};

// A copy refused by the lock, however, removes nothing: the files the
// start-up clean-up would remove may be the running copy's writes.  A start
// that holds the lock removes them.
TEST_F(StartupLockTest, ARefusedCopyRemovesNothingOfTheFolder)
{
    WriteWritesInProgress();
    {
        SCOPED_TRACE("another copy runs here");
        testsupport::FolderLockHolder other(Folder().string());
        ASSERT_EQ(other.Answer(), "taken");
        EXPECT_FALSE(Start(2));
        ASSERT_EQ(boxes.size(), 1u);
        ExpectEndedBeforeTheDatabases();
        ExpectWritesInProgressKept();
        EXPECT_EQ(other.Release(), 0);
    }
    {
        SCOPED_TRACE("another computer's copy, kept");
        apptest::WriteFileBytes(LockPath(), kOtherComputersLock);
        answers = {platform::MsgAnswer::No};
        EXPECT_FALSE(Start(2));
        ASSERT_EQ(boxes.size(), 1u);
        ExpectEndedBeforeTheDatabases();
        ExpectWritesInProgressKept();
        std::filesystem::remove(LockPath());
    }
    {
        SCOPED_TRACE("a running copy's lock that cannot be read");
        testsupport::FolderLockHolder other(Folder().string());
        ASSERT_EQ(other.Answer(), "taken");
        platform::RefuseOpens(LockPath().string(), EACCES);
        EXPECT_FALSE(Start(2));
        ASSERT_EQ(boxes.size(), 1u);
        ExpectEndedBeforeTheDatabases();
        ExpectWritesInProgressKept();
        platform::ClearOpenRefusals();
        EXPECT_EQ(other.Release(), 0);
    }
    ASSERT_TRUE(Start(2));
    for (const char* name : kWritesInProgress)
        EXPECT_FALSE(platform::FileExists(name)) << name;
}

// A lock that names no copy (a start cut by a power failure before its lock
// was written whole, or an empty folder of its name) keeps no start from
// running: it is taken over with one warning naming it, in the language of
// the settings, and the folder is then this copy's.
TEST_F(StartupLockTest, ALockThatNamesNoCopyIsTakenOverWithOneWarning)
{
    struct Case {
        const char* what;
        int language;
        std::string bytes;
        bool folder;
        const char* first;
        const char* caption;
    };
    const Case cases[] = {
        {"empty, English", 2, "", false, "The lock file of the working folder\r", "Warning"},
        {"empty, Russian", 1, "", false, "Файл блокировки рабочей папки\r", "Предупреждение"},
        {"cut to zero bytes", 2, std::string(512, '\0'), false, "The lock file of the working folder\r", "Warning"},
        {"garbage", 1, "\x01\x02garbage\n\n", false, "Файл блокировки рабочей папки\r", "Предупреждение"},
        {"empty folder, English", 2, "", true, "An empty folder stood in the place of the working folder's lock file\r",
         "Warning"},
        {"empty folder, Russian", 1, "", true, "На месте файла блокировки рабочей папки стояла пустая папка\r",
         "Предупреждение"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.folder)
            std::filesystem::create_directory(LockPath());
        else
            apptest::WriteFileBytes(LockPath(), c.bytes);
        ASSERT_TRUE(Start(c.language));
        EXPECT_EQ(endedWith, -1);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text.rfind(c.first, 0), 0u) << boxes[0].text;
        EXPECT_NE(boxes[0].text.find(LockPath().string()), std::string::npos) << boxes[0].text;
        EXPECT_EQ(boxes[0].caption, c.caption);
        EXPECT_EQ(boxes[0].icon, platform::MsgIcon::Exclamation);
        EXPECT_GT(records::HullList.Count(), 0);
        EXPECT_TRUE(core::StartupFinished);
        testsupport::FolderLockHolder other(Folder().string());
        EXPECT_EQ(other.Answer(), "in use");
        platform::CloseAllUnits();
        platform::UnlockWorkingFolder();
        EXPECT_FALSE(std::filesystem::exists(LockPath()));
    }
}

// What is no lock under the lock's name (a folder with files, a symbolic
// link, a FIFO, a file with a second name) keeps no start from running: one
// warning names it, what it is and its owner, says that the program runs
// without the lock, and, the owner being this user, tells this user to move
// it away (no user to ask).  It is left as it is, and no step waits on it.
TEST_F(StartupLockTest, WhatIsNoLockInTheLocksPlaceIsNamedAndTheStartGoesOn)
{
    const std::filesystem::path target = Folder() / "notes.txt";
    apptest::WriteFileBytes(target, "kept");
    struct Case {
        const char* what;
        int language;
        const char* stands;
    };
    const Case cases[] = {
        {"a folder with files", 2, "a folder"},
        {"a folder with files", 1, "папка"},
        {"a link to a file", 2, "a symbolic link"},
        {"a link to nothing", 1, "символическая ссылка"},
        {"a FIFO", 2, "a pipe (FIFO)"},
        {"a hard link", 1, "файл, у которого есть другое имя (жёсткая ссылка)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", language " + std::to_string(c.language));
        const std::string what = c.what;
        if (what == "a folder with files") {
            std::filesystem::create_directory(LockPath());
            apptest::WriteFileBytes(LockPath() / "notes.txt", "kept");
        } else if (what == "a link to a file") {
            std::filesystem::create_symlink(target, LockPath());
        } else if (what == "a link to nothing") {
            std::filesystem::create_symlink(Folder() / "missing", LockPath());
        } else if (what == "a FIFO") {
            ASSERT_EQ(::mkfifo(LockPath().c_str(), 0666), 0);
        } else {
            ASSERT_EQ(::link(target.c_str(), LockPath().c_str()), 0);
        }
        {
            const testsupport::NoHang guard;
            ASSERT_TRUE(Start(c.language));
        }
        EXPECT_EQ(endedWith, -1);
        EXPECT_TRUE(core::StartupFinished);
        EXPECT_GT(records::HullList.Count(), 0);
        ASSERT_EQ(boxes.size(), 1u);
        const std::string user = platform::ThisUserName();
        EXPECT_EQ(boxes[0].text,
                  c.language == 2
                      ? "In the place of the working folder's lock file\r" + LockPath().string() + "\rstands " +
                            c.stands + "; it belongs to the user " + user +
                            ".\rIt is no lock: the program neither reads nor replaces it, and this copy cannot put "
                            "its own there.\r" + kWithoutTheLockFile[1] +
                            "\rIt is this user's own: move or remove it, and the next start of the program takes "
                            "the lock."
                      : "На месте файла блокировки рабочей папки\r" + LockPath().string() + "\rстоит " + c.stands +
                            "; владелец: пользователь " + user +
                            ".\rЭто не блокировка: программа не читает и не заменяет её, и эта копия не может "
                            "поставить туда свою.\r" + kWithoutTheLockFile[0] +
                            "\rЭто объект самого этого пользователя: перенесите или удалите его, и следующий запуск "
                            "программы займёт блокировку.");
        EXPECT_EQ(boxes[0].caption, c.language == 2 ? "Warning" : "Предупреждение");
        EXPECT_EQ(boxes[0].icon, platform::MsgIcon::Exclamation);
        platform::CloseAllUnits();
        platform::UnlockWorkingFolder();
        // Left as it was.
        EXPECT_EQ(apptest::ReadFileBytes(target), "kept");
        if (what == "a folder with files") {
            EXPECT_EQ(apptest::ReadFileBytes(LockPath() / "notes.txt"), "kept");
        } else if (what == "a FIFO") {
            EXPECT_TRUE(std::filesystem::is_fifo(std::filesystem::symlink_status(LockPath())));
        } else if (what == "a hard link") {
            EXPECT_EQ(std::filesystem::hard_link_count(target), 2u);
        } else {
            EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(LockPath())));
        }
        std::filesystem::remove_all(LockPath());
    }
}

// A lock this user may not read (another member's, made under a mask of
// 077 by an earlier release) whose copy runs: the system's own table of
// locks tells the copy without reading the file, and the start is refused as
// by any running copy, naming its user and process.  The tests run as root,
// whom permissions do not stop: the refusal is the files seam's.
TEST_F(StartupLockTest, ALockFileThatCannotBeReadNamesItsOwnerAndTheReason)
{
    testsupport::FolderLockHolder other(Folder().string());
    ASSERT_EQ(other.Answer(), "taken");
    const std::string before = apptest::ReadFileBytes(LockPath());
    for (int language : {2, 1}) {
        SCOPED_TRACE(language);
        platform::RefuseOpens(LockPath().string(), EACCES);
        EXPECT_FALSE(Start(language));
        ExpectEndedBeforeTheDatabases();
        ASSERT_EQ(boxes.size(), 1u);
        const std::string& text = boxes[0].text;
        EXPECT_EQ(text.rfind(language == 2 ? "The program is already running in the folder\r"
                                           : "Программа уже работает в папке\r",
                             0),
                  0u)
            << text;
        EXPECT_NE(text.find((language == 2 ? "started by the user " : "запущена пользователем ") +
                            platform::ThisUserName() + ", " + (language == 2 ? "process " : "процесс ") +
                            std::to_string(other.Pid()) + " (folder_lock_hol"),
                  std::string::npos)
            << text;
        EXPECT_EQ(boxes[0].icon, platform::MsgIcon::Stop);
    }
    platform::ClearOpenRefusals();
    EXPECT_EQ(apptest::ReadFileBytes(LockPath()), before);
    EXPECT_EQ(other.Release(), 0);
}

// A killed copy's lock on a disk where no file can grow (a full disk): this
// copy cannot write its own lock in its place.  The warning names the lock
// file and the system's reason, never a copy that runs, and the start goes on
// as in a folder where no lock can be made.
TEST_F(StartupLockTest, AStaleLockThatCannotBeReplacedIsNamedWithTheReason)
{
    for (int language : {2, 1}) {
        SCOPED_TRACE(language);
        {
            testsupport::FolderLockHolder other(Folder().string());
            ASSERT_EQ(other.Answer(), "taken");
            other.Kill();
        }
        ResetAll();
        boxes.clear();
        core::Language = language;
        bool held = false;
        {
            testsupport::FileSizeLimitZero full;
            ASSERT_TRUE(full.Set());
            held = app::HoldWorkingFolder();
        }
        EXPECT_TRUE(held);
        ASSERT_EQ(boxes.size(), 1u);
        const std::string& text = boxes[0].text;
        EXPECT_EQ(text, language == 2 ? "The lock file of the working folder\r" + LockPath().string() +
                                            "\rbelongs to no running copy of the program, but this copy cannot put "
                                            "its own in its place:\rFile too large\r" + kWithoutTheLockFile[1]
                                      : "Файл блокировки рабочей папки\r" + LockPath().string() +
                                            "\rне принадлежит ни одной работающей копии программы, но эта копия не "
                                            "может заменить его своим:\rФайл слишком велик\r" +
                                            kWithoutTheLockFile[0]);
        EXPECT_EQ(boxes[0].caption, language == 2 ? "Warning" : "Предупреждение");
        EXPECT_EQ(boxes[0].icon, platform::MsgIcon::Exclamation);
        // The start goes on holding the folder by the system's lock.
        {
            testsupport::FolderLockHolder second(Folder().string());
            EXPECT_EQ(second.Answer(), "in use");
        }
        platform::UnlockWorkingFolder();
    }
}

// Another computer's lock: a question names the computer and its process,
// No by default.  No ends the start and leaves the lock; Yes takes the folder,
// unless a process still keeps the lock file locked (a copy that runs where
// the system sees its lock): then the copy is refused as beside a running one.
TEST_F(StartupLockTest, AnotherComputersLockIsNamedInAQuestionThatTakesItOnYes)
{
    apptest::WriteFileBytes(LockPath(), kOtherComputersLock);
    EXPECT_FALSE(Start(2));
    ExpectEndedBeforeTheDatabases();
    ASSERT_EQ(boxes.size(), 1u);  // not answered Yes
    const platform::MessageBoxRequest& question = boxes[0];
    EXPECT_EQ(question.text.rfind("The working folder\r" + Folder().string() + "\r", 0), 0u) << question.text;
    EXPECT_NE(question.text.find("another computer: far-away, process 2147480000 (boatsim)."), std::string::npos)
        << question.text;
    EXPECT_EQ(question.text.substr(question.text.size() - 17), "\rTake the folder?");
    EXPECT_EQ(question.caption, "Warning");
    EXPECT_EQ(question.buttons, platform::MsgButtons::YesNo);
    EXPECT_EQ(question.icon, platform::MsgIcon::Question);
    EXPECT_EQ(question.defaultButton, 2);
    EXPECT_EQ(apptest::ReadFileBytes(LockPath()), kOtherComputersLock);

    answers = {platform::MsgAnswer::No};
    EXPECT_FALSE(Start(1));
    ExpectEndedBeforeTheDatabases();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.rfind("Рабочая папка\r", 0), 0u) << boxes[0].text;
    EXPECT_NE(boxes[0].text.find("на другом компьютере: far-away, процесс 2147480000 (boatsim)."), std::string::npos)
        << boxes[0].text;
    EXPECT_EQ(boxes[0].caption, "Предупреждение");
    EXPECT_EQ(apptest::ReadFileBytes(LockPath()), kOtherComputersLock);

    answers = {platform::MsgAnswer::Yes};
    ASSERT_TRUE(Start(1));
    EXPECT_EQ(endedWith, -1);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_GT(records::HullList.Count(), 0);
    EXPECT_NE(apptest::ReadFileBytes(LockPath()), kOtherComputersLock);
    {
        testsupport::FolderLockHolder other(Folder().string());
        EXPECT_EQ(other.Answer(), "in use");
    }
    platform::CloseAllUnits();
    platform::UnlockWorkingFolder();

    // A copy of this computer holds the folder, whatever its lock file
    // names: it is refused as beside a running copy, with no question.
    testsupport::FolderLockHolder running(Folder().string());
    ASSERT_EQ(running.Answer(), "taken");
    apptest::WriteFileBytes(LockPath(), kOtherComputersLock);  // in place: the holder keeps it locked
    answers = {platform::MsgAnswer::Yes};
    EXPECT_FALSE(Start(2));
    ExpectEndedBeforeTheDatabases();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.rfind("The program is already running in the folder\r", 0), 0u) << boxes[0].text;
    EXPECT_EQ(apptest::ReadFileBytes(LockPath()), kOtherComputersLock);
}

TEST_F(StartupTest, UnreadablePitchGroupsEndStartUpAfterTwoMessages)
{
    apptest::WriteFileBytes(Folder() / "Props" / "PitGroups.dat", "Pitch groups\r\nNTh: abcd\r\n");
    apptest::WriteFileBytes("duvaro.ini", "Lang=2\r\n");
    app::INITIALSETTINGS();
    EXPECT_FALSE(app::MainProgram());
    EXPECT_EQ(endedWith, 1);
    ASSERT_GE(boxes.size(), 2u);
    EXPECT_EQ(boxes.back().text, "Pitch groups not defined\r" + records::DialogFileName);
    EXPECT_NE(records::DialogFileName.find("Props/PitGroups.dat"), std::string::npos);
    EXPECT_EQ(boxes.back().caption, "Error");
}

// Exit's settings and colour files cut half-way by a power failure, and a
// hull appended half-way: the next start removes the temporary files the
// cut writes left, keeps the settings and colours as they were stored,
// sets the half hull aside in one box and goes on.
TEST_F(StartupTest, AStartAfterAPowerFailureClearsWhatTheCutWritesLeftAndOpensTheDatabases)
{
    apptest::WriteFileBytes("duvaro.ini", "Lang=2\r\n");
    ASSERT_TRUE(app::INITIALSETTINGS());
    ASSERT_TRUE(app::MainProgram());
    ASSERT_TRUE(app::WriteSettings());
    ASSERT_TRUE(app::SaveColors());
    const std::string settings = apptest::ReadFileBytes("duvaro.ini");
    const std::string colours = apptest::ReadFileBytes("Color.dat");
    struct Cut {
        const char* what;
        bool (*write)();
        int failingWrite;
    };
    bool (*saveColors)() = [] { return app::SaveColors(); };
    const Cut cuts[] = {{"settings", app::WriteSettings, 1}, {"Color.dat", saveColors, 1}, {"Color.txt", saveColors, 2}};
    const std::filesystem::path hulls = Folder() / "Hulls" / "AllHulls.hub";
    for (const Cut& c : cuts) {
        SCOPED_TRACE(c.what);
        core::Language = 1;  // the settings written differ from those stored
        platform::InjectWriteFault({.failingWrite = c.failingWrite, .powerCut = true});
        EXPECT_FALSE(c.write());
        ASSERT_TRUE(platform::PowerFailed());
        platform::ClearWriteFault();
        int temporaries = 0;
        for (const auto& e : std::filesystem::directory_iterator(Folder()))
            if (e.path().filename().string().rfind(".~tmp", 0) == 0) ++temporaries;
        EXPECT_EQ(temporaries, 1) << "the cut write left no temporary file";
        // Half a hull after the last whole one.
        const auto size = std::filesystem::file_size(hulls);
        apptest::WriteFileBytes(hulls, apptest::ReadFileBytes(hulls) + std::string(96, '\x11'));

        ResetAll();
        boxes.clear();
        ASSERT_TRUE(app::INITIALSETTINGS());
        ASSERT_TRUE(app::MainProgram());
        EXPECT_EQ(endedWith, -1);
        for (const auto& e : std::filesystem::directory_iterator(Folder()))
            EXPECT_NE(e.path().filename().string().rfind(".~tmp", 0), 0u) << e.path();
        EXPECT_EQ(apptest::ReadFileBytes("duvaro.ini"), settings);
        EXPECT_EQ(apptest::ReadFileBytes("Color.dat"), colours);
        EXPECT_EQ(std::filesystem::file_size(hulls), size);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].text.find("(96 bytes)"), std::string::npos) << boxes[0].text;
        std::filesystem::remove(hulls.string() + ".part");
    }
}

}  // namespace

namespace {

TEST_F(StartupTest, WholeProgramStartsInItsFrameAndMakesANewProject)
{
    apptest::WriteFileBytes("duvaro.ini", "Lang=2\r\n");
    app::StartProgram();
    EXPECT_TRUE(platform::FrameExists());
    EXPECT_TRUE(core::StartupFinished);
    EXPECT_EQ(endedWith, -1);
    EXPECT_EQ(platform::MenuSlotCount(8), 13);
    EXPECT_FALSE(platform::GetMenuItemState(2, 0).enabled);
    ASSERT_TRUE(platform::ChooseMenuItem(1, 1));   // Project > New
    platform::ProcessPendingEvents();
    EXPECT_TRUE(core::ProjectOpen);
    EXPECT_TRUE(platform::GetMenuItemState(2, 0).enabled);
    EXPECT_TRUE(platform::GetMenuItemState(2, 1).enabled);
    EXPECT_FALSE(platform::GetMenuItemState(2, 2).enabled);   // Hull > Data needs a hull
    EXPECT_FALSE(platform::GetMenuItemState(1, 5).enabled);   // Save As needs hull, motor, props
    // Calc > Compare Props, enabled by two props after a resistance run,
    // opens its dialog.
    core::PropLoaded = true;
    records::ProjectProps.resize(2);
    records::PropCount = 2;
    records::SelectedProp = 1;
    core::DragDone = true;
    core::UpdateMenus();
    auto compare = platform::PushDialogScript(core::Language == 2 ? 313 : 312, platform::DialogScript().Click(2));
    ASSERT_TRUE(platform::ChooseMenuItem(5, 5));
    platform::ProcessPendingEvents();
    EXPECT_TRUE(compare->ran);
    EXPECT_TRUE(compare->errors.empty());
}

}  // namespace

namespace {

// The whole program in its frame on the 1400 x 1000 screen of the app tests.
class FrameTest : public StartupTest {
protected:
    void Start()
    {
        apptest::WriteFileBytes("duvaro.ini", "Lang=2\r\n");
        app::StartProgram();
        ASSERT_TRUE(core::StartupFinished);
        std::filesystem::remove("duvaro.ini");
    }
};

TEST_F(FrameTest, TheMaximisedFrameGivesTheMainWindowItsWholeArea)
{
    Start();
    int width = 0, height = 0;
    ASSERT_TRUE(platform::GetWindowClientSize(core::MainUnit, width, height));
    EXPECT_GT(width, 1300);
    EXPECT_GT(height, 850);
    EXPECT_EQ(core::DrawingExtent.x, width - 1);
    EXPECT_EQ(core::DrawingExtent.y, height - 1);
    platform::CanvasImage canvas = platform::CopyCanvas(core::MainUnit);
    EXPECT_EQ(canvas.width, width);
    EXPECT_EQ(canvas.height, height);

    // Cascade, Size To Fit and full screen change the window, not the
    // drawing extent or the canvas.
    const core::Extent extent = core::DrawingExtent;
    platform::WinCascade(false);
    platform::WinSizeToFit(false);
    platform::WinFullScreen(false);
    platform::ProcessPendingEvents();
    platform::WinFullScreen(false);
    platform::ProcessPendingEvents();
    EXPECT_EQ(core::DrawingExtent.x, extent.x);
    EXPECT_EQ(core::DrawingExtent.y, extent.y);
    canvas = platform::CopyCanvas(core::MainUnit);
    EXPECT_EQ(canvas.width, width);
    EXPECT_EQ(canvas.height, height);
}

TEST_F(FrameTest, TheMainWindowCannotBeClosedOtherWindowsCan)
{
    Start();
    EXPECT_FALSE(platform::RequestChildWindowClose(core::MainUnit));
    platform::ProcessPendingEvents();
    EXPECT_TRUE(platform::ChildWindowExists(core::MainUnit));
    platform::OpenChildWindow(12, "Chart");
    platform::ProcessPendingEvents();
    EXPECT_TRUE(platform::RequestChildWindowClose(12));
    EXPECT_FALSE(platform::ChildWindowExists(12));
}

TEST_F(FrameTest, TheFramesCloseButtonIsProjectExit)
{
    Start();
    // A project with an unsaved hull: No keeps the program going and writes
    // nothing.
    core::ProjectOpen = true;
    core::HullLoaded = true;
    core::ProjectSaved = true;
    records::CurrentHull.Edited = true;
    answers = {platform::MsgAnswer::No};
    EXPECT_FALSE(platform::RequestFrameClose());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Hull data are not saved. Continue exit?");
    EXPECT_EQ(endedWith, -1);
    EXPECT_FALSE(platform::FileExists("duvaro.ini"));
    EXPECT_TRUE(platform::FrameExists());

    // Yes: the settings and colour files are written and the program ends.
    answers = {platform::MsgAnswer::Yes};
    platform::RequestFrameClose();
    EXPECT_EQ(endedWith, 0);
    EXPECT_NE(apptest::ReadFileBytes("duvaro.ini").find("Lang=2"), std::string::npos);
    EXPECT_EQ(platform::FileSize("Color.dat"), 8164);
}

// Window > Display Options from the menu, open also while a run goes on;
// what it sets reaches duvaro.ini at exit.
TEST_F(FrameTest, DisplayOptionsFromTheMenuReachTheSettingsFile)
{
    Start();
    core::RunFlag = true;
    core::UpdateMenus();
    EXPECT_TRUE(platform::GetMenuItemState(9, 8).enabled);
    platform::DialogScript s;
    s.Select(1075, 6).Select(1247, 1).Select(1275, 3).Click(1);
    auto run = platform::PushDialogScript(162, s);
    ASSERT_TRUE(platform::ChooseMenuItem(9, 8));
    platform::ProcessPendingEvents();
    EXPECT_TRUE(run->ran);
    EXPECT_TRUE(run->errors.empty());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Zavrion");
    EXPECT_EQ(core::Language, 1);

    core::RunFlag = false;
    platform::RequestFrameClose();
    EXPECT_EQ(endedWith, 0);
    const std::string settings = apptest::ReadFileBytes("duvaro.ini");
    EXPECT_NE(settings.find("Linwght= 2.5\r\n"), std::string::npos) << settings;
    EXPECT_NE(settings.find("SpeedUnits=3\r\n"), std::string::npos);
    EXPECT_NE(settings.find("Lang=1\r\n"), std::string::npos);
}

// A long run still working when the frame closes is stopped through the run
// flag and waited for before the settings are written.
TEST_F(FrameTest, ExitStopsAndWaitsForALongRunBeforeWritingTheSettings)
{
    Start();
    std::atomic<bool> settingsBeforeEnd{false};
    std::atomic<bool> workEnded{false};
    core::RunFlag = true;
    ASSERT_TRUE(core::StartLongRun([&] {
        while (core::RunFlag)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        settingsBeforeEnd = platform::FileExists("duvaro.ini");
        workEnded = true;
    }));
    platform::RequestFrameClose();
    EXPECT_TRUE(workEnded);
    EXPECT_FALSE(settingsBeforeEnd);
    EXPECT_FALSE(core::RunFlag);
    EXPECT_EQ(endedWith, 0);
    EXPECT_TRUE(platform::FileExists("duvaro.ini"));
}

}  // namespace
