// The note of a prop correction's end (Test/correction.end) as the next
// start names it: in a group's shared folder, whose sticky bit keeps one
// member from removing another's note, and with many entries, on a small
// screen.  The members' tests run as root and take each member's identity
// in turn (support/group_members.h).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/state.h"
#include "optimisation/correction_end_note.h"
#include "platform/msgbox_qt.h"
#include "records/cut_writes.h"
#include "records/records_fixture.h"
#include "support/group_members.h"
#include "support/screen_box_answerer.h"
#include "support/shell.h"

namespace {

namespace fs = std::filesystem;
using optimisation::BeginCorrectionEnd;
using optimisation::EndCorrectionEnd;
using optimisation::NameCutCorrectionEnds;
using testsupport::AsUser;
using testsupport::kGroup;
using testsupport::kMemberA;
using testsupport::kMemberB;
using testsupport::Own;

constexpr const char* kScreenVariable = "BOAT_TEST_CORRECTION_END_SMALL_SCREEN";

class CorrectionEndNote : public records_test::RecordsFixture {
protected:
    void SetUp() override
    {
        RecordsFixture::SetUp();
        core::SetLanguage(2);
        note_ = core::FolderPaths.Test + optimisation::kCorrectionEndNote;
    }
    void TearDown() override
    {
        if (maskSet_) ::umask(umask_);
        RecordsFixture::TearDown();
    }
    // A working folder of member A's that the group shares, setgid and
    // sticky (3775), as the current folder; its members make what they make
    // for the group.
    void SharedFolder()
    {
        if (!maskSet_) umask_ = ::umask(002);
        maskSet_ = true;
        const fs::path work = fs::path(dir_) / "shared";
        fs::create_directories(work / "Test");
        Own(dir_, 0, 0, 0755);
        Own(work, kMemberA, kGroup, 03775);
        Own(work / "Test", kMemberA, kGroup, 03775);
        fs::current_path(work);
        core::ResolveFolderPaths();
        note_ = core::FolderPaths.Test + optimisation::kCorrectionEndNote;
    }
    // Member A's correction cut short between its two files, under A's
    // mask: its entry stands in the note, A's.
    void CutCorrectionOfA(const std::string& prop, mode_t mask = 002)
    {
        {
            const AsUser a(kMemberA, kGroup);
            const mode_t group = ::umask(mask);
            const bool begun = BeginCorrectionEnd(prop, 4);
            ::umask(group);
            ASSERT_TRUE(begun) << AllBoxes();
        }
        // The next start is another process: this one's entry is forgotten.
        optimisation::ResetCorrectionEndNote();
        struct stat st {};
        ASSERT_EQ(::stat(note_.c_str(), &st), 0);
        ASSERT_EQ(st.st_uid, kMemberA);
        // For those who may write the folder, whatever A's mask; not for
        // those who may only pass through it.
        ASSERT_EQ(st.st_mode & 0777, 0660u);
    }
    // A start of the member's (the naming of what the note holds).
    void StartAs(uid_t member)
    {
        boxes_.clear();
        const AsUser as(member, kGroup);
        NameCutCorrectionEnds();
    }
    std::string AllBoxes() const
    {
        std::string all;
        for (const auto& box : boxes_) all += "\n[" + box.caption + "] " + box.text;
        return all;
    }
    // The note's lines that name an end.
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> lines;
        std::ifstream in(note_);
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) lines.push_back(line);
        return lines;
    }
    static uid_t OwnerOf(const std::string& path)
    {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_uid : static_cast<uid_t>(-1);
    }
    // A note of `count` cut ends, as the correction's end writes its
    // entries, of the databases in the folder `base` (or each end's in a
    // folder of its own there).
    void WriteNoteOf(int count, bool sameFiles, const std::string& base)
    {
        std::string bytes;
        for (int k = 1; k <= count; ++k) {
            const std::string files = sameFiles ? "" : "/batch " + std::to_string(k);
            bytes += std::to_string(k) + "\t2024-06-1" + std::to_string(k % 10) + " 10:3" + std::to_string(k % 10) +
                     ":00\tStainless 4x" + std::to_string(12 + k) + "x17 cupped\t" + std::to_string(10 + k) + "\t" +
                     base + "/Props" + files + "/AllProps.prb\t" + base + "/Test" + files + "/test.dat\n";
        }
        std::ofstream(note_, std::ios::binary) << bytes;
    }

    std::string note_;
    mode_t umask_ = 022;
    bool maskSet_ = false;
};

