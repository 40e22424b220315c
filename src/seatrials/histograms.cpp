#include "seatrials/histograms.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "core/bitext.h"
#include "core/log.h"
#include "core/menus.h"
#include "core/state.h"
#include "core/status.h"
#include "platform/files.h"
#include "platform/fortran_format.h"
#include "platform/frame.h"
#include "platform/graphics.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "records/databases.h"
#include "records/record_io.h"
#include "records/slots.h"
#include "records/state.h"
#include "records/test_selection.h"
#include "records/testdb_base.h"
#include "seatrials/histogram_chart.h"
#include "seatrials/state.h"
#include "seatrials/test_sample.h"
#include "solvers/state.h"

namespace seatrials {

std::function<std::int64_t(const std::string& path)> TestFileSize = platform::FileSize;
std::function<void()> SelectHistogramSample = SelectTestsForHistograms;

namespace {

// A deviation that was not computed.
constexpr std::int16_t kNoDeviation = 10000;
// A class that cannot be computed.
constexpr std::int16_t kNoClass = 7;

int SampleSize()
{
    return std::max(0, std::min(records::TestSampleCount, static_cast<int>(records::TestSample.size())));
}

records::TestRecord& SampleEntry(int k)
{
    return records::TestSample[static_cast<std::size_t>(k)];
}

// The box of a tests file that may be damaged: restore it from its backup.
void RestoreDatabaseBox()
{
    platform::ShowMessageBox("Необходимо восстановить файл базы из *.bak", "Критическая ошибка записи файла",
                             platform::MsgButtons::Ok, platform::MsgIcon::Stop);
}

// The measured and the calculated value of a quantity (1 speed, 2 rpm).
double Measured(const records::TestRecord& t, int quantity)
{
    return quantity == 1 ? t.KMH : t.RPM;
}
double Calculated(const records::TestRecord& t, int quantity)
{
    return quantity == 1 ? t.CalcKMH : t.CalcRPM;
}

// A test takes part in the histogram of a quantity when it is good, its
// calculation did not fail and both values are positive.
bool UsedFor(const records::TestRecord& t, int quantity)
{
    return !t.CalcError && !t.CalcFailed && Calculated(t, quantity) > 0 && Measured(t, quantity) > 0 && t.Good;
}

// Statistics and bins of the measured-to-calculated ratios of a quantity:
// TestSigma, the mean ratio and the histogram state; the bin centres and
// counts go to the status lines and the log.  Returns the tests used.
int RatioHistogram(int quantity)
{
    std::vector<double> ratios;
    for (int k = 0; k < SampleSize(); ++k) {
        const records::TestRecord& t = SampleEntry(k);
        if (UsedFor(t, quantity))
            ratios.push_back(Measured(t, quantity) / Calculated(t, quantity));
    }
    const int n = static_cast<int>(ratios.size());
    double squares = 0.0, sum = 0.0;
    for (double r : ratios) {
        squares += (1.0 - r) * (1.0 - r);
        sum += r;
    }
    float& sigma = records::TestSigma[static_cast<std::size_t>(quantity - 1)];
    float& mean = quantity == 1 ? SpeedRatioMean : RpmRatioMean;
    // Below two tests there is no spread to speak of (and n - 1 would be 0).
    sigma = n >= 2 ? static_cast<float>(std::sqrt(squares / (n - 1))) : records::kNoTestSigma;
    mean = n >= 2 ? static_cast<float>(sum / n) : 0.0f;

    HistogramBins.clear();
    HistogramCounts.clear();
    HistogramBinCount = 0;
    HistogramMin = 0;
    HistogramMax = 0;
    if (n > 0) {
        const double lowest = *std::min_element(ratios.begin(), ratios.end());
        const double highest = *std::max_element(ratios.begin(), ratios.end());
        HistogramMin = static_cast<float>(lowest);
        HistogramMax = static_cast<float>(highest);
        HistogramBinCount = static_cast<int>((highest - lowest) / HistogramBinWidth);
        // The first bin is centred on the whole multiple of the width nearest
        // to the smallest ratio; a ratio on a shared edge counts in both bins.
        const double first = std::round(lowest / HistogramBinWidth) * HistogramBinWidth;
        for (int k = 0; k < HistogramBinCount; ++k) {
            const double centre = first + k * HistogramBinWidth;
            const double lower = centre - HistogramBinWidth / 2, upper = centre + HistogramBinWidth / 2;
            std::int32_t count = 0;
            for (double r : ratios)
                if (r >= lower && r <= upper)
                    ++count;
            HistogramBins.push_back({static_cast<float>(lower), static_cast<float>(upper)});
            HistogramCounts.push_back(count);
        }
    }

    // Each centre and count left-adjusted in a cell of five characters, so
    // that a count stands under its centre.
    const auto cell = [](const std::string& field) { return platform::PadRight(platform::TrimBoth(field), 5); };
    std::string centres, counts;
    for (int k = 0; k < HistogramBinCount; ++k) {
        const HistogramBin& bin = HistogramBins[static_cast<std::size_t>(k)];
        centres += cell(platform::FormatF((static_cast<double>(bin.Lower) + bin.Upper) / 2, 5, 2));
        counts += cell(platform::FormatI(HistogramCounts[static_cast<std::size_t>(k)], 5));
    }
    core::AddStatusLine(0, centres);
    core::AddStatusLine(0, counts);
    core::WriteLog(centres);
    core::WriteLog(counts);
    return n;
}

void ReleaseBins()
{
    HistogramBins.clear();
    HistogramCounts.clear();
    HistogramBinCount = 0;
}

// The deviation of the calculated from the measured value in whole percent
// and its class, of one test and quantity; class 7 and deviation 10000 when
// the calculation failed or nothing was measured.
void ClassOf(const records::TestRecord& t, int quantity, std::int16_t& deviation, std::int16_t& deviationClass)
{
    const double measured = Measured(t, quantity);
    if (t.CalcFailed || !(measured > 0)) {
        deviationClass = kNoClass;
        return;
    }
    const double d = 1.0 - Calculated(t, quantity) / measured;
    if (!std::isfinite(d)) {
        deviationClass = kNoClass;
        return;
    }
    // 10000 means "not computed": a computed deviation stays below it.
    const double percent = std::clamp(std::round(100.0 * d), -9999.0, 9999.0);
    deviation = static_cast<std::int16_t>(percent);
    DeviationClass(deviation, deviationClass, quantity);
}

void StatusAndLog(const core::BiText& text)
{
    core::AddStatusLine(0, text);
    core::WriteLog(core::Tr(text));
}

// Writes the classes of the sample into test.dat: every live record whose
// key a sample entry carries is rewritten from that entry.  The size of the
// file is compared before and after.  False, after the restore box, when a
// write failed or the size changed.  `begun` is set as it begins.
bool WriteBackClasses(bool& begun)
{
    begun = true;
    // test.dat deleted, replaced or cut by another program since it was
    // opened: one box, and nothing is read or written.
    if (records::DatabaseChangedUnderneath(records::TestUnit)) return false;
    platform::SetFocusWindow(core::MainUnit);
    const std::string path = records::TestDbPath;
    const std::int64_t sizeBefore = TestFileSize(path);
    core::AddStatusLine(0, core::BiText{" Изменение файла базы: 0", " Database file changed: 0"});
    records::FileNameBuffer = records::TestDbPath;
    const int count = records::TestRecordCount;
    const int step = count / 10;
    int counter = 0;
    bool written = records::TestFileOpen();
    bool refused = false;
    // The sample entries by key, those of one key in sample order: a key
    // and an entry number each (a map of lists would cost many times that).
    std::vector<std::pair<std::int32_t, int>> entries;
    entries.reserve(static_cast<std::size_t>(SampleSize()));
    for (int k = 0; k < SampleSize(); ++k) entries.emplace_back(SampleEntry(k).I, k);
    std::sort(entries.begin(), entries.end());
    const auto byKey = [](const std::pair<std::int32_t, int>& a, const std::pair<std::int32_t, int>& b) {
        return a.first < b.first;
    };
    {
        // The records are planned, then written under one write-ahead note;
        // the sync after them ends it.
        records::RecordRewrite rewrite(records::TestUnit);
        // A record for each entry, as a rule (keys are unique among live
        // tests).
        rewrite.Expect(static_cast<std::size_t>(SampleSize()));
        core::LogPause pause;
        // The records come in runs, each prop once, as a record-by-record
        // reading gives them; nothing is written before the reading ends.
        records::TestRecordReader reader(records::TestUnit, count);
        for (int r = 1; r <= count && written; ++r) {
            bool propMissing = false;
            reader.Read(r, propMissing);
            // An unreadable record was reported by the reader.  A deleted
            // record keeps its key (keys are reused): it stays deleted.
            const auto [first, last] =
                std::equal_range(entries.begin(), entries.end(), std::pair{records::TestBuffer.I, 0}, byKey);
            if (core::OkFlag && records::IsLiveTest(records::TestBuffer) && first != last) {
                // Of entries sharing a key, the last one is what the record
                // keeps.
                for (auto e = first; e != last; ++e) {
                    records::TestBuffer = SampleEntry(e->second);
                    rewrite.PlanTest(r);
                }
            } else if (core::OkFlag) {
                // A record left as it is: a window over it needs no second
                // reading of its bytes.
                records::TestBytes stored;
                if (records::RecordRewrite::LastTestRead(records::TestUnit, r, stored)) rewrite.Know(r, stored.data());
            }
            // Fewer than ten records (step 0): a percentage after each.
            if (counter >= step) {
                platform::OutText("   " + platform::FormatI(std::lround(100.0 * r / count), 3));
                counter = 0;
            }
            ++counter;
        }
        written = written && rewrite.Write([](int r) {
            records::ReportTestWriteFailure(r);
            return false;
        });
        refused = rewrite.Refused();
        written = written && records::SyncRecords(records::TestUnit);
    }
    if (!written) {
        // A file another program changed was closed with its own box, and
        // nothing was written into it.
        if (!records::TestFileOpen() && !refused)
            RestoreDatabaseBox();
        return false;
    }
    platform::OutText("%");
    if (TestFileSize(path) != sizeBefore) {
        RestoreDatabaseBox();
        return false;
    }
    return true;
}

}  // namespace

void DeviationClass(std::int16_t deviation, std::int16_t& deviationClass, int quantity)
{
    // Single precision on purpose: sigma is a 32-bit real, and a deviation
    // exactly at a threshold (3 % against sigma 0.03) must compare equal to
    // it and fall into the lower class.
    const float sigma = quantity == 1 || quantity == 2 ? records::TestSigma[static_cast<std::size_t>(quantity - 1)]
                                                       : records::kNoTestSigma;
    const float d = std::fabs(static_cast<float>(deviation)) / 100.0f;
    std::int16_t magnitude = 1;
    if (d > 3.0f * sigma)
        magnitude = 6;
    else if (d > 2.0f * sigma)
        magnitude = 5;
    else if (d > sigma)
        magnitude = 4;
    else if (d > 2.0f * sigma / 3.0f)
        magnitude = 3;
    else if (d > sigma / 3.0f)
        magnitude = 2;
    deviationClass = static_cast<std::int16_t>(deviation < 0 ? -magnitude : magnitude);
}

void TestHistograms()
{
    core::RunFlag = true;
    solvers::CalcOptions.QuietBatch = true;
    core::UpdateMenus();
    const core::BiText title{"Гистограммы", "Histograms"};
    core::ShowStatus(title);
    core::WriteLog("");
    core::WriteLog(core::Tr(title));

    for (int k = 0; k < SampleSize(); ++k) {
        SampleEntry(k).SpeedDeviation = kNoDeviation;
        SampleEntry(k).RpmDeviation = kNoDeviation;
    }

    StatusAndLog({"Скорость", "Speed"});
    SpeedTestsUsed = RatioHistogram(1);
    const bool speedDrawn = DrawHistogram(1);
    ReleaseBins();

    StatusAndLog({"Обороты", "rpm"});
    RpmTestsUsed = RatioHistogram(2);
    for (int k = 0; k < SampleSize(); ++k) {
        records::TestRecord& t = SampleEntry(k);
        ClassOf(t, 1, t.SpeedDeviation, t.SpeedClass);
        ClassOf(t, 2, t.RpmDeviation, t.RpmClass);
    }
    const bool rpmDrawn = DrawHistogram(2);
    ReleaseBins();

    const auto countLine = [](const core::BiText& text, int value) {
        return " " + std::string(core::Tr(text)) + platform::FormatI(value, 6);
    };
    const auto pairLine = [](const core::BiText& text, float sigma, float mean) {
        return " " + std::string(core::Tr(text)) + platform::FormatF(100.0 * static_cast<double>(sigma), 6, 2) + " " +
               platform::FormatF(100.0 * static_cast<double>(mean), 6, 2) + " ";
    };
    const std::string summary[5] = {
        countLine({"Число замеров в базе:   ", "Tests number in database:   "}, SampleSize()),
        countLine({"Число замеров скорости: ", "Speed tests number: "}, SpeedTestsUsed),
        countLine({"Число замеров оборотов: ", "RPM tests number: "}, RpmTestsUsed),
        pairLine({"CKO и МО скорости, %:  ", "St.Dv. and Estimated value of speed, %:  "}, records::TestSigma[0],
                 SpeedRatioMean),
        pairLine({"CKO и МО оборотов, %:  ", "St.Dv. and Estimated value of rpm, %:  "}, records::TestSigma[1],
                 RpmRatioMean),
    };
    core::WriteLog("");
    for (const std::string& line : summary) {
        core::AddStatusLine(0, line);
        core::WriteLog(line);
    }
    core::WriteLog("...done histo");

    // Every status line takes the focus back to the main window, which would
    // then hide the charts just drawn behind it: they come to the front
    // again, the speed histogram on top.  Drawing stays with the main window.
    if (rpmDrawn)
        platform::SetFocusWindow(kRpmHistogramWindow);
    if (speedDrawn)
        platform::SetFocusWindow(kSpeedHistogramWindow);

    core::RunFlag = false;
    solvers::CalcOptions.QuietBatch = false;
    core::UpdateMenus();
}

namespace {

// The command up to its end; `writingBack` is set once the write-back of
// the classes begins.
void HistogramsOfTheTests(bool& writingBack)
{
    core::WriteLog(" Histo... ");
    // The progress marks of the command's steps, logged on one line.
    std::string marks;
    const auto done = [&marks] {
        if (!marks.empty())
            core::WriteLog(marks);
        core::WriteLog(" ...done Histo ");
        core::UpdateMenus();
    };

    records::DataSelectionSettings& s = records::DataSelection;
    s.AnyTest = true;
    s.SpeedAndRpm = s.RpmOnly = s.PositiveSlipOnly = s.SpeedOnly = s.SelectedOnly = false;
    s.AnyHull = true;
    s.CurrentHullOnly = s.RigidOnly = s.InflatableOnly = false;
    s.AnyMotor = true;
    s.CurrentMotorOnly = false;
    s.StructureOnly = true;
    s.ProjectPropsOnly = s.SizeAndStructure = s.AnyProp = false;
    s.SizeFuzziness = 0;

    records::CallDesign();
    if (!core::OkFlag)
        return;
    marks += "1";

    const int selected = records::SelectedProp;
    if (selected >= 1 && selected <= records::PropCount &&
        static_cast<std::size_t>(selected) <= records::ProjectProps.size())
        records::PropBuffer = records::ProjectProps[static_cast<std::size_t>(selected - 1)];
    marks += "2";
    if (SelectHistogramSample)
        SelectHistogramSample();
    else
        SelectTestsForHistograms();
    if (!core::OkFlag) {
        done();
        return;
    }
    marks += "3";
    if (SampleSize() == 0) {
        // A manual choice of no test: nothing to count.
        platform::ShowMessageBox(std::string(core::Tr("Нет результатов замеров для этого корпуса/мотора/винта ",
                                                      "No test records for this hull/motor/prop ")),
                                 std::string(core::Tr(core::kErrorCaption)), platform::MsgButtons::Ok,
                                 platform::MsgIcon::Stop);
        done();
        return;
    }

    TestHistograms();
    marks += "4";

    const platform::MsgAnswer answer = platform::ShowMessageBox(
        std::string(core::Tr("Записать данные гистограммы в файл замеров?", "Write histo data to the tests database?")),
        platform::TrimRight(core::FolderPaths.Test) + " ", platform::MsgButtons::YesNo, platform::MsgIcon::Question, 2);
    if (answer == platform::MsgAnswer::Yes) {
        if (!WriteBackClasses(writingBack)) {
            core::UpdateMenus();
            return;
        }
        marks += "5";
    }
    done();
}

}  // namespace

void Histo(bool)
{
    bool writingBack = false;
    try {
        HistogramsOfTheTests(writingBack);
    } catch (const std::bad_alloc&) {
        // Too many tests for the memory left: the sample and the bins go
        // before the box, which needs some itself, and the flags of the
        // statistics and the charts come back.
        ReleaseBins();
        ReleaseSample();
        core::RunFlag = false;
        solvers::CalcOptions.QuietBatch = false;
        // The rewrite takes all it needs before its first write, so test.dat
        // holds none of the classes or all of them; the sync after them, cut
        // short, is made again (with the memory given back), and with it the
        // write-ahead note ends as a whole rewrite ends it.
        if (writingBack && records::TestFileOpen()) {
            try {
                records::SyncRecords(records::TestUnit);
            } catch (const std::bad_alloc&) {
                // The note stays behind, known to be so: the next sync ends it.
            }
        }
        platform::SetActiveWindow(core::MainUnit);
        const core::BiText unchanged{"Недостаточно памяти для гистограмм. Файл замеров не изменён.",
                                     "There is not enough memory for the histograms. The tests database is unchanged."};
        const core::BiText allOrNone{
            "Недостаточно памяти для гистограмм. В файле замеров все новые классы или ни одного.",
            "There is not enough memory for the histograms. The tests database holds all the new classes or none."};
        platform::ShowMessageBox(std::string(core::Tr(writingBack ? allOrNone : unchanged)),
                                 platform::TrimRight(core::FolderPaths.Test) + " ", platform::MsgButtons::Ok,
                                 platform::MsgIcon::Stop);
        core::OkFlag = false;
        core::UpdateMenus();
    }
}

}  // namespace seatrials
