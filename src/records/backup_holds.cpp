#include "records/backup_holds.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/byte_order.h"
#include "platform/files.h"
#include "records/known_records.h"

namespace records {

namespace {

// Up to this many held records are read a record a call: two calls each
// cost less than a piece of each file read whole.
constexpr std::size_t kHeldReadAlone = 16;

struct HeldRecord {
    int record = 0;
    std::int32_t key = 0;
};

// A record about to be rewritten in place: the hashes of the states it may
// hold after a write cut short, its bytes before and the bytes being
// written.  The states differ only in bytes from..to-1 (what the writes
// change), and every mix of them is the same outside, so the hashes cover
// those bytes alone: a record whose bytes there are one state's is that
// state.  An entry of an older note has one hash, of the whole record
// before, made by the older byte-by-byte hash (oldStyle).
struct AheadRecord {
    int record = 0;
    bool oldStyle = false;
    std::size_t from = 0;
    std::size_t to = 0;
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

// A record the program wrote with an end of zero bytes since the backup was
// made, and the hash of the bytes it wrote.
struct ZeroEndWrite {
    int record = 0;
    std::uint64_t hash = 0;
};

struct Holds {
    bool loaded = false;      // the note was read in this run
    bool noteCurrent = true;  // the note on the disk says what is held
    std::vector<HeldRecord> records;
    // In record order, each record once.
    std::vector<AheadRecord> ahead;
    // Each record once, its latest write.
    std::vector<ZeroEndWrite> zeroEnds;
    // The command the entries belong to carries on a change already stored
    // in another file (the relinking after a save): stopped before it wrote
    // any of its records, it still left them behind that change.  The
    // note's "f" line; it goes with the entries.
    bool aheadFollowsChange = false;
};

// Notes record n as written with a zero end; true when the note must say
// so anew.
bool AddZeroEnd(Holds& holds, int n, std::uint64_t hash)
{
    for (ZeroEndWrite& z : holds.zeroEnds) {
        if (z.record != n) continue;
        if (z.hash == hash) return false;
        z.hash = hash;
        return true;
    }
    holds.zeroEnds.push_back({n, hash});
    return true;
}

// The zero bytes a record ends in.
std::size_t TrailingZeros(const std::uint8_t* bytes, std::size_t length)
{
    std::size_t zeros = 0;
    while (zeros < length && bytes[length - 1 - zeros] == 0) ++zeros;
    return zeros;
}

// Record n is about to take `after`: its zero-end entry follows it.  A write
// that zeroes bytes at the record's end (zeroesEnd: it ends in more zero
// bytes than before) into an end the opening would look at (endsAsTail)
// makes one; a record that has one keeps it, with the hash of its bytes
// now, while its end is such an end.  Every other write leaves the note
// alone: the backup's copy then ends in as many zero bytes as the record.
// True when the note must say it anew.
bool FollowZeroEnd(Holds& holds, int n, bool zeroesEnd, const std::function<bool()>& endsAsTail,
                   const std::uint8_t* after, std::size_t length)
{
    const auto entry = std::find_if(holds.zeroEnds.begin(), holds.zeroEnds.end(),
                                    [n](const ZeroEndWrite& z) { return z.record == n; });
    if (entry == holds.zeroEnds.end() && !zeroesEnd) return false;
    if (!endsAsTail()) {
        if (entry == holds.zeroEnds.end()) return false;
        holds.zeroEnds.erase(entry);
        return true;
    }
    return AddZeroEnd(holds, n, RecordHash(after, length));
}

// A "z record hash" line of the note.
bool ParseZeroEnd(const std::string& line, ZeroEndWrite& entry)
{
    std::istringstream fields(line);
    std::string mark;
    long long n = 0;
    std::uint64_t hash = 0;
    if (!(fields >> mark) || mark != "z" || !(fields >> n) || n < 1 || n > std::numeric_limits<int>::max() ||
        !(fields >> std::hex >> hash))
        return false;
    entry = {static_cast<int>(n), hash};
    return true;
}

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
// Per backup: the bytes last written at each record since it was made, and
// which records were written since (a bit a record, however many a command
// rewrites).
std::map<std::string, std::map<int, std::vector<std::uint8_t>>> g_copies;
std::map<std::string, std::vector<bool>> g_writtenSince;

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

// A write-ahead line: "w record hash" (an older note: the whole record
// before, hashed byte by byte), or "w2 record from to hash hash..." (the
// states' bytes from..to-1, by RecordHash); the hashes in hex.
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
    if (!ahead.oldStyle) {
        long long from = 0;
        long long to = 0;
        if (!(fields >> from >> to) || from < 0 || to <= from || to > 65535) return false;
        ahead.from = static_cast<std::size_t>(from);
        ahead.to = static_cast<std::size_t>(to);
    }
    std::uint64_t hash = 0;
    while (ahead.count < static_cast<int>(ahead.hashes.size()) && fields >> std::hex >> hash) {
        ahead.hashes[static_cast<std::size_t>(ahead.count++)] = hash;
        if (ahead.oldStyle) break;
    }
    return ahead.count > 0;
}

// The hashes of a note's "w2" lines are those of the records' bytes
// (RecordHash of known_records.h): a torn record matches one of its states'
// hashes by chance once in 2^63.

std::uint64_t Word(const std::uint8_t* at)
{
    std::uint64_t word;
    std::memcpy(&word, at, 8);
    return word;
}

// Whether the 32 bytes at a and b differ.
bool BlockDiffers(const std::uint8_t* a, const std::uint8_t* b)
{
    return ((Word(a) ^ Word(b)) | (Word(a + 8) ^ Word(b + 8)) | (Word(a + 16) ^ Word(b + 16)) |
            (Word(a + 24) ^ Word(b + 24))) != 0;
}

// Where two records differ, to the word: bytes from..to-1 hold every
// differing byte (from on an 8-byte step, to on one from the end); from ==
// to when the records are the same.  Compared 32 bytes a step from either
// end.
void DifferingBytes(const std::uint8_t* a, const std::uint8_t* b, std::size_t length, std::size_t& from,
                    std::size_t& to)
{
    from = 0;
    while (from + 32 <= length && !BlockDiffers(a + from, b + from)) from += 32;
    while (from + 8 <= length && Word(a + from) == Word(b + from)) from += 8;
    while (from < length && a[from] == b[from]) ++from;
    to = length;
    if (from == length) return;
    from -= from % 8;
    while (to >= from + 32 && !BlockDiffers(a + to - 32, b + to - 32)) to -= 32;
    while (to >= from + 8 && Word(a + to - 8) == Word(b + to - 8)) to -= 8;
}

// As DifferingBytes, trying first the bytes from..to-1 of the record
// before: a command changes the same fields of its records, and when the
// records are the same outside those bytes, they hold every difference.
void DifferingBytesNear(const std::uint8_t* a, const std::uint8_t* b, std::size_t length, std::size_t& from,
                        std::size_t& to)
{
    if (from < to && to <= length && std::memcmp(a, b, from) == 0 &&
        std::memcmp(a + to, b + to, length - to) == 0) {
        if (std::memcmp(a + from, b + from, to - from) == 0) to = from;
        return;
    }
    DifferingBytes(a, b, length, from, to);
}

// The entry of record n about to change from `before` to `after`; false
// when nothing changes.  from..to: where the record before differed (a
// first guess at where this one does), then where this one differs.
bool NewEntry(int n, const std::uint8_t* before, const std::uint8_t* after, std::size_t length, AheadRecord& entry,
              std::size_t& from, std::size_t& to)
{
    DifferingBytesNear(before, after, length, from, to);
    if (from == to) return false;
    entry = AheadRecord{};
    entry.record = n;
    entry.from = from;
    entry.to = to;
    entry.Add(RecordHash(before + from, to - from));
    entry.Add(RecordHash(after + from, to - from));
    return true;
}

// A further write of a record noted since the last sync: the record now
// holds `before` and is to take `after`.  Where they differ only within the
// entry's bytes, the new state joins its hashes.  Otherwise the entry
// starts anew from the record as it is: the bytes before the first write
// are no longer known in full, and a record the power put back to them is
// named (the safe side).
void AddState(AheadRecord& entry, const std::uint8_t* before, const std::uint8_t* after, std::size_t length)
{
    if (entry.oldStyle) return;
    std::size_t from = 0;
    std::size_t to = 0;
    DifferingBytes(before, after, length, from, to);
    if (from == to) return;
    if (from >= entry.from && to <= entry.to && entry.to <= length) {
        entry.Add(RecordHash(after + entry.from, entry.to - entry.from));
        return;
    }
    NewEntry(entry.record, before, after, length, entry, from, to);
}

// The two decimal digits of 0..99.
constexpr std::array<char, 200> DecimalPairs()
{
    std::array<char, 200> pairs{};
    for (int v = 0; v < 100; ++v) {
        pairs[static_cast<std::size_t>(2 * v)] = static_cast<char>('0' + v / 10);
        pairs[static_cast<std::size_t>(2 * v + 1)] = static_cast<char>('0' + v % 10);
    }
    return pairs;
}

// Writes value in decimal at `at`, two digits a step from its last;
// returns the end.
char* PutDecimal(char* at, std::uint64_t value)
{
    static constexpr std::array<char, 200> kPairs = DecimalPairs();
    // The digits from the bits: bit_width * log10(2), one more when the
    // value reaches the next power of ten.
    static constexpr std::array<std::uint64_t, 20> kPowers = [] {
        std::array<std::uint64_t, 20> powers{};
        std::uint64_t p = 1;
        for (std::size_t k = 0; k < powers.size(); ++k, p *= 10) powers[k] = p;
        return powers;
    }();
    int digits = static_cast<int>((static_cast<unsigned>(std::bit_width(value)) * 1233u) >> 12);
    if (digits < 20 && value >= kPowers[static_cast<std::size_t>(digits)]) ++digits;
    if (digits == 0) digits = 1;
    char* const end = at + digits;
    char* write = end;
    while (value >= 100) {
        const std::size_t pair = static_cast<std::size_t>(value % 100);
        value /= 100;
        write -= 2;
        write[0] = kPairs[2 * pair];
        write[1] = kPairs[2 * pair + 1];
    }
    if (value >= 10) {
        write[-2] = kPairs[2 * value];
        write[-1] = kPairs[2 * value + 1];
    } else {
        write[-1] = static_cast<char>('0' + value);
    }
    return end;
}

char* PutSigned(char* at, std::int64_t value)
{
    if (value < 0) *at++ = '-';
    return PutDecimal(at, value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value));
}

// The two hex digits, lower case, of every byte, made by the compiler: a
// note of a command that changed every record writes two hashes a record.
constexpr std::array<std::array<char, 2>, 256> kHexPairs = [] {
    std::array<std::array<char, 2>, 256> all{};
    for (std::size_t v = 0; v < all.size(); ++v) {
        all[v][0] = "0123456789abcdef"[v >> 4];
        all[v][1] = "0123456789abcdef"[v & 15];
    }
    return all;
}();

// Writes value in hex, 16 digits, lower case, a byte a step; returns the
// end.
char* PutHex(char* at, std::uint64_t value)
{
    for (int shift = 56; shift >= 0; shift -= 8) {
        std::memcpy(at, kHexPairs[(value >> shift) & 0xFFu].data(), 2);
        at += 2;
    }
    return at;
}

// The note's lines: "record key", decimal, the write-ahead lines, the
// zero-end lines and the "f" line of entries that carry on a change made
// before them.  A line that is none of them is passed over (as an earlier
// version passes over the "f" line).
std::vector<HeldRecord> ParseNote(const std::string& text, std::vector<AheadRecord>& ahead,
                                  std::vector<ZeroEndWrite>& zeroEnds, bool& followsChange)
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
        ZeroEndWrite z;
        if (ParseZeroEnd(line, z)) {
            zeroEnds.push_back(z);
            continue;
        }
        if (line == "f" || line == "f\r") {
            followsChange = true;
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
            std::vector<ZeroEndWrite> zeroEnds;
            bool followsChange = false;
            for (const HeldRecord& h : ParseNote(text, ahead, zeroEnds, followsChange)) {
                const bool known = std::any_of(holds.records.begin(), holds.records.end(),
                                               [&h](const HeldRecord& r) { return r.record == h.record; });
                if (!known) holds.records.push_back(h);
            }
            for (const AheadRecord& a : ahead) {
                const auto at = AheadPlace(holds.ahead, a.record);
                if (at == holds.ahead.end() || at->record != a.record) holds.ahead.insert(at, a);
            }
            for (const ZeroEndWrite& z : zeroEnds) AddZeroEnd(holds, z.record, z.hash);
            holds.aheadFollowsChange = followsChange && !ahead.empty();
        }
    }
    return holds;
}

