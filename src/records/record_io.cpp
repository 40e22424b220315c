#include "records/record_io.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "core/bitext.h"
#include "core/log.h"
#include "core/state.h"
#include "platform/byte_order.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "records/backup_holds.h"
#include "records/cut_writes.h"
#include "records/databases.h"
#include "records/known_records.h"
#include "records/state.h"
#include "records/testdb_base.h"

namespace records {

namespace {

// Offset of the prop key in a test record.
constexpr std::size_t kTestPropKeyAt = 227;

// Field packing into a record image (platform/byte_order.h).  Every offset is a
// compile-time constant of the layouts below, well inside the array.
template <std::size_t L>
class Writer {
public:
    explicit Writer(std::array<std::uint8_t, L>& bytes) : b_(bytes) { b_.fill(0); }

    void I8(std::size_t at, std::int8_t v) { b_[at] = static_cast<std::uint8_t>(v); }
    void I16(std::size_t at, std::int16_t v) { platform::PutLe16(&b_[at], static_cast<std::uint16_t>(v)); }
    void I32(std::size_t at, std::int32_t v) { platform::PutLe32(&b_[at], static_cast<std::uint32_t>(v)); }
    void Real(std::size_t at, float v) { platform::PutLe32(&b_[at], platform::FloatBits(v)); }
    // Logicals are stored with every bit set for true.
    void Logical1(std::size_t at, bool v) { b_[at] = v ? 0xFF : 0x00; }
    void Logical4(std::size_t at, bool v) { I32(at, v ? -1 : 0); }
    void Hundredths(std::size_t at, float v) { I16(at, ToHundredths(v)); }
    template <std::size_t N>
    void Text(std::size_t at, const platform::FixedText<N>& t)
    {
        for (std::size_t k = 0; k < N; ++k) b_[at + k] = static_cast<std::uint8_t>(t.bytes[k]);
    }

private:
    std::array<std::uint8_t, L>& b_;
};

template <std::size_t L>
class Reader {
public:
    explicit Reader(const std::array<std::uint8_t, L>& bytes) : b_(bytes) {}

    std::int8_t I8(std::size_t at) const { return static_cast<std::int8_t>(b_[at]); }
    std::int16_t I16(std::size_t at) const { return static_cast<std::int16_t>(platform::GetLe16(&b_[at])); }
    std::int32_t I32(std::size_t at) const { return static_cast<std::int32_t>(platform::GetLe32(&b_[at])); }
    float Real(std::size_t at) const { return platform::FloatFromBits(platform::GetLe32(&b_[at])); }
    // A logical is bit 0 of its lowest (first) byte, whatever its width.
    bool Logical(std::size_t at) const { return (b_[at] & 1) != 0; }
    float Hundredths(std::size_t at) const { return FromHundredths(I16(at)); }
    template <std::size_t N>
    void Text(std::size_t at, platform::FixedText<N>& t) const
    {
        for (std::size_t k = 0; k < N; ++k) t.bytes[k] = static_cast<char>(b_[at + k]);
    }

private:
    const std::array<std::uint8_t, L>& b_;
};

// An integer right-aligned in a field of the given width, then stripped of its
// leading blanks; a number too wide for the field becomes asterisks, as in
// every formatted field of the program.
std::string IntegerText(long long value, int width)
{
    std::string s = std::to_string(value);
    if (static_cast<int>(s.size()) > width) return std::string(static_cast<std::size_t>(width), '*');
    return s;
}

void CorruptRecordMessage(int n, const char* unitLabel, int unit)
{
    const std::string number = IntegerText(n, 6);
    const std::string text = std::string(core::Tr("Неверный формат или файл повреждён @ REC=",
                                                  "Wrong format or file is corrupted @ REC=")) +
                             number;
    const std::string caption = std::string(unitLabel) + IntegerText(unit, 2);
    platform::ShowMessageBox(text, caption, platform::MsgButtons::Ok, platform::MsgIcon::Stop);
}

template <std::size_t L>
bool ReadBytes(int unit, int n, std::array<std::uint8_t, L>& bytes)
{
    if (unit <= 0 || n <= 0) return false;
    return platform::ReadDirectRecord(unit, n, bytes.data(), bytes.size());
}

// A read of a record of the hull, motor or prop database: read, judged
// against what the program knows of its place, or changed (another program
// put other bytes there: nothing is loaded, and the database's list is
// stale).
enum class PlaceRead { Read, Failed, Changed };
template <std::size_t L>
PlaceRead ReadKnownPlace(int unit, int n, std::array<std::uint8_t, L>& bytes)
{
    if (!ReadBytes(unit, n, bytes)) return PlaceRead::Failed;
    KnownRecords* known = KnownRecordsOfUnit(unit);
    if (known == nullptr) return PlaceRead::Read;
    switch (known->Judge(n, bytes.data())) {
    case KnownRecords::Verdict::Same: return PlaceRead::Read;
    case KnownRecords::Verdict::Unknown: known->Take(n, bytes.data()); return PlaceRead::Read;
    case KnownRecords::Verdict::Other: break;
    }
    known->stale = true;
    return PlaceRead::Changed;
}

// Whether the backup file holds a copy of record n that carries the key:
// the record is there whole under the same key.  A backup holds only the
// records that were live when it was written, each at its own number: a
// record added since (a Save As into a deleted place, or past the end) has
// zero bytes or nothing there.
bool BackupHoldsRecord(const std::string& backup, int n, int recordLength, std::int32_t key)
{
    if (key == 0 || recordLength <= 0) return false;
    const int unit = platform::FirstFreeUnit();
    if (!platform::OpenDirectFile(unit, backup, recordLength, platform::FileAccess::Read)) return false;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(recordLength));
    const bool read = platform::ReadDirectRecord(unit, n, bytes.data(), bytes.size());
    platform::CloseUnit(unit);
    return read && static_cast<std::int32_t>(platform::GetLe32(bytes.data())) == key;
}

// A write that failed and left record n of a database damaged: the user
// learns which record of which file, and where its last good copy is, when
// the backup holds one; that copy is then held, so that no opening replaces
// it before the record is written whole again.  A file written whole (a
// backup, a rebuilt file) is dropped by its writer after any failure, so a
// damaged record there needs no word of its own.  key: the key of the record
// that was being written.
void ReportDamagedRecord(int unit, int recordLength, std::int32_t key)
{
    const int n = platform::DamagedRecord(unit);
    const std::string backup = BackupPathOfUnit(unit);
    if (n == 0 || backup.empty()) return;
    NoteRecordDamaged(backup, n, key);
    const std::string number = std::to_string(n);
    std::string text =
        std::string(core::Tr("Запись ", "Record ")) + number + std::string(core::Tr(" файла\r", " of the file\r")) +
        platform::UnitPath(unit) +
        std::string(core::Tr("\rмогла быть повреждена при неудачной записи.",
                             "\rmay have been damaged by a failed write."));
    if (BackupHoldsRecord(backup, n, recordLength, key)) {
        text += std::string(core::Tr("\rЕё последняя сохранённая копия - запись ", "\rIts last saved copy is record ")) +
                number + std::string(core::Tr(" резервного файла\r", " of the backup file\r")) + backup;
        if (!HoldBackupRecord(backup, n, key)) text += NoteNotWrittenText(backup, platform::LastWriteError());
    } else
        text += std::string(core::Tr("\rРезервный файл не содержит её сохранённой копии:\r",
                                     "\rThe backup file holds no saved copy of it:\r")) +
                backup;
    platform::ShowMessageBox(text, std::string(core::Tr(core::kErrorCaption)), platform::MsgButtons::Ok,
                             platform::MsgIcon::Stop);
}

// The last record write of this thread was not made because its
// write-ahead note could not be written: its box (TellNoteNotWritten) has
// said so, and the "not saved" box, which says the database could not be
// written, does not follow it.
thread_local bool t_stoppedForItsNote = false;

// A write in place that was not made because the note that must be on the
// disk before it could not be written (a full disk, a folder under the
// note's name): the box names the database, the note and the system's
// reason.  A write in place takes no new room on the disk; its note does.
void TellNoteNotWritten(int unit, const std::string& backup, int reason)
{
    std::string text =
        std::string(core::Tr("Файл\r", "The file\r")) + platform::UnitPath(unit) +
        std::string(core::Tr("\rоставлен без изменений: не удалось записать заметку, которая должна попасть на диск "
                             "до записи в файл:\r",
                             "\ris left as it was: the note that must reach the disk before the file is written could "
                             "not be written:\r")) +
        HoldNotePath(backup) + core::ReasonLine(reason);
    if (reason == ENOSPC || reason == EDQUOT)
        text += std::string(core::Tr("\rОсвободите место на диске и повторите команду.",
                                     "\rFree some space on the disk and give the command once more."));
    platform::ShowMessageBox(text, std::string(core::Tr(core::kErrorCaption)), platform::MsgButtons::Ok,
                             platform::MsgIcon::Stop);
}

// A place whose bytes the program does not know (a write there failed and
// could not be put back, or the database was never listed) is gone over
// only by the record it holds or as a free place: the record there carries
// the key being written, or is no live record (key 0, or deleted: every kind
// keeps its deleted flag in bit 0 of byte 4, after its 32-bit key).  Past
// the file's end there is nothing to go over.
bool FreeOrOwnPlace(const std::uint8_t* old, const std::uint8_t* now, std::size_t length)
{
    if (old == nullptr || length < 5) return true;
    const auto oldKey = static_cast<std::int32_t>(platform::GetLe32(old));
    if (oldKey == 0 || (old[4] & 1) != 0) return true;
    return oldKey == static_cast<std::int32_t>(platform::GetLe32(now));
}

// Writes count records from first on (length bytes each) on the unit,
// in one piece: on a database unit only over places that hold what the
// program knows there, and the table of what it knows brought up to date.
// As platform::WriteDirectRecords otherwise.  known: the unit's table
// (KnownRecordsOfUnit), which a run of writes looks up once, before it
// writes.  refused: the first place that holds other bytes (nothing was
// written then); 0 when none did.
int WriteKnownPlaces(int unit, KnownRecords* known, int length, int first, int count, const std::uint8_t* bytes,
                     int& refused)
{
    refused = 0;
    if (length <= 0) return 0;
    const auto size = static_cast<std::size_t>(length);
    // Another file (a copy written whole): no check.
    if (known == nullptr) return platform::WriteDirectRecords(unit, first, count, bytes, size * static_cast<std::size_t>(count));
    // What the check reads, behind one pointer: a std::function keeps so
    // small a callable in itself, and a write allocates nothing for it.
    struct Run {
        const std::uint8_t* bytes;
        int first;
        std::size_t size;
        const KnownRecords* known;
        int* refused;
    } run{bytes, first, size, known, &refused};
    const auto check = [r = &run](int n, const std::uint8_t* old) {
        const std::uint8_t* now = r->bytes + static_cast<std::size_t>(n - r->first) * r->size;
        const KnownRecords::Verdict verdict = r->known->Judge(n, old);
        if (verdict == KnownRecords::Verdict::Same ||
            (verdict == KnownRecords::Verdict::Unknown && FreeOrOwnPlace(old, now, r->size)))
            return true;
        *r->refused = n;
        return false;
    };
    const int done = platform::WriteDirectRecords(unit, first, count, bytes, size * static_cast<std::size_t>(count), check);
    for (int k = 0; k < done; ++k) known->Wrote(first + k, bytes + static_cast<std::size_t>(k) * size);
    if (done < count && refused == 0 && platform::DamagedRecord(unit) == first + done) known->Forget(first + done);
    return done;
}

template <std::size_t L>
bool WriteBytes(int unit, int n, const std::array<std::uint8_t, L>& bytes)
{
    t_stoppedForItsNote = false;
    if (unit <= 0 || n <= 0) return false;
    // Nothing goes into a database file that another program deleted,
    // replaced or cut while it was open.
    if (DatabaseChangedUnderneath(unit)) return false;
    // Every record kind begins with its 32-bit key.
    const auto key = static_cast<std::int32_t>(platform::GetLe32(bytes.data()));
    const std::string backup = BackupPathOfUnit(unit);
    // A record of a database rewritten in place is noted before the write,
    // so that the next opening finds a write cut short (a torn record) and
    // knows a zero end the program wrote from a damaged disk's.  Without
    // its note the write is not made.  An append needs no note: a cut one
    // leaves a tail that is no whole record, which the opening sets aside.
    if (!backup.empty() && n <= platform::DirectRecordCount(unit) &&
        !NoteWriteAhead(backup, unit, static_cast<int>(L), n, bytes.data(),
                        EndsAsAZeroedTail(unit, n, bytes.data(), static_cast<int>(L)))) {
        TellNoteNotWritten(unit, backup, platform::LastWriteError());
        t_stoppedForItsNote = true;
        return false;
    }
    int refused = 0;
    if (WriteKnownPlaces(unit, KnownRecordsOfUnit(unit), static_cast<int>(L), n, 1, bytes.data(), refused) == 1) {
        // A record of a database counts as written whole once the sync of
        // its unit succeeds.
        if (!backup.empty()) NoteRecordWritten(backup, static_cast<int>(L), n, key, unit != TestUnit, bytes.data());
        return true;
    }
    // The place holds another record than the program left there: told,
    // nothing written.
    if (refused != 0) {
        TellWriteRefused(unit);
        return false;
    }
    ReportDamagedRecord(unit, static_cast<int>(L), key);
    return false;
}

}  // namespace

