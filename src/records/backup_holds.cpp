#include "records/backup_holds.h"

#include <algorithm>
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

// A record about to be rewritten in place, with the hash of its bytes
// before.
struct AheadRecord {
    int record = 0;
    std::uint64_t hash = 0;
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

// FNV-1a, 64 bits: a torn record matches the hash of its old bytes by
// chance once in 2^64.
std::uint64_t HashOf(const std::vector<std::uint8_t>& bytes)
{
    std::uint64_t h = 14695981039346656037ull;
    for (std::uint8_t b : bytes) {
        h ^= b;
        h *= 1099511628211ull;
    }
    return h;
}

// A write-ahead line: "w record hash", the hash in hex.
bool ParseAhead(const std::string& line, AheadRecord& ahead)
{
    std::istringstream fields(line);
    std::string mark;
    long long n = 0;
    std::uint64_t hash = 0;
    if (!(fields >> mark) || mark != "w" || !(fields >> n >> std::hex >> hash)) return false;
    if (n < 1 || n > std::numeric_limits<int>::max()) return false;
    ahead = {static_cast<int>(n), hash};
    return true;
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
    std::string text;
    for (const HeldRecord& h : holds.records) text += std::to_string(h.record) + " " + std::to_string(h.key) + "\r\n";
    for (const AheadRecord& a : holds.ahead) {
        std::ostringstream line;
        line << "w " << a.record << ' ' << std::hex << a.hash << "\r\n";
        text += line.str();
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

bool NoteWriteAhead(const std::string& backup, int unit, int recordLength, int n)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    Holds& holds = HoldsOf(backup);
    const auto at = AheadPlace(holds.ahead, n);
    if (at != holds.ahead.end() && at->record == n) return holds.noteCurrent;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(recordLength));
    if (!platform::ReadDirectRecord(unit, n, bytes.data(), bytes.size())) return false;
    holds.ahead.insert(at, {n, HashOf(bytes)});
    return WriteNote(backup, holds);
}

bool NoteWriteAheadAll(const std::string& backup, int unit, int recordLength)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    Holds& holds = HoldsOf(backup);
    const int count = platform::DirectRecordCount(unit);
    const std::size_t length = static_cast<std::size_t>(recordLength);
    bool added = false;
    // Read in runs, as the scans of the commands read; an entry already
    // there keeps the bytes it noted first.
    std::vector<AheadRecord> merged;
    merged.reserve(holds.ahead.size() + static_cast<std::size_t>(std::max(count, 0)));
    auto old = holds.ahead.begin();
    constexpr int kRun = 128;
    std::vector<std::uint8_t> run(length * kRun);
    for (int first = 1; first <= count; first += kRun) {
        const int want = std::min(kRun, count - first + 1);
        const int got = platform::ReadDirectRecords(unit, first, want, run.data(), run.size());
        for (int k = 0; k < got; ++k) {
            const int n = first + k;
            while (old != holds.ahead.end() && old->record < n) merged.push_back(*old++);
            if (old != holds.ahead.end() && old->record == n) {
                merged.push_back(*old++);
                continue;
            }
            const auto at = run.begin() + static_cast<long>(static_cast<std::size_t>(k) * length);
            merged.push_back({n, HashOf(std::vector<std::uint8_t>(at, at + static_cast<long>(length)))});
            added = true;
        }
        if (got < want) break;
    }
    while (old != holds.ahead.end()) merged.push_back(*old++);
    holds.ahead = std::move(merged);
    if (added || !holds.noteCurrent) WriteNote(backup, holds);
    return holds.noteCurrent;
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
        // Untouched, or put back as it was: nothing to tell.
        if (platform::ReadDirectRecord(unit, a.record, bytes.data(), bytes.size()) && HashOf(bytes) == a.hash)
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
