#include "seatrials/project_from_test.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "core/bitext.h"
#include "core/file_dialogs.h"
#include "core/selection.h"
#include "core/state.h"
#include "core/status.h"
#include "platform/clock.h"
#include "platform/frame.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "records/database_reopen.h"
#include "records/maker_motor.h"
#include "records/record_io.h"
#include "records/record_ranges.h"
#include "records/state.h"
#include "seatrials/state.h"
#include "solvers/drive_layout.h"
#include "solvers/result_tables.h"
#include "solvers/state.h"

namespace seatrials {

namespace {

constexpr int kMaxDrives = 127;          // the drive count is one signed byte
constexpr double kModelWaterDensity = 1000;  // kg/m3, for the speed range only
constexpr int kTitlePauseMs = 300;

constexpr core::BiText kLoseProject{"Несохранённые данные текущего проекта будут утеряны",
                                    "Unsaved data of the current project will be lost"};

// Reads record n of a database with its reader; false (after the reader's
// message) when it could not be read.
bool ReadOk(void (*reader)(int), const records::RecordList& list, std::int32_t key)
{
    const int at = list.Find(key);
    if (at == 0)
        return false;
    core::OkFlag = true;
    reader(list.RecordNumbers[static_cast<std::size_t>(at - 1)]);
    return core::OkFlag;
}

// The 16 points of the motor's performance curve.
void MotorCurveFrom(const records::MotorRecord& motor)
{
    solvers::MotorCurvePoints = 16;
    solvers::PerformanceCurvePoints.assign(16, solvers::CurvePoint{});
    for (int k = 1; k <= 16; ++k) {
        solvers::CurvePoint& p = solvers::PerformanceCurvePoints[static_cast<std::size_t>(k - 1)];
        p.Rpm = static_cast<float>(motor.CurveStartRpm + (k - 1) * static_cast<double>(motor.CurveRpmStep));
        p.Power = motor.CurvePower[static_cast<std::size_t>(k - 1)];
    }
}

// A record or test name as a file-name part: sanitised, no trailing blanks.
std::string NamePart(const std::string& utf8)
{
    return platform::TrimRight(core::SanitizeFileName(utf8));
}

// The main window shows the project's name as its title; a configuration
// write that fails is tried once more.
void TitleMainWindow()
{
    platform::SetActiveWindow(core::MainUnit);
    platform::SetFocusWindow(core::MainUnit);
    platform::WindowConfig config;
    const bool read = platform::GetWindowConfig(core::MainUnit, config);
    config.title = core::ProjectName + " ";
    platform::SleepMs(kTitlePauseMs);
    if (read && !platform::SetWindowConfig(core::MainUnit, config))
        platform::SetWindowConfig(core::MainUnit, config);
}

}  // namespace

std::string ProjectFromTestRefusal(const records::TestRecord& test)
{
    auto missing = [](const records::RecordList& list, std::int32_t key) { return list.Find(key) == 0; };
    auto reason = [](std::string_view ru, std::string_view en, const std::string& what) {
        return std::string(core::Tr(ru, en)) + what;
    };
    if (missing(records::HullList, test.HullKey))
        return reason("Корпуса теста нет в базе корпусов: ", "The test's hull is not in the hulls database: ",
                      test.Hull.Utf8());
    if (missing(records::MotorList, test.MotKey))
        return reason("Мотора теста нет в базе моторов: ", "The test's motor is not in the motors database: ",
                      test.Mot.Utf8());
    if (missing(records::PropList, test.PropKey))
        return reason("Винта теста нет в базе винтов: ", "The test's prop is not in the props database: ",
                      test.Prop.Utf8());
    if (test.Zp < 1 || test.Zp > kMaxDrives)
        return reason("Число моторов теста вне 1..127: ", "The test's number of motors is outside 1..127: ",
                      std::to_string(test.Zp));
    if (test.Shaft < 1 || test.Shaft > 3)
        return reason("Размер вала теста вне 1..3: ", "The test's leg size is outside 1..3: ",
                      std::to_string(test.Shaft));
    return {};
}

void ProjectFromTest()
{
    const records::TestRecord test = records::TestBuffer;
    core::OkFlag = true;
    // A database closed since its opening (its file changed underneath)
    // would make the test's records seem gone from it: it is opened again,
    // and one that cannot be has been named in its own box.
    if (!records::DatabasesReady(records::kAllDatabases)) {
        core::OkFlag = false;
        return;
    }

    // A test that cannot make a whole project is refused before anything
    // of the current project changes.
    const std::string refusal = ProjectFromTestRefusal(test);
    if (!refusal.empty()) {
        platform::ShowMessageBox(refusal + " ", std::string(core::Tr(core::kErrorCaption)),
                                 platform::MsgButtons::Ok, platform::MsgIcon::Stop);
        core::OkFlag = false;
        return;
    }

    // The three records; one that cannot be read (its reader has said why)
    // leaves the buffers and the project as they were.
    const records::HullRecord hullBuffer = records::HullBuffer;
    const records::HullSpecsData hullSpecs = records::HullSpecs;
    const records::MotorRecord motorBuffer = records::MotorBuffer;
    const records::PropRecord propBuffer = records::PropBuffer;
    const auto giveBackBuffers = [&] {
        records::HullBuffer = hullBuffer;
        records::HullSpecs = hullSpecs;
        records::MotorBuffer = motorBuffer;
        records::PropBuffer = propBuffer;
        core::OkFlag = false;
    };
    if (!ReadOk(records::ReadHullRecord, records::HullList, test.HullKey) ||
        !ReadOk(records::ReadMotorRecord, records::MotorList, test.MotKey) ||
        !ReadOk(records::ReadPropRecord, records::PropList, test.PropKey)) {
        giveBackBuffers();
        return;
    }
    // A record of impossible values (a beam of infinity, a NaN weight) is no
    // boat to place: it is named, and the project stays as it was, as when a
    // record cannot be read.
    records::RecordKind kind{};
    const std::string outOfRange =
        records::BoatOutOfRangeText(records::HullBuffer, records::MotorBuffer, &records::PropBuffer, kind);
    if (!outOfRange.empty()) {
        platform::ShowMessageBox(outOfRange + " ", std::string(core::Tr(core::kErrorCaption)),
                                 platform::MsgButtons::Ok, platform::MsgIcon::Stop);
        giveBackBuffers();
        return;
    }

    // Asked once the test is known to make a project; a cancel leaves the
    // buffers as they were, too.
    const platform::MsgAnswer answer =
        platform::ShowMessageBox(std::string(core::Tr(kLoseProject)), std::string(core::Tr(core::kWarningCaption)),
                                 platform::MsgButtons::OkCancel, platform::MsgIcon::Exclamation, 2);
    if (answer != platform::MsgAnswer::Ok) {
        giveBackBuffers();
        return;
    }

    records::CurrentHull = records::HullBuffer;
    records::CurrentHullSpecs = records::HullSpecs;
    records::CurrentMotor = records::MotorBuffer;
    MotorCurveFrom(records::CurrentMotor);
    records::ProjectProps.assign(1, records::PropBuffer);
    records::ProjectProps.front().Edited = false;
    records::PropCount = 1;
    records::SelectedProp = 1;
    const records::HullRecord& hull = records::CurrentHull;
    const records::MotorRecord& motor = records::CurrentMotor;

    auto& options = solvers::CalcOptions;
    auto& state = solvers::SolverState;
    core::SelectedTestKey = test.I;
    options.PayloadCount = 1;
    options.PayloadMin = test.PL;
    options.PayloadMax = test.PL;
    core::ProjectName.clear();
    core::ProjectSaved = false;
    core::HullLoaded = true;
    core::MotorLoaded = true;
    core::PropLoaded = true;
    core::ProjectOpen = true;
    core::HullSaved = true;
    core::MotorSaved = true;

    // Speed range: from three quarters of the minimum planing speed of the
    // loaded boat to a fifth above the measured speed.
    const double mass = test.Zp * static_cast<double>(motor.Weight) + hull.EmptyWeight + test.PL;
    const double vmin = solvers::MinPlaningSpeed(mass, hull.ChineLength, hull.BottomBeam, kModelWaterDensity);
    state.Vmin = static_cast<float>(vmin);
    options.SpeedMinKmh = static_cast<float>(0.75 * vmin * 3.6);
    options.SpeedMaxKmh = static_cast<float>(1.2 * test.KMH);
    // A test without a measured speed (or one below the planing range) would
    // give an empty range: it ends where the options' factor ends the grid.
    if (options.SpeedMaxKmh <= options.SpeedMinKmh)
        options.SpeedMaxKmh = static_cast<float>(std::max(1, options.SpeedMaxFactor) * vmin * 3.6);

    // The test's conditions become the project's and then the working ones.
    auto& env = solvers::Environment;
    env.ProjectAir.Temperature = test.Ta;
    env.ProjectAir.Pressure = test.mmHg;
    env.ProjectAir.Humidity = test.Rh;
    env.ProjectWater.Sea = test.Sea;
    env.ProjectWater.Temperature = test.Tw;
    env.Water = env.ProjectWater;
    env.Air = env.ProjectAir;

    core::UsedTest = test.I;
    options.DriveCount = test.Zp;
    state.Xg = test.Xg;
    state.Zg = test.Zg;
    state.Vcg = test.Zg;
    state.ShaftAngle = test.ShaftAngle;

    MeasuredEntryRecord& entry = MeasuredEntry;
    entry.KMH = test.KMH;
    entry.RPM = test.RPM;
    entry.User = test.User;
    entry.Day = test.Day;
    entry.Mon = test.Mon;
    entry.Year = test.Year;
    entry.Mail = test.Mail;
    entry.Good = test.Good;
    entry.Hid = test.Hid;

    solvers::PayloadList.assign(1, solvers::PayloadEntry{test.PL, static_cast<float>(mass)});
    options.PayloadCount = 1;

    solvers::ResizeDriveArrays(0);
    solvers::ResizeDriveArrays(test.Zp);

    solvers::BuildHullModel();

    // The leg: a stern drive whose record has no prop height for this size
    // takes the maker's leg of the nearest power.  NearestMakerMotor leaves
    // the maker's motor in the buffer; the project's motor goes back there
    // with the leg it found.
    solvers::LegSize = test.Shaft;
    records::LegDimensions leg = motor.Leg;
    if (motor.Transmission == 3 && motor.Leg.LegPropZ[static_cast<std::size_t>(test.Shaft - 1)] == 0)
        records::NearestMakerMotor(motor.MaxPower, leg);
    records::CurrentMotor.Leg = leg;
    records::MotorBuffer = records::CurrentMotor;
    solvers::ProjectLeg = leg;

    // Hinges: without stored hinge data the drives stand on the transom at
    // the leg's prop height less 0.7 D, two diameters apart.
    const bool stored = test.HingeZ != 0;
    const double diameter = records::ProjectProps.front().Diameter;
    const double x = stored ? test.HingeX : 0.0;
    const double z = stored ? test.HingeZ
                            : solvers::ProjectLeg.LegPropZ[static_cast<std::size_t>(test.Shaft - 1)] - 0.7 * diameter;
    std::vector<double> y;
    solvers::DrivePositions(test.Zp, stored ? test.DriveSpacing : 2.0 * test.D, y);
    for (std::size_t j = 0; j < solvers::DriveEntry.size() && j < y.size(); ++j)
        solvers::DriveEntry[j].Hinge().Frame = {static_cast<float>(x), static_cast<float>(y[j]), static_cast<float>(z)};

    solvers::BuildDriveGeometry(records::MotorBuffer.Leg);
    bool failed = false;
    solvers::PlaceHull(0.0, failed);

    const std::string motorName = motor.Name.Utf8();
    const std::string motorText = test.Zp == 1 ? motorName : std::to_string(test.Zp) + "x" + motorName;
    core::ProjectName = NamePart(hull.Name.Utf8()) + "_" + NamePart(motorText);
    core::ProjectSaved = false;
    core::SeriesSampleLoaded = false;

    TitleMainWindow();
    core::ClearGraphicsWindow();
    core::ShowSelection();
}

}  // namespace seatrials