std::int16_t ToHundredths(float value)
{
    const double scaled = static_cast<double>(value) * 100.0;
    if (std::isnan(scaled)) return 0;
    const double rounded = std::round(scaled);  // halves away from zero
    if (rounded >= 32767.0) return 32767;
    if (rounded <= -32768.0) return -32768;
    return static_cast<std::int16_t>(rounded);
}

float FromHundredths(std::int16_t stored)
{
    return static_cast<float>(stored * 0.01);
}

float HeldInHundredths(float value)
{
    return FromHundredths(ToHundredths(value));
}

float TransmissionEfficiencyOf(int transmission)
{
    switch (transmission) {
    case 1: return 0.98f;
    case 2: return 0.95f;
    case 3: return 0.90f;
    default: return 0.0f;
    }
}

// --- Hull: 192 bytes, 0..166 used.

HullBytes PackHull(const HullRecord& h, const HullSpecsData& s)
{
    HullBytes bytes;
    Writer w(bytes);
    w.I32(0, h.Key);
    w.Logical4(4, h.Deleted);
    w.Logical4(8, h.Protected);
    w.Text(12, h.Name);
    w.I32(76, h.SaveTime);
    w.Real(80, h.EmptyWeight);
    w.Real(84, h.Displacement);
    w.Real(88, h.BottomBeam);
    w.Real(92, h.ChineLength);
    w.Real(96, h.Lcg);
    w.Real(100, h.MeanDeadrise);
    w.Real(104, h.DeadriseMidship);
    w.Real(108, h.DeadriseTransom);
    w.Logical4(112, h.HasAppendages);
    w.Logical4(116, h.RigidBottom);
    w.I8(120, h.Material);
    w.Hundredths(121, h.TransomAngle);
    w.Hundredths(123, h.Length);
    w.I8(125, h.HullCount);
    w.Real(126, h.BeamOverall);
    w.Real(130, h.Beam);
    w.I8(134, s.SpecHullCount);
    w.Real(135, s.SpecEmptyWeight);
    w.Real(139, s.SpecDisplacement);
    w.Real(143, s.SpecBeamOverall);
    w.Real(147, s.SpecBeam);
    w.Real(151, s.SpecLength);
    w.Real(155, s.SpecDeadriseMidship);
    w.Real(159, s.SpecDeadriseTransom);
    w.Real(163, s.SpecTransomAngle);
    return bytes;
}

void UnpackHull(const HullBytes& bytes, HullRecord& h, HullSpecsData& s)
{
    Reader r(bytes);
    h.Key = r.I32(0);
    h.Deleted = r.Logical(4);
    h.Protected = r.Logical(8);
    r.Text(12, h.Name);
    h.SaveTime = r.I32(76);
    h.EmptyWeight = r.Real(80);
    h.Displacement = r.Real(84);
    h.BottomBeam = r.Real(88);
    h.ChineLength = r.Real(92);
    h.Lcg = r.Real(96);
    h.MeanDeadrise = r.Real(100);
    h.DeadriseMidship = r.Real(104);
    h.DeadriseTransom = r.Real(108);
    h.HasAppendages = r.Logical(112);
    h.RigidBottom = r.Logical(116);
    h.Material = r.I8(120);
    h.TransomAngle = r.Hundredths(121);
    h.Length = r.Hundredths(123);
    h.HullCount = r.I8(125);
    h.BeamOverall = r.Real(126);
    h.Beam = r.Real(130);
    s.SpecHullCount = r.I8(134);
    s.SpecEmptyWeight = r.Real(135);
    s.SpecDisplacement = r.Real(139);
    s.SpecBeamOverall = r.Real(143);
    s.SpecBeam = r.Real(147);
    s.SpecLength = r.Real(151);
    s.SpecDeadriseMidship = r.Real(155);
    s.SpecDeadriseTransom = r.Real(159);
    s.SpecTransomAngle = r.Real(163);
}

// --- Motor: 300 bytes, 0..281 used; bytes 150 and 151 reserved.

MotorBytes PackMotor(const MotorRecord& m)
{
    MotorBytes bytes;
    Writer w(bytes);
    w.I32(0, m.Key);
    w.Logical4(4, m.Deleted);
    w.Logical4(8, m.Protected);
    w.Text(12, m.Name);
    w.Text(76, m.Description);
    w.Real(140, m.GearRatio);
    w.Real(144, m.Weight);
    w.I8(148, m.Transmission);
    w.I8(149, m.Strokes);
    // 150, 151: reserved, zero.
    w.Real(152, m.RatedRpm);
    w.Real(156, m.MinRpm);
    w.Real(160, m.MaxRpm);
    w.Real(164, m.MaxPower);
    w.Real(168, m.FuelRate);
    w.I8(172, m.FuelKind);
    w.I32(173, m.SaveTime);
    for (std::size_t k = 0; k < m.CurvePower.size(); ++k) w.Real(177 + 4 * k, m.CurvePower[k]);
    w.Real(241, m.CurveRpmStep);
    w.Real(245, m.CurveStartRpm);
    w.Logical1(249, m.HubExhaust);
    for (std::size_t k = 0; k < m.Leg.LegPropZ.size(); ++k) w.Real(250 + 4 * k, m.Leg.LegPropZ[k]);
    w.Real(262, m.Leg.HingePropX);
    w.Real(266, m.Leg.PlateArea);
    w.Real(270, m.Leg.PlateL);
    w.Real(274, m.Leg.PlateH);
    w.Real(278, m.Leg.PlateO);
    return bytes;
}

