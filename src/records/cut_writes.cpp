#include "records/cut_writes.h"

#include <string>
#include <vector>

#include "core/bitext.h"
#include "core/state.h"
#include "platform/byte_order.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "records/databases.h"
#include "records/records.h"
#include "records/testdb_base.h"

namespace records {

namespace {

int RecordLengthOf(DatabaseKind kind)
{
    switch (kind) {
    case DatabaseKind::Hull: return kHullRecordLength;
    case DatabaseKind::Motor: return kMotorRecordLength;
    case DatabaseKind::Prop: return kPropRecordLength;
    case DatabaseKind::Test: return kTestRecordLength;
    }
    return 0;
}

// A stored logical: false, or true as every writer stores it (all bits
// set) or as bit 0 alone.
bool Logical1(const std::uint8_t* at)
{
    return *at == 0 || *at == 1 || *at == 0xFF;
}
bool Logical4(const std::uint8_t* at)
{
    const std::uint32_t v = platform::GetLe32(at);
    return v == 0 || v == 1 || v == 0xFFFFFFFFu;
}

// The key and the first logicals of the record's layout: the deleted and
// protected flags (hull, motor, prop), the deleted and hidden flags (test).
bool LooksLikeRecord(const std::uint8_t* r, DatabaseKind kind)
{
    if (static_cast<std::int32_t>(platform::GetLe32(r)) < 0) return false;
    switch (kind) {
    case DatabaseKind::Hull:
    case DatabaseKind::Motor: return Logical4(r + 4) && Logical4(r + 8);
    case DatabaseKind::Prop: return Logical1(r + 4) && Logical4(r + 5);
    case DatabaseKind::Test: return Logical1(r + 4) && Logical1(r + 5);
    }
    return false;
}

// A name beside the database that no file has yet.
std::string FreshAsideName(const std::string& path)
{
    std::string name = path + ".part";
    for (int k = 2; platform::FileExists(name); ++k) name = path + ".part" + std::to_string(k);
    return name;
}

void RemoveIfThere(const std::string& path)
{
    if (platform::FileExists(path)) platform::DeleteFile(path);
}

}  // namespace

std::int64_t SetAsidePartialRecord(const std::string& path, std::int64_t size, DatabaseKind kind)
{
    const int length = RecordLengthOf(kind);
    if (size <= 0 || length <= 0) return -1;
    std::string bytes;
    if (!platform::ReadWholeFile(path, bytes) || static_cast<std::int64_t>(bytes.size()) != size) return -1;
    const std::int64_t whole = size - size % length;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    for (std::int64_t at = 0; at < whole; at += length)
        if (!LooksLikeRecord(data + at, kind)) return -1;

    const std::string aside = FreshAsideName(path);
    if (!platform::WriteFileAtomically(aside, bytes.substr(static_cast<std::size_t>(whole)))) return -1;
    if (!platform::TruncateFile(path, whole)) return -1;

    const std::string count = std::to_string(size - whole);
    platform::ShowMessageBox(
        std::string(core::Tr("Файл базы данных\r", "The database file\r")) + path +
            std::string(core::Tr("\rкончается неполной записью (", "\rended in an incomplete record (")) + count +
            std::string(core::Tr(" байт): запись в него была прервана.\rЭти байты перенесены в файл\r",
                                 " bytes): a write to it was cut short.\rThose bytes were moved to the file\r")) +
            aside +
            std::string(core::Tr("\rБаза открыта с её целыми записями.",
                                 "\rThe database is opened with its whole records.")),
        std::string(core::Tr(core::kWarningCaption)), platform::MsgButtons::Ok, platform::MsgIcon::Exclamation);
    return whole;
}

void RemoveCutWriteLeftovers()
{
    const auto& f = core::FolderPaths;
    for (const std::string* folder : {&f.Projects, &f.Hulls, &f.Motors, &f.Props, &f.Test, &f.Pictures}) {
        const std::string path = platform::TrimRight(*folder);
        if (path.empty()) continue;
        platform::RemoveLeftoverTemporaries(path);
    }
    RemoveIfThere(platform::TrimRight(f.Hulls) + kHullBackupFile + ".tmp");
    RemoveIfThere(platform::TrimRight(f.Motors) + kMotorBackupFile + ".tmp");
    RemoveIfThere(platform::TrimRight(f.Props) + kPropBackupFile + ".tmp");
    const std::string test = platform::TrimRight(f.Test);
    RemoveIfThere(test + BackupNameOf(kTestDbFile) + ".tmp");
    // The rebuilt tests replace test.dat by a rename; while test.dat is
    // there, a temp.dat is the rest of a rebuild that never took its place.
    if (platform::FileExists(test + kTestDbFile)) RemoveIfThere(test + kTestRebuildFile);
}

}  // namespace records
