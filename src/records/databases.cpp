#include "records/databases.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "core/bitext.h"
#include "core/state.h"
#include "platform/byte_order.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "records/backup_holds.h"
#include "records/cut_writes.h"
#include "records/known_records.h"
#include "records/record_io.h"
#include "records/state.h"

namespace records {

namespace {

int FreeUnit()
{
    return platform::FirstFreeUnit();
}

// The database is closed and its unit forgotten: a number kept after the
// failure would soon belong to the next file opened (the tests database, say),
// and the record routines and the next opening would work on that file.  Its
// count and lists go with it: records that cannot be read are not offered,
// and no command numbers a new record or key after them.  The box names the
// file that could not be opened (FileNameBuffer) and the system's reason
// (an errno value; 0 for a reason of the program's own).
void CloseFailedOpening(const Database& db, int reason);

void OpeningFailed(const Database& db, int reason)
{
    platform::ShowMessageBox("Ошибка открытия файла" + OpeningFailureLines(reason),
                             platform::TrimRight(FileNameBuffer) + " ", platform::MsgButtons::Ok,
                             platform::MsgIcon::Stop);
    CloseFailedOpening(db, reason);
}

// The file opened, but the system refused to read a record it holds whole
// (a disk's error; a network mount that cannot read a file it opened to
// write): the box gives the system's reason, never calls the file damaged
// or empty, and the opening fails as one that could not open it.
void ReadRefused(const Database& db, int n, int reason)
{
    ReportRefusedRead(platform::TrimRight(FileNameBuffer), n, reason);
    CloseFailedOpening(db, reason);
}

void CloseFailedOpening(const Database& db, int reason)
{
    OpeningFailurePath = platform::TrimRight(FileNameBuffer);
    OpeningFailureReason = reason;
    platform::CloseUnit(*db.unit);
    *db.unit = 0;
    *db.recordCount = 0;
    db.list->Clear();
    core::OkFlag = false;
}

// The program started in a folder that holds none of its data folders (a
// desktop shortcut that starts it elsewhere): the folder is named between
// the two lines.
constexpr core::BiText kWorksInItsFolder{"\rПрограмма работает в папке, из которой она запущена:\r",
                                         "\rThe program works in the folder it is started in:\r"};
constexpr core::BiText kNoDataFolders{
    "\rВ этой папке нет ни одной из её папок данных (Hulls, Motors, Props, Test, Projects).",
    "\rThat folder holds none of its data folders (Hulls, Motors, Props, Test, Projects)."};

// The data folders, by which a folder is known as one the program works in.
bool AnyDataFolder()
{
    const core::DataFolders& f = core::FolderPaths;
    for (const std::string* path : {&f.Projects, &f.Hulls, &f.Motors, &f.Props, &f.Test})
        if (platform::FolderExists(platform::TrimRight(*path))) return true;
    return false;
}

// The folder that holds the data folders, without the separator at its end.
std::string WorkingFolder()
{
    std::string hulls = platform::TrimRight(core::FolderPaths.Hulls);
    while (!hulls.empty() && hulls.back() == '/') hulls.pop_back();
    const std::size_t slash = hulls.rfind('/');
    if (slash == std::string::npos) return platform::CurrentFolder();
    return slash == 0 ? std::string("/") : hulls.substr(0, slash);
}

// The fresh backup could not be written: the old one is kept whole, where
// there is one, and the user told so (a share may have removed it before it
// refused the new one in its place).  The database stays open; the opening
// counts as failed, as for a backup record that cannot be written.
void BackupNotWritten(const std::string& backup, int reason)
{
    OpeningFailurePath = backup;
    OpeningFailureReason = reason;
    const bool kept = platform::FileExists(backup);
    platform::ShowMessageBox(
        std::string(core::Tr("Резервная копия базы данных не записана (ошибка записи файла):\r",
                             "The database backup could not be written (file write error):\r")) +
            backup + core::ReasonLine(reason) +
            std::string(kept ? core::Tr("\rПрежняя резервная копия оставлена без изменений.",
                                        "\rThe previous backup is kept unchanged.")
                             : core::Tr("\rПрежней резервной копии тоже нет: следующее открытие базы данных "
                                        "запишет её.",
                                        "\rThere is no previous backup either: the next opening of the database "
                                        "writes one.")),
        std::string(core::Tr(core::kErrorCaption)), platform::MsgButtons::Ok, platform::MsgIcon::Stop);
    core::OkFlag = false;
}

// Reads record n and tells whether that read succeeded; OkFlag keeps a
// failure of any earlier read.
bool ReadOk(const Database& db, int n)
{
    const bool before = core::OkFlag;
    core::OkFlag = true;
    db.read(n);
    const bool ok = core::OkFlag;
    core::OkFlag = before && ok;
    return ok;
}

bool Live(const Database& db)
{
    return db.key() != 0 && !db.deleted();
}

// The backup's copy of the database (count records, and the kept copies at
// their own numbers) written on backupUnit, a file made new for it, and put
// in the place of the backup named by FileNameBuffer.
void WriteBackupCopy(const Database& db, int count, const std::vector<KeptRecord>& kept, int backupUnit);

// Opens the database; writeBackup: the backup is then made afresh from it.
void Open(const Database& db, bool writeBackup)
{
    core::OkFlag = true;
    OpeningFailurePath.clear();
    OpeningFailureReason = 0;
    int& unit = *db.unit;
    // What the program knew of the file it had open: the records another
    // program changed since are found against it (a read that found one
    // made the list stale, and this opening lists the file again).
    KnownRecords before;
    const bool relisted = db.known->stale;
    if (unit >= 1 && platform::UnitIsOpen(unit)) {
        // Records written in place since the last opening (Prop > Save, the
        // Prop Data editor, protection) reach the disk before the backup is
        // made from them; a failure the kernel found late is told here.
        SyncRecordsBeforeClosing(unit);
        platform::CloseUnit(unit);
        before = std::move(*db.known);
    }
    db.known->Clear();

    const std::string folder = platform::TrimRight(*db.folder);
    FileNameBuffer = folder + db.fileName;
    *db.dbPath = FileNameBuffer.substr(0, 128);

    std::int64_t size = platform::FileSize(FileNameBuffer);
    const int sizeReason = size < 0 ? platform::LastOpenError() : 0;
    // What a cut append left after the last whole record is set aside, and
    // the database opens with its whole records.
    int asideReason = 0;
    if (size > 0 && size % db.recordLength != 0)
        size = SetAsidePartialRecord(FileNameBuffer, size, db.kind, folder + db.backupName, &asideReason);
    unit = FreeUnit();
    if (size < 0 || size % db.recordLength != 0) {
        // No file there, or one whose tail could not be set aside (with the
        // system's reason, when it had one).
        OpeningFailed(db, asideReason != 0 ? asideReason : size < 0 ? sizeReason : 0);
        return;
    }
    *db.recordCount = static_cast<int>(size / db.recordLength);
    if (!platform::OpenDirectFile(unit, FileNameBuffer, db.recordLength, platform::FileAccess::ReadWrite)) {
        OpeningFailed(db, platform::LastOpenError());
        return;
    }
    const int count = *db.recordCount;
    const auto length = static_cast<std::size_t>(db.recordLength);
    // The passes below read every record: the file comes in pieces of many
    // records.
    const platform::ReadAhead ahead(unit);

    // The first pass makes what the program knows of each record from its
    // bytes, finds the records another program changed since the program
    // last read or wrote them, and the ones the disk may have zeroed in part
    // (a record's end the program knew as it is now was looked at then).
    db.known->Start(platform::UnitPath(unit), db.recordLength, count);
    std::vector<int> changed;
    ZeroedRecords zeroed;
    std::vector<std::uint8_t> bytes(length);
    int live = 0;
    for (int n = 1; n <= count; ++n) {
        const bool read = platform::ReadDirectRecord(unit, n, bytes.data(), bytes.size());
        // A record the file holds whole that the system will not read: no
        // record of it is judged, listed or called damaged.
        if (const int refused = read ? 0 : RefusedReadReason(unit, n); refused != 0) {
            ReadRefused(db, n, refused);
            return;
        }
        // Each record is hashed once, for every look at it.
        const std::uint64_t hash = read ? RecordHash(bytes.data(), length) : 0;
        const KnownRecords::Verdict was = read ? before.JudgeHash(n, hash) : before.Judge(n, nullptr);
        if (was == KnownRecords::Verdict::Other) changed.push_back(n);
        const std::size_t tails = zeroed.tails.size();
        if (read) {
            db.known->TakeHash(n, hash);
            // A record another program changed is told as such below.
            if (was == KnownRecords::Verdict::Unknown) zeroed.Look(n, bytes.data(), db.recordLength, hash);
            else if (platform::GetLe32(bytes.data()) == 0) zeroed.heads.push_back(n);
        }
        if (ReadOk(db, n) && Live(db)) ++live;
        // A record ending in zero bytes, as the backup would hold it: written
        // from the buffer the reader filled.
        if (zeroed.tails.size() > tails) zeroed.tails.back().bytes = db.pack();
    }
    // Records the file no longer reaches.
    for (int n = count + 1; n <= before.Count(); ++n) changed.push_back(n);

    RecordList& list = *db.list;
    list.Clear();
    list.Keys.reserve(static_cast<std::size_t>(live));
    list.RecordNumbers.reserve(static_cast<std::size_t>(live));
    list.Names.reserve(static_cast<std::size_t>(live));
    for (int n = 1; n <= count; ++n) {
        if (!ReadOk(db, n) || !Live(db)) continue;
        list.Keys.push_back(db.key());
        list.RecordNumbers.push_back(n);
        list.Names.push_back(db.name());
        if (db.onListed) db.onListed();
    }
    list.IndexKeys();
    // The backup keeps its copies of what another program changed.
    if (!changed.empty() || relisted) KeepCopiesOfOthersChanges(unit, changed, relisted);
    // A record that a write cut short may have torn keeps its backup copy,
    // and so does one the disk zeroed in part.
    zeroed.EndOfFile(count);
    FindCutWrites(unit, zeroed);
    if (!writeBackup) return;

    // The backup goes to a temporary file renamed over the old backup, so a
    // failure on the way leaves the previous backup whole.
    const int backupUnit = FreeUnit();
    FileNameBuffer = folder + db.backupName;

    // A database without a single live record (emptied or unreadable) would
    // replace a backup that still holds records with an empty copy, losing
    // the only good copy of the data: the backup is kept and the user told
    // where it is.  The database itself opens as an empty one.
    if (list.Count() == 0 && platform::FileSize(FileNameBuffer) >= db.recordLength) {
        const std::string dbFile = folder + db.fileName;
        platform::ShowMessageBox(
            std::string(core::Tr("Файл базы данных не содержит записей:\r", "The database file holds no records:\r")) +
                dbFile +
                std::string(core::Tr("\rРезервная копия оставлена без изменений:\r",
                                     "\rIts backup is kept unchanged:\r")) +
                FileNameBuffer,
            std::string(core::Tr(core::kWarningCaption)), platform::MsgButtons::Ok,
            platform::MsgIcon::Exclamation);
        return;
    }
    // A record that a failed write may have damaged, or whose change a failed
    // sync may have lost, keeps the backup's copy that its message named
    // until it is written whole again.  A backup that is there but cannot be
    // read is kept whole.
    const std::vector<KeptRecord> kept = BackupRecordsToKeep(FileNameBuffer, unit, db.recordLength);
    for (const KeptRecord& k : kept)
        if (k.bytes.empty()) return;
    const std::string temporary = FileNameBuffer + ".tmp";
    if (!platform::OpenDirectFile(backupUnit, temporary, db.recordLength, platform::FileAccess::CreateNew)) {
        // The box names the file that could not be created.
        FileNameBuffer = temporary;
        OpeningFailed(db, platform::LastOpenError());
        return;
    }
    // An allocation refused while the copy is made takes the temporary file
    // with it: the old backup stays as it was, and nothing is left beside it.
    try {
        WriteBackupCopy(db, count, kept, backupUnit);
    } catch (const std::bad_alloc&) {
        if (platform::UnitIsOpen(backupUnit)) platform::CloseAndRemove(backupUnit);
        throw;
    }
}

void WriteBackupCopy(const Database& db, int count, const std::vector<KeptRecord>& kept, int backupUnit)
{
    const auto length = static_cast<std::size_t>(db.recordLength);
    // The backup's image: each live record as the record writer packs it,
    // and each kept copy, at its own number; the places between are zero,
    // as the holes that writing the records one by one leaves.  It is
    // written many records a call.
    std::size_t nextKept = 0;
    const int last = kept.empty() ? count : std::max(count, kept.back().record);
    std::vector<std::uint8_t> image;
    image.reserve(static_cast<std::size_t>(last) * length);
    int imageRecords = 0;
    const auto put = [&](int n, const std::vector<std::uint8_t>& bytes) {
        if (bytes.size() != length) return;
        image.resize(static_cast<std::size_t>(n) * length, 0);
        std::copy(bytes.begin(), bytes.end(), image.end() - static_cast<long>(length));
        imageRecords = n;
    };
    for (int n = 1; n <= last; ++n) {
        const bool read = n <= count && ReadOk(db, n);
        if (nextKept < kept.size() && kept[nextKept].record == n) {
            put(n, kept[nextKept++].bytes);
            continue;
        }
        if (read && Live(db)) put(n, db.pack());
    }
    bool written = imageRecords == 0 ||
                   WriteRecordRun(backupUnit, db.recordLength, 1, image.data(), imageRecords) == imageRecords;
    // The close puts the copy on the disk; only a copy known to be there
    // replaces the old backup.
    int reason = written ? 0 : platform::LastWriteError();
    if (ReplaceWithCopy(backupUnit, FileNameBuffer, written, reason))
        BackupMadeAnew(FileNameBuffer);
    else
        BackupNotWritten(FileNameBuffer, reason);
}

template <std::size_t L>
std::vector<std::uint8_t> Bytes(const std::array<std::uint8_t, L>& image)
{
    return std::vector<std::uint8_t>(image.begin(), image.end());
}

// A byte copy of the wrong length (none is ever made) leaves the buffer alone.
template <std::size_t L>
bool Image(const std::vector<std::uint8_t>& bytes, std::array<std::uint8_t, L>& image)
{
    if (bytes.size() != L) return false;
    std::copy(bytes.begin(), bytes.end(), image.begin());
    return true;
}

}  // namespace

const Database& HullDatabase()
{
    static const Database db{
        &core::FolderPaths.Hulls, kHullDbFile, kHullBackupFile, ".hub", DatabaseKind::Hull, kHullRecordLength,
        &HullUnit, &HullRecordCount, &HullDbPath, &HullList, &HullKnown,
        ReadHullRecord, WriteHullRecord,
        [] { return Bytes(PackHull(HullBuffer, HullSpecs)); },
        [](const std::vector<std::uint8_t>& bytes) {
            HullBytes image;
            if (Image(bytes, image)) UnpackHull(image, HullBuffer, HullSpecs);
        },
        []() -> std::int32_t& { return HullBuffer.Key; },
        []() -> bool& { return HullBuffer.Deleted; },
        []() -> Name64& { return HullBuffer.Name; },
        []() -> bool& { return HullBuffer.Protected; },
        []() -> std::int32_t& { return HullBuffer.SaveTime; },
        nullptr, OpenHullBase};
    return db;
}

const Database& MotorDatabase()
{
    static const Database db{
        &core::FolderPaths.Motors, kMotorDbFile, kMotorBackupFile, ".mob", DatabaseKind::Motor, kMotorRecordLength,
        &MotorUnit, &MotorRecordCount, &MotorDbPath, &MotorList, &MotorKnown,
        ReadMotorRecord, WriteMotorRecord,
        [] { return Bytes(PackMotor(MotorBuffer)); },
        [](const std::vector<std::uint8_t>& bytes) {
            MotorBytes image;
            if (Image(bytes, image)) UnpackMotor(image, MotorBuffer);
        },
        []() -> std::int32_t& { return MotorBuffer.Key; },
        []() -> bool& { return MotorBuffer.Deleted; },
        []() -> Name64& { return MotorBuffer.Name; },
        []() -> bool& { return MotorBuffer.Protected; },
        []() -> std::int32_t& { return MotorBuffer.SaveTime; },
        [] { MotorBuffer.TransmissionEfficiency = TransmissionEfficiencyOf(MotorBuffer.Transmission); },
        OpenMotorBase};
    return db;
}

const Database& PropDatabase()
{
    static const Database db{
        &core::FolderPaths.Props, kPropDbFile, kPropBackupFile, ".prb", DatabaseKind::Prop, kPropRecordLength,
        &PropUnit, &PropRecordCount, &PropDbPath, &PropList, &PropKnown,
        ReadPropRecord, WritePropRecord,
        [] { return Bytes(PackProp(PropBuffer)); },
        [](const std::vector<std::uint8_t>& bytes) {
            PropBytes image;
            if (Image(bytes, image)) UnpackProp(image, PropBuffer);
        },
        []() -> std::int32_t& { return PropBuffer.Key; },
        []() -> bool& { return PropBuffer.Deleted; },
        []() -> Name64& { return PropBuffer.Name; },
        []() -> bool& { return PropBuffer.Protected; },
        []() -> std::int32_t& { return PropBuffer.SaveTime; },
        nullptr, OpenPropBase};
    return db;
}

namespace {

int* RecordCountOfUnit(int unit)
{
    if (unit == HullUnit) return &HullRecordCount;
    if (unit == MotorUnit) return &MotorRecordCount;
    if (unit == PropUnit) return &PropRecordCount;
    return &TestRecordCount;
}

// Reads record n of a file into bytes (one record); false when the file
// holds no whole record there.
using RecordReader = std::function<bool(int n, std::uint8_t* bytes)>;

// The file at path, open for reading on a unit of its own while it lives,
// in pieces of many records.
class FreshFile {
public:
    FreshFile(const std::string& path, int length) : unit_(platform::FirstFreeUnit()), length_(length)
    {
        open_ = platform::OpenDirectFile(unit_, path, length, platform::FileAccess::Read);
        if (open_) ahead_.emplace(unit_);
    }
    ~FreshFile()
    {
        ahead_.reset();
        if (open_) platform::CloseUnit(unit_);
    }
    FreshFile(const FreshFile&) = delete;
    FreshFile& operator=(const FreshFile&) = delete;
    int Count() const { return open_ ? platform::DirectRecordCount(unit_) : 0; }
    RecordReader Reader() const
    {
        return [this](int n, std::uint8_t* bytes) {
            return open_ && platform::ReadDirectRecord(unit_, n, bytes, static_cast<std::size_t>(length_));
        };
    }

private:
    int unit_;
    int length_;
    bool open_ = false;
    std::optional<platform::ReadAhead> ahead_;
};

// The places of a file (read by readFile) that do not hold what the program
// knows there, in order.
std::vector<int> PlacesOthersChanged(const KnownRecords& known, const RecordReader& readFile)
{
    std::vector<int> changed;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(known.Length()));
    for (int n = 1; n <= known.Count(); ++n) {
        const bool read = readFile(n, bytes.data());
        if (known.Judge(n, read ? bytes.data() : nullptr) != KnownRecords::Verdict::Same) changed.push_back(n);
    }
    return changed;
}

// Whether the file at path holds exactly what the program knows: a copy of
// the file put in its place (a synchronisation tool's download of the same
// bytes) is the same database.
bool FileHoldsWhatIsKnown(const std::string& path, const KnownRecords& known)
{
    if (!known.Started()) return false;
    const FreshFile file(path, known.Length());
    return file.Count() == known.Count() && PlacesOthersChanged(known, file.Reader()).empty();
}

// The backup's copies held for the places another program changed.
struct HeldCopies {
    std::vector<int> records;
    bool noted = true;
    int noteReason = 0;
    // The records whose copy the program wrote since the backup was made
    // are put into the backup (held among `records`).
    std::vector<int> put;
    // The backup could not take them: the system's reason.
    int putReason = 0;
};

// The program's own copies of the places (WrittenCopy of backup_holds.h)
// that the file read by readFile does not hold byte for byte: they are in
// no file, and go into the backup at their places, which is put on the
// disk.  Returns the places put, with their keys; reason gets the system's
// reason when the backup could not take them (none is put then).
std::vector<std::pair<int, std::int32_t>> PutWrittenCopies(const std::string& backup, int length,
                                                           const std::vector<int>& places,
                                                           const RecordReader& readFile, int& reason)
{
    std::vector<std::pair<int, std::vector<std::uint8_t>>> own;
    std::vector<std::uint8_t> now(static_cast<std::size_t>(length));
    for (const int n : places) {
        std::vector<std::uint8_t> copy = WrittenCopy(backup, n);
        if (copy.size() != static_cast<std::size_t>(length)) continue;
        if (readFile(n, now.data()) && now == copy) continue;
        own.emplace_back(n, std::move(copy));
    }
    std::vector<std::pair<int, std::int32_t>> put;
    reason = 0;
    if (own.empty()) return put;
    const int unit = platform::FirstFreeUnit();
    if (!platform::OpenDirectFile(unit, backup, length, platform::FileAccess::ReadWrite)) {
        reason = platform::LastOpenError();
        return put;
    }
    bool written = true;
    for (const auto& [n, bytes] : own) {
        written = platform::WriteDirectRecord(unit, n, bytes.data(), bytes.size());
        if (!written) break;
        put.emplace_back(n, static_cast<std::int32_t>(platform::GetLe32(bytes.data())));
    }
    if (!written) reason = platform::LastWriteError();
    // The close puts them on the disk; only copies known to be there count.
    if (!platform::CloseUnit(unit) && written) {
        written = false;
        reason = platform::LastWriteError();
    }
    if (!written) put.clear();
    return put;
}

// Of the places (in order; null: every record of the backup), the backup's
// copies (with a key) that the file read by readFile does not hold byte for
// byte become held, and what was known of the writes since the database's
// last sync goes (HoldAfterChange), in one write of the note.  Where the
// program wrote a place since the backup was made, its own copy of the
// record goes into the backup first, and that is held.
HeldCopies HoldBackupCopies(const std::string& backup, int length, const std::vector<int>* places,
                            const RecordReader& readFile)
{
    HeldCopies held;
    std::vector<std::pair<int, std::int32_t>> holds;
    if (places != nullptr) holds = PutWrittenCopies(backup, length, *places, readFile, held.putReason);
    for (const auto& [n, key] : holds) held.put.push_back(n);
    const auto wasPut = [&held](int n) { return std::find(held.put.begin(), held.put.end(), n) != held.put.end(); };
    {
        const FreshFile copies(backup, length);
        const RecordReader readCopy = copies.Reader();
        std::vector<std::uint8_t> copy(static_cast<std::size_t>(length));
        std::vector<std::uint8_t> now(static_cast<std::size_t>(length));
        const auto look = [&](int n) {
            if (wasPut(n) || !readCopy(n, copy.data())) return;
            const auto key = static_cast<std::int32_t>(platform::GetLe32(copy.data()));
            if (key == 0 || (readFile(n, now.data()) && now == copy)) return;
            holds.emplace_back(n, key);
        };
        if (places != nullptr) {
            for (const int n : *places) look(n);
        } else {
            for (int n = 1, count = copies.Count(); n <= count; ++n) look(n);
        }
    }
    for (const auto& [n, key] : holds) held.records.push_back(n);
    std::sort(held.records.begin(), held.records.end());
    held.noted = HoldAfterChange(backup, holds);
    if (!held.noted) held.noteReason = platform::LastWriteError();
    // The copies put are the backup's now.
    ForgetWrittenCopies(backup, held.put);
    return held;
}

// The words of a box about the program's own copies put into the backup,
// or that could not be.
std::string PutCopiesWords(const std::string& backup, const HeldCopies& held)
{
    if (!held.put.empty())
        return std::string(core::Tr("\rЗаписи, которые программа записала с тех пор, как он сделан, помещены в "
                                    "него из её памяти: ",
                                    "\rThe records the program wrote since it was made are put into it from the "
                                    "program's memory: ")) +
               RecordNumbersText(held.put) + ".";
    if (held.putReason != 0)
        return std::string(core::Tr("\rЗаписи, которые программа записала с тех пор, как он сделан, не удалось "
                                    "поместить в него:",
                                    "\rThe records the program wrote since it was made could not be put into it:")) +
               core::ReasonLine(held.putReason) + "\r" + backup;
    return "";
}

}  // namespace

