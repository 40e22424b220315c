#include "app/project_file.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/bitext.h"
#include "core/state.h"
#include "core/status.h"
#include "platform/byte_order.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "records/databases.h"
#include "records/record_io.h"
#include "records/state.h"
#include "solvers/boat_model.h"
#include "solvers/drive_layout.h"
#include "solvers/environment.h"
#include "solvers/state.h"

namespace app {

const char* const ProjectHeader = "Ver. 2.7                ";

namespace {

constexpr std::size_t kHeaderLength = 24;
// The mesh divisions the Additional Parameters dialog offers (its spin runs
// 1..10 in tens).  A stored value outside them cannot come from the program,
// and a large one makes the mesh cost seconds and hundreds of megabytes.
constexpr int kMinMeshDivisions = 10;
constexpr int kMaxMeshDivisions = 100;
// The most loads and speed points the options dialogs offer.  A larger or
// negative stored count cannot come from the program, and a Drag run would
// size its tables from it (gigabytes for a damaged count).
constexpr int kMaxPayloadCount = 50;
constexpr int kMaxSpeedCount = 200;

bool CountInRange(std::int32_t count, int most) { return count >= 0 && count <= most; }

using platform::ByteReader;
using platform::ByteWriter;

enum class Version { V27, V26, V25, Old };

std::string FilePathCaption()
{
    return platform::TrimRight(records::FileNameBuffer) + " ";
}

// The message (Russian in both languages) and below it the system's reason
// in the session's language, as the databases' openers give it.
void ShowOpenError(int reason)
{
    platform::ShowMessageBox("Ошибка открытия файла" + records::OpeningFailureLines(reason), FilePathCaption(),
                             platform::MsgButtons::Ok, platform::MsgIcon::Stop);
}

void ShowFormatError()
{
    platform::ShowMessageBox("Неверный формат или файл повреждён", FilePathCaption(), platform::MsgButtons::Ok,
                             platform::MsgIcon::Stop);
}

std::string Key5(std::int32_t key)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%5d", key);
    std::string s = buf;
    return s.size() > 5 ? std::string(5, '*') : s;
}

bool ReadFile(std::string& bytes)
{
    if (!platform::ReadWholeFile(platform::TrimRight(records::FileNameBuffer), bytes)) {
        ShowOpenError(platform::LastOpenError());
        core::OkFlag = false;
        return false;
    }
    return true;
}

// Runs one record reader and tells whether it succeeded; a failure keeps
// OkFlag false for the whole load.
template <class Reader>
bool ReadRecord(Reader reader, int recordNumber)
{
    const bool before = core::OkFlag;
    core::OkFlag = true;
    reader(recordNumber);
    const bool ok = core::OkFlag;
    core::OkFlag = before && ok;
    return ok;
}

void LoadHull(std::int32_t key)
{
    records::CurrentHull.Key = key;
    const int pos = records::HullList.Find(key);
    if (pos == 0) {
        core::HullLoaded = false;
        return;
    }
    if (ReadRecord(records::ReadHullRecord, records::HullList.RecordNumbers[static_cast<std::size_t>(pos - 1)])) {
        records::CurrentHull = records::HullBuffer;
        records::CurrentHullSpecs = records::HullSpecs;
        core::HullLoaded = true;
    } else {
        core::AddStatusLine(0, core::Language == 2 ? " Hull " + Key5(key) + " loading error"
                                                   : " Ошибка загрузки корпуса " + Key5(key));
    }
}

void LoadMotor(std::int32_t key)
{
    records::CurrentMotor.Key = key;
    const int pos = records::MotorList.Find(key);
    if (pos == 0) {
        core::MotorLoaded = false;
        return;
    }
    if (ReadRecord(records::ReadMotorRecord, records::MotorList.RecordNumbers[static_cast<std::size_t>(pos - 1)])) {
        records::CurrentMotor = records::MotorBuffer;
        solvers::ProjectLeg = records::CurrentMotor.Leg;
        core::MotorLoaded = true;
    } else {
        core::AddStatusLine(0, core::Language == 2 ? " Motor " + Key5(key) + " loading error"
                                                   : " Ошибка загрузки мотора " + Key5(key));
    }
}

void LoadProp(std::int32_t key)
{
    const int pos = records::PropList.Find(key);
    if (pos == 0) {
        platform::ShowMessageBox("Не найден винт " + std::to_string(key) + " в базе", "Предупреждение",
                                 platform::MsgButtons::Ok, platform::MsgIcon::Exclamation);
        return;
    }
    if (ReadRecord(records::ReadPropRecord, records::PropList.RecordNumbers[static_cast<std::size_t>(pos - 1)])) {
        records::ProjectProps.push_back(records::PropBuffer);
        records::ProjectProps.back().Edited = false;
    } else {
        core::AddStatusLine(0, core::Language == 2 ? " Prop " + Key5(key) + " loading error"
                                                   : " Ошибка загрузки винта" + Key5(key));
    }
}

void FinishProps()
{
    records::PropCount = static_cast<int>(records::ProjectProps.size());
    if (records::PropCount == 0) {
        platform::ShowMessageBox("Не найдено винтов в базе", "Предупреждение", platform::MsgButtons::Ok,
                                 platform::MsgIcon::Exclamation);
        records::ProjectProps.clear();
        core::PropLoaded = false;
    } else {
        core::PropLoaded = true;
    }
}

// Steps 1 to 5: header, used test, hull, motor and props.  False when the
// file ended before the props were all read.
bool ReadKeys(ByteReader& in)
{
    core::ShowStatus(std::string_view());
    core::UsedTest = 0;
    if (!in.Skip(kHeaderLength) || !in.I4(core::UsedTest))
        return false;
    std::int32_t key = 0;
    if (!in.I4(key))
        return false;
    LoadHull(key);
    if (!in.I4(key))
        return false;
    LoadMotor(key);
    std::int8_t count = 0;
    if (!in.I1(count))
        return false;
    // A negative count cannot come from the writer: no props then.
    const int n = count < 0 ? 0 : count;
    records::ProjectProps.clear();
    records::PropCount = 0;
    for (int i = 0; i < n; ++i) {
        if (!in.I4(key))
            break;
        LoadProp(key);
    }
    FinishProps();
    return in.Ok();
}

// Step 6 up to and including Xg.  A drive count that reads negative, or a
// payload count outside 0..50, cannot come from the writer and ends the read
// as a damaged field does: the count keeps its value, so no array is sized
// from it.
bool ReadOptionsToXg(ByteReader& in)
{
    auto& o = solvers::CalcOptions;
    auto& env = solvers::Environment;
    std::int8_t drives = 0;
    if (!in.I1(drives) || drives < 0)
        return false;
    o.DriveCount = drives;
    std::int32_t payloads = 0;
    if (!in.L4(o.OptimumCgOn) || !in.I4(payloads) || !CountInRange(payloads, kMaxPayloadCount))
        return false;
    o.PayloadCount = payloads;
    return in.R4(o.PayloadMin) &&
           in.R4(o.PayloadMax) && in.I1(env.ProjectAir.Temperature) && in.I2(env.ProjectAir.Pressure) && in.I1(env.ProjectAir.Humidity) &&
           in.L4(env.ProjectWater.Sea) && in.I1(env.ProjectWater.Temperature) && in.R4(solvers::SolverState.Xg);
}

// The rest of step 6: Vcg (with the plate area between Vcg and the shaft
// angle in 2.5 and 2.6), the speed options, mesh, model and porpoising.  Mesh
// divisions outside the dialog's range, and a speed count above it, end the
// read as a damaged field does, and the field keeps its value.
bool ReadOptionsAfterXg(ByteReader& in, bool plateArea)
{
    auto& o = solvers::CalcOptions;
    auto& s = solvers::SolverState;
    if (!in.R4(s.Vcg))
        return false;
    if (plateArea && !in.R4(solvers::ProjectLeg.PlateArea))
        return false;
    if (!in.R4(s.ShaftAngle))
        return false;
    s.Zg = s.Vcg;
    std::int32_t speeds = 0;
    if (!(in.I4(o.SpeedMinDivisor) && in.I4(o.SpeedMaxFactor) && in.I4(speeds)) ||
        !CountInRange(speeds, kMaxSpeedCount))
        return false;
    o.SpeedCount = speeds;
    std::int32_t mesh = 0;
    if (!in.I4(mesh) || mesh < kMinMeshDivisions || mesh > kMaxMeshDivisions)
        return false;
    solvers::MeshDivisions = mesh;
    std::int8_t model = 0;
    if (!in.I1(model))
        return false;
    o.DragModel = static_cast<std::uint8_t>(model);
    return in.L1(o.PorpoisingOn);
}

// Step 7's arrays, released and made anew for the file's drive count.
void ReallocateDrives()
{
    const int d = solvers::CalcOptions.DriveCount < 0 ? 0 : solvers::CalcOptions.DriveCount;
    solvers::ResizeDriveArrays(0);
    solvers::ResizeDriveArrays(d);
}

bool ReadAllHinges(ByteReader& in)
{
    for (auto& drive : solvers::DriveEntry) {
        solvers::Coord3& h = drive.Hinge().Frame;
        if (!(in.R4(h.x) && in.R4(h.y) && in.R4(h.z)))
            return false;
    }
    return true;
}

// The 2.5 and older layouts store one hinge: every drive takes its x and z,
// and the drives stand symmetrically at twice the first prop's diameter.
void SpreadHinges(float x, float z)
{
    const int d = static_cast<int>(solvers::DriveEntry.size());
    if (d == 0)
        return;
    // Without a prop there is no diameter; the drives then stand 0.6 m apart
    // (twice a typical 0.3 m prop).
    const double spacing = records::ProjectProps.empty() ? 0.6 : 2.0 * records::ProjectProps[0].Diameter;
    std::vector<double> positions;
    solvers::DrivePositions(d, spacing, positions);
    for (int j = 0; j < d; ++j) {
        solvers::Coord3& h = solvers::DriveEntry[static_cast<std::size_t>(j)].Hinge().Frame;
        h.x = x;
        h.z = z;
        if (static_cast<std::size_t>(j) < positions.size())
            h.y = static_cast<float>(positions[static_cast<std::size_t>(j)]);
    }
}

// Step 9: the motor's performance curve as 16 points.
void RebuildPerformanceCurve()
{
    if (!core::MotorLoaded)
        return;
    const records::MotorRecord& m = records::CurrentMotor;
    solvers::MotorCurvePoints = 16;
    solvers::PerformanceCurvePoints.assign(16, solvers::CurvePoint{});
    for (int k = 1; k <= 16; ++k) {
        solvers::CurvePoint& p = solvers::PerformanceCurvePoints[static_cast<std::size_t>(k - 1)];
        p.Rpm = static_cast<float>((k - 1) * static_cast<double>(m.CurveRpmStep) + m.CurveStartRpm);
        p.Power = m.CurvePower[static_cast<std::size_t>(k - 1)];
    }
}

void ReadVersion(Version version)
{
    core::OkFlag = true;
    std::string bytes;
    if (!ReadFile(bytes))
        return;
    ByteReader in(bytes);
    bool complete = ReadKeys(in) && ReadOptionsToXg(in);
    if (complete && version == Version::Old) {
        ReallocateDrives();
        SpreadHinges(0.0f, 0.4f);
    } else if (complete) {
        complete = ReadOptionsAfterXg(in, version != Version::V27);
        if (complete) {
            ReallocateDrives();
            if (version == Version::V25) {
                float x = 0, z = 0;
                complete = in.R4(x) && in.R4(z);
                if (complete)
                    SpreadHinges(x, z);
            } else {
                complete = ReadAllHinges(in);
            }
        }
        if (complete) {
            if (version == Version::V27) {
                // The leg size is restored; the three leg values are not: the
                // project keeps those of its motor.
                std::int8_t legSize = 0;
                complete = in.I1(legSize) && in.Skip(12);
                if (legSize >= 1 && legSize <= 3)
                    solvers::LegSize = legSize;
            } else {
                complete = in.Skip(8);
            }
        }
    }
    RebuildPerformanceCurve();
    if (!complete) {
        ShowFormatError();
        core::OkFlag = false;
    }
}

}  // namespace

