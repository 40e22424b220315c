// Damaged database files: whatever bytes a file holds, the openers and
// readers answer with their messages and never crash or read out of bounds.
#include <filesystem>
#include <random>
#include <set>

#include "records/databases.h"
#include "records/pitch_groups.h"
#include "records/record_io.h"
#include "records_fixture.h"

namespace {

using namespace records;

class DamagedFiles : public records_test::RecordsFixture {};

std::vector<std::uint8_t> RandomBytes(std::mt19937& rng, std::size_t length)
{
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<std::uint8_t> b(length);
    for (auto& x : b) x = static_cast<std::uint8_t>(byte(rng));
    return b;
}

// Lengths that hit whole records often, and partial ones otherwise.
std::size_t RandomLength(std::mt19937& rng, int recordLength)
{
    std::uniform_int_distribution<int> records(0, 6);
    std::uniform_int_distribution<int> extra(0, recordLength - 1);
    std::bernoulli_distribution whole(0.6);
    const std::size_t n = static_cast<std::size_t>(records(rng)) * static_cast<std::size_t>(recordLength);
    return whole(rng) ? n : n + static_cast<std::size_t>(extra(rng));
}

bool AllLive(const RecordList& list)
{
    return list.Keys.size() == list.RecordNumbers.size() && list.Keys.size() == list.Names.size() &&
           std::find(list.Keys.begin(), list.Keys.end(), 0) == list.Keys.end();
}

TEST_F(DamagedFiles, RandomAndTruncatedFilesGiveOnlyTheMessagesOfTheReaders)
{
    std::mt19937 rng(20261214);
    const std::set<std::string> known = {
        "Ошибка открытия файла",
        "Неверный формат файла или файл повреждён",
    };
    for (int round = 0; round < 300; ++round) {
        WriteBytes(Path("Hulls/AllHulls.hub"), RandomBytes(rng, RandomLength(rng, kHullRecordLength)));
        WriteBytes(Path("Motors/AllMotors.mob"), RandomBytes(rng, RandomLength(rng, kMotorRecordLength)));
        WriteBytes(Path("Props/AllProps.prb"), RandomBytes(rng, RandomLength(rng, kPropRecordLength)));
        WriteBytes(Path("Test/test.dat"), RandomBytes(rng, RandomLength(rng, kTestRecordLength)));
        // Random text, with line ends sprinkled in.
        auto text = RandomBytes(rng, std::uniform_int_distribution<std::size_t>(0, 600)(rng));
        for (std::size_t k = 0; k < text.size(); k += 1 + rng() % 40) text[k] = '\n';
        WriteBytes(Path("Props/PitGroups.dat"), text);

        boxes_.clear();
        OpenHullBase();
        EXPECT_TRUE(AllLive(HullList));
        EXPECT_LE(HullList.Count(), HullRecordCount);
        OpenMotorBase();
        EXPECT_TRUE(AllLive(MotorList));
        OpenPropBase();
        EXPECT_TRUE(AllLive(PropList));
        ReadPitGroups();
        EXPECT_EQ(static_cast<int>(PitchGroupTable.size()), std::max(PitchGroupCount, 0));

        // Every record of the tests file, and the ones just outside it.
        TestUnit = platform::FirstFreeUnit();
        ASSERT_TRUE(platform::OpenDirectFile(TestUnit, Path("Test/test.dat"), kTestRecordLength,
                                             platform::FileAccess::ReadWrite));
        const int count = platform::DirectRecordCount(TestUnit);
        for (int n = 0; n <= count + 1; ++n) {
            bool missing = false;
            ReadTestRecord(n, TestUnit, missing);
            if (n < 1 || n > count) {
                EXPECT_FALSE(core::OkFlag) << n;
            }
        }
        platform::CloseUnit(TestUnit);

        for (const auto& box : boxes_) {
            const bool corrupt = box.text.find("@ REC=") != std::string::npos;
            // A file without live records beside a backup that has some.
            const bool backupKept = box.text.rfind("Файл базы данных не содержит записей:", 0) == 0;
            // The tail after the last whole record set aside.
            const bool setAside = box.text.rfind("Файл базы данных\r", 0) == 0 &&
                                  box.text.find("\rкончается неполной записью (") != std::string::npos;
            // A file whose records are not of its kind, named and left as it is.
            const bool foreign = box.text.rfind("Файл базы данных\r", 0) == 0 &&
                                 box.text.find("\rкончается неполной записью, но его запись ") != std::string::npos &&
                                 box.text.find("\rФайл и его резервная копия оставлены такими, как есть.") !=
                                     std::string::npos;
            // The file put in the place of the one open: the backup keeps
            // its copies of what the new one does not hold.
            const bool othersChanged = box.text.rfind("Файл базы данных\r", 0) == 0 &&
                                       box.text.find("\rбыл изменён другой программой, пока был открыт") !=
                                           std::string::npos;
            EXPECT_TRUE(corrupt || backupKept || setAside || foreign || othersChanged || known.count(box.text))
                << box.text;
        }
    }
}

// A cut that leaves part of a record: the whole records open, and the part
// goes to a file of its own beside the database.
TEST_F(DamagedFiles, AValidDatabaseCutAtAnyLengthOpensItsWholeRecordsAndSetsTheRestAside)
{
    std::mt19937 rng(7);
    // Six live motors.
    std::vector<std::uint8_t> whole;
    for (int k = 1; k <= 6; ++k) {
        records_test::Image img(kMotorRecordLength);
        img.i32(0, k).text(12, "Motor " + std::to_string(k), 64);
        whole.insert(whole.end(), img.b.begin(), img.b.end());
    }
    for (std::size_t cut = 0; cut <= whole.size(); cut += 1 + rng() % 37) {
        std::filesystem::remove(Path("Motors/AllMotors.mob.part"));
        WriteBytes(Path("Motors/AllMotors.mob"),
                   std::vector<std::uint8_t>(whole.begin(), whole.begin() + static_cast<long>(cut)));
        boxes_.clear();
        OpenMotorBase();
        const std::size_t kept = cut - cut % kMotorRecordLength;
        EXPECT_TRUE(core::OkFlag);
        EXPECT_EQ(MotorList.Count(), static_cast<int>(cut / kMotorRecordLength));
        EXPECT_EQ(FileBytes(Path("Motors/AllMotors.mob")),
                  std::vector<std::uint8_t>(whole.begin(), whole.begin() + static_cast<long>(kept)));
        if (cut == kept) {
            EXPECT_TRUE(boxes_.empty());
            EXPECT_FALSE(std::filesystem::exists(Path("Motors/AllMotors.mob.part")));
        } else {
            ASSERT_EQ(boxes_.size(), 1u);
            EXPECT_NE(boxes_[0].text.find(Path("Motors/AllMotors.mob.part")), std::string::npos) << boxes_[0].text;
            EXPECT_EQ(FileBytes(Path("Motors/AllMotors.mob.part")),
                      std::vector<std::uint8_t>(whole.begin() + static_cast<long>(kept),
                                                whole.begin() + static_cast<long>(cut)));
        }
    }
}

}  // namespace
