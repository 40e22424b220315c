#include "records/cut_writes.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/bitext.h"
#include "core/log.h"
#include "core/state.h"
#include "platform/byte_order.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "records/databases.h"
#include "records/backup_holds.h"
#include "records/record_io.h"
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

// Where a record's logicals and texts lie (the layouts of record_io.cpp).
struct Field {
    std::size_t at;
    std::size_t length;
};
struct Layout {
    // The key and the first logicals: what the start of a record must hold
    // to be judged at all.
    std::size_t head;
    std::vector<Field> logicals;  // of 1 or 4 bytes
    std::vector<Field> texts;
};

const Layout& LayoutOf(DatabaseKind kind)
{
    static const Layout hull{12, {{4, 4}, {8, 4}, {112, 4}, {116, 4}}, {{12, 64}}};
    static const Layout motor{12, {{4, 4}, {8, 4}, {249, 1}}, {{12, 64}, {76, 64}}};
    static const Layout prop{9, {{4, 1}, {5, 4}, {84, 1}, {127, 1}}, {{9, 64}}};
    static const Layout test{6,
                             {{4, 1}, {5, 1}, {306, 1}, {310, 1}, {311, 1}, {320, 1}, {326, 1}, {337, 1}},
                             {{27, 64}, {95, 64}, {163, 64}, {231, 64}, {295, 2}, {297, 2}, {299, 2}}};
    switch (kind) {
    case DatabaseKind::Hull: return hull;
    case DatabaseKind::Motor: return motor;
    case DatabaseKind::Prop: return prop;
    case DatabaseKind::Test: break;
    }
    return test;
}

// A stored text as code page 1251 holds a typed one: up to its trailing
// blanks (or zero bytes), no control byte and not the one byte the code
// page leaves undefined.
bool PlainText(const std::uint8_t* at, std::size_t length)
{
    const std::string_view text(reinterpret_cast<const char*>(at), length);
    const std::size_t used = platform::TrimRight(text).size();
    for (std::size_t k = 0; k < used; ++k) {
        const auto c = static_cast<std::uint8_t>(text[k]);
        if (c < 0x20 || c == 0x7F || c == 0x98) return false;
    }
    return true;
}

// The first field of the layout, within the first `size` bytes, that no
// record of the kind holds: a key below 0, a logical neither false nor true,
// a text that is no plain text; "" when there is none.  The reason is told
// in the current language.
std::string ForeignField(const std::uint8_t* r, std::size_t size, const Layout& layout)
{
    if (size < layout.head)
        return std::string(core::Tr("в нём меньше ", "it holds fewer than the ")) + std::to_string(layout.head) +
               std::string(core::Tr(" байт, с которых начинается запись", " bytes a record begins with"));
    const auto key = static_cast<std::int32_t>(platform::GetLe32(r));
    if (key < 0)
        return std::string(core::Tr("её ключ меньше 0 (", "its key is below 0 (")) + std::to_string(key) + ")";
    for (const Field& f : layout.logicals) {
        if (f.at + f.length > size) continue;
        if (f.length == 1 ? Logical1(r + f.at) : Logical4(r + f.at)) continue;
        const std::uint32_t value = f.length == 1 ? r[f.at] : platform::GetLe32(r + f.at);
        return std::string(core::Tr("логическое поле в байте ", "the logical at byte ")) + std::to_string(f.at) +
               std::string(core::Tr(" хранит ", " holds ")) + std::to_string(value) +
               std::string(core::Tr(", а не «да» или «нет»", ", neither true nor false"));
    }
    for (const Field& f : layout.texts) {
        if (f.at + f.length > size || PlainText(r + f.at, f.length)) continue;
        return std::string(core::Tr("текст в байтах ", "the text at bytes ")) + std::to_string(f.at) + ".." +
               std::to_string(f.at + f.length - 1) +
               std::string(core::Tr(" содержит байты, которых нет в тексте", " holds bytes no text holds"));
    }
    return "";
}

// A file whose records are not of the database's kind is left as it is: the
// box names the first record that is not and what made it foreign (the
// opening's failure box follows).  It says what the opening does, not that
// the file is as it was: the start may just have written into it the new
// content another member's program left when its write was cut short (a
// put), and those may be the foreign bytes.
void NotOfTheKind(const std::string& path, std::int64_t record, const std::string& reason)
{
    platform::ShowMessageBox(
        std::string(core::Tr("Файл базы данных\r", "The database file\r")) + path +
            std::string(core::Tr("\rкончается неполной записью, но его запись ",
                                 "\rends in an incomplete record, but its record ")) +
            std::to_string(record) +
            std::string(core::Tr(" - не запись этой базы данных: ", " is no record of this database: ")) + reason +
            std::string(core::Tr(".\rФайл и его резервная копия оставлены такими, как есть.",
                                 ".\rThe file and its backup are left as they are.")),
        std::string(core::Tr(core::kErrorCaption)), platform::MsgButtons::Ok, platform::MsgIcon::Stop);
}