void UnpackMotor(const MotorBytes& bytes, MotorRecord& m)
{
    Reader r(bytes);
    m.Key = r.I32(0);
    m.Deleted = r.Logical(4);
    m.Protected = r.Logical(8);
    r.Text(12, m.Name);
    r.Text(76, m.Description);
    m.GearRatio = r.Real(140);
    m.Weight = r.Real(144);
    m.Transmission = r.I8(148);
    m.Strokes = r.I8(149);
    m.RatedRpm = r.Real(152);
    m.MinRpm = r.Real(156);
    m.MaxRpm = r.Real(160);
    m.MaxPower = r.Real(164);
    m.FuelRate = r.Real(168);
    m.FuelKind = r.I8(172);
    m.SaveTime = r.I32(173);
    for (std::size_t k = 0; k < m.CurvePower.size(); ++k) m.CurvePower[k] = r.Real(177 + 4 * k);
    m.CurveRpmStep = r.Real(241);
    m.CurveStartRpm = r.Real(245);
    m.HubExhaust = r.Logical(249);
    for (std::size_t k = 0; k < m.Leg.LegPropZ.size(); ++k) m.Leg.LegPropZ[k] = r.Real(250 + 4 * k);
    m.Leg.HingePropX = r.Real(262);
    m.Leg.PlateArea = r.Real(266);
    m.Leg.PlateL = r.Real(270);
    m.Leg.PlateH = r.Real(274);
    m.Leg.PlateO = r.Real(278);
}

// --- Prop: 150 bytes, 0..135 used.

PropBytes PackProp(const PropRecord& p)
{
    PropBytes bytes;
    Writer w(bytes);
    w.I32(0, p.Key);
    w.Logical1(4, p.Deleted);
    w.Logical4(5, p.Protected);
    w.Text(9, p.Name);
    w.Real(73, p.Diameter);
    w.Real(77, p.Pitch);
    w.I8(81, p.Blades);
    w.I8(82, p.Material);
    w.I8(83, p.Exhaust);
    w.Logical1(84, p.SurfacePiercing);
    w.Real(85, p.P);
    w.Real(89, p.C0);
    w.Real(93, p.C1);
    w.I32(97, p.SaveTime);
    w.Real(101, p.C4);
    w.Real(105, p.C2);
    w.Real(109, p.C3);
    w.I8(113, p.DiameterInches);
    w.I8(114, p.DiameterNum);
    w.I8(115, p.DiameterDen);
    w.I8(116, p.PitchInches);
    w.I8(117, p.PitchNum);
    w.I8(118, p.PitchDen);
    w.I32(119, p.Series);
    w.I16(123, p.MinMotorPower);
    w.I16(125, p.MaxMotorPower);
    w.Logical1(127, p.Coaxial);
    w.I32(128, p.CoaxialKey1);
    w.I32(132, p.CoaxialKey2);
    return bytes;
}

void UnpackProp(const PropBytes& bytes, PropRecord& p)
{
    Reader r(bytes);
    p.Key = r.I32(0);
    p.Deleted = r.Logical(4);
    p.Protected = r.Logical(5);
    r.Text(9, p.Name);
    p.Diameter = r.Real(73);
    p.Pitch = r.Real(77);
    p.Blades = r.I8(81);
    p.Material = r.I8(82);
    p.Exhaust = r.I8(83);
    p.SurfacePiercing = r.Logical(84);
    p.P = r.Real(85);
    p.C0 = r.Real(89);
    p.C1 = r.Real(93);
    p.SaveTime = r.I32(97);
    p.C4 = r.Real(101);
    p.C2 = r.Real(105);
    p.C3 = r.Real(109);
    p.DiameterInches = r.I8(113);
    p.DiameterNum = r.I8(114);
    p.DiameterDen = r.I8(115);
    p.PitchInches = r.I8(116);
    p.PitchNum = r.I8(117);
    p.PitchDen = r.I8(118);
    p.Series = r.I32(119);
    p.MinMotorPower = r.I16(123);
    p.MaxMotorPower = r.I16(125);
    p.Coaxial = r.Logical(127);
    p.CoaxialKey1 = r.I32(128);
    p.CoaxialKey2 = r.I32(132);
}

// --- Test: 400 bytes, 0..362 used.

TestBytes PackTest(const TestRecord& t)
{
    TestBytes bytes;
    Writer w(bytes);
    w.I32(0, t.I);
    w.Logical1(4, t.Del);
    w.Logical1(5, t.Hid);
    w.I8(6, t.Zp);
    w.Real(7, t.PL);
    w.Real(11, t.RPM);
    w.Real(15, t.KMH);
    w.Real(19, t.CalcRPM);
    w.Real(23, t.CalcKMH);
    w.Text(27, t.Hull);
    w.I32(91, t.HullKey);
    w.Text(95, t.Mot);
    w.I32(159, t.MotKey);
    w.Text(163, t.Prop);
    w.I32(kTestPropKeyAt, t.PropKey);
    w.Text(231, t.User);
    w.Text(295, t.Year);
    w.Text(297, t.Mon);
    w.Text(299, t.Day);
    w.I8(301, t.Ta);
    w.I8(302, t.Rh);
    w.I16(303, t.mmHg);
    w.I8(305, t.Tw);
    w.Logical1(306, t.Sea);
    w.I8(307, t.B);
    w.I8(308, t.M);
    w.I8(309, t.E);
    w.Logical1(310, t.S);
    w.Logical1(311, t.Duo);
    w.Real(312, t.D);
    w.Real(316, t.H);
    w.Logical1(320, t.RigidBottom);
    w.Real(321, t.CalcSlip);
    w.I8(325, t.HullMaterial);
    w.Logical1(326, t.Good);
    w.Hundredths(327, t.Xg);
    w.Hundredths(329, t.Zg);
    w.I16(331, t.RpmClass);
    w.I16(333, t.SpeedClass);
    w.Hundredths(335, t.ShaftAngle);
    w.Logical1(337, t.Mail);
    w.I8(338, t.Shaft);
    w.Real(339, t.HingeX);
    w.Real(343, t.DriveSpacing);
    w.Real(347, t.HingeZ);
    w.Real(351, t.J);
    w.Real(355, t.KT);
    w.Real(359, t.KQ);
    return bytes;
}

void UnpackTest(const TestBytes& bytes, TestRecord& t)
{
    Reader r(bytes);
    t.I = r.I32(0);
    t.Del = r.Logical(4);
    t.Hid = r.Logical(5);
    t.Zp = r.I8(6);
    t.PL = r.Real(7);
    t.RPM = r.Real(11);
    t.KMH = r.Real(15);
    t.CalcRPM = r.Real(19);
    t.CalcKMH = r.Real(23);
    r.Text(27, t.Hull);
    t.HullKey = r.I32(91);
    r.Text(95, t.Mot);
    t.MotKey = r.I32(159);
    r.Text(163, t.Prop);
    t.PropKey = r.I32(kTestPropKeyAt);
    r.Text(231, t.User);
    r.Text(295, t.Year);
    r.Text(297, t.Mon);
    r.Text(299, t.Day);
    t.Ta = r.I8(301);
    t.Rh = r.I8(302);
    t.mmHg = r.I16(303);
    t.Tw = r.I8(305);
    t.Sea = r.Logical(306);
    t.B = r.I8(307);
    t.M = r.I8(308);
    t.E = r.I8(309);
    t.S = r.Logical(310);
    t.Duo = r.Logical(311);
    t.D = r.Real(312);
    t.H = r.Real(316);
    t.RigidBottom = r.Logical(320);
    t.CalcSlip = r.Real(321);
    t.HullMaterial = r.I8(325);
    t.Good = r.Logical(326);
    t.Xg = r.Hundredths(327);
    t.Zg = r.Hundredths(329);
    t.RpmClass = r.I16(331);
    t.SpeedClass = r.I16(333);
    t.ShaftAngle = r.Hundredths(335);
    t.Mail = r.Logical(337);
    t.Shaft = r.I8(338);
    t.HingeX = r.Real(339);
    t.DriveSpacing = r.Real(343);
    t.HingeZ = r.Real(347);
    t.J = r.Real(351);
    t.KT = r.Real(355);
    t.KQ = r.Real(359);
}

// --- The record routines.