// Brings the note in step with the holds: written whole, or removed when
// nothing is held.
bool WriteNote(const std::string& backup, Holds& holds)
{
    // Until it is written the note on the disk is behind the holds: a write
    // that the memory refuses half-way is made again at the next chance.
    holds.noteCurrent = false;
    const std::string note = HoldNotePath(backup);
    if (holds.records.empty() && holds.ahead.empty() && holds.zeroEnds.empty()) {
        holds.noteCurrent = platform::DeleteFileIfThere(note);
        return holds.noteCurrent;
    }
    // Built in one buffer and written in one piece.  Its room: a held line
    // is two numbers of up to 11 characters, a write-ahead line "w2 ", a
    // record number of up to 10 digits, two offsets of up to 20, hashes of
    // 16 digits; each with its blanks and its end.
    std::size_t room = holds.records.size() * 26 + holds.zeroEnds.size() * (2 + 11 + 17 + 2) + 3;
    for (const AheadRecord& a : holds.ahead) room += 3 + 11 + 2 * 21 + static_cast<std::size_t>(a.count) * 17 + 2;
    const std::unique_ptr<char[]> buffer(new char[room]);
    char* at = buffer.get();
    for (const HeldRecord& h : holds.records) {
        at = PutDecimal(at, static_cast<std::uint64_t>(h.record));
        *at++ = ' ';
        at = PutSigned(at, h.key);
        *at++ = '\r';
        *at++ = '\n';
    }
    // A command changes the same bytes of its records: " from to" is
    // written once and copied while it stays the same.
    std::array<char, 2 * 21> span{};
    std::size_t spanLength = 0;
    std::size_t spanFrom = 1;
    std::size_t spanTo = 0;
    for (const AheadRecord& a : holds.ahead) {
        *at++ = 'w';
        if (!a.oldStyle) *at++ = '2';
        *at++ = ' ';
        at = PutDecimal(at, static_cast<std::uint64_t>(a.record));
        if (!a.oldStyle) {
            if (a.from != spanFrom || a.to != spanTo) {
                char* end = span.data();
                *end++ = ' ';
                end = PutDecimal(end, a.from);
                *end++ = ' ';
                end = PutDecimal(end, a.to);
                spanLength = static_cast<std::size_t>(end - span.data());
                spanFrom = a.from;
                spanTo = a.to;
            }
            std::memcpy(at, span.data(), spanLength);
            at += spanLength;
        }
        for (int k = 0; k < a.count; ++k) {
            *at++ = ' ';
            at = PutHex(at, a.hashes[static_cast<std::size_t>(k)]);
        }
        *at++ = '\r';
        *at++ = '\n';
    }
    if (holds.aheadFollowsChange && !holds.ahead.empty()) {
        *at++ = 'f';
        *at++ = '\r';
        *at++ = '\n';
    }
    for (const ZeroEndWrite& z : holds.zeroEnds) {
        *at++ = 'z';
        *at++ = ' ';
        at = PutDecimal(at, static_cast<std::uint64_t>(z.record));
        *at++ = ' ';
        at = PutHex(at, z.hash);
        *at++ = '\r';
        *at++ = '\n';
    }
    const std::string_view text(buffer.get(), static_cast<std::size_t>(at - buffer.get()));
    holds.noteCurrent =
        platform::WriteFileAtomically(note, text, platform::WriteCount::Note, platform::FileRights::FolderWriters);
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

bool HoldBackupRecords(const std::string& backup, const std::vector<std::pair<int, std::int32_t>>& records,
                       bool allOrNothing)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    Holds& holds = HoldsOf(backup);
    const std::vector<HeldRecord> before = holds.records;
    bool added = false;
    for (const auto& [n, key] : records) added = AddHold(holds, n, key) || added;
    if (!added && holds.noteCurrent) return true;
    if (WriteNote(backup, holds)) return true;
    // Nothing is held that the note does not say: the caller changes nothing.
    if (allOrNothing) holds.records = before;
    return false;
}