void KeepCopiesOfOthersChanges(int unit, const std::vector<int>& changed, bool relisted)
{
    const std::string backup = BackupPathOfUnit(unit);
    const std::string path = platform::UnitPath(unit);
    const int recordLength = RecordLengthOfUnit(unit);
    if (backup.empty() || recordLength <= 0) return;
    const auto length = static_cast<std::size_t>(recordLength);
    const HeldCopies held = HoldBackupCopies(backup, recordLength, &changed, [unit, length](int n, std::uint8_t* bytes) {
        return platform::ReadDirectRecord(unit, n, bytes, length);
    });
    // A place the program wrote since the backup was made whose copy is
    // neither held nor put (the file holds the backup's copy again: an older
    // copy of the file put back) lost what the program wrote, and is told.
    std::vector<int> reverted;
    for (const int n : changed)
        if (!std::binary_search(held.records.begin(), held.records.end(), n) && WrittenSinceBackup(backup, n))
            reverted.push_back(n);
    // Where the file holds what the backup holds (a copy of it put back)
    // and the program wrote nothing there since, nothing is at stake: no
    // word, unless a command ended for the change.
    if (held.records.empty() && held.putReason == 0 && reverted.empty() && !relisted) return;
    std::string text = std::string(core::Tr("Файл базы данных\r", "The database file\r")) + path +
                       std::string(core::Tr("\rбыл изменён другой программой, пока был открыт",
                                            "\rwas changed by another program while it was open"));
    if (!changed.empty())
        text += std::string(core::Tr(": записи ", ": records ")) + RecordNumbersText(changed) +
                std::string(core::Tr(" содержат не то, что программа последний раз в них прочитала или записала.",
                                     " do not hold what the program last read or wrote there."));
    else
        text += ".";
    text += std::string(core::Tr("\rЕё записи перечитаны из файла.", "\rIts records are listed again from the file."));
    if (!held.records.empty()) {
        text += std::string(core::Tr("\rИх прежние копии сохранены в резервном файле\r",
                                     "\rTheir previous copies are kept in the backup file\r")) +
                backup + " (" + RecordNumbersText(held.records) + ")";
        if (!held.noted) text += NoteNotWrittenText(backup, held.noteReason);
    }
    text += PutCopiesWords(backup, held);
    if (!reverted.empty())
        text += std::string(core::Tr("\rЗаписи ", "\rRecords ")) + RecordNumbersText(reverted) +
                std::string(core::Tr(" снова содержат свои копии из резервного файла или их больше нет: то, что "
                                     "программа записала в них после создания резервного файла, потеряно. Повторите "
                                     "команды, которые их записали.",
                                     " hold their backup copies again, or are gone: what the program wrote there "
                                     "since the backup was made is lost. Give the commands that wrote them once "
                                     "more."));
    if (relisted) text += std::string(core::Tr("\rПовторите команду.", "\rPlease give the command once more."));
    text += WholeListIfLong(std::string(core::Tr(" Записи, изменённые другой программой, в файле ",
                                                 " Records changed by another program in ")) +
                                path,
                            std::string(core::Tr(" Их копии - в ", " Their copies are in ")) + backup + ":", changed);
    platform::ShowMessageBox(text, std::string(core::Tr(core::kWarningCaption)), platform::MsgButtons::Ok,
                             platform::MsgIcon::Exclamation);
}