void ReadHullRecord(int n)
{
    HullBytes bytes;
    const PlaceRead read = ReadKnownPlace(HullUnit, n, bytes);
    if (read != PlaceRead::Read) {
        if (read == PlaceRead::Failed) CorruptRecordMessage(n, "HUnit=", HullUnit);
        core::OkFlag = false;
        return;
    }
    UnpackHull(bytes, HullBuffer, HullSpecs);
    if (!HullBuffer.RigidBottom) HullBuffer.Material = 0;
    HullBuffer.Edited = false;
    HullBuffer.HullCount = 1;
}

void WriteHullRecord(int n, int unit)
{
    if (!WriteBytes(unit, n, PackHull(HullBuffer, HullSpecs))) {
        core::OkFlag = false;
        return;
    }
    HullBuffer.Edited = false;
}

void ReadMotorRecord(int n)
{
    MotorBytes bytes;
    const PlaceRead read = ReadKnownPlace(MotorUnit, n, bytes);
    if (read != PlaceRead::Read) {
        if (read == PlaceRead::Failed) CorruptRecordMessage(n, "MUnit=", MotorUnit);
        core::OkFlag = false;
        return;
    }
    UnpackMotor(bytes, MotorBuffer);
    MotorBuffer.Edited = false;
}

void WriteMotorRecord(int n, int unit)
{
    if (!WriteBytes(unit, n, PackMotor(MotorBuffer))) {
        core::OkFlag = false;
        return;
    }
    MotorBuffer.Edited = false;
}

namespace {

// The bytes of record n of the prop database; false after the corrupt-record
// box, or when the place holds another record than the program knows there
// (the list is stale).
bool ReadPropBytes(int n, PropBytes& bytes)
{
    const PlaceRead read = ReadKnownPlace(PropUnit, n, bytes);
    if (read == PlaceRead::Read) return true;
    if (read == PlaceRead::Failed) CorruptRecordMessage(n, "PUnit=", PropUnit);
    core::OkFlag = false;
    return false;
}

void TakePropBytes(const PropBytes& bytes)
{
    UnpackProp(bytes, PropBuffer);
    PropBuffer.Edited = false;
}

}  // namespace

void ReadPropRecord(int n)
{
    PropBytes bytes;
    if (ReadPropBytes(n, bytes)) TakePropBytes(bytes);
}

void WritePropRecord(int n, int unit)
{
    if (!WriteBytes(unit, n, PackProp(PropBuffer))) {
        core::OkFlag = false;
        return;
    }
    PropBuffer.Edited = false;
}

namespace {

// ReadTestRecord with its reads given: readTest(bytes) reads the test's
// record (false when it cannot), findProp(key) gives the PropList entry of a
// prop key, readProp(n) reads prop record n as ReadPropRecord does.
// The bytes of the test record this thread read last, as the file holds
// them: a command that rewrites the record next notes them as its bytes
// before (RecordRewrite) without reading it again.
struct LastTestRead {
    int unit = 0;
    int record = 0;
    TestBytes bytes{};
};
thread_local LastTestRead t_lastTestRead;

template <class ReadTest, class FindProp, class ReadProp>
void ReadTestRecordBy(int unit, int n, bool& propMissing, ReadTest readTest, FindProp findProp, ReadProp readProp)
{
    propMissing = false;
    core::OkFlag = true;
    TestBytes& bytes = t_lastTestRead.bytes;
    t_lastTestRead.unit = 0;
    if (!readTest(bytes)) {
        // The caption names the tests database whichever file was read.
        CorruptRecordMessage(n, "TUnit=", TestUnit);
        core::OkFlag = false;
        return;
    }
    t_lastTestRead.unit = unit;
    t_lastTestRead.record = n;
    UnpackTest(bytes, TestBuffer);
    TestBuffer.CalcShaftAngle = 0;

    const int entry = findProp(TestBuffer.PropKey);
    if (TestBuffer.PropKey != 0 && entry > 0) {
        readProp(PropList.RecordNumbers[static_cast<std::size_t>(entry - 1)]);
        // A prop that cannot be read leaves PropBuffer holding another
        // record; its series would be wrong, so keep the test's own.
        if (core::OkFlag) TestBuffer.Series = PropBuffer.Series;
        return;
    }
    propMissing = true;
    if (core::LogEnabled) {
        core::WriteLog(" Замер: " + std::to_string(TestBuffer.I) + "  В базе винтов не найден: " +
                       TestBuffer.Prop.Utf8() + " инд. " + std::to_string(TestBuffer.PropKey));
    }
}

}  // namespace

void ReadTestRecord(int n, int unit, bool& propMissing)
{
    ReadTestRecordBy(
        unit, n, propMissing, [n, unit](TestBytes& bytes) { return ReadBytes(unit, n, bytes); },
        [](std::int32_t key) { return PropList.Find(key); }, ReadPropRecord);
}

RecordListIndex::RecordListIndex(const RecordList& list)
{
    first_.reserve(static_cast<std::size_t>(list.Count()));
    for (int e = 1; e <= list.Count(); ++e) first_.try_emplace(list.Keys[static_cast<std::size_t>(e - 1)], e);
}

int RecordListIndex::Find(std::int32_t key) const
{
    const auto found = first_.find(key);
    return found == first_.end() ? 0 : found->second;
}

TestRecordReader::TestRecordReader(int unit, int count)
    : unit_(unit), count_(count), block_(static_cast<std::size_t>(kBlockRecords) * kTestRecordLength),
      propEntries_(PropList), propAhead_(PropUnit)
{
}

void TestRecordReader::Read(int n, bool& propMissing)
{
    ReadTestRecordBy(
        unit_, n, propMissing, [this, n](TestBytes& bytes) { return ReadTest(n, bytes); },
        [this](std::int32_t key) { return PropEntry(key); }, [this](int record) { ReadProp(record); });
}

bool TestRecordReader::ReadOk(int n)
{
    bool propMissing = false;
    Read(n, propMissing);
    return core::OkFlag;
}

const std::uint8_t* TestRecordReader::Held(int n)
{
    if (n < first_ || n >= first_ + held_) {
        first_ = n;
        held_ = 0;
        if (unit_ > 0 && n >= 1 && (n <= count_ || (toTheEnd_ && n == count_ + 1))) {
            // Past the count a whole run is asked for; the run that reaches
            // the count asks for one record more, to learn where the file
            // ends in the same read.
            int want = n <= count_ ? std::min(kBlockRecords, count_ - n + 1) : kBlockRecords;
            if (toTheEnd_ && want < kBlockRecords) ++want;
            held_ = platform::ReadDirectRecords(unit_, n, want, block_.data(), block_.size());
            if (toTheEnd_) count_ = std::max(count_, n + held_ - 1);
            // A run short of the count: the file ends there when its open
            // descriptor says it holds fewer records (a shorter file put in
            // its place since the size was looked at); otherwise a read
            // failed, and the record is read on its own to say so.
            if (toTheEnd_ && held_ < want && n + held_ - 1 < count_) {
                const int records = platform::DirectRecordCount(unit_);
                if (records < count_) count_ = std::max(records, n + held_ - 1);
            }
        }
        if (held_ == 0) return nullptr;
        if (watch_) watch_(first_, block_.data(), held_);
    }
    return block_.data() + static_cast<std::size_t>(n - first_) * kTestRecordLength;
}

bool TestRecordReader::ReadTest(int n, TestBytes& bytes)
{
    const std::uint8_t* held = Held(n);
    // A record the run did not bring is read on its own: its failure is
    // the one a record-by-record reading reports.
    if (held == nullptr) return ReadBytes(unit_, n, bytes);
    std::copy_n(held, kTestRecordLength, bytes.begin());
    return true;
}

void TestRecordReader::WatchRuns(std::function<void(int first, const std::uint8_t* bytes, int count)> watch)
{
    watch_ = std::move(watch);
}

int TestRecordReader::PropEntry(std::int32_t key)
{
    return propEntries_.Find(key);
}

const PropBytes* TestRecordReader::PropBytesOf(int n)
{
    auto kept = props_.find(n);
    if (kept == props_.end()) {
        // A prop record that cannot be read is tried again, with its box,
        // whenever a test asks for it.
        PropBytes bytes;
        if (!ReadPropBytes(n, bytes)) return nullptr;
        kept = props_.emplace(n, bytes).first;
    }
    return &kept->second;
}

void TestRecordReader::ReadProp(int n)
{
    if (const PropBytes* bytes = PropBytesOf(n)) TakePropBytes(*bytes);
}