bool HoldAfterChange(const std::string& backup, const std::vector<std::pair<int, std::int32_t>>& records)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_written.erase(backup);
    Holds& holds = HoldsOf(backup);
    bool changed = !holds.ahead.empty();
    holds.ahead.clear();
    for (const auto& [n, key] : records) changed = AddHold(holds, n, key) || changed;
    if (!changed && holds.noteCurrent) return true;
    return WriteNote(backup, holds);
}

std::vector<int> HeldRecordNumbers(const std::string& backup)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    std::vector<int> numbers;
    for (const HeldRecord& h : HoldsOf(backup).records) numbers.push_back(h.record);
    return numbers;
}

std::vector<std::int32_t> HeldKeys(const std::string& backup)
{
    std::vector<std::int32_t> keys;
    if (backup.empty()) return keys;
    std::lock_guard<std::mutex> lock(g_mutex);
    for (const HeldRecord& h : HoldsOf(backup).records) keys.push_back(h.key);
    return keys;
}

void NoteRecordWritten(const std::string& backup, int recordLength, int n, std::int32_t key, bool fixedPlaces,
                       const std::uint8_t* bytes)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    Written& written = g_written[backup];
    written.recordLength = recordLength;
    written.fixedPlaces = fixedPlaces;
    written.records.push_back({n, key});
    try {
        std::vector<bool>& since = g_writtenSince[backup];
        if (n >= 1 && static_cast<std::size_t>(n) >= since.size()) since.resize(static_cast<std::size_t>(n) + 1);
        if (n >= 1) since[static_cast<std::size_t>(n)] = true;
        if (bytes != nullptr && recordLength > 0) g_copies[backup][n].assign(bytes, bytes + recordLength);
    } catch (const std::bad_alloc&) {
        // No room for the copies: the program runs on without them.
        g_copies.erase(backup);
    }
}