// What makes a whole record foreign to the kind (ForeignField), "" for a
// record of the kind.  Only its structure counts: a value outside today's
// ranges may be one an earlier release stored, and the commands name such a
// value when they use it.  An all-zero record (a place never written)
// passes.
std::string ForeignRecord(const std::uint8_t* r, DatabaseKind kind)
{
    const std::size_t length = static_cast<std::size_t>(RecordLengthOf(kind));
    if (std::all_of(r, r + length, [](std::uint8_t b) { return b == 0; })) return "";
    return ForeignField(r, length, LayoutOf(kind));
}

// The records of the backup after the database's first `whole` ones that
// hold a record (a key): they become held together, in one write of the
// note.  Their numbers, in order; noteWritten is false when the note that
// keeps them could not be written (none is held then).
std::vector<int> HoldRecordsBeyond(const std::string& backup, int length, std::int64_t whole, bool& noteWritten)
{
    std::vector<int> held;
    noteWritten = true;
    const int unit = platform::FirstFreeUnit();
    if (!platform::OpenDirectFile(unit, backup, length, platform::FileAccess::Read)) return held;
    const int count = platform::DirectRecordCount(unit);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
    std::vector<std::pair<int, std::int32_t>> holds;
    {
        // The backup comes in pieces of many records.
        const platform::ReadAhead ahead(unit);
        for (int n = static_cast<int>(whole / length) + 1; n <= count; ++n) {
            if (!platform::ReadDirectRecord(unit, n, bytes.data(), bytes.size())) break;
            const auto key = static_cast<std::int32_t>(platform::GetLe32(bytes.data()));
            if (key == 0) continue;
            held.push_back(n);
            holds.emplace_back(n, key);
        }
    }
    platform::CloseUnit(unit);
    if (!holds.empty()) noteWritten = HoldBackupRecords(backup, holds);
    return held;
}

// The backup's copies of the records no longer whole could not be held: the
// box says why, and the database is left as it is (the opening's failure
// box follows), so that no opening replaces those copies.
void HoldFailed(const std::string& path, std::int64_t bytes, const std::string& backup, int error)
{
    platform::ShowMessageBox(
        std::string(core::Tr("Файл базы данных\r", "The database file\r")) + path +
            std::string(core::Tr("\rкончается неполной записью (", "\rends in an incomplete record (")) +
            std::to_string(bytes) +
            std::string(core::Tr(" байт), но не удалось записать заметку, сохраняющую копии его записей в "
                                 "резервном файле:\r",
                                 " bytes), but the note that keeps the copies of its records in the backup could "
                                 "not be written:\r")) +
            HoldNotePath(backup) + core::ReasonLine(error) +
            std::string(core::Tr("\rФайл и резервный файл оставлены без изменений.",
                                 "\rThe file and its backup are left as they are.")),
        std::string(core::Tr(core::kErrorCaption)), platform::MsgButtons::Ok, platform::MsgIcon::Stop);
}

// The tail could not be set aside: the box says why, and the file is left
// as it is (the opening's failure box follows).
void SetAsideFailed(const std::string& path, std::int64_t bytes, const std::string& aside, int error)
{
    platform::ShowMessageBox(
        std::string(core::Tr("Файл базы данных\r", "The database file\r")) + path +
            std::string(core::Tr("\rкончается неполной записью (", "\rends in an incomplete record (")) +
            std::to_string(bytes) +
            std::string(core::Tr(" байт), но её не удалось перенести в файл\r",
                                 " bytes), which could not be moved to the file\r")) +
            aside + ":\r" + platform::SystemErrorText(error, core::Language == 2 ? 2 : 1) +
            std::string(core::Tr("\rФайл оставлен без изменений.", "\rThe file is left as it is.")),
        std::string(core::Tr(core::kErrorCaption)), platform::MsgButtons::Ok, platform::MsgIcon::Stop);
}