int TestRecordReader::ReadUntilKey(std::int32_t key, int count)
{
    // What the records passed over left: the last of them (in the run held)
    // and the last prop read for them.  Decoding a record does not touch
    // the test's series, so the two are put in the buffers together, before
    // the run moves on, before a record is decoded and at the end.
    const std::uint8_t* passedTest = nullptr;
    const PropBytes* passedProp = nullptr;
    auto showPassed = [&] {
        if (passedTest != nullptr) {
            TestBytes bytes;
            std::copy_n(passedTest, kTestRecordLength, bytes.begin());
            UnpackTest(bytes, TestBuffer);
            TestBuffer.CalcShaftAngle = 0;
            passedTest = nullptr;
        }
        if (passedProp != nullptr) {
            TakePropBytes(*passedProp);
            TestBuffer.Series = PropBuffer.Series;
            passedProp = nullptr;
        }
    };
    for (int n = 1; n <= count; ++n) {
        if (n < first_ || n >= first_ + held_) showPassed();
        const std::uint8_t* held = core::LogEnabled ? nullptr : Held(n);
        if (held == nullptr || static_cast<std::int32_t>(platform::GetLe32(held)) == key) {
            showPassed();
            bool propMissing = false;
            Read(n, propMissing);
            if (TestBuffer.I == key) return n;
            continue;
        }
        // The record as ReadTestRecordBy takes it, without decoding it.
        core::OkFlag = true;
        passedTest = held;
        const auto propKey = static_cast<std::int32_t>(platform::GetLe32(held + kTestPropKeyAt));
        const int entry = PropEntry(propKey);
        if (propKey == 0 || entry == 0) continue;
        const PropBytes* prop = PropBytesOf(PropList.RecordNumbers[static_cast<std::size_t>(entry - 1)]);
        if (prop != nullptr) passedProp = prop;
    }
    showPassed();
    return 0;
}

void WriteTestRecord(int n, int unit)
{
    if (!WriteBytes(unit, n, PackTest(TestBuffer))) core::OkFlag = false;
}

std::string BackupPathOfUnit(int unit)
{
    if (unit <= 0) return {};
    if (unit == HullUnit) return platform::TrimRight(core::FolderPaths.Hulls) + kHullBackupFile;
    if (unit == MotorUnit) return platform::TrimRight(core::FolderPaths.Motors) + kMotorBackupFile;
    if (unit == PropUnit) return platform::TrimRight(core::FolderPaths.Props) + kPropBackupFile;
    if (unit == TestUnit) {
        // test.dat connected by a relinking while no tests database is open
        // (its name "N/A") has its backup all the same: the note of its
        // writes goes beside test.bak, where its next opening looks.
        const std::string name = platform::TrimRight(TestDbName);
        return platform::TrimRight(core::FolderPaths.Test) + BackupNameOf(name == "N/A" ? kTestDbFile : name);
    }
    return {};
}

int RecordLengthOfUnit(int unit)
{
    if (unit <= 0) return 0;
    if (unit == HullUnit) return kHullRecordLength;
    if (unit == MotorUnit) return kMotorRecordLength;
    if (unit == PropUnit) return kPropRecordLength;
    if (unit == TestUnit) return kTestRecordLength;
    return 0;
}

int RefusedReadReason(int unit, int n)
{
    // The file layer keeps no reason for a failed read of a record; the
    // system's is still in errno, which nothing after the read's call set.
    const int error = errno;
    if (n < 1 || n > platform::DirectRecordCount(unit)) return 0;
    return error != 0 ? error : EIO;
}

void ReportRefusedRead(const std::string& path, int n, int reason)
{
    platform::ShowMessageBox(
        std::string(core::Tr("Файл базы данных не удаётся прочитать:\r", "The database file cannot be read:\r")) +
            path + core::ReasonLine(reason) +
            std::string(core::Tr("\rСистема отказала в чтении его записи ", "\rThe system refused to read its record ")) +
            std::to_string(n) + std::string(core::Tr(". Файл не изменён.", ". The file is not changed.")),
        std::string(core::Tr(core::kErrorCaption)), platform::MsgButtons::Ok, platform::MsgIcon::Stop);
}

RecordRewrite::RecordRewrite(int unit, RewriteWindows windows)
    : unit_(unit), length_(RecordLengthOfUnit(unit)), windows_(windows), backup_(BackupPathOfUnit(unit))
{
    const int count = platform::UnitIsOpen(unit) ? platform::DirectRecordCount(unit) : 0;
    placeOf_.assign(static_cast<std::size_t>(std::max(count, 0)) + 1, -1);
}

void RecordRewrite::Expect(std::size_t records)
{
    // No more than the file holds: a sample may name a record twice.
    records = std::min(records, placeOf_.size() - 1);
    records_.reserve(records);
    bytes_.reserve(records * static_cast<std::size_t>(std::max(length_, 0)));
    if (WriteAheadNotes) changes_.reserve(records);
}

RecordRewrite::~RecordRewrite()
{
    if (!written_ || backup_.empty()) return;
    try {
        EndWriteAhead(backup_);
    } catch (const std::bad_alloc&) {
        // No room to write the note: it is known to be behind the entries,
        // and the unit's next sync writes it.
    }
}

void RecordRewrite::Plan(int n, const std::uint8_t* bytes, const std::uint8_t* before)
{
    if (n <= 0 || length_ <= 0) return;
    const auto length = static_cast<std::size_t>(length_);
    if (static_cast<std::size_t>(n) >= placeOf_.size()) placeOf_.resize(static_cast<std::size_t>(n) + 1, -1);
    int& place = placeOf_[static_cast<std::size_t>(n)];
    // Only the note needs the change; unknown ones are found when the
    // records are written (the file holds the bytes before until then).
    PlannedChange change;
    if (WriteAheadNotes && before != nullptr)
        change = ChangeOf(before, bytes, length, changes_.empty() ? PlannedChange{} : changes_.back());
    if (place >= 0) {
        std::copy(bytes, bytes + length, bytes_.begin() + static_cast<long>(static_cast<std::size_t>(place) * length));
        if (WriteAheadNotes) changes_[static_cast<std::size_t>(place)] = change;
        return;
    }
    place = static_cast<int>(records_.size());
    records_.push_back(n);
    bytes_.insert(bytes_.end(), bytes, bytes + length);
    if (WriteAheadNotes) changes_.push_back(change);
    // The records known since the last planned one: kept when the window
    // that Write will make takes them in, else let go.  They save a read of
    // the window, not a call of their own: no more of them are kept than
    // bytes planned, so that a few tests spread over a large file do not
    // hold the file's records between them (the window reads those).
    if (lastPlanned_ > 0 && n > lastPlanned_ && Joins(windowFirst_, lastPlanned_, n)) {
        if (knownBytes_.size() + pendingBytes_.size() > bytes_.size()) pending_.clear();
        for (std::size_t k = 0; k < pending_.size(); ++k) {
            knownAt_[pending_[k]] = knownBytes_.size();
            knownBytes_.insert(knownBytes_.end(), pendingBytes_.begin() + static_cast<long>(k * length),
                               pendingBytes_.begin() + static_cast<long>((k + 1) * length));
        }
    } else {
        windowFirst_ = n;
    }
    lastPlanned_ = std::max(lastPlanned_, n);
    pending_.clear();
    pendingBytes_.clear();
}

bool RecordRewrite::Joins(int first, int last, int n) const
{
    const auto length = static_cast<std::size_t>(length_);
    const auto maxRecords = static_cast<int>(std::max<std::size_t>(kPieceBytes / length, 1));
    const auto maxGap = static_cast<int>(kGapBytes / length);
    if (n - first >= maxRecords) return false;
    if (n == last + 1 || windows_ == RewriteWindows::Pieces) return true;
    return n - last - 1 <= maxGap;
}

void RecordRewrite::Know(int n, const std::uint8_t* bytes)
{
    if (n <= lastPlanned_ || length_ <= 0 || records_.empty()) return;
    const auto length = static_cast<std::size_t>(length_);
    // More records than a window takes in between two planned ones: none
    // of them will be.
    if (pending_.size() * length >= kGapBytes) return;
    pending_.push_back(n);
    pendingBytes_.insert(pendingBytes_.end(), bytes, bytes + length);
}

void RecordRewrite::PlanTest(int n)
{
    if (length_ != kTestRecordLength) return;
    const TestBytes bytes = PackTest(TestBuffer);
    // The record was read last: the file holds those bytes until the
    // records are written.
    const bool justRead = t_lastTestRead.unit == unit_ && t_lastTestRead.record == n;
    Plan(n, bytes.data(), justRead ? t_lastTestRead.bytes.data() : nullptr);
}

bool RecordRewrite::LastTestRead(int unit, int n, TestBytes& bytes)
{
    if (unit <= 0 || t_lastTestRead.unit != unit || t_lastTestRead.record != n) return false;
    bytes = t_lastTestRead.bytes;
    return true;
}

bool RecordRewrite::Written(int n) const
{
    if (n <= 0 || static_cast<std::size_t>(n) >= placeOf_.size()) return false;
    const int place = placeOf_[static_cast<std::size_t>(n)];
    return place >= 0 && static_cast<std::size_t>(place) < writtenRecords_.size() &&
           writtenRecords_[static_cast<std::size_t>(place)];
}

