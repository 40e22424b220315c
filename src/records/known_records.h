// A database record is known by its bytes.  For each database file it lists
// (the hull, motor and prop databases and test.dat) the program keeps the
// hash of the bytes it last read or wrote at each record place: the opening
// that lists the file fills the table from what it reads, and every write
// of the program brings it up to date.  A place that holds other bytes was
// written by another program or by the disk, whatever the file's times,
// mode, owner or attributes say (those move for a chmod, a backup tool or a
// synchronisation client's tag, and on many file systems only to the
// second, or not at all).  So:
//  - a write goes only over places that hold what the program knows there
//    (the check of record_io.h's writers);
//  - a read of a listed place that finds other bytes loads nothing, and the
//    list is stale: the database is listed again (DatabaseReady);
//  - an opening of a database that was open compares the file with the
//    table, and the backup keeps its copies of the records another program
//    changed (databases.h).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace records {

// The hash of a record's bytes: FNV-1a over 64-bit words (the last bytes,
// when the length is no multiple of 8, one by one), each product turned by
// 29 bits so that the high bits of every word reach the low bits of the
// hash too.  Two different records hash alike by chance once in 2^63.
std::uint64_t RecordHash(const std::uint8_t* bytes, std::size_t length);

class KnownRecords {
public:
    // Nothing known: the database is not listed (every place Unknown).
    void Clear();
    // An opening of the file at path, of count records of length bytes: the
    // places are unknown until the opening's reads take them.
    void Start(const std::string& path, int length, int count);
    const std::string& Path() const { return path_; }
    bool Started() const { return length_ > 0; }
    int Length() const { return length_; }
    // Record places known: the file as the program left it holds this many.
    int Count() const { return static_cast<int>(hashes_.size()); }

    // Place n holds these bytes, as the program has just read them.
    void Take(int n, const std::uint8_t* bytes);
    // The same, with the bytes' RecordHash already made (a pass that needs
    // it for other looks too hashes each record once).
    void TakeHash(int n, std::uint64_t hash)
    {
        if (!Started() || n < 1) return;
        const auto place = static_cast<std::size_t>(n - 1);
        if (place >= hashes_.size()) hashes_.resize(place + 1, zeroHash_);
        hashes_[place] = TableHash(hash);
    }
    // Place n holds these bytes, as the program has just written them.  A
    // place past the known end extends the file; the places between are
    // zero bytes, as the write left them.
    void Wrote(int n, const std::uint8_t* bytes);
    // Room for count more places written, none past place last, before the
    // next look back at them: Wrote then allocates nothing for them.
    void ExpectWrites(std::size_t count, int last)
    {
        written_.reserve(written_.size() + count);
        if (Started() && last > 0) hashes_.reserve(std::max(hashes_.size(), static_cast<std::size_t>(last)));
    }
    // Place n's bytes are not known any more (a write that failed and could
    // not put the old bytes back).
    void Forget(int n);

    enum class Verdict {
        Same,     // what the program last read or wrote there
        Other,    // other bytes, bytes where the program left the file's end, or none where it left a record
        Unknown,  // the program does not know the place's bytes
    };
    // The bytes found at place n (null: the file holds no whole record
    // there) against what the program knows of the place.
    Verdict Judge(int n, const std::uint8_t* bytes) const;
    // The same for a place that holds a whole record, given its bytes'
    // RecordHash.
    Verdict JudgeHash(int n, std::uint64_t hash) const
    {
        if (!Started() || n < 1) return Verdict::Unknown;
        if (n > Count()) return Verdict::Other;
        const std::uint64_t known = hashes_[static_cast<std::size_t>(n - 1)];
        if (known == 0) return Verdict::Unknown;
        return TableHash(hash) == known ? Verdict::Same : Verdict::Other;
    }
    // The table's hash of a record: 0 stands for a place not known.
    static std::uint64_t TableHash(std::uint64_t recordHash) { return recordHash == 0 ? 1 : recordHash; }

    // The places written since the last look back at them, in the order
    // written, and forgotten here.
    std::vector<int> TakeWritten();
    // A read found a listed place that does not hold what the list was made
    // from: the database is to be listed again.
    bool stale = false;

private:
    std::string path_;
    int length_ = 0;
    std::uint64_t zeroHash_ = 0;
    // Place n at [n - 1]; 0 for a place whose bytes are not known.
    std::vector<std::uint64_t> hashes_;
    std::vector<int> written_;
};

// The table of the database open on the unit: the hull, motor or prop
// database or test.dat; null for any other unit (a file of its own open on
// a number a database had before, too).
KnownRecords* KnownRecordsOfUnit(int unit);

extern KnownRecords HullKnown;
extern KnownRecords MotorKnown;
extern KnownRecords PropKnown;
extern KnownRecords TestKnown;

}  // namespace records