// The bytes were set aside, but the database could not be cut back to its
// whole records (another member's file this user may not write): the box
// says where the bytes are and why the file is left as it is, and that a
// later start copies them no more.
void CutBackFailed(const std::string& path, std::int64_t bytes, const std::string& aside, bool earlier, int error)
{
    platform::ShowMessageBox(
        std::string(core::Tr("Файл базы данных\r", "The database file\r")) + path +
            std::string(core::Tr("\rкончается неполной записью (", "\rends in an incomplete record (")) +
            std::to_string(bytes) +
            std::string(earlier ? core::Tr(" байт). Эти байты уже скопированы (при прежнем запуске) в файл\r",
                                           " bytes). Those bytes were already copied (at an earlier start) to the "
                                           "file\r")
                                : core::Tr(" байт). Эти байты скопированы в файл\r",
                                           " bytes). Those bytes were copied to the file\r")) +
            aside +
            std::string(core::Tr("\rно файл базы не удалось укоротить до его целых записей:",
                                 "\rbut the database file could not be cut back to its whole records:")) +
            core::ReasonLine(error) +
            std::string(core::Tr("\rФайл базы оставлен без изменений. Следующие запуски не копируют эти байты "
                                 "снова, пока они есть в том файле.",
                                 "\rThe database file is left as it is. Later starts do not copy those bytes again "
                                 "while that file holds them.")),
        std::string(core::Tr(core::kErrorCaption)), platform::MsgButtons::Ok, platform::MsgIcon::Stop);
}

// A name beside the database that no file has yet.
std::string FreshAsideName(const std::string& path)
{
    std::string name = path + ".part";
    for (int k = 2; platform::FileExists(name); ++k) name = path + ".part" + std::to_string(k);
    return name;
}

// Where the tail of a database that cannot be cut back goes: the set-aside
// file that holds these very bytes already (an earlier start set them aside
// and could not cut the database back either: they are not copied again),
// else a name no file has yet.  earlier tells which.
std::string AsideNameFor(const std::string& path, const std::string& tail, bool& earlier)
{
    earlier = false;
    std::string name = path + ".part";
    for (int k = 2; platform::FileExists(name); ++k) {
        std::string held;
        if (platform::FileSize(name) == static_cast<std::int64_t>(tail.size()) && platform::ReadWholeFile(name, held) &&
            held == tail) {
            earlier = true;
            return name;
        }
        name = path + ".part" + std::to_string(k);
    }
    return name;
}

void RemoveIfThere(const std::string& path)
{
    platform::DeleteFileIfThere(path);
}

}  // namespace

std::string RecordNumbersText(const std::vector<int>& numbers)
{
    std::string text;
    for (std::size_t k = 0; k < numbers.size() && k < kRecordsNamed; ++k)
        text += (k == 0 ? "" : ", ") + std::to_string(numbers[k]);
    if (numbers.size() > kRecordsNamed)
        text += std::string(core::Tr(" и ещё ", " and ")) + std::to_string(numbers.size() - kRecordsNamed) +
                std::string(core::Tr("", " more"));
    return text;
}

void AddRecordListLines(std::vector<std::string>& lines, const std::string& firstLine,
                        const std::vector<int>& numbers)
{
    lines.push_back(firstLine);
    std::string line;
    for (std::size_t k = 0; k < numbers.size(); ++k) {
        line += " " + std::to_string(numbers[k]);
        if (k % 20 == 19 || k + 1 == numbers.size()) {
            lines.push_back(line);
            line.clear();
        }
    }
}

bool WriteListToLog(const std::vector<std::string>& lines)
{
    if (core::LogUnit != 0) {
        // The log is open: its own unit keeps the lines in order with the
        // rest (a scan that paused the log still writes the list).
        for (const std::string& line : lines) {
            if (core::LogEnabled)
                core::WriteLog(line);
            else
                platform::WriteTextLine(core::LogUnit, platform::Utf8ToCp1251(line));
        }
    }
    // Each list begins with a line of its own, "=== " and the time, by which
    // the oldest lists are found and dropped whole.
    std::string list = "=== " + platform::LocalTimeText() + "\r\n";
    for (const std::string& line : lines) list += platform::Utf8ToCp1251(line) + "\r\n";
    const std::int64_t size = platform::FileSize(kRecordListFile);
    if (size >= 0 && size + static_cast<std::int64_t>(list.size()) > kRecordListFileLimit) {
        std::string old;
        if (!platform::ReadWholeFile(kRecordListFile, old)) return false;
        // The newest lists that fit in half the limit stay, with the new one.
        const std::size_t keep = static_cast<std::size_t>(kRecordListFileLimit / 2);
        std::size_t from = 0;
        if (old.size() > keep) {
            const std::size_t mark = old.find("\r\n=== ", old.size() - keep);
            from = mark == std::string::npos ? old.size() : mark + 2;
        }
        return platform::WriteFileAtomically(kRecordListFile, old.substr(from) + list);
    }
    const int unit = platform::FirstFreeUnit();
    if (unit > platform::kLastUnit || !platform::OpenTextFile(unit, kRecordListFile, platform::TextAccess::Append))
        return false;
    const bool ok = platform::WriteTextPiece(unit, list);
    return platform::CloseUnit(unit) && ok;
}

std::string WholeListText()
{
    return std::string(core::Tr("\rПолный список записей - в файле ", "\rThe whole list is in ")) + kRecordListFile +
           ".";
}

