// What the program knows of a database file's records: each place judged by
// the bytes found there against those the program last read or wrote.
#include "records/known_records.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using records::KnownRecords;
using Verdict = records::KnownRecords::Verdict;

std::vector<std::uint8_t> Bytes(std::uint8_t fill)
{
    return std::vector<std::uint8_t>(8, fill);
}

TEST(KnownRecords, EachPlaceIsJudgedByItsBytesAndTheFilesEnd)
{
    KnownRecords known;
    const auto a = Bytes(1);
    const auto b = Bytes(2);
    const auto zero = Bytes(0);
    // Nothing listed: every place unknown, whatever it holds.
    EXPECT_EQ(known.Judge(1, a.data()), Verdict::Unknown);

    known.Start("db", 8, 3);
    EXPECT_EQ(known.Count(), 3);
    EXPECT_EQ(known.Judge(1, a.data()), Verdict::Unknown);   // not read yet
    known.Take(1, a.data());
    known.Take(2, b.data());
    known.Take(3, a.data());
    struct Case {
        int place;
        const std::vector<std::uint8_t>* found;  // null: the file holds no record there
        Verdict verdict;
    };
    const Case cases[] = {
        {1, &a, Verdict::Same},
        {1, &b, Verdict::Other},       // another record, or another version
        {2, &b, Verdict::Same},
        {2, nullptr, Verdict::Other},  // cut off
        {4, nullptr, Verdict::Same},   // past the end, as the program left it
        {4, &a, Verdict::Other},       // appended by another program
        {0, &a, Verdict::Unknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(known.Judge(c.place, c.found ? c.found->data() : nullptr), c.verdict) << c.place;

    // A write past the end: the places between hold zero bytes.
    known.Wrote(6, b.data());
    EXPECT_EQ(known.Count(), 6);
    EXPECT_EQ(known.Judge(5, zero.data()), Verdict::Same);
    EXPECT_EQ(known.Judge(6, b.data()), Verdict::Same);
    EXPECT_EQ(known.TakeWritten(), (std::vector<int>{6}));
    EXPECT_TRUE(known.TakeWritten().empty());
    // A write that could not put the old bytes back: the place is unknown.
    known.Forget(2);
    EXPECT_EQ(known.Judge(2, a.data()), Verdict::Unknown);
    known.Clear();
    EXPECT_FALSE(known.Started());
    EXPECT_EQ(known.Judge(1, a.data()), Verdict::Unknown);
}

}  // namespace
