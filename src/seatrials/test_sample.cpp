#include "seatrials/test_sample.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/bitext.h"
#include "core/state.h"
#include "core/status.h"
#include "platform/files.h"
#include "platform/fortran_format.h"
#include "platform/frame.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "records/database_reopen.h"
#include "records/record_io.h"
#include "records/record_ranges.h"
#include "records/state.h"
#include "records/test_selection.h"
#include "records/testdb_base.h"
#include "records/testdb_commands.h"
#include "seatrials/select_test_dialog.h"
#include "seatrials/state.h"
#include "solvers/state.h"

namespace seatrials {

namespace {

using records::TestBuffer;

constexpr core::BiText kUpgradeFirst{"Необходимо сначала обновить базу", "You must first upgrade the database"};
constexpr core::BiText kNoTestRecords{"Нет результатов замеров для этого корпуса/мотора/винта",
                                      "No test records for this hull/motor/prop"};
constexpr core::BiText kNotEnoughTests{"Недостаточно результатов замеров для этого корпуса/мотора/винта",
                                       "No enough test records for this hull/motor/prop"};
// Asked in Russian whatever the language.
constexpr const char* kSampleTooSmall = "Слишком мала выборка.\rПродолжить без учёта шаговых групп?";
constexpr core::BiText kPropLoaded{" Загружен винт: ", " Prop loaded: "};
constexpr core::BiText kProps{" винтов", " props"};
constexpr core::BiText kTestSelected{"Выбран тест: ", "Test selected: "};

// Deviation of a test not yet computed, whole percent: far outside every
// class.
constexpr std::int16_t kNoDeviation = 10000;

// Logging is off while a selection reads the tests database, so that the log
// gets no line per record; it comes back however the scan ends.
class LogPause {
public:
    LogPause() : saved_(core::LogEnabled) { core::LogEnabled = false; }
    ~LogPause() { core::LogEnabled = saved_; }
    LogPause(const LogPause&) = delete;
    LogPause& operator=(const LogPause&) = delete;

private:
    bool saved_;
};

// The test reader loads each test's prop into PropBuffer, and the gear ratios
// of the slips need motor reads; the buffers the project's runs work with
// (HullBuffer, MotorBuffer, PropBuffer) are given back when a selection ends.
class BufferKeeper {
public:
    BufferKeeper()
        : hull_(records::HullBuffer), specs_(records::HullSpecs), motor_(records::MotorBuffer),
          prop_(records::PropBuffer)
    {
    }
    ~BufferKeeper()
    {
        records::HullBuffer = hull_;
        records::HullSpecs = specs_;
        records::MotorBuffer = motor_;
        records::PropBuffer = prop_;
    }
    BufferKeeper(const BufferKeeper&) = delete;
    BufferKeeper& operator=(const BufferKeeper&) = delete;

private:
    records::HullRecord hull_;
    records::HullSpecsData specs_;
    records::MotorRecord motor_;
    records::PropRecord prop_;
};

// Gear ratios of the motors met during one scan, by key (0 for a motor that
// is not in the list or cannot be read), so that a motor is read once per
// scan rather than once per test.  The motor database comes in pieces of
// many records, each read once while the cache lives: a pass costs calls by
// the file's size, not a call for each motor.
struct GearRatioCache {
    std::map<std::int32_t, float> ratios;
    platform::ReadAhead motorsAhead{records::MotorUnit};
};

float GearRatioOf(std::int32_t motorKey, GearRatioCache& gearRatios)
{
    auto& cache = gearRatios.ratios;
    const auto found = cache.find(motorKey);
    if (found != cache.end())
        return found->second;
    float ratio = 0;
    const int entry = records::MotorList.Find(motorKey);
    if (entry > 0) {
        const bool ok = core::OkFlag;
        core::OkFlag = true;
        records::ReadMotorRecord(records::MotorList.RecordNumbers[static_cast<std::size_t>(entry - 1)]);
        if (core::OkFlag)
            ratio = records::MotorBuffer.GearRatio;
        core::OkFlag = ok;
    }
    cache.emplace(motorKey, ratio);
    return ratio;
}

// Reads test record n into TestBuffer for a selection, through the reader of
// the pass (the records of test.dat come in runs, each prop once, with the
// buffers, boxes and log lines of a record-by-record reading).  The reader
// leaves the working fields of the record read before; a selection starts
// every test clean: no calculation error or failure, no deviation, and the
// slip of its own measured speed and rpm (0 when either is missing or its
// motor is unknown).  False when the record cannot be read (the reader has
// said so).
bool ReadSampleTest(records::TestRecordReader& reader, int n, GearRatioCache& cache)
{
    bool propMissing = false;
    reader.Read(n, propMissing);
    if (!core::OkFlag)
        return false;
    records::TestRecord& t = TestBuffer;
    t.CalcError = false;
    t.CalcFailed = false;
    t.SpeedDeviation = kNoDeviation;
    t.RpmDeviation = kNoDeviation;
    t.Slip = 0;
    if (t.KMH > 0 && t.RPM > 0) {
        const float pitch = propMissing ? t.H : records::PropBuffer.Pitch;
        const float ratio = GearRatioOf(t.MotKey, cache);
        if (ratio != 0 && pitch != 0)
            t.Slip = static_cast<float>(records::TestPropSlip(pitch, t.KMH, t.RPM, ratio));
    }
    core::OkFlag = true;
    return true;
}

// The selected project prop, null when none is selected.
const records::PropRecord* ReferenceProp()
{
    const int p = records::SelectedProp;
    if (p < 1 || p > records::PropCount || p > static_cast<int>(records::ProjectProps.size()))
        return nullptr;
    return &records::ProjectProps[static_cast<std::size_t>(p - 1)];
}

// The test's prop against the reference under the feature switches; sizes
// only when compareSizes (the level of DataSelection then applies).
bool TestPropMatches(const records::PropRecord& ref, bool compareSizes)
{
    const records::TestRecord& t = TestBuffer;
    records::DataSelectionSettings& s = records::DataSelection;
    const std::int8_t level = s.SizeFuzziness;
    if (!compareSizes)
        s.SizeFuzziness = 0;
    const bool match = records::PropMatchesSelection(t.S, t.D, t.H, t.B, t.M, t.E, t.Series, ref.SurfacePiercing,
                                                     ref.Diameter, ref.Pitch, ref.Blades, ref.Material,
                                                     ref.Exhaust, ref.Series);
    s.SizeFuzziness = level;
    return match;
}

void ErrorBox(const core::BiText& text)
{
    platform::ShowMessageBox(std::string(core::Tr(text)) + " ", platform::TrimRight(records::FileNameBuffer) + " ",
                             platform::MsgButtons::Ok, platform::MsgIcon::Stop);
}

// The end of every failed selection: no sample, no payload series.
void EmptySample()
{
    records::TestSample.clear();
    records::TestSampleCount = 0;
    core::PayloadSeriesMode = false;
    core::OkFlag = false;
}

void UpgradeWarning()
{
    platform::ShowMessageBox(std::string(core::Tr(kUpgradeFirst)), std::string(core::Tr(core::kWarningCaption)),
                             platform::MsgButtons::Ok, platform::MsgIcon::Exclamation);
    EmptySample();
}

void NoTestRecords()
{
    ErrorBox(kNoTestRecords);
    EmptySample();
}

// Whether the test in TestBuffer enters a prop sample.
bool CountsForProp()
{
    return !TestBuffer.Del && TestBuffer.Good && !TestFailsSelection();
}

}  // namespace

std::vector<records::TestRecord> ManualTestChoice(const std::function<void()>& showDialog)
{
    platform::SetActiveWindow(core::MainUnit);
    core::ClearGraphicsWindow();
    records::SingleTestMode = false;
    std::vector<records::TestRecord> chosen;
    std::unordered_set<std::int32_t> chosenKeys;  // the keys of chosen
    for (;;) {
        showDialog();
        if (!core::OkFlag)
            break;
        std::vector<std::int32_t> turn;
        bool repeat = false;
        const int lines = std::min(ChosenTestCount, static_cast<int>(ChosenTests.size()));
        // Room for every line of the turn at once: a choice of tens of
        // thousands of lines is copied once, not at each doubling.
        if (lines > 0 && chosen.capacity() < chosen.size() + static_cast<std::size_t>(lines))
            chosen.reserve(std::max(2 * chosen.capacity(), chosen.size() + static_cast<std::size_t>(lines)));
        for (int k = 0; k < lines && !repeat; ++k) {
            // A chosen line is a line of the shown (filtered) list.
            const int line = ChosenTests[static_cast<std::size_t>(k)];
            const records::TestRecord* shown = ShownTest(line);
            if (shown == nullptr)
                continue;
            const records::TestRecord& test = *shown;
            if (!chosenKeys.insert(test.I).second) {
                repeat = true;
                break;
            }
            chosen.push_back(test);
            turn.push_back(test.I);
        }
        if (repeat)
            continue;
        for (std::int32_t key : turn) {
            const std::string number = platform::TrimBoth(platform::FormatI(key, 6));
            core::AddStatusLine(0, std::string(core::Tr(kTestSelected)) + number);
        }
    }
    ChosenTests.clear();
    ChosenTestCount = 0;
    core::OkFlag = true;
    return chosen;
}

bool TestFailsSelection()
{
    const records::TestRecord& t = TestBuffer;
    const records::DataSelectionSettings& s = records::DataSelection;

    // Test kind: the first switch that sets a condition decides.
    if (s.SpeedAndRpm) {
        if (!(t.KMH != 0 && t.RPM != 0))
            return true;
    } else if (s.RpmOnly) {
        if (!(t.KMH == 0 && t.RPM != 0))
            return true;
    } else if (s.PositiveSlipOnly) {
        if (!(t.Slip > 0))
            return true;
    } else if (s.SpeedOnly) {
        if (!(t.RPM == 0 && t.KMH > 0))
            return true;
    }

    // Hull.
    if (s.CurrentHullOnly) {
        if (t.HullKey != records::CurrentHull.Key)
            return true;
    } else if (s.RigidOnly) {
        if (!t.RigidBottom)
            return true;
    } else if (s.InflatableOnly) {
        if (t.RigidBottom)
            return true;
    }

    // Motor.
    if (s.CurrentMotorOnly && t.MotKey != records::CurrentMotor.Key)
        return true;

    // Prop.  Without a selected prop there is nothing to compare with, and
    // no test agrees with it.
    if (s.ProjectPropsOnly) {
        bool found = false;
        const int count = std::min(records::PropCount, static_cast<int>(records::ProjectProps.size()));
        for (int p = 0; p < count && !found; ++p)
            found = records::ProjectProps[static_cast<std::size_t>(p)].Key == t.PropKey;
        if (!found)
            return true;
    } else if (s.SizeAndStructure || s.StructureOnly) {
        const records::PropRecord* ref = ReferenceProp();
        if (ref == nullptr || !TestPropMatches(*ref, s.SizeAndStructure))
            return true;
    }
    return false;
}

namespace {

// The hull, motor and prop of every sample test as the loading read them:
// in the sample arrays, an entry a test (a correction computes the boat of
// each test), or, for a sample whose boats are not kept, once for each key
// (as its last read gave it), which the check of their ranges needs all the
// same.
struct SampleBoats {
    bool perTest = true;
    std::unordered_map<std::int32_t, records::HullRecord> hulls;
    std::unordered_map<std::int32_t, records::MotorRecord> motors;
    std::unordered_map<std::int32_t, records::PropRecord> props;

