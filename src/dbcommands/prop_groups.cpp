#include "dbcommands/prop_groups.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/bitext.h"
#include "core/log.h"
#include "core/state.h"
#include "core/status.h"
#include "dbcommands/state.h"
#include "platform/fortran_format.h"
#include "records/record_io.h"
#include "records/state.h"
#include "records/test_selection.h"
#include "records/testdb_base.h"

namespace dbcommands {

namespace {

// The prop values of one test that the grouping compares, read once.
struct TestProp {
    std::int32_t record = 0;
    bool surfacePiercing = false;
    float diameter = 0;   // m
    float pitch = 0;      // m
    std::int8_t blades = 0;
    std::int8_t material = 0;
    std::int8_t exhaust = 0;
    std::int32_t series = 0;
    int nameLength = 0;
};

bool Matches(const TestProp& test, const TestProp& reference)
{
    return records::PropMatchesSelection(test.surfacePiercing, test.diameter, test.pitch, test.blades, test.material,
                                         test.exhaust, test.series, reference.surfacePiercing, reference.diameter,
                                         reference.pitch, reference.blades, reference.material, reference.exhaust,
                                         reference.series);
}

// Class of P/D: the ratio and the class edges are single-precision values
// (lo_k = 0.1 (k - 1) + 0.5, hi_k = lo_k + 0.1), so that a ratio on an edge
// falls into the class it always fell into.  A ratio that is not finite
// counts in no class.
void CountPitchRatio(float diameter, float pitch)
{
    const float ratio = static_cast<float>(static_cast<double>(pitch) / static_cast<double>(diameter));
    if (!std::isfinite(ratio)) return;
    for (int k = 1; k <= kPitchRatioClasses; ++k) {
        const float lo = 0.1f * static_cast<float>(k - 1) + 0.5f;
        const float hi = lo + 0.1f;
        if (ratio < lo || ratio >= hi) continue;
        ++PitchRatioHistogram[static_cast<std::size_t>(k - 1)];
    }
}

// The live tests with a usable prop, in record order.
std::vector<TestProp> ReadTestProps()
{
    std::vector<TestProp> tests;
    if (records::TestRecordCount <= 0 || !records::TestFileOpen()) return tests;
    core::LogPause pause;
    tests.reserve(static_cast<std::size_t>(records::TestRecordCount));
    // The tests come in runs, each prop once: a call per piece of the file.
    records::TestRecordReader reader(records::TestUnit, records::TestRecordCount);
    for (int n = 1; n <= records::TestRecordCount; ++n) {
        bool propMissing = false;
        reader.Read(n, propMissing);
        // A record that cannot be read was reported by the reader.
        if (!core::OkFlag) continue;
        const records::TestRecord& t = records::TestBuffer;
        if (!records::IsLiveTest(t)) continue;
        if (!std::isfinite(t.D) || t.D <= 0) continue;
        TestProp prop;
        prop.record = n;
        prop.surfacePiercing = t.S;
        prop.diameter = t.D;
        prop.pitch = t.H;
        prop.blades = t.B;
        prop.material = t.M;
        prop.exhaust = t.E;
        prop.series = t.Series;
        if (!Matches(prop, prop)) continue;
        // The prop's name as the prop database has it; the test's own copy
        // when the prop is missing there (the buffer then holds another prop).
        prop.nameLength = static_cast<int>(propMissing ? t.Prop.Trimmed().size()
                                                       : records::PropBuffer.Name.Trimmed().size());
        CountPitchRatio(prop.diameter, prop.pitch);
        tests.push_back(prop);
    }
    // The unreadable records were skipped; the scan itself succeeded.
    core::OkFlag = true;
    return tests;
}

}  // namespace

void SortWithIndex(std::int8_t direction, std::vector<float>& values, std::vector<int>& index)
{
    const int n = static_cast<int>(values.size());
    index.resize(values.size());
    for (int k = 1; k <= n; ++k) index[static_cast<std::size_t>(k - 1)] = k;
    for (int i = 2; i <= n; ++i) {
        int j = i;
        // The difference in double: two large reals of opposite sign do not
        // overflow, and a NaN makes the test false.
        while (j >= 2 && (static_cast<double>(values[static_cast<std::size_t>(j - 1)]) -
                          static_cast<double>(values[static_cast<std::size_t>(j - 2)])) *
                                 direction >
                             0) {
            std::swap(values[static_cast<std::size_t>(j - 1)], values[static_cast<std::size_t>(j - 2)]);
            std::swap(index[static_cast<std::size_t>(j - 1)], index[static_cast<std::size_t>(j - 2)]);
            --j;
        }
    }
}

void FindPropGroups(int& longestName)
{
    PitchRatioHistogram.fill(0);
    GroupCount = 0;
    LargestGroupSize = 0;
    PropGroups.clear();
    longestName = 0;

    const std::vector<TestProp> tests = ReadTestProps();

    // Grouping: a test joins the first group whose opening prop it matches,
    // or opens a group of its own.
    std::vector<std::size_t> references;
    for (std::size_t i = 0; i < tests.size(); ++i) {
        bool placed = false;
        for (std::size_t g = 0; g < references.size() && !placed; ++g) placed = Matches(tests[i], tests[references[g]]);
        if (!placed) references.push_back(i);
    }
    GroupCount = static_cast<int>(references.size());
    const std::string groups = platform::FormatI(GroupCount, 6);
    core::ShowStatus(core::Tr(" Найдено " + groups + " групп...", " Found " + groups + " groups..."));

    // Members: every test that matches a group's opening prop, in record
    // order; with a fuzzy size match a test may belong to several groups.
    std::vector<std::vector<std::int32_t>> members(references.size());
    for (std::size_t g = 0; g < references.size(); ++g) {
        const TestProp& reference = tests[references[g]];
        for (const TestProp& test : tests) {
            if (!Matches(test, reference)) continue;
            members[g].push_back(test.record);
            longestName = std::max(longestName, test.nameLength);
        }
        LargestGroupSize = std::max(LargestGroupSize, static_cast<int>(members[g].size()));
    }
    const std::string largest = platform::FormatI(LargestGroupSize, 6);
    core::AddStatusLine(0, core::Tr(" В самой большой группе " + largest + " винтов...",
                                    " In a largest group " + largest + " props..."));
    for (auto& column : members) column.resize(static_cast<std::size_t>(LargestGroupSize), 0);
    core::AddStatusLine(0, core::BiText{" Индексы найдены", " Indices found"});

    // Columns in increasing order of size, groups of equal size as opened.
    std::vector<float> sizes(members.size());
    for (std::size_t g = 0; g < members.size(); ++g)
        sizes[g] = static_cast<float>(std::count_if(members[g].begin(), members[g].end(),
                                                    [](std::int32_t n) { return n != 0; }));
    std::vector<int> order;
    SortWithIndex(-1, sizes, order);
    PropGroups.resize(members.size());
    for (std::size_t g = 0; g < members.size(); ++g)
        PropGroups[g] = std::move(members[static_cast<std::size_t>(order[g] - 1)]);
    core::AddStatusLine(0, core::BiText{" Индексы отсортированы", " Indices sorted"});
}

}  // namespace dbcommands
