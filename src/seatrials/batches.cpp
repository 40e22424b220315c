#include "seatrials/batches.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/bitext.h"
#include "core/log.h"
#include "core/menus.h"
#include "core/selection.h"
#include "core/state.h"
#include "core/status.h"
#include "dbcommands/prop_groups.h"
#include "dbcommands/state.h"
#include "platform/files.h"
#include "platform/fortran_format.h"
#include "platform/graphics.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "records/database_reopen.h"
#include "records/record_io.h"
#include "records/slots.h"
#include "records/state.h"
#include "records/test_selection.h"

namespace seatrials {

namespace {

// The lines of a formatted record ("/" starts a new one).
void AppendLines(std::string& text, const std::optional<std::string>& record)
{
    if (!record)
        return;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = record->find('\n', start);
        text += record->substr(start, end == std::string::npos ? std::string::npos : end - start);
        text += "\r\n";
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
}

// The name of the pitch group of a series (code page 1251, 32 characters),
// "N/A" when no group has its number.  The whole 32-bit number is compared:
// series 300 is not group 44.
std::string PitchGroupName(std::int32_t series)
{
    for (const records::PitchGroup& g : records::PitchGroupTable)
        if (g.Number == series)
            return std::string(g.Text.View());
    return "N/A";
}

// The member lines of the first `groups` groups of the last FindPropGroups.
std::size_t MemberCount(int groups)
{
    std::size_t count = 0;
    for (int g = 1; g <= groups; ++g)
        for (const std::int32_t record : dbcommands::PropGroups[static_cast<std::size_t>(g - 1)])
            if (record != 0)
                ++count;
    return count;
}

// What a member line shows of a test: its record, its prop's name (an index
// into the names met) and the prop's sizes, features and series.
struct MemberTest {
    std::int32_t record = 0;
    int name = -1;  // -1: the record could not be read
    float diameter = 0;  // m
    float pitch = 0;     // m
    std::int32_t series = 0;
    bool surfacePiercing = false;
    std::int8_t blades = 0;
    std::int8_t material = 0;
    std::int8_t exhaust = 0;
};

// The member tests of the groups of the last FindPropGroups, each read once
// (a test may belong to several groups), in record order: the tests come in
// runs of the file, a call per piece, and only the run being read is held,
// not the file.  The props' names, which many tests share, are kept once in
// `names`.
std::vector<MemberTest> ReadMemberTests(int groups, std::vector<std::string>& names)
{
    std::vector<MemberTest> tests;
    tests.reserve(MemberCount(groups));
    for (int g = 1; g <= groups; ++g) {
        const std::vector<std::int32_t>& members = dbcommands::PropGroups[static_cast<std::size_t>(g - 1)];
        for (std::size_t j = 0; j < members.size() && members[j] != 0; ++j) {
            MemberTest test;
            test.record = members[j];
            tests.push_back(test);
        }
    }
    std::sort(tests.begin(), tests.end(),
              [](const MemberTest& a, const MemberTest& b) { return a.record < b.record; });
    tests.erase(std::unique(tests.begin(), tests.end(),
                            [](const MemberTest& a, const MemberTest& b) { return a.record == b.record; }),
                tests.end());
    if (tests.empty())
        return tests;

    std::unordered_map<std::string, int> nameIndex;
    records::TestRecordReader reader(records::TestUnit, records::TestRecordCount);
    for (MemberTest& test : tests) {
        bool propMissing = false;
        reader.Read(test.record, propMissing);
        // A record that cannot be read was reported by the reader.
        if (!core::OkFlag)
            continue;
        const records::TestRecord& t = records::TestBuffer;
        std::string name = platform::TrimBoth(t.Prop.View());
        const auto known = nameIndex.find(name);
        if (known != nameIndex.end()) {
            test.name = known->second;
        } else {
            test.name = static_cast<int>(names.size());
            nameIndex.emplace(name, test.name);
            names.push_back(std::move(name));
        }
        test.diameter = t.D;
        test.pitch = t.H;
        test.series = t.Series;
        test.surfacePiercing = t.S;
        test.blades = t.B;
        test.material = t.M;
        test.exhaust = t.E;
    }
    return tests;
}

// One member line of a group: its position, the test's record number, the
// prop name, its sizes in mm, its features and its pitch group.
std::optional<std::string> MemberLine(const std::string& format, int member, const MemberTest& t,
                                      const std::string& name)
{
    return platform::FortranWrite(
        format, {static_cast<long long>(member), static_cast<long long>(t.record), name, std::string(" D,H: "),
                 static_cast<double>(t.diameter) * 1000.0, static_cast<double>(t.pitch) * 1000.0,
                 std::string(" S,B,M,E: "), t.surfacePiercing, static_cast<long long>(t.blades),
                 static_cast<long long>(t.material), static_cast<long long>(t.exhaust), PitchGroupName(t.series)});
}

// The whole file (code page 1251, "\r\n" lines): the groups of the last
// FindPropGroups, then the pitch-ratio classes and their counts.  A member
// whose record cannot be read is left out (the reader reported it).
std::string BatchLogText(int longestName)
{
    // A name field of width 0 would be no field at all.
    const std::string format = "(15X,I5,2X,I5,2X,A" + std::to_string(std::max(1, longestName)) +
                               ",1X,A,1X,2(F7.0,1X),A,L1,1X,3(I1,1X),A32)";
    std::string text;
    core::LogPause pause;
    const int groups = std::min(dbcommands::GroupCount, static_cast<int>(dbcommands::PropGroups.size()));
    std::vector<std::string> names;
    const std::vector<MemberTest> tests = ReadMemberTests(groups, names);
    const auto byRecord = [](const MemberTest& t, std::int32_t record) { return t.record < record; };
    const std::size_t lines = MemberCount(groups);
    bool roomTaken = false;
    for (int g = 1; g <= groups; ++g) {
        AppendLines(text, platform::FortranWrite("(/,3X,A,I4)", {std::string("Batch# "), static_cast<long long>(g)}));
        const std::vector<std::int32_t>& members = dbcommands::PropGroups[static_cast<std::size_t>(g - 1)];
        for (std::size_t j = 0; j < members.size() && members[j] != 0; ++j) {
            const auto test = std::lower_bound(tests.begin(), tests.end(), members[j], byRecord);
            if (test == tests.end() || test->record != members[j] || test->name < 0)
                continue;
            const std::size_t before = text.size();
            AppendLines(text, MemberLine(format, static_cast<int>(j) + 1, *test,
                                         names[static_cast<std::size_t>(test->name)]));
            // Every member line has the width of its fixed fields: the
            // first one gives room for them all, so the text is not copied
            // at each doubling of its size (a third of test.dat's bytes).
            if (!roomTaken) {
                roomTaken = true;
                text.reserve(text.size() + (text.size() - before) * lines +
                             static_cast<std::size_t>(groups) * 16 + 256);
            }
        }
    }
    AppendLines(text, platform::FortranWrite("(/,1X,A)", {std::string("P/D Histo ")}));
    std::string classes, counts;
    for (int k = 1; k <= dbcommands::kPitchRatioClasses; ++k) {
        classes += " " + platform::FormatF(0.5 + 0.1 * (k - 1), 4, 1);
        counts += " " + platform::FormatI(dbcommands::PitchRatioHistogram[static_cast<std::size_t>(k - 1)], 4);
    }
    text += classes + "  \r\n";
    text += counts + "\r\n";
    return text;
}

// The command up to its end; `saved` is set once the log is written.
void FindPropSeries(bool& saved)
{
    core::WriteLog("");
    core::WriteLog(" Batches... ");
    // The groups are made from the tests and their props: no log of
    // nothing is written while a database is closed and cannot be opened
    // again (its own box has said why).
    core::OkFlag = true;
    if (!records::DatabasesReady(records::kAllDatabases) ||
        (!records::TestDatabaseReady() && !core::OkFlag))
        return;
    records::CallDesign();
    records::DataSelection.SizeFuzziness = 0;
    if (!core::OkFlag)
        return;
    records::FileNameBuffer = core::FolderPaths.Projects;

    int longestName = 0;
    dbcommands::FindPropGroups(longestName);

    const std::string caption = std::string(kBatchLogFile) + " ";
    bool replace = true;
    if (platform::FileExists(kBatchLogFile))
        replace = platform::ShowMessageBox("Файл с этим именем существует.\rЗаменить?", caption,
                                           platform::MsgButtons::YesNo, platform::MsgIcon::Exclamation,
                                           2) == platform::MsgAnswer::Yes;
    if (replace) {
        const std::string text = BatchLogText(longestName);
        if (platform::WriteFileAtomically(kBatchLogFile, text)) {
            saved = true;
            const std::string groups = platform::FormatI(dbcommands::GroupCount, 4);
            core::ShowStatus(
                core::Tr(" Из " + groups + " групп сохранены: ", " From " + groups + " groups, are saved: "));
            std::string saved;
            for (int g = 1; g <= dbcommands::GroupCount; ++g)
                saved += " " + std::to_string(g);
            platform::OutText(saved);
            platform::ShowMessageBox("Серии винтов сохранены в файле", kBatchLogFile, platform::MsgButtons::Ok,
                                     platform::MsgIcon::Information);
            core::WriteLog(" ...done Batches ");
        } else {
            platform::ShowMessageBox(std::string(core::Tr("Ошибка записи файла", "File write error")) + " " +
                                         core::ReasonLine(platform::LastWriteError()),
                                     caption,
                                     platform::MsgButtons::Ok, platform::MsgIcon::Stop);
        }
    }
    core::UpdateMenus();
    core::ShowSelection();
}

}  // namespace

void Batches(bool)
{
    bool saved = false;
    try {
        FindPropSeries(saved);
    } catch (const std::bad_alloc&) {
        // Too many tests for the memory left: what the series took is given
        // back before the box, which needs some itself.  The log is written
        // whole, through a temporary file renamed over the old one, so it is
        // either the old log or the new one.
        std::vector<std::vector<std::int32_t>>().swap(dbcommands::PropGroups);
        dbcommands::GroupCount = 0;
        dbcommands::LargestGroupSize = 0;
        dbcommands::PitchRatioHistogram.fill(0);
        const core::BiText notFound{
            "Недостаточно памяти, чтобы найти серии винтов. Файл не изменён.",
            "There is not enough memory to find the prop series. The file is unchanged."};
        const core::BiText notShown{
            "Недостаточно памяти, чтобы показать серии винтов. Они сохранены в файле.",
            "There is not enough memory to show the prop series. They are saved in the file."};
        platform::ShowMessageBox(std::string(core::Tr(saved ? notShown : notFound)),
                                 std::string(kBatchLogFile) + " ", platform::MsgButtons::Ok, platform::MsgIcon::Stop);
        core::OkFlag = false;
        core::UpdateMenus();
    }
}

}  // namespace seatrials