    const records::HullRecord& Hull(std::size_t i) const
    {
        return perTest ? records::SampleHulls[i] : hulls.at(records::TestSample[i].HullKey);
    }
    const records::MotorRecord& Motor(std::size_t i) const
    {
        return perTest ? records::SampleMotors[i] : motors.at(records::TestSample[i].MotKey);
    }
    const records::PropRecord& Prop(std::size_t i) const
    {
        return perTest ? records::SampleProps[i] : props.at(records::TestSample[i].PropKey);
    }
    void SetHull(std::size_t i, const records::HullRecord& hull)
    {
        if (perTest)
            records::SampleHulls[i] = hull;
        else
            hulls[records::TestSample[i].HullKey] = hull;
    }
    void SetMotor(std::size_t i, const records::MotorRecord& motor)
    {
        if (perTest)
            records::SampleMotors[i] = motor;
        else
            motors[records::TestSample[i].MotKey] = motor;
    }
    void SetProp(std::size_t i, const records::PropRecord& prop)
    {
        if (perTest)
            records::SampleProps[i] = prop;
        else
            props[records::TestSample[i].PropKey] = prop;
    }
};

// A sample test whose hull, motor or prop holds a value no Data field can (a
// beam of infinity, a NaN weight, a coefficient no correction gives) is no
// boat to compute: it leaves the sample, as one whose record is missing
// does, and each such record is named once in the status.  The props are
// checked only when they were read.
void LeaveOutRecordsOutOfRange(bool propsRead, const SampleBoats& boats)
{
    const std::size_t n = boats.perTest ? std::min({records::TestSample.size(), records::SampleHulls.size(),
                                                    records::SampleMotors.size(), records::SampleProps.size()})
                                        : records::TestSample.size();
    std::set<std::pair<int, std::int32_t>> named;  // record kind, key
    std::size_t kept = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const records::TestRecord& t = records::TestSample[i];
        records::RecordKind kind{};
        const std::string text =
            records::BoatOutOfRangeText(boats.Hull(i), boats.Motor(i), propsRead ? &boats.Prop(i) : nullptr, kind);
        const std::pair<int, std::int32_t> record = kind == records::RecordKind::Hull    ? std::pair{0, t.HullKey}
                                                    : kind == records::RecordKind::Motor ? std::pair{1, t.MotKey}
                                                                                         : std::pair{2, t.PropKey};
        if (text.empty()) {
            if (boats.perTest) {
                records::SampleHulls[kept] = records::SampleHulls[i];
                records::SampleMotors[kept] = records::SampleMotors[i];
                records::SampleProps[kept] = records::SampleProps[i];
            }
            records::TestSample[kept] = t;
            ++kept;
            continue;
        }
        if (named.insert(record).second)
            core::AddStatusLine(0, " " + text + std::string(core::Tr(" Его замеры пропущены.", " Its tests are left out.")));
    }
    records::TestSample.resize(kept);
    if (boats.perTest) {
        records::SampleHulls.resize(kept);
        records::SampleMotors.resize(kept);
        records::SampleProps.resize(kept);
    }
    records::TestSampleCount = static_cast<int>(kept);
}

// ReadTestHullMotorProp; with perTest false the sample arrays are left
// empty, and only the tests that leave the sample are the same.
void LoadSampleBoats(bool perTest)
{
    BufferKeeper buffers;
    // The databases do not change while the sample is loaded: each hull,
    // motor and prop record is read once for all the tests that name it (one
    // that cannot be read is tried, and reported, again for each), and the
    // list entry of each key is found through an index.
    records::RecordReads reads;
    // A test whose hull, motor or prop has left the databases cannot be
    // computed: it leaves the sample, and the status says so.  The tests
    // kept close up in place, in their order: the sample is held once.
    const int count = std::min(records::TestSampleCount, static_cast<int>(records::TestSample.size()));
    std::size_t kept = 0;
    for (int i = 0; i < count; ++i) {
        const records::TestRecord& t = records::TestSample[static_cast<std::size_t>(i)];
        if (reads.HullEntry(t.HullKey) > 0 && reads.MotorEntry(t.MotKey) > 0 && reads.PropEntry(t.PropKey) > 0) {
            if (kept != static_cast<std::size_t>(i))
                records::TestSample[kept] = t;
            ++kept;
            continue;
        }
        const std::string key = platform::TrimBoth(platform::FormatI(t.I, 9));
        core::AddStatusLine(0, core::Tr(" Замер " + key + " пропущен: его корпуса, мотора или винта нет в базе",
                                        " Test " + key + " left out: its hull, motor or prop is not in the database"));
    }
    records::TestSample.resize(kept);
    const int n = static_cast<int>(records::TestSample.size());
    records::TestSampleCount = n;

    SampleBoats boats;
    boats.perTest = perTest;
    const std::size_t entries = perTest ? static_cast<std::size_t>(n) : 0;
    if (!perTest) {
        // The arrays of an earlier sample go with it.
        records::SampleHulls = std::vector<records::HullRecord>();
        records::SampleMotors = std::vector<records::MotorRecord>();
        records::SampleProps = std::vector<records::PropRecord>();
    }

    records::SampleHulls.assign(entries, records::HullRecord{});
    for (int i = 0; i < n; ++i) {
        const int entry = reads.HullEntry(records::TestSample[static_cast<std::size_t>(i)].HullKey);
        core::OkFlag = true;
        // A hull that cannot be read leaves its entry unset; the loading
        // goes on.
        const bool read = reads.Hull(records::HullList.RecordNumbers[static_cast<std::size_t>(entry - 1)]);
        boats.SetHull(static_cast<std::size_t>(i), read ? records::HullBuffer : records::HullRecord{});
    }
    core::OkFlag = true;

    records::SampleMotors.assign(entries, records::MotorRecord{});
    for (int i = 0; i < n; ++i) {
        const int entry = reads.MotorEntry(records::TestSample[static_cast<std::size_t>(i)].MotKey);
        if (!reads.Motor(records::MotorList.RecordNumbers[static_cast<std::size_t>(entry - 1)]))
            return;
        boats.SetMotor(static_cast<std::size_t>(i), records::MotorBuffer);
    }

    records::SampleProps.assign(entries, records::PropRecord{});
    const bool propsRead = records::DataSelection.StructureOnly || !core::CorrectionMode;
    if (propsRead) {
        for (int i = 0; i < n; ++i) {
            const int entry = reads.PropEntry(records::TestSample[static_cast<std::size_t>(i)].PropKey);
            if (!reads.Prop(records::PropList.RecordNumbers[static_cast<std::size_t>(entry - 1)]))
                return;
            boats.SetProp(static_cast<std::size_t>(i), records::PropBuffer);
        }
    }
    LeaveOutRecordsOutOfRange(propsRead, boats);
}

}  // namespace

