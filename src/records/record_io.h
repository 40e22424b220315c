// Reading and writing one record of a database file by record number.
//
// The hull, motor and prop readers read the open database (HullUnit,
// MotorUnit, PropUnit); the writers and the test reader take the unit, so the
// same routine writes a backup copy or reads the reference copy of the tests.
// Success and failure go through core::OkFlag: the hull, motor and prop
// readers and all writers leave it alone on success and clear it on failure;
// ReadTestRecord sets it at its start.  A record that cannot be read shows the
// corrupt-record message box.  The hull, motor and prop readers load only
// what the program knows at the place (known_records.h): other bytes there
// (another program changed the file) load nothing, show no box and make the
// database's list stale, to be listed again.  A failed write shows nothing, unless it left the
// record damaged (its old bytes could not be put back): then a box names the
// record, the file and the backup, and says whether the backup holds the
// record's last good copy.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/files.h"
#include "records/backup_holds.h"
#include "records/records.h"

namespace records {

struct RecordList;

// Record n of the hull database into HullBuffer and HullSpecs.
void ReadHullRecord(int n);
// HullBuffer and HullSpecs as record n of the hull-format file on the unit.
void WriteHullRecord(int n, int unit);
void ReadMotorRecord(int n);
void WriteMotorRecord(int n, int unit);
void ReadPropRecord(int n);
void WritePropRecord(int n, int unit);
// Record n of the tests-format file on the unit into TestBuffer, then the
// test's prop looked up in PropList: found, PropBuffer holds it and
// TestBuffer.Series takes its Series; not found, propMissing is set and
// PropBuffer is left alone.
void ReadTestRecord(int n, int unit, bool& propMissing);
void WriteTestRecord(int n, int unit);
// The backup copy of the database open on the unit (AllHulls.bak and its
// twins, the backup of the tests database); empty for any other unit.
std::string BackupPathOfUnit(int unit);
// The record length of the database open on the unit; 0 for any other unit.
int RecordLengthOfUnit(int unit);
// A command that rewrites many records of a database in place plans them
// first and then writes them all under one write-ahead note (backup_holds.h)
// that holds the bytes before and after of every record it changes: one
// note write for the command, not one per record, and a record found whole
// after a crash, old or new, gives no alarm.  The command syncs the unit
// after Write, which ends the note's entries; they also go when the
// command ends having written nothing.
// The records a command moves go to and from the disk in pieces of up to
// this many bytes (one read or write call each), so that a folder on a
// network share, where every call costs milliseconds, costs a command
// calls by its bytes, not by its records.
constexpr std::size_t kPieceBytes = std::size_t{1} << 20;
// A rewrite of records here and there writes the records between two of
// them again, with their own bytes, in the same piece, when they are no
// more than this many bytes: on a network share a call costs some
// milliseconds, in which the share moves a few hundred KiB, so a gap of
// this size costs less written (and read) than a window of its own, whose
// read and write are two calls more; on a local disk 256 KiB take well
// under a millisecond.  Records this far apart at the least make at most
// one window for each 256 KiB of a file (80 for the 20 MB of 50 000
// trials), however many records change.
constexpr std::size_t kGapBytes = std::size_t{256} << 10;
// Writes count records (count record lengths of length bytes at bytes) as
// records first, first + 1, ... of the file on the unit, in pieces of up to
// kPieceBytes, as one write after the other of each record would, stopping
// at the first that fails: returns how many were written.  For a file
// written whole (a backup copy, a rebuilt file), which needs no write-ahead
// note and whose failed writes no box names.
int WriteRecordRun(int unit, int length, int first, const std::uint8_t* bytes, int count);

// Puts a copy written on `unit` (a file made new for it: FileAccess::
// CreateNew) in place of `target` (platform::CloseAndReplace).  False when
// `written` is false on entry or any step fails; the copy is then removed
// and `reason` holds the system's reason (as given on entry when `written`
// was false).
bool ReplaceWithCopy(int unit, const std::string& target, bool written, int& reason,
                     platform::FileRights rights = platform::FileRights::System);
// How far a window of RecordRewrite::Write reaches over the records between
// planned ones, which it writes again with their own bytes.
enum class RewriteWindows {
    // Those of no gap above kGapBytes (test.dat, large, with records
    // changed here and there: a prop's or a hull's tests spread over years
    // of trials).
    Sparing,
    // Any of them, up to a piece: a small file whose many changed records
    // lie spread over it (the prop database) costs a call a piece, not a
    // call for every few records.
    Pieces,
};
// Called right after a read of record n of the unit failed: the system's
// reason when the file holds that record whole, so that the system refused
// the read (a disk's error; a network mount that cannot read a file it
// opened to write); 0 when the record is not there whole (a short file, a
// place past its end), which no read could give.
int RefusedReadReason(int unit, int n);
// The box of such a read: the database file at path, the system's reason
// and the record; the file is not called damaged or empty.
void ReportRefusedRead(const std::string& path, int n, int reason);

class RecordRewrite {
public:
    explicit RecordRewrite(int unit, RewriteWindows windows = RewriteWindows::Sparing);
    ~RecordRewrite();
    RecordRewrite(const RecordRewrite&) = delete;
    RecordRewrite& operator=(const RecordRewrite&) = delete;