bool RecordRewrite::Write(const std::function<bool(int n)>& failed)
{
    t_stoppedForItsNote = false;
    writtenRecords_.assign(records_.size(), false);
    if (records_.empty()) return true;
    // Nothing goes into a database file that another program deleted,
    // replaced or cut while it was open.
    refused_ = DatabaseChangedUnderneath(unit_);
    if (refused_) return false;
    const auto length = static_cast<std::size_t>(length_);
    // The records go in record order, in windows of up to kPieceBytes: a
    // window runs from one planned record to a later one, over the records
    // between them when they are few, which are written again with the
    // bytes the file holds (the same bytes, so no write of them can tear
    // them, and the note needs no entry for them).  A window takes in the
    // records of a gap of up to kGapBytes (Joins), which cost less than the
    // calls of a window of their own: planned records farther apart each go
    // on their own, at most one window for each kGapBytes of the file.
    std::vector<std::size_t> order(records_.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    if (!std::is_sorted(records_.begin(), records_.end()))
        std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) { return records_[a] < records_[b]; });
    const auto recordAt = [this, &order](std::size_t i) { return records_[order[i]]; };
    const int fileCount = platform::DirectRecordCount(unit_);
    // The window that begins with the i-th planned record in record order:
    // its last record, and the place in order after its planned records.
    // The records between two planned ones must be records of the file.
    const auto windowFrom = [&](std::size_t i, int& last) {
        const int first = recordAt(i);
        last = first;
        std::size_t end = i + 1;
        for (; end < order.size(); ++end) {
            const int n = recordAt(end);
            if (!((n == last + 1 || n - 1 <= fileCount) && Joins(first, last, n))) break;
            last = n;
        }
        return end;
    };
    if (!backup_.empty() && WriteAheadNotes && changes_.size() == records_.size()) {
        // The changes that the planning could not find are found now; a
        // record that cannot be read (or lies past the end) gets no entry.
        const auto readBefore = [this, length](int n, std::uint8_t* at) {
            return platform::ReadDirectRecord(unit_, n, at, length);
        };
        std::vector<std::uint8_t> before(length);
        for (std::size_t k = 0; k < records_.size(); ++k) {
            if (changes_[k].known) continue;
            const std::uint8_t* after = bytes_.data() + k * length;
            changes_[k] = ChangeOf(readBefore(records_[k], before.data()) ? before.data() : after, after, length,
                                   k == 0 ? PlannedChange{} : changes_[k - 1]);
        }
        // Without the note none of them is written.
        if (!NoteWriteAheadBatch(backup_, length_, records_, changes_, bytes_.data(), readBefore,
                                 [this](int n, const std::uint8_t* after) {
                                     return EndsAsAZeroedTail(unit_, n, after, length_);
                                 },
                                 followsChange_)) {
            TellNoteNotWritten(unit_, backup_, platform::LastWriteError());
            return false;
        }
    }
    // From here the note's entries end with the rewrite, however it ends.
    written_ = true;
    // All that the writing needs is taken before the first write: a refused
    // allocation stops the rewrite before it, never half way through the
    // records (a window that cannot be read, the only change of plan, makes
    // smaller windows).
    std::size_t widest = 0;
    std::size_t covered = 0;
    for (std::size_t i = 0; i < order.size();) {
        int last = 0;
        const std::size_t end = windowFrom(i, last);
        const auto count = static_cast<std::size_t>(last - recordAt(i) + 1);
        widest = std::max(widest, count);
        covered += count;
        i = end;
    }
    // Not cleared: every byte of a window is a planned record's, a known
    // one's or read from the file before it is written.
    std::vector<std::uint8_t> window(widest * length);
    const platform::TransferRoom room(widest * length);
    if (!backup_.empty()) ExpectRecordsWritten(backup_, records_.size(), recordAt(order.size() - 1));
    KnownRecords* const known = KnownRecordsOfUnit(unit_);
    if (known != nullptr) known->ExpectWrites(covered, recordAt(order.size() - 1));
    bool all = true;
    std::size_t i = 0;
    while (i < order.size()) {
        const int first = recordAt(i);
        int last = first;
        std::size_t end = windowFrom(i, last);
        const auto count = static_cast<std::size_t>(last - first + 1);
        // The records between the planned ones: taken from those known
        // when all are, else read in one piece (the planned ones past the
        // end of the file are not read).  A window that cannot be read
        // takes its first record alone.
        bool betweenKnown = count != end - i;
        for (int n = first + 1; betweenKnown && n < last; ++n)
            betweenKnown = placeOf_[static_cast<std::size_t>(n)] >= 0 || knownAt_.count(n) != 0;
        if (betweenKnown) {
            for (int n = first + 1; n < last; ++n) {
                if (placeOf_[static_cast<std::size_t>(n)] >= 0) continue;
                std::copy_n(knownBytes_.data() + knownAt_[n], length,
                            window.begin() + static_cast<long>(static_cast<std::size_t>(n - first) * length));
            }
        } else if (count != end - i) {
            const int inFile = std::min(last, fileCount) - first + 1;
            if (inFile > 0 && platform::ReadDirectRecords(unit_, first, inFile, window.data(), count * length) < inFile) {
                last = first;
                end = i + 1;
            }
        }
        for (std::size_t k = i; k < end; ++k)
            std::copy_n(bytes_.data() + order[k] * length, length,
                        window.begin() + static_cast<long>(static_cast<std::size_t>(recordAt(k) - first) * length));
        std::size_t next = i;  // the first planned record of the window not yet written
        int from = first;
        while (from <= last) {
            const int run = last - from + 1;
            int refused = 0;
            const int done = WriteKnownPlaces(unit_, known, length_, from, run,
                                              window.data() + static_cast<std::size_t>(from - first) * length, refused);
            // A place of the window holds other bytes than the program left
            // there (another program wrote the file): the rest is not written.
            if (refused != 0) {
                TellWriteRefused(unit_);
                refused_ = true;
                return false;
            }
            for (; next < end && recordAt(next) < from + done; ++next) {
                // Every record kind begins with its 32-bit key.  A command
                // that rewrites many records keeps no copies of them: it
                // holds every new record once already, and may be given
                // again.
                const auto key = static_cast<std::int32_t>(platform::GetLe32(bytes_.data() + order[next] * length));
                if (!backup_.empty())
                    NoteRecordWritten(backup_, length_, recordAt(next), key, unit_ != TestUnit, nullptr);
                writtenRecords_[order[next]] = true;
            }
            if (done == run) break;
            const int failing = from + done;
            if (next < end && recordAt(next) == failing) {
                const auto key = static_cast<std::int32_t>(platform::GetLe32(bytes_.data() + order[next] * length));
                ReportDamagedRecord(unit_, length_, key);
                all = false;
                ++next;
                if (!failed(failing)) return all;
            }
            // A record between planned ones that failed holds its own bytes
            // whatever part of them reached the disk: the writing goes on
            // from the next planned record.
            if (next == end) break;
            from = recordAt(next);
        }
        i = end;
    }
    return all;
}

bool ReplaceWithCopy(int unit, const std::string& target, bool written, int& reason, platform::FileRights rights)
{
    if (!written) {
        platform::CloseAndRemove(unit);
        return false;
    }
    if (platform::CloseAndReplace(unit, target, rights)) return true;
    reason = platform::LastWriteError();
    return false;
}

int WriteRecordRun(int unit, int length, int first, const std::uint8_t* bytes, int count)
{
    if (length <= 0 || first < 1 || count < 1 || bytes == nullptr) return 0;
    const int piece = static_cast<int>(std::max<std::size_t>(kPieceBytes / static_cast<std::size_t>(length), 1));
    int written = 0;
    while (written < count) {
        const int run = std::min(piece, count - written);
        const int done = platform::WriteDirectRecords(unit, first + written, run,
                                                      bytes + static_cast<std::size_t>(written) * static_cast<std::size_t>(length),
                                                      static_cast<std::size_t>(run) * static_cast<std::size_t>(length));
        written += done;
        if (done < run) break;
    }
    return written;
}