void ReadTestHullMotorProp()
{
    LoadSampleBoats(true);
}

namespace {

void SelectSample(bool boats)
{
    records::DataSelectionSettings& s = records::DataSelection;
    if (core::UpgradeNeeded) {
        UpgradeWarning();
        return;
    }
    core::OkFlag = true;
    // The sample reads the tests and the hull, motor and prop of each: a
    // database closed since its opening (its file changed underneath) is
    // opened again, and one that cannot be has been named in its own box.
    if (!records::DatabasesReady(records::kAllDatabases) ||
        (!records::TestDatabaseReady() && !core::OkFlag)) {
        EmptySample();
        return;
    }
    if (records::TestRecordCount <= 0) {
        NoTestRecords();
        return;
    }

    BufferKeeper buffers;
    GearRatioCache gearRatios;
    int n = 0;
    for (;;) {
        n = 0;
        {
            LogPause pause;
            records::TestRecordReader reader(records::TestUnit, records::TestRecordCount);
            for (int rec = 1; rec <= records::TestRecordCount; ++rec) {
                if (!ReadSampleTest(reader, rec, gearRatios)) {
                    EmptySample();
                    return;
                }
                if (CountsForProp())
                    ++n;
            }
        }
        if (n == 0) {
            NoTestRecords();
            return;
        }
        // Exactly the group minimum is enough.
        if (s.SameSeries && n < records::MinSampleForGroups) {
            const platform::MsgAnswer answer =
                platform::ShowMessageBox(kSampleTooSmall, "Предупреждение", platform::MsgButtons::YesNo,
                                         platform::MsgIcon::Exclamation);
            if (answer == platform::MsgAnswer::No) {
                NoTestRecords();
                return;
            }
            // For good: later selections do without the pitch groups too.
            s.SameSeries = false;
            continue;
        }
        break;
    }

    // The tests held until now (those the opening listed, or another
    // command's sample) go before the sample is read: the selection
    // replaces them however it ends, and kept beside it they would hold
    // the tests twice.
    records::TestSample = std::vector<records::TestRecord>();
    records::TestSampleCount = 0;
    std::vector<records::TestRecord> sample;
    sample.reserve(static_cast<std::size_t>(n));
    {
        // A pass of its own: the file may have changed since the count.
        LogPause pause;
        records::TestRecordReader reader(records::TestUnit, records::TestRecordCount);
        for (int rec = 1; rec <= records::TestRecordCount; ++rec) {
            if (!ReadSampleTest(reader, rec, gearRatios)) {
                EmptySample();
                return;
            }
            if (CountsForProp())
                sample.push_back(TestBuffer);
        }
    }
    if (sample.empty()) {
        // The file changed between the passes.
        NoTestRecords();
        return;
    }
    core::ShowStatus(std::string(core::Tr(kPropLoaded)) + " " + sample.front().Prop.Utf8() + "..." +
                     sample.back().Prop.Utf8());
    core::AddStatusLine(0, " -" + platform::FormatI(static_cast<long long>(sample.size()), 4) +
                               std::string(core::Tr(kProps)));
    records::TestSample = std::move(sample);
    records::TestSampleCount = static_cast<int>(records::TestSample.size());

    if (s.SelectedOnly) {
        records::TestSample = ManualTestChoice(SelectTestDialog);
        records::TestSampleCount = static_cast<int>(records::TestSample.size());
        if (records::TestSampleCount == 0) {
            NoTestRecords();
            return;
        }
    }

    LoadSampleBoats(boats);
    if (!core::OkFlag) {
        EmptySample();
        return;
    }
    if (records::TestSampleCount == 0)
        NoTestRecords();
}

}  // namespace