    // At most this many records will be planned (a sample written back):
    // room for them at once, so that none is copied as the plan grows.
    // Without it the plan grows as records come, and a few records planned
    // in a large file hold room for those few only.
    void Expect(std::size_t records);
    // Record n of the unit's database is to take the bytes (one record of
    // the unit); a record planned again takes the later bytes, in its first
    // place in the order.  before: the bytes the file holds there now, when
    // the caller has them (null: read when the records are written).
    void Plan(int n, const std::uint8_t* bytes, const std::uint8_t* before = nullptr);
    // TestBuffer as record n (the tests database); when record n was the
    // test record read last, its bytes as read are its bytes before.
    void PlanTest(int n);
    // Record n (not planned) holds these bytes and keeps them until the
    // records are written: a caller that read it and leaves it as it is
    // says so, and a window over it then takes them from here instead of
    // reading the file again.  For a caller that plans in record order;
    // only the records that a window may take in (between two planned
    // ones, few) are kept.
    void Know(int n, const std::uint8_t* bytes);
    // The bytes of test record n of the unit as this thread's last test
    // read found them (the bytes before of a plan made later, after other
    // reads); false when that read was of another record or failed.
    static bool LastTestRead(int unit, int n, std::array<std::uint8_t, kTestRecordLength>& bytes);
    // The rewrite carries on a change already stored in another file (the
    // relinking of the tests after a hull, motor or prop was saved): its
    // note says so, so that were the program stopped before it wrote any
    // record, the next opening still names the records it did not reach.
    void FollowsStoredChange() { followsChange_ = true; }
    std::size_t Planned() const { return records_.size(); }
    // Whether planned record n reached the file with its planned bytes in
    // the last Write (a write refused, failed or not reached: false).
    bool Written(int n) const;
    // Notes the planned records in one note and writes them in record
    // order, in pieces of many records (kPieceBytes).  A record whose write
    // fails is reported as a record writer reports it, then failed(n) says
    // whether to go on with the next.  True when every write succeeded.
    // When the note cannot be written none is written: a box names the
    // note and the system's reason, and false.
    bool Write(const std::function<bool(int n)>& failed);
    // Whether the last Write stopped for a change another program made to
    // the file (DatabaseChangedUnderneath): its box has told, the database
    // is closed, and nothing more was written.
    bool Refused() const { return refused_; }

private:
    int unit_ = 0;
    int length_ = 0;
    RewriteWindows windows_ = RewriteWindows::Sparing;
    std::string backup_;
    bool written_ = false;
    bool refused_ = false;
    bool followsChange_ = false;
    std::vector<int> records_;
    // Of each planned record (as records_): written by the last Write.
    std::vector<bool> writtenRecords_;
    std::vector<std::uint8_t> bytes_;
    // How each planned record changes (for the note), found as it is
    // planned when its bytes before are at hand, else as it is written.
    std::vector<PlannedChange> changes_;
    // The place of each record number in records_; -1 when not planned.
    std::vector<int> placeOf_;
    // The records known (Know) between planned ones: their bytes, each
    // record's offset among them.  Those known since the last record
    // planned wait in pending_ until a later record is planned.
    std::vector<std::uint8_t> knownBytes_;
    std::unordered_map<int, std::size_t> knownAt_;
    std::vector<int> pending_;
    std::vector<std::uint8_t> pendingBytes_;
    // The window that Write will make of the records planned so far, when
    // they came in record order: its first record and its last.  Only the
    // records known inside it are kept.
    int lastPlanned_ = 0;
    int windowFirst_ = 0;
    // Whether a window from planned record first to planned record last
    // takes in record n > last as well.
    bool Joins(int first, int last, int n) const;
};
// What a pass over every record of a database file found of the records a
// disk may have zeroed in part: those whose key is 0, and the live ones
// that end in zero bytes past the bytes no field covers (with that run's
// length, their key and bytes), each in record order.  A record whose end
// the disk zeroed is its backup copy but for zero bytes where the copy has
// others; one saved since the copy was made differs before its end too
// (its stamp, its edits), and is not taken for one.
struct ZeroedRecords {
    struct Tail {
        int record = 0;
        int zeros = 0;
        std::int32_t key = 0;
        // The record as its backup copy would hold it, had the copy been
        // made from the record as it is: the bytes read, or the record
        // writer's bytes after the reader's fix-ups for a backup written
        // from the buffer.  Empty for a tail that a later record proved
        // one (test.dat's): the record is read again when its copy is, and
        // its zeros counted then where they are 0 here.
        std::vector<std::uint8_t> bytes;
        // The RecordHash of the bytes read: the program's own write of
        // them is known by it (WrittenWithZeroEnd of backup_holds.h).
        std::uint64_t hash = 0;
    };
    std::vector<int> heads;
    std::vector<Tail> tails;
    // test.dat, too large to read its backup at every opening: only the
    // tails a damaged block leaves (before a zeroed head, or at the end of
    // the file) or that took a text's bytes are kept.
    bool likelyTailsOnly = false;
    // Takes record n's bytes (one record of length bytes), whose RecordHash
    // is hash, into the lists; the records come in order.
    void Look(int n, const std::uint8_t* bytes, int length, std::uint64_t hash);
    // The file ends after record count.
    void EndOfFile(int count);

private:
    // A likely tail kept aside until the next record (record 0: none),
    // without its bytes, so that looking at a file allocates nothing a
    // record.
    struct Pending {
        int record = 0;
        int zeros = 0;  // 0: not counted yet
        std::int32_t key = 0;
        std::uint64_t hash = 0;
    };
    Pending pending_;
    void TakePending() { tails.push_back(Tail{pending_.record, pending_.zeros, pending_.key, {}, pending_.hash}); }
};
// Whether a record of these bytes, written at place n of the database open
// on the unit, ends in zero bytes that an opening looking for ends a disk
// zeroed would look at (ZeroedRecords::Look): its writer notes it as its
// own (backup_holds.h), so that no restart takes it for damage.
bool EndsAsAZeroedTail(int unit, int n, const std::uint8_t* bytes, int length);
// The bytes of a record of the given length that its fields cover (the hull
// 167 of 192, the motor 282 of 300, the prop 136 of 150, the test 363 of
// 400); the rest is zero in every record.
int UsedBytesOfRecord(int length);
// At an opening of the database open on the unit: the records that a write
// the program did not live to finish may have torn, and the records the disk
// zeroed in part where the backup holds what they lost, keep their backup
// copies (backup_holds.h), and one box names them, the file and the backup.
void FindCutWrites(int unit);
// The same, handed what a pass that has just read every record of the unit
// found, which then need not be looked for in the file again.
void FindCutWrites(int unit, const ZeroedRecords& found);
// The words added to a box that names a backup's copy when the note that
// keeps that copy through a restart could not be written.
std::string NoteNotWrittenText(const std::string& backup, int reason);
// The box of a record that could not be written: not saved, naming the
// database file.  unit: the database's unit after the write; none when a
// change another program made closed the database (its own box has told),
// nor after a write not made because its write-ahead note could not be
// written (its box has told that nothing was written).
void ReportRecordNotSaved(const std::string& path, int unit);
// Puts what was written on a database unit onto the disk.  False after a box
// that names the file and its backup: its latest changes may be lost.  The
// unit keeps that failure (a second sync would not see again the pages the
// kernel could not write), so the box comes once: the unit is closed and the
// database opened again from the disk (the hull, motor or prop database by
// ReopenAfterFailedSync; test.dat reconnected on TestUnit).  The next write
// then works on what the disk holds.  OkFlag is left as it was.
bool SyncRecords(int unit);
// SyncRecords for a caller that closes the unit itself next: no reopening.
bool SyncRecordsBeforeClosing(int unit);

// Reads and rewrites every record of the motor database (reserved bytes
// become zero).  No command calls it.
void RewriteMotorBase();

// The byte images of the stored records, for the routines above and for
// tests.  Pack writes every byte of the record (reserved bytes and the tail
// as zero); Unpack decodes the stored fields (hundredths become reals)
// and applies none of the readers' fix-ups.
using HullBytes = std::array<std::uint8_t, kHullRecordLength>;
using MotorBytes = std::array<std::uint8_t, kMotorRecordLength>;
using PropBytes = std::array<std::uint8_t, kPropRecordLength>;
using TestBytes = std::array<std::uint8_t, kTestRecordLength>;

HullBytes PackHull(const HullRecord& hull, const HullSpecsData& specs);
void UnpackHull(const HullBytes& bytes, HullRecord& hull, HullSpecsData& specs);
MotorBytes PackMotor(const MotorRecord& motor);
void UnpackMotor(const MotorBytes& bytes, MotorRecord& motor);
PropBytes PackProp(const PropRecord& prop);
void UnpackProp(const PropBytes& bytes, PropRecord& prop);
TestBytes PackTest(const TestRecord& test);
void UnpackTest(const TestBytes& bytes, TestRecord& test);

// The positions of the keys of a live-record list (HullList, MotorList,
// PropList), for a routine that looks many keys up: Find gives what
// RecordList::Find gives, the first position (1-based) of the key, 0 when
// absent, without a search through the list.  The list must not change while
// an index of it is in use.
class RecordListIndex {
public:
    explicit RecordListIndex(const RecordList& list);
    int Find(std::int32_t key) const;

private:
    std::unordered_map<std::int32_t, int> first_;
};

// Reads the records of a tests-format file as ReadTestRecord does, with
// the same buffers, flags, boxes and log lines, but with fewer reads of the
// disk: the test records come in runs of kBlockRecords, each prop record is
// read once (the prop database in pieces of many records, platform::
// ReadAhead) and each prop key's PropList entry is found through an index.
// Neither the file on the unit, the prop database nor PropList may change
// while a reader is in use: a reader lives for one pass over the file.
class TestRecordReader {
public:
    // A piece's worth of records a read: a pass over the file costs a call
    // per mebibyte, on a network share as on a local disk.
    static constexpr int kBlockRecords = static_cast<int>(kPieceBytes / kTestRecordLength);

