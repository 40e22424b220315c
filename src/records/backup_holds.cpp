#include "records/backup_holds.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/byte_order.h"
#include "platform/files.h"

namespace records {

namespace {

struct HeldRecord {
    int record = 0;
    std::int32_t key = 0;
};

// A record about to be rewritten in place: the hashes of the whole states
// it may hold after a write cut short, its bytes before and the bytes being
// written.  An entry of an older note has only the first, made by the older
// byte-by-byte hash (oldStyle).
struct AheadRecord {
    int record = 0;
    bool oldStyle = false;
    int count = 0;
    std::array<std::uint64_t, 4> hashes{};

    bool Holds(std::uint64_t hash) const
    {
        for (int k = 0; k < count; ++k)
            if (hashes[static_cast<std::size_t>(k)] == hash) return true;
        return false;
    }
    // A further state; with every place taken, it takes the last (the
    // bytes before stay in the first).
    void Add(std::uint64_t hash)
    {
        if (Holds(hash)) return;
        if (count < static_cast<int>(hashes.size())) ++count;
        hashes[static_cast<std::size_t>(count - 1)] = hash;
    }
};

struct Holds {
    bool loaded = false;      // the note was read in this run
    bool noteCurrent = true;  // the note on the disk says what is held
    std::vector<HeldRecord> records;
    // In record order, each record once.
    std::vector<AheadRecord> ahead;
};

// Where record n is, or belongs, in the sorted entries.
std::vector<AheadRecord>::iterator AheadPlace(std::vector<AheadRecord>& ahead, int n)
{
    return std::lower_bound(ahead.begin(), ahead.end(), n,
                            [](const AheadRecord& a, int record) { return a.record < record; });
}

// Written since the last sync of the database, per backup.
struct Written {
    int recordLength = 0;
    bool fixedPlaces = false;
    std::vector<HeldRecord> records;
};

// The prop correction writes test records on its worker thread.
std::mutex g_mutex;
std::map<std::string, Holds> g_holds;
std::map<std::string, Written> g_written;

// The hash of an older note's entry: FNV-1a, 64 bits, byte by byte.
std::uint64_t OldStyleHashOf(const std::uint8_t* bytes, std::size_t length)
{
    std::uint64_t h = 14695981039346656037ull;
    for (std::size_t k = 0; k < length; ++k) {
        h ^= bytes[k];
        h *= 1099511628211ull;
    }
    return h;
}

// A write-ahead line: "w record hash" (an older note: the bytes before,
// hashed byte by byte), or "w2 record hash hash..." (the whole states, by
// RecordHash); the hashes in hex.
bool ParseAhead(const std::string& line, AheadRecord& ahead)
{
    std::istringstream fields(line);
    std::string mark;
    long long n = 0;
    if (!(fields >> mark) || (mark != "w" && mark != "w2") || !(fields >> n)) return false;
    if (n < 1 || n > std::numeric_limits<int>::max()) return false;
    ahead = AheadRecord{};
    ahead.record = static_cast<int>(n);
    ahead.oldStyle = mark == "w";
    std::uint64_t hash = 0;
    while (ahead.count < static_cast<int>(ahead.hashes.size()) && fields >> std::hex >> hash) {
        ahead.hashes[static_cast<std::size_t>(ahead.count++)] = hash;
        if (ahead.oldStyle) break;
    }
    return ahead.count > 0;
}

// The hash of a record's whole state in a note: FNV-1a over the record's
// 64-bit words (its last bytes, when the length is no multiple of 8, one
// by one), each product turned by 29 bits so that the high bits of every
// word reach the low bits of the hash too.  Eight bytes a step: a command
// that rewrites 50 000 tests hashes 40 MB, their bytes before and after.  A
// torn record matches one of its two hashes by chance once in 2^63.
std::uint64_t RecordHash(const std::uint8_t* bytes, std::size_t length)
{
    constexpr std::uint64_t kPrime = 1099511628211ull;
    std::uint64_t h = 14695981039346656037ull;
    std::size_t k = 0;
    for (; k + 8 <= length; k += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + k, 8);
        h = std::rotl((h ^ word) * kPrime, 29);
    }
    for (; k < length; ++k) h = (h ^ bytes[k]) * kPrime;
    return h;
}

// Appends value in hex, lower case, without leading zeros.
void AppendHex(std::string& text, std::uint64_t value)
{
    char digits[16];
    int n = 0;
    do {
        digits[n++] = "0123456789abcdef"[value & 15u];
        value >>= 4;
    } while (value != 0);
    while (n > 0) text += digits[--n];
}

// The note's lines: "record key", decimal, and the write-ahead lines.  A
// line that is neither is passed over.
std::vector<HeldRecord> ParseNote(const std::string& text, std::vector<AheadRecord>& ahead)
{
    std::vector<HeldRecord> held;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        AheadRecord a;
        if (ParseAhead(line, a)) {
            ahead.push_back(a);
            continue;
        }
        std::istringstream fields(line);
        long long n = 0;
        long long key = 0;
        if (!(fields >> n >> key)) continue;
        if (n < 1 || n > std::numeric_limits<int>::max() || key == 0 ||
            key < std::numeric_limits<std::int32_t>::min() || key > std::numeric_limits<std::int32_t>::max())
            continue;
        held.push_back({static_cast<int>(n), static_cast<std::int32_t>(key)});
    }
    return held;
}