void SelectTestsForProp()
{
    SelectSample(true);
}

void SelectTestsForHistograms()
{
    SelectSample(false);
}

void ReleaseSample()
{
    records::TestSample = std::vector<records::TestRecord>();
    records::TestSampleCount = 0;
    records::SampleHulls = std::vector<records::HullRecord>();
    records::SampleMotors = std::vector<records::MotorRecord>();
    records::SampleProps = std::vector<records::PropRecord>();
}

void SelectTestSample()
{
    if (core::UpgradeNeeded) {
        UpgradeWarning();
        return;
    }
    core::OkFlag = true;
    // Each test's motor gives its gear ratio: a database closed since its
    // opening is opened again, and one that cannot be has been named.
    if (!records::DatabasesReady(records::kAllDatabases)) {
        EmptySample();
        return;
    }
    const records::PropRecord* prop = ReferenceProp();
    const auto counts = [prop]() {
        const records::TestRecord& t = TestBuffer;
        return prop != nullptr && records::IsLiveTest(t) && t.Zp == solvers::CalcOptions.DriveCount &&
               t.HullKey == records::CurrentHull.Key && t.MotKey == records::CurrentMotor.Key &&
               t.PropKey == prop->Key && t.KMH > 0 && t.RPM > 0;
    };

    std::vector<records::TestRecord> sample;
    if (records::TestRecordCount > 0) {
        BufferKeeper buffers;
        GearRatioCache gearRatios;
        LogPause pause;
        records::TestRecordReader reader(records::TestUnit, records::TestRecordCount);
        for (int rec = 1; rec <= records::TestRecordCount; ++rec) {
            if (!ReadSampleTest(reader, rec, gearRatios)) {
                EmptySample();
                return;
            }
            if (counts()) {
                sample.push_back(TestBuffer);
                // The payload series finds its test by record number.
                sample.back().I = rec;
            }
        }
    }
    if (sample.empty()) {
        ErrorBox(kNotEnoughTests);
        EmptySample();
        return;
    }
    records::TestSample = std::move(sample);
    records::TestSampleCount = static_cast<int>(records::TestSample.size());
    core::PayloadSeriesMode = true;
}

}  // namespace seatrials