// Member A's note in the sticky shared folder, which B may write but not
// remove: B's start names A's entry once and empties the note in place (it
// stays A's); B's next start names nothing, nor does A's, which removes the
// empty note.
TEST_F(CorrectionEndNote, AnotherMembersNoteIsNamedOnceAndEmptiedWhereItCannotBeRemoved)
{
    if (!AsUser::Available()) GTEST_SKIP() << "the members' identities need root";
    SharedFolder();
    CutCorrectionOfA("Alu 3x13x15");
    StartAs(kMemberB);
    ASSERT_EQ(boxes_.size(), 1u) << AllBoxes();
    EXPECT_NE(boxes_[0].text.find("\"Alu 3x13x15\""), std::string::npos) << AllBoxes();
    EXPECT_TRUE(Entries().empty()) << "the note still names " << Entries().front();
    EXPECT_EQ(OwnerOf(note_), kMemberA);
    StartAs(kMemberB);
    EXPECT_TRUE(boxes_.empty()) << "the second start of B" << AllBoxes();
    StartAs(kMemberA);
    EXPECT_TRUE(boxes_.empty()) << "A's start" << AllBoxes();
    EXPECT_FALSE(fs::exists(note_));
}

// The box's advice followed: after B's start has named A's entry, B's own
// correction of that prop, saved, writes B's entry into the note (A's file)
// and takes it out again; A's entry never comes back, so neither B's next
// start nor A's names anything.
TEST_F(CorrectionEndNote, AMembersCorrectionNeverWritesAnotherMembersEntryBack)
{
    if (!AsUser::Available()) GTEST_SKIP() << "the members' identities need root";
    SharedFolder();
    CutCorrectionOfA("Alu 3x13x15");
    StartAs(kMemberB);
    ASSERT_EQ(boxes_.size(), 1u) << AllBoxes();
    {
        const AsUser b(kMemberB, kGroup);
        ASSERT_TRUE(BeginCorrectionEnd("Alu 3x13x15", 4)) << AllBoxes();
        ASSERT_EQ(Entries().size(), 1u);
        EXPECT_NE(Entries()[0].find("Alu 3x13x15"), std::string::npos);
        EndCorrectionEnd();
    }
    EXPECT_FALSE(optimisation::CorrectionEndOpen());
    EXPECT_TRUE(Entries().empty()) << "the note names " << Entries().size() << " ends: " << Entries().front();
    StartAs(kMemberB);
    EXPECT_TRUE(boxes_.empty()) << "B's next start" << AllBoxes();
    StartAs(kMemberA);
    EXPECT_TRUE(boxes_.empty()) << "A's next start" << AllBoxes();
}

// A's correction cut short under a mask that keeps the group from writing
// A's new files (022) or from reading them (077): the note is the folder's
// writers' all the same, so B's start names A's entry once and empties the
// note, and B's own save of a fit goes through; A's start then removes the
// empty note without a word.
TEST_F(CorrectionEndNote, ANoteCutUnderAnyMaskOfItsWriterNeverShutsAnotherMembersFitSaveOut)
{
    if (!AsUser::Available()) GTEST_SKIP() << "the members' identities need root";
    for (const mode_t mask : {022u, 077u}) {
        SCOPED_TRACE("A's umask 0" + std::to_string(mask / 8) + std::to_string(mask % 8));
        SharedFolder();
        CutCorrectionOfA("Alu 3x13x15", mask);
        StartAs(kMemberB);
        ASSERT_EQ(boxes_.size(), 1u) << AllBoxes();
        EXPECT_NE(boxes_[0].text.find("\"Alu 3x13x15\""), std::string::npos) << AllBoxes();
        EXPECT_TRUE(Entries().empty());
        boxes_.clear();
        {
            const AsUser b(kMemberB, kGroup);
            ASSERT_TRUE(BeginCorrectionEnd("Alu 3x13x15", 4)) << AllBoxes();
            EXPECT_EQ(Entries().size(), 1u);
            EndCorrectionEnd();
        }
        EXPECT_TRUE(boxes_.empty()) << AllBoxes();
        EXPECT_TRUE(Entries().empty());
        StartAs(kMemberA);
        EXPECT_TRUE(boxes_.empty()) << AllBoxes();
        EXPECT_FALSE(fs::exists(note_));
        if (HasFailure()) return;
    }
}