namespace {

// What changed, in the words of the box.
std::string ChangeWords(platform::FileChange change, std::int64_t sizeNow, std::int64_t held)
{
    switch (change) {
    case platform::FileChange::Deleted:
        return std::string(core::Tr("\rбыл удалён другой программой, пока был открыт.",
                                    "\rwas deleted by another program while it was open."));
    case platform::FileChange::FolderGone:
        return std::string(core::Tr("\rнедоступен: его папка исчезла (переименована, перемещена или удалена), пока "
                                    "база была открыта.",
                                    "\rcannot be reached: its folder is gone (renamed, moved or removed) while the "
                                    "database was open."));
    case platform::FileChange::Replaced:
        return std::string(core::Tr("\rбыл заменён другим файлом, пока был открыт (например, программой "
                                    "синхронизации или восстановленной копией).",
                                    "\rwas replaced by another file while it was open (by a synchronisation tool "
                                    "or a restored copy, for instance)."));
    case platform::FileChange::Rewritten:
        return std::string(core::Tr("\rбыл перезаписан другой программой, пока был открыт (например, поверх "
                                    "него скопирована другая копия, вручную или программой синхронизации).",
                                    "\rwas rewritten by another program while it was open (another copy written "
                                    "over it, by hand or by a synchronisation tool, for instance)."));
    default:
        return std::string(core::Tr("\rбыл укорочен другой программой, пока был открыт: в нём ",
                                    "\rwas cut short by another program while it was open: it holds ")) +
               std::to_string(std::max<std::int64_t>(sizeNow, 0)) +
               std::string(core::Tr(" байт, а его записи занимали ", " bytes, and its records took ")) +
               std::to_string(held) + std::string(core::Tr(" байт.", " bytes."));
    }
}

// What became of the write a command made just before it found the change.
std::string LostWriteWords(platform::FileChange change)
{
    switch (change) {
    case platform::FileChange::Deleted:
        return std::string(core::Tr("\rТолько что сохранённая запись попала в удалённый файл, а не в базу; "
                                    "база закрыта.",
                                    "\rThe record just saved went into the deleted file, not into the database, "
                                    "and the database is closed."));
    case platform::FileChange::FolderGone:
        return std::string(core::Tr("\rТолько что сохранённая запись попала в файл этой папки, где бы она ни была "
                                    "теперь; база закрыта.",
                                    "\rThe record just saved went into the file of that folder, wherever it is "
                                    "now, and the database is closed."));
    case platform::FileChange::Replaced:
        return std::string(core::Tr("\rТолько что сохранённая запись попала в прежний файл, а не в тот, что "
                                    "стоит на его месте; база закрыта.",
                                    "\rThe record just saved went into the file that stood there before, not "
                                    "into the one there now, and the database is closed."));
    default:
        return std::string(core::Tr("\rТолько что сохранённая запись могла быть потеряна при этом изменении; "
                                    "база закрыта.",
                                    "\rThe record just saved may have been lost with that change, and the "
                                    "database is closed."));
    }
}

// The change told: the backup's copies of what another program changed
// held, the database closed, one box.
void TellChange(int unit, platform::FileChange change, ChangeLook look)
{
    const std::string path = platform::UnitPath(unit);
    const std::string backup = BackupPathOfUnit(unit);
    const int length = RecordLengthOfUnit(unit);
    KnownRecords& known = *KnownRecordsOfUnit(unit);
    const std::int64_t sizeNow = platform::FileSize(path);
    const std::int64_t held = static_cast<std::int64_t>(known.Count()) * length;
    HeldCopies copies;
    // A folder that is gone took the file and its backup with it: nothing
    // stands at either path to be compared or held.
    const bool folderGone = change == platform::FileChange::FolderGone;
    if (!folderGone) {
        // The file that stands at the path now, against what the program
        // knows of its records; every record of the backup when it knows
        // nothing of them.
        const FreshFile file(path, length);
        const std::vector<int> changed =
            known.Started() ? PlacesOthersChanged(known, file.Reader()) : std::vector<int>{};
        copies = HoldBackupCopies(backup, length, known.Started() ? &changed : nullptr, file.Reader());
    }
    int* count = RecordCountOfUnit(unit);

    // The database is closed: nothing more is written into the file that
    // is no longer the database, and the next opening reads the one there.
    if (unit == TestUnit) {
        platform::CloseUnit(unit);
        TestUnit = 0;
    } else {
        for (const Database* db : {&HullDatabase(), &MotorDatabase(), &PropDatabase()}) {
            if (*db->unit != unit) continue;
            platform::CloseUnit(unit);
            *db->unit = 0;
            db->list->Clear();
        }
    }
    known.Clear();
    *count = 0;

    std::string text = std::string(core::Tr("Файл базы данных\r", "The database file\r")) + path +
                       ChangeWords(change, sizeNow, held);
    if (look == ChangeLook::AfterWrite)
        text += LostWriteWords(change);
    else
        text += std::string(core::Tr("\rНичего не записано, база закрыта.",
                                     "\rNothing was written, and the database is closed."));
    const bool gone = !platform::FileExists(path);
    if (folderGone) {
        text += std::string(core::Tr("\rВерните папку на место под её именем или запустите программу в папке, где "
                                     "она теперь.",
                                     "\rPut the folder back under its name, or start the program in the folder where "
                                     "it is now."));
    } else if (platform::FileExists(backup)) {
        text += std::string(core::Tr("\rПоследние целые копии её записей - в резервном файле\r",
                                     "\rThe last whole copies of its records are in the backup file\r")) +
                backup;
        // A note that could not be written keeps the copies for this run
        // only: the next start would make the backup afresh from the file.
        if (!copies.noted)
            text += NoteNotWrittenText(backup, copies.noteReason);
        else if (copies.put.empty())
            text += std::string(core::Tr("\rОн оставлен без изменений.", "\rIt is kept as it is."));
        text += PutCopiesWords(backup, copies);
        if (gone)
            text += std::string(core::Tr("\rЧтобы вернуть базу, скопируйте резервный файл на место файла базы:\r",
                                         "\rTo get the database back, copy the backup file in its place:\r")) +
                    path;
    } else {
        text += std::string(core::Tr("\rРезервного файла тоже нет:\r", "\rThere is no backup file either:\r")) + backup;
    }
    if (look == ChangeLook::AfterWrite)
        text += std::string(core::Tr("\rОткройте базу снова и сохраните запись ещё раз.",
                                     "\rOpen the database again and save the record once more."));
    else
        text += std::string(core::Tr("\rОткройте базу снова, чтобы продолжить.", "\rOpen the database again to go on."));
    platform::ShowMessageBox(text, std::string(core::Tr(core::kErrorCaption)), platform::MsgButtons::Ok,
                             platform::MsgIcon::Stop);
    core::OkFlag = false;
}

// The records a command wrote since its look before writing, read back
// through the unit's fresh descriptor: true when each holds what was
// written.  Records close together come in one read.
bool WritesReadBack(int unit, KnownRecords& known)
{
    std::vector<int> places = known.TakeWritten();
    std::sort(places.begin(), places.end());
    places.erase(std::unique(places.begin(), places.end()), places.end());
    const auto length = static_cast<std::size_t>(known.Length());
    const int piece = static_cast<int>(std::max<std::size_t>(kPieceBytes / length, 1));
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < places.size();) {
        const int first = places[i];
        std::size_t end = i + 1;
        while (end < places.size() && places[end] - first < piece) ++end;
        const int count = places[end - 1] - first + 1;
        bytes.resize(static_cast<std::size_t>(count) * length);
        const int read = platform::ReadDirectRecords(unit, first, count, bytes.data(), bytes.size());
        for (; i < end; ++i) {
            const int n = places[i];
            const std::uint8_t* there = n - first < read ? bytes.data() + static_cast<std::size_t>(n - first) * length : nullptr;
            if (known.Judge(n, there) != KnownRecords::Verdict::Same) return false;
        }
    }
    return true;
}

}  // namespace