Holds& HoldsOf(const std::string& backup)
{
    Holds& holds = g_holds[backup];
    if (!holds.loaded) {
        holds.loaded = true;
        std::string text;
        if (platform::ReadWholeFile(HoldNotePath(backup), text)) {
            std::vector<AheadRecord> ahead;
            for (const HeldRecord& h : ParseNote(text, ahead)) {
                const bool known = std::any_of(holds.records.begin(), holds.records.end(),
                                               [&h](const HeldRecord& r) { return r.record == h.record; });
                if (!known) holds.records.push_back(h);
            }
            for (const AheadRecord& a : ahead) {
                const auto at = AheadPlace(holds.ahead, a.record);
                if (at == holds.ahead.end() || at->record != a.record) holds.ahead.insert(at, a);
            }
        }
    }
    return holds;
}

// Brings the note in step with the holds: written whole, or removed when
// nothing is held.
bool WriteNote(const std::string& backup, Holds& holds)
{
    const std::string note = HoldNotePath(backup);
    if (holds.records.empty() && holds.ahead.empty()) {
        holds.noteCurrent = !platform::FileExists(note) || platform::DeleteFile(note);
        return holds.noteCurrent;
    }
    // Built in one string and written in one piece.
    std::string text;
    text.reserve(holds.records.size() * 16 + holds.ahead.size() * 48);
    for (const HeldRecord& h : holds.records) {
        text += std::to_string(h.record);
        text += ' ';
        text += std::to_string(h.key);
        text += "\r\n";
    }
    for (const AheadRecord& a : holds.ahead) {
        text += a.oldStyle ? "w " : "w2 ";
        text += std::to_string(a.record);
        for (int k = 0; k < a.count; ++k) {
            text += ' ';
            AppendHex(text, a.hashes[static_cast<std::size_t>(k)]);
        }
        text += "\r\n";
    }
    holds.noteCurrent = platform::WriteFileAtomically(note, text, platform::WriteCount::Note);
    return holds.noteCurrent;
}

// Adds the hold without writing the note; true when it is new.
bool AddHold(Holds& holds, int n, std::int32_t key)
{
    for (const HeldRecord& h : holds.records)
        if (h.record == n) return false;
    holds.records.push_back({n, key});
    return true;
}

// Record n of the backup, as stored; false when the file or the whole record
// is not there.
bool ReadBackupRecord(int unit, int n, std::vector<std::uint8_t>& bytes)
{
    return platform::ReadDirectRecord(unit, n, bytes.data(), bytes.size());
}

std::int32_t KeyOf(const std::vector<std::uint8_t>& bytes)
{
    // Every record kind begins with its 32-bit key.
    return static_cast<std::int32_t>(platform::GetLe32(bytes.data()));
}

}  // namespace

std::string HoldNotePath(const std::string& backup)
{
    return backup + ".keep";
}

bool HoldBackupRecord(const std::string& backup, int n, std::int32_t key)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    Holds& holds = HoldsOf(backup);
    if (AddHold(holds, n, key) || !holds.noteCurrent) WriteNote(backup, holds);
    return holds.noteCurrent;
}

void NoteRecordWritten(const std::string& backup, int recordLength, int n, std::int32_t key, bool fixedPlaces)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    Written& written = g_written[backup];
    written.recordLength = recordLength;
    written.fixedPlaces = fixedPlaces;
    written.records.push_back({n, key});
}

void NoteRecordDamaged(const std::string& backup, int n, std::int32_t key)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // An earlier write of the same record in this batch is no longer what
    // the record holds.
    const auto found = g_written.find(backup);
    if (found == g_written.end()) return;
    std::erase_if(found->second.records, [n, key](const HeldRecord& w) { return w.record == n || w.key == key; });
}