// A note that B may not write (0644, as an earlier release left it under
// its writer's mask of 022) or not even read (0600): B's starts go on; each
// names the note, whose it is and who can clear it, and leaves it as it is.
// B's save of a fit is refused with the note's box: the note must reach the
// disk before the files, and only A may write it.  A's start names A's
// entry and removes the note, and B's starts then name nothing.
TEST_F(CorrectionEndNote, ANoteOfAnEarlierReleaseAMemberMayNotWriteIsNamedAtEachStartWithWhoseItIs)
{
    if (!AsUser::Available()) GTEST_SKIP() << "the members' identities need root";
    const std::string a = std::to_string(kMemberA);
    for (const mode_t mode : {0644u, 0600u}) {
        SCOPED_TRACE(mode == 0644u ? "readable" : "unreadable");
        SharedFolder();
        CutCorrectionOfA("Alu 3x13x15");
        Own(note_, kMemberA, kGroup, mode);
        const std::string before = testsupport::Bytes(note_);
        for (int start = 1; start <= 2; ++start) {
            SCOPED_TRACE("B's start " + std::to_string(start));
            StartAs(kMemberB);
            ASSERT_FALSE(boxes_.empty());
            const std::string all = AllBoxes();
            EXPECT_NE(all.find(note_), std::string::npos) << all;
            EXPECT_NE(all.find("belongs to the user " + a), std::string::npos) << all;
            EXPECT_NE(all.find("until the user " + a + " (or the owner of the folder) starts the program in this "
                               "folder"),
                      std::string::npos)
                << all;
            if (mode == 0644u) {
                EXPECT_NE(all.find("\"Alu 3x13x15\""), std::string::npos) << all;
            }
            EXPECT_EQ(testsupport::Bytes(note_), before);
            EXPECT_EQ(OwnerOf(note_), kMemberA);
        }
        boxes_.clear();
        {
            const AsUser b(kMemberB, kGroup);
            EXPECT_FALSE(BeginCorrectionEnd("Alu 3x13x15", 4));
        }
        ASSERT_EQ(boxes_.size(), 1u) << AllBoxes();
        EXPECT_EQ(boxes_[0].text.rfind("The fit of the prop was not saved", 0), 0u) << AllBoxes();
        EXPECT_EQ(testsupport::Bytes(note_), before);

        StartAs(kMemberA);
        ASSERT_EQ(boxes_.size(), 1u) << AllBoxes();
        EXPECT_NE(boxes_[0].text.find("\"Alu 3x13x15\""), std::string::npos) << AllBoxes();
        EXPECT_FALSE(fs::exists(note_));
        StartAs(kMemberB);
        EXPECT_TRUE(boxes_.empty()) << AllBoxes();
        if (HasFailure()) return;
    }
}

