// A working folder shared by a group of users: every file the program
// replaces whole (a temporary file renamed over it) keeps the mode and
// group of the file it replaces, so that the other users can still open it.
// The tests run as root, who may give a file any group.
#include "testdb_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

namespace test_db {
namespace {

constexpr gid_t kSharedGroup = 4321;

struct ModeAndGroup {
    mode_t mode = 0;
    gid_t group = 0;
    bool operator==(const ModeAndGroup&) const = default;
};

ModeAndGroup Of(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return {static_cast<mode_t>(st.st_mode & 07777), st.st_gid};
}

void Share(const std::string& path)
{
    ASSERT_EQ(::chown(path.c_str(), static_cast<uid_t>(-1), kSharedGroup), 0) << path;
    ASSERT_EQ(::chmod(path.c_str(), 0664), 0) << path;
}

const ModeAndGroup kShared{0664, kSharedGroup};

class SharedFolder : public TestDbFixture {
protected:
    void SetUp() override
    {
        TestDbFixture::SetUp();
        umask_ = ::umask(022);
        if (::geteuid() != 0) GTEST_SKIP() << "files of a group this user is no member of need root";
        core::Language = 2;
        StandardDatabases();
        UseTestDb();
    }
    void TearDown() override
    {
        ::umask(umask_);
        TestDbFixture::TearDown();
    }
    mode_t umask_ = 0;
};

TEST_F(SharedFolder, TheBackupsMadeAtAnOpeningKeepTheirModeAndGroup)
{
    for (const char* backup : {"Hulls/AllHulls.bak", "Motors/AllMotors.bak", "Props/AllProps.bak"}) Share(Path(backup));
    records::OpenHullBase();
    records::OpenMotorBase();
    records::OpenPropBase();
    for (const char* backup : {"Hulls/AllHulls.bak", "Motors/AllMotors.bak", "Props/AllProps.bak"})
        EXPECT_EQ(Of(Path(backup)), kShared) << backup;
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(SharedFolder, TestsOpenAndUpdateDatabaseKeepTestDatAndItsBackupAsShared)
{
    WriteTests("Test/test.dat", {MakeTest(1, 1), MakeTest(2, 2), MakeTest(0, 1)});
    WriteTests("Test/test.bak", {MakeTest(1, 1)});
    Share(Path("Test/test.dat"));
    Share(Path("Test/test.bak"));
    records::Slots.EditTestBase = [](bool) { core::OkFlag = false; };
    records::OpenTestDatabase(false);
    EXPECT_EQ(FileBytes(Path("Test/test.bak")), FileBytes(Path("Test/test.dat")));
    EXPECT_EQ(Of(Path("Test/test.bak")), kShared);

    records::UpdateTestDatabase(false);
    ASSERT_EQ(ReadTests("Test/test.dat").size(), 2u) << "the rebuild took place";
    EXPECT_EQ(Of(Path("Test/test.dat")), kShared);
    EXPECT_EQ(Of(Path("Test/test.bak")), kShared);
    EXPECT_TRUE(boxes_.empty());
}

// A backup made new is for exactly those who may write its folder, whatever
// the user's mask: in a folder its group may write, the group reads and
// writes it, others (who may only pass through) nothing.
TEST_F(SharedFolder, ANewBackupIsForThoseWhoMayWriteItsFolder)
{
    ASSERT_EQ(::chown(Path("Hulls").c_str(), static_cast<uid_t>(-1), kSharedGroup), 0);
    ASSERT_EQ(::chmod(Path("Hulls").c_str(), 02775), 0);
    for (const mode_t mask : {022, 077, 002}) {
        SCOPED_TRACE("umask " + std::to_string(mask));
        ::umask(mask);
        CloseFirst(records::HullUnit);
        std::filesystem::remove(Path("Hulls/AllHulls.bak"));
        records::OpenHullBase();
        EXPECT_EQ(Of(Path("Hulls/AllHulls.bak")), (ModeAndGroup{0660, kSharedGroup}));
    }
}

}  // namespace
}  // namespace test_db