    // count: the records 1..count of the file that a run may take.
    TestRecordReader(int unit, int count);
    // From now on the file's end is learnt from what the reads bring, not
    // from count alone: a network share's client may give a size it cached
    // for a look at the path, shorter than the file another computer has
    // just appended to, or longer than another file put in its place.  The
    // run that reaches the count asks for a record more (in the same read),
    // and a record found past the count raises it; a run that ends short of
    // it lowers it where the open file holds fewer records.
    void ReadToTheEnd() { toTheEnd_ = true; }
    // The records the file is known to hold: count, or more where a read
    // brought them.
    int Count() const { return count_; }
    // As ReadTestRecord(n, unit, propMissing).
    void Read(int n, bool& propMissing);
    // As Read; returns core::OkFlag.
    bool ReadOk(int n);
    // As Read of records 1, 2, ... count until TestBuffer holds the key: the
    // record number where that reading stops, 0 when it reads all without
    // meeting the key.  Buffers, flags and boxes are those the reads one by
    // one leave.  While logging is off, a record of another key is not
    // decoded: only its prop is looked up and read (once, or with its box
    // whenever it cannot be read), and the buffers take the last such
    // record and prop when they next show.
    int ReadUntilKey(std::int32_t key, int count);
    // Each run of records the reader brings from the file in one read is
    // handed to watch as it comes (its first record, its bytes, its
    // records), so that a pass can look at or copy the raw records without
    // reading the file again.
    void WatchRuns(std::function<void(int first, const std::uint8_t* bytes, int count)> watch);

private:
    // Record n's bytes in the run held, the run read from n when it does not
    // hold n; null when no run can bring it.
    const std::uint8_t* Held(int n);
    bool ReadTest(int n, TestBytes& bytes);
    int PropEntry(std::int32_t key);
    // Prop record n, read once; null after its box.
    const PropBytes* PropBytesOf(int n);
    void ReadProp(int n);

    int unit_;
    int count_;
    std::vector<std::uint8_t> block_;  // records first_ .. first_ + held_ - 1
    int first_ = 0;
    int held_ = 0;
    RecordListIndex propEntries_;
    std::unordered_map<int, PropBytes> props_;
    // The prop database comes in pieces of many records, each once.
    platform::ReadAhead propAhead_;
    std::function<void(int first, const std::uint8_t* bytes, int count)> watch_;
    bool toTheEnd_ = false;
};

// A real as whole hundredths in 16 bits: rounded half away from zero and
// clamped to -32768..32767 (-327.68..327.67), so an out-of-range value is
// kept at the nearest storable one instead of wrapping.
std::int16_t ToHundredths(float value);
float FromHundredths(std::int16_t stored);

// A value of a field kept in hundredths as its record gives it back.  What a
// dialog puts into such a field is held so from the first, so that the runs
// before a save take what the project opened again takes.
float HeldInHundredths(float value);

// Transmission efficiency of a transmission type: 0.98, 0.95, 0.90 for 1, 2,
// 3; 0 otherwise.
float TransmissionEfficiencyOf(int transmission);

}  // namespace records