// Five ends cut short: the box names the first three and says how many
// more; the whole list goes to the list file, which the box names.  The
// note goes, but where the list could not be written.
TEST_F(CorrectionEndNote, ManyCutEndsAreSummedUpAndListedWholeInTheListFile)
{
    WriteNoteOf(5, true, dir_);
    NameCutCorrectionEnds();
    ASSERT_EQ(boxes_.size(), 1u) << AllBoxes();
    const std::string& text = boxes_[0].text;
    for (int k = 1; k <= 3; ++k)
        EXPECT_NE(text.find("\"Stainless 4x" + std::to_string(12 + k) + "x17 cupped\""), std::string::npos) << text;
    for (int k = 4; k <= 5; ++k)
        EXPECT_EQ(text.find("Stainless 4x" + std::to_string(12 + k)), std::string::npos) << text;
    EXPECT_NE(text.find("and 2 more"), std::string::npos) << text;
    EXPECT_NE(text.find(records::kRecordListFile), std::string::npos) << text;
    EXPECT_NE(text.find(Path("Props/AllProps.prb")), std::string::npos) << text;
    EXPECT_NE(text.find(Path("Test/test.dat")), std::string::npos) << text;
    const std::string list = testsupport::Bytes(records::kRecordListFile);
    for (int k = 1; k <= 5; ++k)
        EXPECT_NE(list.find("Stainless 4x" + std::to_string(12 + k) + "x17 cupped"), std::string::npos) << list;
    EXPECT_FALSE(fs::exists(note_));

    // The list file cannot be written (a folder stands under its name):
    // the ends the box leaves out are not lost, the note stays for the
    // next start, and the box says so.
    fs::remove(records::kRecordListFile);
    fs::create_directory(records::kRecordListFile);
    WriteNoteOf(5, true, dir_);
    const std::string before = testsupport::Bytes(note_);
    boxes_.clear();
    NameCutCorrectionEnds();
    ASSERT_EQ(boxes_.size(), 1u) << AllBoxes();
    EXPECT_NE(boxes_[0].text.find("and 2 more.\rThe whole list could not be written to LogRecords.txt: the note "
                                  "stays, and the next start names them again."),
              std::string::npos)
        << boxes_[0].text;
    EXPECT_EQ(testsupport::Bytes(note_), before);
}

// On an 800 x 480 screen the box of the ends cut short keeps its OK button
// on the screen: one end, five ends of one prop and tests database, five of
// five pairs of files.  The offscreen platform takes its screens when the
// application object is made, so the test runs itself again in a process
// of its own, on that screen, and shows the real box.
TEST_F(CorrectionEndNote, TheBoxOfTheCutEndsFitsAnEightHundredByFourHundredEightyScreen)
{
    if (std::getenv(kScreenVariable) == nullptr) {
        const fs::path config = Path("small_screen.json");
        std::ofstream(config)
            << R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": 800, "height": 480, "logicalDpi": 96}]})";
        const std::string self = fs::read_symlink("/proc/self/exe").string();
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string filter = std::string(test->test_suite_name()) + "." + test->name();
        const std::string command = std::string(kScreenVariable) + "=1 QT_QPA_PLATFORM=" +
                                    testsupport::Quoted("offscreen:configfile=" + config.string()) + " " +
                                    testsupport::Quoted(self) + " --gtest_filter=" + testsupport::Quoted(filter);
        EXPECT_EQ(testsupport::ShellStatus(command), 0) << "on the 800 x 480 screen (its output is above)";
        return;
    }
    // The window system's title bar above the box.
    constexpr int kTitleBar = 40;
    struct Case {
        const char* name;
        int entries;
        bool sameFiles;
    };
    // A working folder deep in a group's share.
    const std::string base = "/srv/groups/sea-trials/season 2024/runabouts and rescue boats/working folder";
    const Case cases[] = {{"one end", 1, true}, {"five ends", 5, true}, {"five pairs of files", 5, false}};
    for (const int language : {1, 2}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (language == 1 ? ", in Russian" : ", in English"));
            core::SetLanguage(language);
            WriteNoteOf(c.entries, c.sameFiles, base);
            platform::SetMessageBoxHook({});
            platform::InstallScreenMessageBoxes();
            int height = 0, screen = 0;
            {
                testsupport::BoxAnswerer answerer(platform::MsgAnswer::Ok);
                NameCutCorrectionEnds();
                height = answerer.height_;
                screen = answerer.screenHeight_;
                EXPECT_NE(answerer.text_.find("Stainless 4x13x17 cupped"), std::string::npos) << answerer.text_;
            }
            platform::SetMessageBoxBackend(nullptr);
            EXPECT_EQ(screen, 480);
            EXPECT_GT(height, 0);
            EXPECT_LE(height + kTitleBar, screen) << "the box is " << height << " pixels high";
            fs::remove(records::kRecordListFile);
        }
    }
}

}  // namespace