std::string ProjectFileBytes()
{
    auto& o = solvers::CalcOptions;
    auto& env = solvers::Environment;
    auto& s = solvers::SolverState;
    if (o.DriveCount <= 0)
        solvers::ResizeDriveArrays(1);
    ByteWriter out;
    out.Text(ProjectHeader);
    out.I4(core::UsedTest);
    out.I4(records::CurrentHull.Key);
    out.I4(records::CurrentMotor.Key);
    // The count always matches the keys that follow it: a count above the
    // entries held would shift every later field of the file.
    const int n = std::min(records::PropCount, static_cast<int>(records::ProjectProps.size()));
    out.I1(n);
    for (int i = 0; i < n; ++i)
        out.I4(records::ProjectProps[static_cast<std::size_t>(i)].Key);
    // Likewise the drive count matches the hinges written.
    const int d = std::min(static_cast<int>(o.DriveCount), static_cast<int>(solvers::DriveEntry.size()));
    out.I1(d);
    out.L4(o.OptimumCgOn);
    out.I4(o.PayloadCount);
    out.R4(o.PayloadMin);
    out.R4(o.PayloadMax);
    out.I1(env.ProjectAir.Temperature);
    out.I2(env.ProjectAir.Pressure);
    out.I1(env.ProjectAir.Humidity);
    out.L4(env.ProjectWater.Sea);
    out.I1(env.ProjectWater.Temperature);
    out.R4(s.Xg);
    out.R4(s.Vcg);
    s.Zg = s.Vcg;
    out.R4(s.ShaftAngle);
    out.I4(o.SpeedMinDivisor);
    out.I4(o.SpeedMaxFactor);
    out.I4(o.SpeedCount);
    out.I4(solvers::MeshDivisions);
    out.I1(o.DragModel);
    out.L1(o.PorpoisingOn);
    for (int j = 0; j < d; ++j) {
        const solvers::Coord3& h = solvers::DriveEntry[static_cast<std::size_t>(j)].Hinge().Frame;
        out.R4(h.x);
        out.R4(h.y);
        out.R4(h.z);
    }
    const int legSize = solvers::LegSize >= 1 && solvers::LegSize <= 3 ? solvers::LegSize : 1;
    out.I1(solvers::LegSize);
    out.R4(solvers::ProjectLeg.HingePropX);
    out.R4(solvers::ProjectLeg.LegPropZ[static_cast<std::size_t>(legSize - 1)]);
    out.R4(solvers::ProjectLeg.PlateArea);
    return out.Bytes();
}