std::string WholeListIfLong(const std::string& heading, const std::string& firstLine, const std::vector<int>& numbers)
{
    if (numbers.size() <= kRecordsNamed) return "";
    std::vector<std::string> lines;
    if (!heading.empty()) lines.push_back(heading);
    AddRecordListLines(lines, firstLine, numbers);
    return WriteListToLog(lines) ? WholeListText() : "";
}

std::int64_t SetAsidePartialRecord(const std::string& path, std::int64_t size, DatabaseKind kind,
                                   const std::string& backup, int* reason)
{
    int unused = 0;
    int& why = reason != nullptr ? *reason : unused;
    why = 0;
    const int length = RecordLengthOf(kind);
    if (size <= 0 || length <= 0) return -1;
    std::string bytes;
    if (!platform::ReadWholeFile(path, bytes)) {
        // The system's reason goes to the opening's failure box.
        why = platform::LastOpenError();
        return -1;
    }
    if (static_cast<std::int64_t>(bytes.size()) != size) return -1;
    const std::int64_t whole = size - size % length;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    // Another kind's file, or no database at all, is no cut append: it
    // fails to open, as before, and nothing of it or its backup changes.
    for (std::int64_t at = 0; at < whole; at += length) {
        const std::string reason = ForeignRecord(data + at, kind);
        if (reason.empty()) continue;
        NotOfTheKind(path, at / length + 1, reason);
        return -1;
    }
    if (whole == 0) {
        const std::string reason = ForeignField(data, static_cast<std::size_t>(size), LayoutOf(kind));
        if (!reason.empty()) {
            NotOfTheKind(path, 1, reason);
            return -1;
        }
    }

    const std::int64_t tail = size - whole;
    const std::string tailBytes = bytes.substr(static_cast<std::size_t>(whole));
    // A database this user may not write (another member's) cannot be cut
    // back; a cut to its own size, which changes nothing, tells before
    // anything is written.  Its tail is then set aside once: every later
    // start finds the copy and makes no other.
    const bool mayCut = platform::TruncateFile(path, size);
    const int cutRefused = platform::LastWriteError();
    bool earlier = false;
    const std::string aside = mayCut ? FreshAsideName(path) : AsideNameFor(path, tailBytes, earlier);
    if (!earlier && !platform::WriteFileAtomically(aside, tailBytes)) {
        why = platform::LastWriteError();
        SetAsideFailed(path, tail, aside, why);
        return -1;
    }
    if (!mayCut) {
        // Nothing of the file or its backup changes: no copy is held.
        why = cutRefused;
        CutBackFailed(path, tail, aside, earlier, cutRefused);
        return -1;
    }
    // The backup's records after the whole ones (the record whose end was
    // cut, and any after it) are their only whole copies now: no opening
    // may drop them before they are written again.
    bool noteWritten = true;
    const std::vector<int> beyond = HoldRecordsBeyond(backup, length, whole, noteWritten);
    if (!noteWritten) {
        why = platform::LastWriteError();
        platform::DeleteFile(aside);
        HoldFailed(path, tail, backup, why);
        return -1;
    }
    if (!platform::TruncateFile(path, whole)) {
        // The copy stays: it is where a later start finds these bytes.
        why = platform::LastWriteError();
        CutBackFailed(path, tail, aside, earlier, why);
        return -1;
    }

    std::string text =
        std::string(core::Tr("Файл базы данных\r", "The database file\r")) + path +
        std::string(core::Tr("\rкончается неполной записью (", "\rended in an incomplete record (")) +
        std::to_string(tail) +
        std::string(core::Tr(" байт): запись в него была прервана.\rЭти байты перенесены в файл\r",
                             " bytes): a write to it was cut short.\rThose bytes were moved to the file\r")) +
        aside +
        std::string(core::Tr("\rПрограмма этот файл не удаляет: удалите его сами, когда эти байты станут не нужны.",
                             "\rThe program never removes that file: delete it once those bytes are no longer needed.")) +
        std::string(core::Tr("\rБаза открыта с её целыми записями.", "\rThe database is opened with its whole records."));
    if (!beyond.empty()) {
        const std::string list = RecordNumbersText(beyond);
        text += std::string(core::Tr("\rЗаписи, которых в нём больше нет целыми: ",
                                     "\rRecords no longer whole in it: ")) +
                list +
                std::string(core::Tr(".\rИх последние сохранённые копии - те же записи резервного файла\r",
                                     ".\rTheir last saved copies are the same records of the backup file\r")) +
                backup + " (" + list + ")";
        text += WholeListIfLong(
            "", std::string(core::Tr(" Записи, целые только в ", " Records whole only in ")) + backup + ":", beyond);
    }
    platform::ShowMessageBox(text, std::string(core::Tr(core::kWarningCaption)), platform::MsgButtons::Ok,
                             platform::MsgIcon::Exclamation);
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