bool RecordsSynced(const std::string& backup, bool succeeded)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    Written written;
    const auto found = g_written.find(backup);
    if (found != g_written.end()) {
        written = std::move(found->second);
        g_written.erase(found);
    }
    Holds& holds = HoldsOf(backup);
    // The writes the entries stood for ended with this sync; a failed one
    // holds the backup's copies below, as a failed write does.
    bool changed = !holds.ahead.empty();
    holds.ahead.clear();
    if (succeeded) {
        for (const HeldRecord& w : written.records) {
            const auto before = holds.records.size();
            const bool fixedPlaces = written.fixedPlaces;
            std::erase_if(holds.records, [&w, fixedPlaces](const HeldRecord& h) {
                return h.key == w.key || (fixedPlaces && h.record == w.record);
            });
            changed = changed || holds.records.size() != before;
        }
    } else if (!written.records.empty()) {
        // The backup's copy of each record whose change may be lost.
        const int unit = platform::FirstFreeUnit();
        if (platform::OpenDirectFile(unit, backup, written.recordLength, platform::FileAccess::Read)) {
            std::vector<std::uint8_t> bytes(static_cast<std::size_t>(written.recordLength));
            for (const HeldRecord& w : written.records) {
                if (w.key != 0 && ReadBackupRecord(unit, w.record, bytes) && KeyOf(bytes) == w.key)
                    changed = AddHold(holds, w.record, w.key) || changed;
            }
            platform::CloseUnit(unit);
        }
    }
    if (changed || !holds.noteCurrent) WriteNote(backup, holds);
    return holds.noteCurrent;
}

std::vector<KeptRecord> BackupRecordsToKeep(const std::string& backup, int unit, int recordLength)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    Holds& holds = HoldsOf(backup);
    std::vector<KeptRecord> kept;
    if (holds.records.empty()) {
        if (!holds.noteCurrent) WriteNote(backup, holds);
        return kept;
    }
    const std::size_t length = static_cast<std::size_t>(recordLength);
    const int backupUnit = platform::FirstFreeUnit();
    if (!platform::OpenDirectFile(backupUnit, backup, recordLength, platform::FileAccess::Read)) {
        if (platform::FileExists(backup)) {
            // There, but not to be read: nothing may replace it.
            for (const HeldRecord& h : holds.records) kept.push_back({h.record, {}});
        } else {
            // The copies are gone with the file: there is nothing to keep.
            holds.records.clear();
            WriteNote(backup, holds);
        }
        std::sort(kept.begin(), kept.end(), [](const KeptRecord& a, const KeptRecord& b) { return a.record < b.record; });
        return kept;
    }
    const std::size_t before = holds.records.size();
    std::vector<std::uint8_t> stored(length);
    std::vector<HeldRecord> still;
    for (const HeldRecord& h : holds.records) {
        std::vector<std::uint8_t> copy(length);
        // The backup no longer holds the copy the message named.
        if (!ReadBackupRecord(backupUnit, h.record, copy) || KeyOf(copy) != h.key) continue;
        // The database holds the very same bytes: restored, or never changed.
        if (platform::ReadDirectRecord(unit, h.record, stored.data(), stored.size()) && stored == copy) continue;
        still.push_back(h);
        kept.push_back({h.record, std::move(copy)});
    }
    platform::CloseUnit(backupUnit);
    holds.records = std::move(still);
    if (holds.records.size() != before || !holds.noteCurrent) WriteNote(backup, holds);
    std::sort(kept.begin(), kept.end(), [](const KeptRecord& a, const KeptRecord& b) { return a.record < b.record; });
    return kept;
}

bool WriteAheadNotes = true;

bool NoteWriteAhead(const std::string& backup, int unit, int recordLength, int n, const std::uint8_t* newBytes)
{
    if (!WriteAheadNotes) return true;
    const std::size_t length = static_cast<std::size_t>(recordLength);
    std::lock_guard<std::mutex> lock(g_mutex);
    Holds& holds = HoldsOf(backup);
    const std::uint64_t newHash = RecordHash(newBytes, length);
    const auto at = AheadPlace(holds.ahead, n);
    if (at != holds.ahead.end() && at->record == n) {
        // Written before in this command, or noted by an older note.
        if (at->oldStyle || at->Holds(newHash)) return holds.noteCurrent;
        at->Add(newHash);
        return WriteNote(backup, holds);
    }
    std::vector<std::uint8_t> bytes(length);
    if (!platform::ReadDirectRecord(unit, n, bytes.data(), bytes.size())) return false;
    // The same bytes again: no write of them can leave anything else.
    if (std::memcmp(bytes.data(), newBytes, length) == 0) return holds.noteCurrent;
    AheadRecord entry;
    entry.record = n;
    entry.Add(RecordHash(bytes.data(), length));
    entry.Add(newHash);
    holds.ahead.insert(at, entry);
    return WriteNote(backup, holds);
}