namespace {

// Of the records the disk may have zeroed, those whose backup copy holds
// what they lost, and that are not held already: a record whose key is 0
// where the backup holds a record (a key there), or a live record whose end
// is zero bytes where its copy under the same key is not.  No command writes
// a key of 0: a new record gets a key from 1 up, and a removed one keeps
// its key.  A disk that lost what was there (a power failure, a failed
// copy, a damaged block) leaves zero bytes in blocks that need not line up
// with the records: the whole record, its start with the key, or its end
// and the next one's start.  Their backup copies become held, in one write
// of the note (noteReason: the system's reason when it could not be
// written; they are held for this run then).  Their numbers, in order, in
// `found`'s two lists.
int ZeroEnd(const std::uint8_t* bytes, int length);

ZeroedRecords HoldZeroedRecords(const std::string& backup, int unit, int length, const ZeroedRecords& found,
                                int& noteReason)
{
    noteReason = 0;
    ZeroedRecords held;
    if (found.heads.empty() && found.tails.empty()) return held;
    const auto size = static_cast<std::size_t>(length);
    const std::vector<int> already = HeldRecordNumbers(backup);
    const auto isHeld = [&already](int n) { return std::find(already.begin(), already.end(), n) != already.end(); };
    const int backupUnit = platform::FirstFreeUnit();
    std::vector<std::pair<int, std::int32_t>> holds;
    if (platform::OpenDirectFile(backupUnit, backup, length, platform::FileAccess::Read)) {
        // Many copies come in pieces of the backup, a few a call each.
        std::optional<platform::ReadAhead> ahead;
        if (found.heads.size() + found.tails.size() > 16) ahead.emplace(backupUnit);
        std::vector<std::uint8_t> copy(size);
        for (const int n : found.heads) {
            if (isHeld(n) || !platform::ReadDirectRecord(backupUnit, n, copy.data(), copy.size())) continue;
            const auto key = static_cast<std::int32_t>(platform::GetLe32(copy.data()));
            if (key == 0) continue;
            holds.emplace_back(n, key);
            held.heads.push_back(n);
        }
        std::vector<std::uint8_t> reread(size);
        for (const ZeroedRecords::Tail& t : found.tails) {
            // The program's own write since the backup was made: its end is
            // zero as the program wrote it.
            if (isHeld(t.record) || WrittenWithZeroEnd(backup, t.record, t.hash)) continue;
            if (!platform::ReadDirectRecord(backupUnit, t.record, copy.data(), copy.size())) continue;
            if (static_cast<std::int32_t>(platform::GetLe32(copy.data())) != t.key) continue;
            // A tail kept without its bytes is read again, and its zeros
            // counted when they were not.
            const std::vector<std::uint8_t>* bytes = &t.bytes;
            int zeros = t.zeros;
            if (bytes->empty()) {
                if (!platform::ReadDirectRecord(unit, t.record, reread.data(), reread.size())) continue;
                bytes = &reread;
                if (zeros == 0) zeros = ZeroEnd(reread.data(), length);
                if (zeros == 0) continue;
            }
            // The copy is the record but for its end: what the record holds
            // there now is not what the copy holds.
            const auto end = static_cast<long>(size) - zeros;
            if (bytes->size() != size || !std::equal(copy.begin(), copy.begin() + end, bytes->begin()) ||
                std::equal(copy.begin() + end, copy.end(), bytes->begin() + end))
                continue;
            holds.emplace_back(t.record, t.key);
            held.tails.push_back(t);
        }
        ahead.reset();
        platform::CloseUnit(backupUnit);
    }
    if (!holds.empty() && !HoldBackupRecords(backup, holds, false)) noteReason = platform::LastWriteError();
    return held;
}

// The same, the records looked for in the file.
ZeroedRecords HoldZeroedRecords(const std::string& backup, int unit, int length, int& noteReason)
{
    ZeroedRecords found;
    found.likelyTailsOnly = unit == TestUnit;
    const int count = platform::DirectRecordCount(unit);
    const auto size = static_cast<std::size_t>(length);
    // Read a piece at a time, as the other passes over a whole file.
    const int run = static_cast<int>(std::max<std::size_t>(kPieceBytes / size, 1));
    // Not cleared first: the reads fill what is looked at.
    const std::size_t room = size * static_cast<std::size_t>(std::min(run, std::max(count, 1)));
    const std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[room]);
    for (int first = 1; first <= count; first += run) {
        const int read = platform::ReadDirectRecords(unit, first, std::min(run, count - first + 1), bytes.get(), room);
        for (int k = 0; k < read; ++k) {
            const std::uint8_t* record = bytes.get() + static_cast<std::size_t>(k) * size;
            found.Look(first + k, record, length, RecordHash(record, size));
        }
        if (read < std::min(run, count - first + 1)) break;
    }
    found.EndOfFile(count);
    return HoldZeroedRecords(backup, unit, length, found, noteReason);
}

std::vector<int> TailRecords(const std::vector<ZeroedRecords::Tail>& tails)
{
    std::vector<int> numbers;
    for (const ZeroedRecords::Tail& t : tails) numbers.push_back(t.record);
    return numbers;
}

// One paragraph of the box of the zeroed records: the file, the records
// and what befell them (the list comes after the English lead-in, and
// before the Russian account), and where their last copies are.
std::string ZeroedParagraph(const std::string& path, const std::string& backup, const std::vector<int>& records,
                            const core::BiText& lead, const core::BiText& account)
{
    const std::string list = RecordNumbersText(records);
    return std::string(core::Tr("В файле\r", "In the file\r")) + path + std::string(core::Tr(lead)) + list +
           std::string(core::Tr(account)) +
           std::string(core::Tr("\rИх последние сохранённые копии - те же записи резервного файла\r",
                                "\rTheir last saved copies are the same records of the backup file\r")) +
           backup + " (" + list + ")";
}

// The box of the zeroed records: which, and where their last copies are.
void ReportZeroedRecords(const std::string& path, const std::string& backup, const ZeroedRecords& zeroed,
                         bool noted, int noteReason)
{
    std::string text;
    if (!zeroed.heads.empty())
        text += ZeroedParagraph(
            path, backup, zeroed.heads,
            {"\rзаписи ", "\rthese records hold nothing but zero bytes, or begin with them where their key was: "},
            {" состоят из одних нулевых байтов или начинаются с них на месте ключа: их содержимое было потеряно "
             "целиком или частично (например, при отключении питания или неудачном копировании).",
             ": what they held was lost, whole or in part (by a power failure or a failed copy, for instance)."});
    if (!zeroed.tails.empty())
        text += std::string(text.empty() ? "" : "\r") +
                ZeroedParagraph(path, backup, TailRecords(zeroed.tails),
                                {"\rзаписи ", "\rthese records end in zero bytes where their last saved copies do not: "},
                                {" заканчиваются нулевыми байтами там, где их последние сохранённые копии их не "
                                 "содержат: конец их содержимого был потерян (например, на повреждённом диске), или на "
                                 "место файла поставлена его более старая копия.",
                                 ": the end of what they held was lost (on a damaged disk, for instance), or an older "
                                 "copy of the file was put in its place."});
    if (!noted) text += NoteNotWrittenText(backup, noteReason);
    std::vector<int> all = zeroed.heads;
    const std::vector<int> tails = TailRecords(zeroed.tails);
    all.insert(all.end(), tails.begin(), tails.end());
    text += WholeListIfLong(zeroed.tails.empty() ? std::string(core::Tr(" Записи, обнулённые с начала, в файле ",
                                                                        " Records zeroed from their start in ")) +
                                                       path
                                                 : std::string(core::Tr(" Записи, обнулённые с начала или с конца, в файле ",
                                                                        " Records zeroed at their start or end in ")) +
                                                       path,
                            std::string(core::Tr(" Их копии - в ", " Their copies are in ")) + backup + ":", all);
    platform::ShowMessageBox(text, std::string(core::Tr(core::kErrorCaption)), platform::MsgButtons::Ok,
                             platform::MsgIcon::Stop);
}

}  // namespace

namespace {

// Whether a record may end in more zero bytes than those no field covers:
// a live record whose last byte a field covers is zero.  Every record
// begins with its key, and keeps its deleted flag in bit 0 of byte 4.  Most
// records, looked at once each in an opening, end here.
bool MayEndInZeros(const std::uint8_t* bytes, int length)
{
    if (length < 5 || (bytes[4] & 1) != 0) return false;
    const int used = UsedBytesOfRecord(length);
    return used >= 1 && bytes[used - 1] == 0;
}

// The zero bytes that end a live record, when more than the bytes no field
// covers (zero in every record); 0 otherwise, and for a deleted record.
int ZeroEnd(const std::uint8_t* bytes, int length)
{
    if (!MayEndInZeros(bytes, length)) return 0;
    const int used = UsedBytesOfRecord(length);
    // Counted a word a step from the end.
    int end = length;
    for (std::uint64_t word = 0; end >= 8; end -= 8) {
        std::memcpy(&word, bytes + end - 8, 8);
        if (word != 0) break;
    }
    while (end > 0 && bytes[end - 1] == 0) --end;
    const int zeros = length - end;
    return zeros > length - used ? zeros : 0;
}

// A record's end zeroed by the disk lies before the start of the next
// record zeroed in the same block, or at the file's end; or it took part of
// the record's last text (test.dat's Day, bytes 299-300), which holds no
// zero byte when typed.
constexpr int kLastTextByte = 300;

}  // namespace

void ZeroedRecords::Look(int n, const std::uint8_t* bytes, int length, std::uint64_t hash)
{
    const bool zeroHead = platform::GetLe32(bytes) == 0;
    // The record before, kept aside as a likely tail: one whose next
    // record's start the same block zeroed.
    if (pending_.record != 0 && pending_.record == n - 1 && zeroHead) TakePending();
    pending_.record = 0;
    if (zeroHead) {
        heads.push_back(n);
        return;
    }
    if (!MayEndInZeros(bytes, length)) return;
    const auto key = static_cast<std::int32_t>(platform::GetLe32(bytes));
    // test.dat: an end that took none of the last text's bytes is a likely
    // tail, kept aside without counting its zeros (counted, from the record
    // read again, when the next record proves it one).
    if (likelyTailsOnly && length > kLastTextByte && bytes[kLastTextByte] != 0) {
        pending_ = Pending{n, 0, key, hash};
        return;
    }
    const int zeros = ZeroEnd(bytes, length);
    if (zeros == 0) return;
    if (likelyTailsOnly && length - zeros > kLastTextByte) {
        pending_ = Pending{n, zeros, key, hash};
        return;
    }
    tails.push_back(Tail{n, zeros, key, std::vector<std::uint8_t>(bytes, bytes + length), hash});
}

