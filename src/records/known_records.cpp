/*
 * Keeps one table of record hashes for each of the hull, motor, prop and test databases, so that
 * bytes changed from outside can be told from the program's own. Start sizes a table with its
 * places unknown, Take and Wrote fill them in, and Judge compares bytes found in the file with
 * them. Wrote also queues the place number for TakeWritten. KnownRecordsOfUnit leads from an open
 * unit to its table.
 */
#include "records/known_records.h"

#include <bit>
#include <cstring>
#include <vector>

#include "platform/files.h"
#include "records/state.h"

namespace records {

KnownRecords HullKnown;
KnownRecords MotorKnown;
KnownRecords PropKnown;
KnownRecords TestKnown;

std::uint64_t RecordHash(const std::uint8_t* bytes, std::size_t length)
{
    constexpr std::uint64_t kPrime = 1099511628211ull;
    std::uint64_t h = 14695981039346656037ull;
    // A 150-byte prop record takes nine steps of 16 bytes, none of 8, then six single bytes.
    std::size_t k = 0;
    // Two words a step: an opening hashes every record it reads.
    for (; k + 16 <= length; k += 16) {
        std::uint64_t words[2];
        std::memcpy(words, bytes + k, 16);
        h = std::rotl((h ^ words[0]) * kPrime, 29);
        h = std::rotl((h ^ words[1]) * kPrime, 29);
    }
    for (; k + 8 <= length; k += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + k, 8);
        h = std::rotl((h ^ word) * kPrime, 29);
    }
    for (; k < length; ++k) h = (h ^ bytes[k]) * kPrime;
    return h;
}

void KnownRecords::Clear()
{
    *this = KnownRecords{};
}

void KnownRecords::Start(const std::string& path, int length, int count)
{
    Clear();
    if (length <= 0) return;
    path_ = path;
    length_ = length;
    const std::vector<std::uint8_t> zero(static_cast<std::size_t>(length), 0);
    // TakeHash fills skipped places with this hash: with 5 places known, a write at place 8 marks
    // 6 and 7 as zero records.
    zeroHash_ = TableHash(RecordHash(zero.data(), zero.size()));
    hashes_.assign(static_cast<std::size_t>(count > 0 ? count : 0), 0);
}

void KnownRecords::Take(int n, const std::uint8_t* bytes)
{
    if (!Started() || n < 1 || bytes == nullptr) return;
    TakeHash(n, RecordHash(bytes, static_cast<std::size_t>(length_)));
}

void KnownRecords::Wrote(int n, const std::uint8_t* bytes)
{
    if (!Started() || n < 1 || bytes == nullptr) return;
    Take(n, bytes);
    written_.push_back(n);
}

void KnownRecords::Forget(int n)
{
    // Judge then answers Unknown for a whole record here, where a stale hash would give Other.
    if (n >= 1 && static_cast<std::size_t>(n) <= hashes_.size()) hashes_[static_cast<std::size_t>(n - 1)] = 0;
}

KnownRecords::Verdict KnownRecords::Judge(int n, const std::uint8_t* bytes) const
{
    // Before Start length_ is 0, so no byte is read and JudgeHash answers Unknown.
    if (bytes != nullptr) return JudgeHash(n, RecordHash(bytes, static_cast<std::size_t>(length_)));
    // No whole record there: as known past the known end, else another's.
    if (!Started() || n < 1) return Verdict::Unknown;
    return n > Count() ? Verdict::Same : Verdict::Other;
}

std::vector<int> KnownRecords::TakeWritten()
{
    std::vector<int> written;
    written.swap(written_);
    return written;
}

KnownRecords* KnownRecordsOfUnit(int unit)
{
    // Without this a unit of 0 would match a database variable that holds 0.
    if (unit <= 0) return nullptr;
    KnownRecords* known = nullptr;
    if (unit == HullUnit) known = &HullKnown;
    else if (unit == MotorUnit) known = &MotorKnown;
    else if (unit == PropUnit) known = &PropKnown;
    else if (unit == TestUnit) known = &TestKnown;
    // A table not made yet answers for its database's unit: the checks then
    // fall back on the records' keys.
    if (known == nullptr || (known->Started() && platform::UnitPath(unit) != known->Path())) return nullptr;
    return known;
}

}  // namespace records