bool WrittenSinceBackup(const std::string& backup, int n)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto since = g_writtenSince.find(backup);
    return since != g_writtenSince.end() && n >= 1 && static_cast<std::size_t>(n) < since->second.size() &&
           since->second[static_cast<std::size_t>(n)];
}

std::vector<std::uint8_t> WrittenCopy(const std::string& backup, int n)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto copies = g_copies.find(backup);
    if (copies == g_copies.end()) return {};
    const auto copy = copies->second.find(n);
    return copy == copies->second.end() ? std::vector<std::uint8_t>{} : copy->second;
}

void ForgetWrittenCopies(const std::string& backup)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_copies.erase(backup);
    g_writtenSince.erase(backup);
}

void ForgetWrittenCopies(const std::string& backup, const std::vector<int>& records)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto copies = g_copies.find(backup);
    if (copies == g_copies.end()) return;
    for (const int n : records) copies->second.erase(n);
}

void ExpectRecordsWritten(const std::string& backup, std::size_t count, int lastRecord)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    std::vector<HeldRecord>& records = g_written[backup].records;
    records.reserve(records.size() + count);
    std::vector<bool>& since = g_writtenSince[backup];
    if (lastRecord >= 1 && static_cast<std::size_t>(lastRecord) >= since.size())
        since.resize(static_cast<std::size_t>(lastRecord) + 1);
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
            // No record of a fixed-places database moves: its key at another
            // place is a new record's, and the held one is still lost; and
            // another record in its place (none is given a held place) does
            // not make it whole again.
            std::erase_if(holds.records, [&w, fixedPlaces](const HeldRecord& h) {
                return fixedPlaces ? h.record == w.record && h.key == w.key : h.key == w.key;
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
    // Many held records (another program rewrote the database) are read in
    // pieces of both files, not a call each; a few are read alone, not a
    // piece each.
    std::optional<platform::ReadAhead> backupAhead;
    std::optional<platform::ReadAhead> databaseAhead;
    if (holds.records.size() > kHeldReadAlone) {
        backupAhead.emplace(backupUnit);
        databaseAhead.emplace(unit);
    }
    for (const HeldRecord& h : holds.records) {
        std::vector<std::uint8_t> copy(length);
        // The backup no longer holds the copy the message named.
        if (!ReadBackupRecord(backupUnit, h.record, copy) || KeyOf(copy) != h.key) continue;
        // The database holds the very same bytes: restored, or never changed.
        if (platform::ReadDirectRecord(unit, h.record, stored.data(), stored.size()) && stored == copy) continue;
        still.push_back(h);
        kept.push_back({h.record, std::move(copy)});
    }
    databaseAhead.reset();
    backupAhead.reset();
    platform::CloseUnit(backupUnit);
    holds.records = std::move(still);
    if (holds.records.size() != before || !holds.noteCurrent) WriteNote(backup, holds);
    std::sort(kept.begin(), kept.end(), [](const KeptRecord& a, const KeptRecord& b) { return a.record < b.record; });
    return kept;
}

bool WriteAheadNotes = true;

bool NoteWriteAhead(const std::string& backup, int unit, int recordLength, int n, const std::uint8_t* newBytes,
                    bool zeroEnd)
{
    if (!WriteAheadNotes) return true;
    const std::size_t length = static_cast<std::size_t>(recordLength);
    std::lock_guard<std::mutex> lock(g_mutex);
    Holds& holds = HoldsOf(backup);
    std::vector<std::uint8_t> bytes(length);
    // Unreadable, the record cannot be noted; nor is it written: the write
    // reads the same bytes first, to put them back should it fail, and
    // writes nothing without them.
    if (!platform::ReadDirectRecord(unit, n, bytes.data(), bytes.size())) return true;
    // What the note says of record n before this write: what the memory
    // goes back to when the note cannot be written, so that it never holds
    // an entry the disk does not (a later write of the same bytes would
    // take it for noted).
    const auto was = AheadPlace(holds.ahead, n);
    const std::optional<AheadRecord> entryBefore =
        was != holds.ahead.end() && was->record == n ? std::optional<AheadRecord>(*was) : std::nullopt;
    const auto zeroWas = std::find_if(holds.zeroEnds.begin(), holds.zeroEnds.end(),
                                      [n](const ZeroEndWrite& z) { return z.record == n; });
    const std::optional<ZeroEndWrite> zeroBefore =
        zeroWas != holds.zeroEnds.end() ? std::optional<ZeroEndWrite>(*zeroWas) : std::nullopt;
    const bool currentBefore = holds.noteCurrent;
    const auto undo = [&] {
        const auto at = AheadPlace(holds.ahead, n);
        const bool there = at != holds.ahead.end() && at->record == n;
        if (entryBefore && there)
            *at = *entryBefore;
        else if (there)
            holds.ahead.erase(at);
        const auto z = std::find_if(holds.zeroEnds.begin(), holds.zeroEnds.end(),
                                    [n](const ZeroEndWrite& e) { return e.record == n; });
        // An entry taken out leaves its room: putting it back allocates
        // nothing.
        if (zeroBefore && z != holds.zeroEnds.end())
            *z = *zeroBefore;
        else if (zeroBefore)
            holds.zeroEnds.push_back(*zeroBefore);
        else if (z != holds.zeroEnds.end())
            holds.zeroEnds.erase(z);
        holds.noteCurrent = currentBefore;
    };
    // The note written with the entries of this write, or the memory as it
    // was (also when the memory refuses the note's buffer).
    const auto write = [&] {
        bool written = false;
        try {
            written = WriteNote(backup, holds);
        } catch (const std::bad_alloc&) {
            undo();
            throw;
        }
        if (!written) undo();
        return written;
    };
    const bool noted = FollowZeroEnd(holds, n, TrailingZeros(newBytes, length) > TrailingZeros(bytes.data(), length),
                                     [zeroEnd] { return zeroEnd; }, newBytes, length);
    const auto at = AheadPlace(holds.ahead, n);
    if (at != holds.ahead.end() && at->record == n) {
        // Written before in this command, or noted by an older note.
        const AheadRecord before = *at;
        AddState(*at, bytes.data(), newBytes, length);
        const bool same = before.from == at->from && before.to == at->to && before.count == at->count &&
                          before.hashes == at->hashes;
        // The entry on the disk holds these bytes already.
        return same && !noted ? true : write();
    }
    // The same bytes again: no write of them can leave anything else.
    if (holds.ahead.empty()) holds.aheadFollowsChange = false;
    AheadRecord entry;
    std::size_t from = 0;
    std::size_t to = 0;
    if (!NewEntry(n, bytes.data(), newBytes, length, entry, from, to)) return noted ? write() : true;
    holds.ahead.insert(at, entry);
    return write();
}

PlannedChange ChangeOf(const std::uint8_t* before, const std::uint8_t* after, std::size_t length,
                       const PlannedChange& guess)
{
    PlannedChange change;
    change.known = true;
    change.from = guess.from;
    change.to = guess.to;
    DifferingBytesNear(before, after, length, change.from, change.to);
    change.zeroesEnd = TrailingZeros(after, length) > TrailingZeros(before, length);
    if (change.from < change.to) change.beforeHash = RecordHash(before + change.from, change.to - change.from);
    return change;
}

bool NoteWriteAheadBatch(const std::string& backup, int recordLength, const std::vector<int>& records,
                         const std::vector<PlannedChange>& changes, const std::uint8_t* after,
                         const std::function<bool(int n, std::uint8_t* bytes)>& readBefore,
                         const std::function<bool(int n, const std::uint8_t* bytes)>& zeroEnd, bool followsChange)
{
    if (!WriteAheadNotes || changes.size() != records.size()) return true;
    const std::size_t length = static_cast<std::size_t>(recordLength);
    // The batch's places in record order (a planned command's are in order
    // already: none to sort).
    const bool inOrder = std::is_sorted(records.begin(), records.end());
    std::vector<std::size_t> order;
    if (!inOrder) {
        order.resize(records.size());
        for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
        std::stable_sort(order.begin(), order.end(),
                         [&records](std::size_t a, std::size_t b) { return records[a] < records[b]; });
    }

    std::lock_guard<std::mutex> lock(g_mutex);
    Holds& holds = HoldsOf(backup);
    // The zero-end entries as the note says them, for the memory to go back
    // to, with the write-ahead entries (kept in `earlier`), when the note
    // cannot be written: the memory never holds an entry the disk does not
    // (a later write of the same bytes would take it for noted).
    const std::vector<ZeroEndWrite> zeroEndsBefore = holds.zeroEnds;
    const bool currentBefore = holds.noteCurrent;
    // Merged into the entries there: an entry already there keeps what it
    // noted first and takes the new state.  A record whose bytes do not
    // change needs no entry.  With no entries there (a command's one note),
    // the entries are made in their place.
    std::vector<AheadRecord> earlier = std::move(holds.ahead);
    holds.ahead.clear();
    const bool followedBefore = holds.aheadFollowsChange && !earlier.empty();
    const bool followsBefore = holds.aheadFollowsChange;
    holds.aheadFollowsChange = followedBefore || followsChange;
    const auto undo = [&] {
        holds.ahead = std::move(earlier);
        holds.zeroEnds = zeroEndsBefore;
        holds.noteCurrent = currentBefore;
        holds.aheadFollowsChange = followsBefore;
    };
    try {
        holds.ahead.reserve(earlier.size() + records.size());
        std::vector<AheadRecord>& merged = holds.ahead;
        auto old = earlier.begin();
        bool added = false;
        std::vector<std::uint8_t> now;
        for (std::size_t i = 0; i < records.size(); ++i) {
            const std::size_t k = inOrder ? i : order[i];
            const int n = records[k];
            const std::uint8_t* to = after + k * length;
            const auto endsAsTail = [&zeroEnd, n, to] { return zeroEnd && zeroEnd(n, to); };
            while (old != earlier.end() && old->record < n) merged.push_back(*old++);
            if (old != earlier.end() && old->record == n) {
                AheadRecord kept = *old++;
                const AheadRecord was = kept;
                now.resize(length);
                if (readBefore(n, now.data())) {
                    AddState(kept, now.data(), to, length);
                    if (FollowZeroEnd(holds, n, TrailingZeros(to, length) > TrailingZeros(now.data(), length),
                                      endsAsTail, to, length))
                        added = true;
                }
                added = added || kept.from != was.from || kept.to != was.to || kept.hashes != was.hashes;
                merged.push_back(kept);
                continue;
            }
            const PlannedChange& change = changes[k];
            if (change.known && FollowZeroEnd(holds, n, change.zeroesEnd, endsAsTail, to, length)) added = true;
            if (!change.known || change.from >= change.to || change.to > length) continue;
            AheadRecord& entry = merged.emplace_back();
            entry.record = n;
            entry.from = change.from;
            entry.to = change.to;
            entry.Add(change.beforeHash);
            entry.Add(RecordHash(to + change.from, change.to - change.from));
            added = true;
        }
        while (old != earlier.end()) merged.push_back(*old++);
        // A command that carries on a stored change says so, even where its
        // records' entries are on the disk already.
        if (!added && holds.aheadFollowsChange != followedBefore) added = !merged.empty();
        // The entries on the disk hold every record's bytes already.
        if (!added) return true;
        if (WriteNote(backup, holds)) return true;
    } catch (const std::bad_alloc&) {
        undo();
        throw;
    }
    undo();
    return false;
}

bool WrittenWithZeroEnd(const std::string& backup, int n, std::uint64_t hash)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const Holds& holds = HoldsOf(backup);
    return std::any_of(holds.zeroEnds.begin(), holds.zeroEnds.end(),
                       [n, hash](const ZeroEndWrite& z) { return z.record == n && z.hash == hash; });
}