bool SaveProject()
{
    const std::string path = platform::TrimRight(records::FileNameBuffer);
    if (records::PropCount > records::kMaxProjectProps) {
        platform::ShowMessageBox(std::string(core::Tr("В проекте может быть не более 127 винтов. Проект не сохранён.",
                                                      "A project can hold at most 127 props. The project was not saved.")),
                                 path + " ", platform::MsgButtons::Ok, platform::MsgIcon::Stop);
        return false;
    }
    if (!platform::WriteFileAtomically(path, ProjectFileBytes())) {
        platform::ShowMessageBox(std::string(core::Tr("Ошибка записи файла. Проект не сохранён.",
                                                      "The file could not be written. The project was not saved.")) +
                                     core::ReasonLine(platform::LastWriteError()),
                                 path + " ", platform::MsgButtons::Ok, platform::MsgIcon::Stop);
        return false;
    }
    return true;
}

void LoadProject()
{
    core::ClearGraphicsWindow();
    core::OkFlag = true;
    std::string bytes;
    // A file that cannot be opened, or one too short for its header, ends
    // the load before any reader ran: the working conditions and the boat
    // model stay as they were.
    if (!ReadFile(bytes))
        return;
    if (bytes.size() < kHeaderLength) {
        ShowFormatError();
        core::OkFlag = false;
        return;
    }
    const std::string header = bytes.substr(0, kHeaderLength);
    if (header == "Ver. 2.5                ")
        LoadProject25();
    else if (header == "Ver. 2.6                ")
        LoadProject26();
    else if (header == ProjectHeader)
        LoadProject27();
    else
        LoadProjectOld();
    auto& env = solvers::Environment;
    env.Water = env.ProjectWater;
    env.Air = env.ProjectAir;
    if (core::HullLoaded)
        solvers::BuildHullModel();
    if (core::MotorLoaded)
        solvers::BuildDriveGeometry(records::CurrentMotor.Leg);
}

void LoadProject27()
{
    ReadVersion(Version::V27);
}

void LoadProject26()
{
    ReadVersion(Version::V26);
}

void LoadProject25()
{
    ReadVersion(Version::V25);
}

void LoadProjectOld()
{
    ReadVersion(Version::Old);
}

}  // namespace app