platform::FileChange RefreshDatabase(int unit, bool takeOther)
{
    KnownRecords* known = KnownRecordsOfUnit(unit);
    if (known == nullptr || !platform::UnitIsOpen(unit)) return platform::FileChange::None;
    std::int64_t size = -1;
    platform::FileChange change = platform::RefreshUnit(unit, false, &size);
    // A copy of the same bytes put in the file's place is the same database.
    if (change == platform::FileChange::Replaced && FileHoldsWhatIsKnown(platform::UnitPath(unit), *known))
        change = platform::RefreshUnit(unit, true, &size);
    if (change == platform::FileChange::Replaced && takeOther) platform::RefreshUnit(unit, true);
    if (change == platform::FileChange::None && known->Started() && size >= 0 &&
        size / known->Length() < known->Count())
        change = platform::FileChange::Shortened;
    return change;
}

bool DatabaseChangedUnderneath(int unit, ChangeLook look)
{
    KnownRecords* known = KnownRecordsOfUnit(unit);
    if (known == nullptr || !platform::UnitIsOpen(unit)) return false;
    // The look goes through a fresh descriptor, which a network file
    // system's client checks against the server, as the writes after it.
    platform::FileChange change = RefreshDatabase(unit, false);
    // A read found a record that another program changed: nothing is
    // written by a list that no longer matches the file.
    if (change == platform::FileChange::None && known->stale) change = platform::FileChange::Rewritten;
    // What the command just wrote and synced is read back: it is in the
    // file at the path, not only in one that another program put aside.
    if (change == platform::FileChange::None && look == ChangeLook::AfterWrite && !WritesReadBack(unit, *known))
        change = platform::FileChange::Rewritten;
    // A command's writes are read back after them.
    if (look == ChangeLook::BeforeWrite) known->TakeWritten();
    if (change == platform::FileChange::None) return false;
    TellChange(unit, change, look);
    return true;
}