bool NoteWriteAheadBatch(const std::string& backup, int recordLength, const std::vector<int>& records,
                         const std::uint8_t* before, const std::uint8_t* after)
{
    if (!WriteAheadNotes) return true;
    const std::size_t length = static_cast<std::size_t>(recordLength);
    std::vector<AheadRecord> added;
    added.reserve(records.size());
    for (std::size_t k = 0; k < records.size(); ++k) {
        const std::uint8_t* old = before + k * length;
        const std::uint8_t* now = after + k * length;
        if (std::memcmp(old, now, length) == 0) continue;
        AheadRecord entry;
        entry.record = records[k];
        entry.Add(RecordHash(old, length));
        entry.Add(RecordHash(now, length));
        added.push_back(entry);
    }
    const auto byRecord = [](const AheadRecord& a, const AheadRecord& b) { return a.record < b.record; };
    if (!std::is_sorted(added.begin(), added.end(), byRecord)) std::stable_sort(added.begin(), added.end(), byRecord);

    std::lock_guard<std::mutex> lock(g_mutex);
    Holds& holds = HoldsOf(backup);
    if (added.empty()) return holds.noteCurrent;
    // Merged into the entries there: an entry already there keeps the
    // bytes it noted first and takes the new state.
    std::vector<AheadRecord> merged;
    merged.reserve(holds.ahead.size() + added.size());
    auto old = holds.ahead.begin();
    for (const AheadRecord& a : added) {
        while (old != holds.ahead.end() && old->record < a.record) merged.push_back(*old++);
        if (!merged.empty() && merged.back().record == a.record) {
            // Planned twice: the later bytes are the ones written.
            if (!merged.back().oldStyle) merged.back().Add(a.hashes[1]);
            continue;
        }
        if (old != holds.ahead.end() && old->record == a.record) {
            AheadRecord kept = *old++;
            if (!kept.oldStyle) kept.Add(a.hashes[1]);
            merged.push_back(kept);
            continue;
        }
        merged.push_back(a);
    }
    while (old != holds.ahead.end()) merged.push_back(*old++);
    holds.ahead = std::move(merged);
    return WriteNote(backup, holds);
}

void EndWriteAhead(const std::string& backup)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto written = g_written.find(backup);
    if (written != g_written.end() && !written->second.records.empty()) return;
    Holds& holds = HoldsOf(backup);
    if (holds.ahead.empty()) return;
    holds.ahead.clear();
    WriteNote(backup, holds);
}

std::vector<CutRecord> TakeCutWrites(const std::string& backup, int unit, int recordLength)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    Holds& holds = HoldsOf(backup);
    std::vector<CutRecord> cut;
    if (holds.ahead.empty()) return cut;
    const std::size_t length = static_cast<std::size_t>(recordLength);
    const int backupUnit = platform::FirstFreeUnit();
    const bool backupOpen = platform::OpenDirectFile(backupUnit, backup, recordLength, platform::FileAccess::Read);
    std::vector<AheadRecord> ahead = std::move(holds.ahead);
    holds.ahead.clear();
    std::vector<std::uint8_t> bytes(length);
    for (const AheadRecord& a : ahead) {
        // Untouched, put back as it was, or written whole: nothing to tell.
        if (platform::ReadDirectRecord(unit, a.record, bytes.data(), bytes.size()) &&
            a.Holds(a.oldStyle ? OldStyleHashOf(bytes.data(), length) : RecordHash(bytes.data(), length)))
            continue;
        // A failed write already named it, and its copy is held.
        const bool held = std::any_of(holds.records.begin(), holds.records.end(),
                                      [&a](const HeldRecord& h) { return h.record == a.record; });
        if (held) continue;
        CutRecord c{a.record, false};
        std::vector<std::uint8_t> copy(length);
        if (backupOpen && ReadBackupRecord(backupUnit, a.record, copy) && KeyOf(copy) != 0) {
            c.backupHasCopy = true;
            AddHold(holds, a.record, KeyOf(copy));
        }
        cut.push_back(c);
    }
    if (backupOpen) platform::CloseUnit(backupUnit);
    WriteNote(backup, holds);
    return cut;
}

void ResetBackupHolds()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_holds.clear();
    g_written.clear();
}

}  // namespace records