void BackupMadeAnew(const std::string& backup)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_copies.erase(backup);
    g_writtenSince.erase(backup);
    Holds& holds = HoldsOf(backup);
    if (holds.zeroEnds.empty()) return;
    holds.zeroEnds.clear();
    WriteNote(backup, holds);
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

std::vector<CutRecord> TakeCutWrites(const std::string& backup, int unit, int recordLength,
                                     std::vector<int>* notReached)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    Holds& holds = HoldsOf(backup);
    std::vector<CutRecord> cut;
    if (notReached != nullptr) notReached->clear();
    if (holds.ahead.empty()) return cut;
    const std::size_t length = static_cast<std::size_t>(recordLength);
    const int backupUnit = platform::FirstFreeUnit();
    const bool backupOpen = platform::OpenDirectFile(backupUnit, backup, recordLength, platform::FileAccess::Read);
    std::vector<AheadRecord> ahead = std::move(holds.ahead);
    holds.ahead.clear();
    const bool followsChange = holds.aheadFollowsChange;
    holds.aheadFollowsChange = false;
    std::vector<std::uint8_t> bytes(length);
    // The records that hold the state before the command's writes, and
    // whether any holds a state it wrote.
    std::vector<int> before;
    bool anyWritten = false;
    for (const AheadRecord& a : ahead) {
        // Untouched, put back as it was, or written whole: nothing to tell
        // of the record itself.
        const bool read = platform::ReadDirectRecord(unit, a.record, bytes.data(), bytes.size());
        if (read && a.oldStyle && a.Holds(OldStyleHashOf(bytes.data(), length))) continue;
        if (read && !a.oldStyle && a.to <= length) {
            const std::uint64_t hash = RecordHash(bytes.data() + a.from, a.to - a.from);
            if (a.Holds(hash)) {
                if (hash == a.hashes[0])
                    before.push_back(a.record);
                else
                    anyWritten = true;
                continue;
            }
        }
        anyWritten = true;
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
    // A command stopped between its writes (a kill while it rewrote many
    // records): the records it did not reach still hold what they held.  So
    // do all of them when it carried on a change already stored and was
    // stopped before its first write.
    if (notReached != nullptr && (anyWritten || followsChange)) *notReached = std::move(before);
    return cut;
}

void ResetBackupHolds()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_holds.clear();
    g_written.clear();
    g_copies.clear();
    g_writtenSince.clear();
}

}  // namespace records