void TellWriteRefused(int unit)
{
    const KnownRecords* known = KnownRecordsOfUnit(unit);
    if (known == nullptr || !platform::UnitIsOpen(unit)) return;
    platform::FileChange change = platform::UnitFileChange(unit);
    if (change == platform::FileChange::None)
        change = known->Started() && platform::DirectRecordCount(unit) < known->Count() ? platform::FileChange::Shortened
                                                                                       : platform::FileChange::Rewritten;
    TellChange(unit, change, ChangeLook::BeforeWrite);
}

bool DatabaseListStale(const Database& db)
{
    return db.known->stale;
}

std::string OpeningFailureLines(int reason)
{
    std::string lines;
    if (reason != 0) lines += "\r" + platform::RefusalText(reason, core::Language);
    if (!AnyDataFolder())
        lines += std::string(core::Tr(kWorksInItsFolder)) + WorkingFolder() + std::string(core::Tr(kNoDataFolders));
    return lines;
}

void OpenHullBase()
{
    Open(HullDatabase(), true);
}

void OpenMotorBase()
{
    Open(MotorDatabase(), true);
}

void OpenPropBase()
{
    Open(PropDatabase(), true);
}

bool ReopenAfterFailedSync(int unit)
{
    if (unit <= 0) return false;
    for (const Database* db : {&HullDatabase(), &MotorDatabase(), &PropDatabase()}) {
        if (*db->unit != unit) continue;
        platform::CloseUnit(unit);
        *db->unit = 0;
        const bool okBefore = core::OkFlag;
        Open(*db, false);
        core::OkFlag = okBefore;
        return true;
    }
    return false;
}

}  // namespace records
