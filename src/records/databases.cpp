#include "records/databases.h"

#include <cstdint>
#include <string>

#include "core/bitext.h"
#include "core/state.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "records/record_io.h"
#include "records/state.h"

namespace records {

namespace {

// What differs between the three databases.
struct Database {
    const std::string* folder;
    const char* fileName;
    const char* backupName;
    int recordLength;
    int* unit;
    int* recordCount;
    std::string* dbPath;
    RecordList* list;
    void (*read)(int n);
    void (*write)(int n, int unit);
    // Key, deleted flag and name of the record in the buffer.
    std::int32_t (*key)();
    bool (*deleted)();
    const Name64& (*name)();
    // Called for each live record as it is listed.
    void (*onListed)();
};

int FreeUnit()
{
    return platform::FirstFreeUnit();
}

// The database is closed and its unit forgotten: a number kept after the
// failure would soon belong to the next file opened (the tests database, say),
// and the record routines and the next opening would work on that file.
void OpeningFailed(int& unit)
{
    platform::ShowMessageBox("Ошибка открытия файла", platform::TrimRight(FileNameBuffer) + " ",
                             platform::MsgButtons::Ok, platform::MsgIcon::Stop);
    platform::CloseUnit(unit);
    unit = 0;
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

void Open(const Database& db)
{
    core::OkFlag = true;
    int& unit = *db.unit;
    if (unit >= 1 && platform::UnitIsOpen(unit)) platform::CloseUnit(unit);

    const std::string folder = platform::TrimRight(*db.folder);
    FileNameBuffer = folder + db.fileName;
    *db.dbPath = FileNameBuffer.substr(0, 128);

    const std::int64_t size = platform::FileSize(FileNameBuffer);
    unit = FreeUnit();
    if (size < 0 || size % db.recordLength != 0) {
        OpeningFailed(unit);
        return;
    }
    *db.recordCount = static_cast<int>(size / db.recordLength);
    if (!platform::OpenDirectFile(unit, FileNameBuffer, db.recordLength, platform::FileAccess::ReadWrite)) {
        OpeningFailed(unit);
        return;
    }
    const int count = *db.recordCount;

    int live = 0;
    for (int n = 1; n <= count; ++n) {
        if (ReadOk(db, n) && Live(db)) ++live;
    }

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
            std::string(core::Tr("Предупреждение", "Warning")), platform::MsgButtons::Ok,
            platform::MsgIcon::Exclamation);
        return;
    }
    const std::string temporary = FileNameBuffer + ".tmp";
    if (!platform::OpenDirectFile(backupUnit, temporary, db.recordLength, platform::FileAccess::Replace)) {
        OpeningFailed(unit);
        return;
    }
    for (int n = 1; n <= count; ++n) {
        if (ReadOk(db, n) && Live(db)) db.write(n, backupUnit);
    }
    const bool closed = platform::CloseUnit(backupUnit);
    if (!closed || platform::RenameFile(temporary, FileNameBuffer) != platform::kRenameOk) {
        platform::DeleteFile(temporary);
        OpeningFailed(unit);
        return;
    }
}

}  // namespace

void OpenHullBase()
{
    static const Database db{
        &core::FolderPaths.Hulls, kHullDbFile, kHullBackupFile, kHullRecordLength,
        &HullUnit, &HullRecordCount, &HullDbPath, &HullList,
        ReadHullRecord, WriteHullRecord,
        [] { return HullBuffer.Key; },
        [] { return HullBuffer.Deleted; },
        []() -> const Name64& { return HullBuffer.Name; },
        nullptr};
    Open(db);
}

void OpenMotorBase()
{
    static const Database db{
        &core::FolderPaths.Motors, kMotorDbFile, kMotorBackupFile, kMotorRecordLength,
        &MotorUnit, &MotorRecordCount, &MotorDbPath, &MotorList,
        ReadMotorRecord, WriteMotorRecord,
        [] { return MotorBuffer.Key; },
        [] { return MotorBuffer.Deleted; },
        []() -> const Name64& { return MotorBuffer.Name; },
        [] { MotorBuffer.TransmissionEfficiency = TransmissionEfficiencyOf(MotorBuffer.Transmission); }};
    Open(db);
}

void OpenPropBase()
{
    static const Database db{
        &core::FolderPaths.Props, kPropDbFile, kPropBackupFile, kPropRecordLength,
        &PropUnit, &PropRecordCount, &PropDbPath, &PropList,
        ReadPropRecord, WritePropRecord,
        [] { return PropBuffer.Key; },
        [] { return PropBuffer.Deleted; },
        []() -> const Name64& { return PropBuffer.Name; },
        nullptr};
    Open(db);
}

}  // namespace records