void ZeroedRecords::EndOfFile(int count)
{
    if (pending_.record != 0 && pending_.record == count) TakePending();
    pending_.record = 0;
}

bool EndsAsAZeroedTail(int unit, int n, const std::uint8_t* bytes, int length)
{
    const int zeros = ZeroEnd(bytes, length);
    if (zeros == 0) return false;
    // test.dat's likely tails only (Look): one that took no text's bytes is
    // looked at only at the file's end.
    return unit != TestUnit || length - zeros <= kLastTextByte || n >= TestRecordCount;
}

int UsedBytesOfRecord(int length)
{
    switch (length) {
    case kHullRecordLength: return 167;
    case kMotorRecordLength: return 282;
    case kPropRecordLength: return 136;
    case kTestRecordLength: return 363;
    default: return length;
    }
}

namespace {

void FindCutWritesOf(int unit, const ZeroedRecords* found);
void ReportNotReached(int unit, const std::vector<int>& records);
void ReportCutWrites(int unit, const std::string& backup, const std::vector<CutRecord>& cut);

}  // namespace

void FindCutWrites(int unit)
{
    FindCutWritesOf(unit, nullptr);
}

void FindCutWrites(int unit, const ZeroedRecords& found)
{
    FindCutWritesOf(unit, &found);
}

namespace {

// found: what a pass over the whole file found, null when the file is to be
// read for it.
void FindCutWritesOf(int unit, const ZeroedRecords* found)
{
    const std::string backup = BackupPathOfUnit(unit);
    const int length = RecordLengthOfUnit(unit);
    if (backup.empty() || length <= 0) return;
    int noteReason = 0;
    const ZeroedRecords zeroed = found != nullptr ? HoldZeroedRecords(backup, unit, length, *found, noteReason)
                                                  : HoldZeroedRecords(backup, unit, length, noteReason);
    if (!zeroed.heads.empty() || !zeroed.tails.empty())
        ReportZeroedRecords(platform::UnitPath(unit), backup, zeroed, noteReason == 0, noteReason);
    std::vector<int> notReached;
    const std::vector<CutRecord> cut = TakeCutWrites(backup, unit, length, &notReached);
    if (!cut.empty()) ReportCutWrites(unit, backup, cut);
    if (!notReached.empty()) ReportNotReached(unit, notReached);
}

// A command stopped between its writes: the records it did not reach.
void ReportNotReached(int unit, const std::vector<int>& records)
{
    const std::string path = platform::UnitPath(unit);
    std::string text =
        std::string(core::Tr("Команда, переписывавшая записи файла\r", "A command that rewrote records of the file\r")) +
        path +
        std::string(core::Tr("\rбыла прервана (программа остановилась во время неё) и не дошла до записей ",
                             "\rwas cut short (the program stopped during it) before it reached records ")) +
        RecordNumbersText(records) +
        std::string(core::Tr(": они содержат то, что содержали до неё. Повторите команду.",
                             ": they hold what they held before it. Give the command once more."));
    if (unit == TestUnit)
        text += std::string(core::Tr("\rЗамеры, которые ещё называют корпус, мотор или винт прежним именем, "
                                     "переименует команда Замеры > Обновить базу.",
                                     "\rTests that still name a hull, motor or prop by its old name are renamed by "
                                     "Tests > Update Database."));
    text += WholeListIfLong(std::string(core::Tr(" Прерванная команда не дошла до записей файла ",
                                                 " A command cut short did not reach records of ")) +
                                path,
                            "", records);
    platform::ShowMessageBox(text, std::string(core::Tr(core::kWarningCaption)), platform::MsgButtons::Ok,
                             platform::MsgIcon::Exclamation);
}

// The box of the records a write cut short may have torn.
void ReportCutWrites(int unit, const std::string& backup, const std::vector<CutRecord>& cut)
{
    std::vector<int> kept;
    std::vector<int> bare;
    for (const CutRecord& c : cut) (c.backupHasCopy ? kept : bare).push_back(c.record);
    std::vector<int> all = kept;
    all.insert(all.end(), bare.begin(), bare.end());
    const std::string path = platform::UnitPath(unit);
    std::string text = std::string(core::Tr("Запись в файл\r", "A write to the file\r")) + path +
                       std::string(core::Tr("\rбыла прервана (программа остановилась во время неё).\rМогли быть "
                                            "повреждены записи ",
                                            "\rwas cut short (the program stopped during it).\rThese records may "
                                            "have been damaged: ")) +
                       RecordNumbersText(all) + ".";
    if (!kept.empty())
        text += std::string(core::Tr("\rИх последние сохранённые копии - те же записи резервного файла\r",
                                     "\rTheir last saved copies are the same records of the backup file\r")) +
                backup + " (" + RecordNumbersText(kept) + ")";
    if (!bare.empty())
        text += std::string(core::Tr("\rРезервный файл не содержит сохранённых копий записей ",
                                     "\rThe backup file holds no saved copy of records ")) +
                RecordNumbersText(bare) + ":\r" + backup;
    // A batch may name thousands: the box names the first ones, the log
    // all of them.
    if (all.size() > kRecordsNamed) {
        std::vector<std::string> lines;
        lines.push_back(std::string(core::Tr(" Прервана запись в файл ", " A write was cut short: ")) + path);
        if (!kept.empty())
            AddRecordListLines(lines,
                               std::string(core::Tr(" Могли быть повреждены записи (копии в ",
                                                    " Records that may have been damaged (copies in ")) +
                                   backup + "):",
                               kept);
        if (!bare.empty())
            AddRecordListLines(lines,
                               std::string(core::Tr(" Могли быть повреждены записи (без копий):",
                                                    " Records that may have been damaged (no copies):")),
                               bare);
        if (WriteListToLog(lines)) text += WholeListText();
    }
    platform::ShowMessageBox(text, std::string(core::Tr(core::kErrorCaption)), platform::MsgButtons::Ok,
                             platform::MsgIcon::Stop);
}

}  // namespace

std::string NoteNotWrittenText(const std::string& backup, int reason)
{
    return std::string(core::Tr("\rНе удалось записать заметку, сохраняющую эту копию:\r",
                                "\rThe note that keeps this copy could not be written:\r")) +
           HoldNotePath(backup) + core::ReasonLine(reason) +
           std::string(core::Tr("\rСкопируйте резервный файл в другое место до нового запуска программы.",
                                "\rCopy the backup file aside before the program is started again."));
}

void ReportRecordNotSaved(const std::string& path, int unit)
{
    // A database closed by the write: the box of the change another
    // program made has said why.  A write not made for its note: that box
    // has.
    if (unit <= 0 || !platform::UnitIsOpen(unit) || t_stoppedForItsNote) return;
    platform::ShowMessageBox(
        std::string(core::Tr("Запись не сохранена: ошибка записи в файл базы данных\r",
                             "The record was not saved: the database file could not be written\r")) +
            platform::TrimRight(path) + " ",
        std::string(core::Tr(core::kErrorCaption)), platform::MsgButtons::Ok, platform::MsgIcon::Stop);
}

bool SyncRecords(int unit)
{
    if (SyncRecordsBeforeClosing(unit)) return true;
    if (!ReopenAfterFailedSync(unit) && unit == TestUnit) {
        platform::CloseUnit(unit);
        ConnectTestFile();
    }
    return false;
}

bool SyncRecordsBeforeClosing(int unit)
{
    const std::string backup = BackupPathOfUnit(unit);
    if (platform::SyncUnit(unit)) {
        if (!backup.empty()) RecordsSynced(backup, true);
        return true;
    }
    const int syncReason = platform::LastWriteError();
    // The backup's copies of the records whose changes may be lost are held
    // before the database is read again.
    const bool noted = backup.empty() || RecordsSynced(backup, false);
    const int noteReason = platform::LastWriteError();
    std::string text = std::string(core::Tr("Файл не удалось записать на диск:\r",
                                            "The file could not be written to the disk:\r")) +
                       platform::UnitPath(unit) + core::ReasonLine(syncReason) +
                       std::string(core::Tr("\rПоследние изменения в нём могли быть потеряны.",
                                            "\rIts latest changes may have been lost."));
    if (!backup.empty())
        text += std::string(core::Tr("\rРезервная копия:\r", "\rBackup copy:\r")) + backup;
    if (!noted) text += NoteNotWrittenText(backup, noteReason);
    platform::ShowMessageBox(text, std::string(core::Tr(core::kErrorCaption)), platform::MsgButtons::Ok,
                             platform::MsgIcon::Stop);
    return false;
}

void RewriteMotorBase()
{
    RecordRewrite rewrite(MotorUnit);
    bool allOk = core::OkFlag;
    for (int n = 1; n <= MotorRecordCount; ++n) {
        core::OkFlag = true;
        ReadMotorRecord(n);
        // Writing after a failed read would put the previous record's data
        // over this one.
        if (core::OkFlag) rewrite.Plan(n, PackMotor(MotorBuffer).data());
        allOk = allOk && core::OkFlag;
    }
    allOk = rewrite.Write([](int) { return true; }) && allOk;
    core::OkFlag = SyncRecords(MotorUnit) && allOk;
}

}  // namespace records
