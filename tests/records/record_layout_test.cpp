// Every stored field of the four record kinds, at its own offset: a record
// built by hand from the layout table, with a different value in every field,
// is read and written again and must come back byte for byte.  A reader or
// writer that takes a field from the wrong place, or mixes two fields of one
// type, changes the bytes.

#include "records/record_io.h"
#include "records_fixture.h"

namespace {

using namespace records;

// Four tables of offset, kind and size drive both tests. The first test walks each table to show
// that its fields follow one another without gap or overlap up to the last used byte. The second
// turns a table into a record image, passes it through a reader and writer and compares the bytes,
// once with the logicals all false and once per logical. The reader and writer hand over no record
// as an argument, so the data travels through the state they share, and each read must come
// directly before its write.
enum class Kind { I8, I16, I32, Real, Logical1, Logical4, Text, Hundredths };

// Offsets count bytes from 0 at the start of the record. The order within a table matters too: the
// tiling test expects ascending offsets, and Distinct derives each value from the position.
struct Field {
    std::size_t offset;
    Kind kind;
    std::size_t size;  // texts only
};

using Layout = std::vector<Field>;

// A Text field needs its size given: with the default of 0 it would cover no bytes, and the tiling
// test would fail at the field after it.
Field F(std::size_t at, Kind kind, std::size_t size = 0) { return {at, kind, size}; }

std::size_t SizeOf(const Field& f)
{
    switch (f.kind) {
    case Kind::I8:
    case Kind::Logical1: return 1;
    case Kind::I16:
    case Kind::Hundredths: return 2;
    case Kind::Text: return f.size;
    // I32, Real and Logical4 take four bytes. A new kind of another width needs a case of its own,
    // or it would be counted as four here.
    default: return 4;
    }
}

const Layout& HullLayout()
{
    static const Layout l = {
        F(0, Kind::I32), F(4, Kind::Logical4), F(8, Kind::Logical4), F(12, Kind::Text, 64), F(76, Kind::I32),
        F(80, Kind::Real), F(84, Kind::Real), F(88, Kind::Real), F(92, Kind::Real), F(96, Kind::Real),
        F(100, Kind::Real), F(104, Kind::Real), F(108, Kind::Real), F(112, Kind::Logical4),
        F(116, Kind::Logical4), F(120, Kind::I8), F(121, Kind::Hundredths), F(123, Kind::Hundredths),
        F(125, Kind::I8), F(126, Kind::Real), F(130, Kind::Real), F(134, Kind::I8), F(135, Kind::Real),
        F(139, Kind::Real), F(143, Kind::Real), F(147, Kind::Real), F(151, Kind::Real), F(155, Kind::Real),
        F(159, Kind::Real), F(163, Kind::Real)};
    return l;
}

const Layout& MotorLayout()
{
    // The table is put together once, on the first call, and later calls return the same object,
    // so callers may keep the reference.
    static const Layout l = [] {
        Layout m = {F(0, Kind::I32), F(4, Kind::Logical4), F(8, Kind::Logical4), F(12, Kind::Text, 64),
                    F(76, Kind::Text, 64), F(140, Kind::Real), F(144, Kind::Real), F(148, Kind::I8),
                    F(149, Kind::I8), F(152, Kind::Real), F(156, Kind::Real), F(160, Kind::Real),
                    F(164, Kind::Real), F(168, Kind::Real), F(172, Kind::I8), F(173, Kind::I32)};
        // Sixteen consecutive reals: k = 0 gives 177 and k = 15 gives 237, which ends at 241,
        // where the next pair starts.
        for (std::size_t k = 0; k < 16; ++k) m.push_back(F(177 + 4 * k, Kind::Real));
        for (std::size_t at : {241, 245}) m.push_back(F(at, Kind::Real));
        m.push_back(F(249, Kind::Logical1));
        for (std::size_t at : {250, 254, 258, 262, 266, 270, 274, 278}) m.push_back(F(at, Kind::Real));
        return m;
    }();
    return l;
}

// Fields are packed without alignment, such as the four-byte logical at 5 straight after the
// one-byte logical at 4, so offsets cannot be taken from the padding rules of a C++ struct.
const Layout& PropLayout()
{
    static const Layout l = {
        F(0, Kind::I32), F(4, Kind::Logical1), F(5, Kind::Logical4), F(9, Kind::Text, 64), F(73, Kind::Real),
        F(77, Kind::Real), F(81, Kind::I8), F(82, Kind::I8), F(83, Kind::I8), F(84, Kind::Logical1),
        F(85, Kind::Real), F(89, Kind::Real), F(93, Kind::Real), F(97, Kind::I32), F(101, Kind::Real),
        F(105, Kind::Real), F(109, Kind::Real), F(113, Kind::I8), F(114, Kind::I8), F(115, Kind::I8),
        F(116, Kind::I8), F(117, Kind::I8), F(118, Kind::I8), F(119, Kind::I32), F(123, Kind::I16),
        F(125, Kind::I16), F(127, Kind::Logical1), F(128, Kind::I32), F(132, Kind::I32)};
    return l;
}

const Layout& TestLayout()
{
    static const Layout l = {
        F(0, Kind::I32), F(4, Kind::Logical1), F(5, Kind::Logical1), F(6, Kind::I8), F(7, Kind::Real),
        F(11, Kind::Real), F(15, Kind::Real), F(19, Kind::Real), F(23, Kind::Real), F(27, Kind::Text, 64),
        F(91, Kind::I32), F(95, Kind::Text, 64), F(159, Kind::I32), F(163, Kind::Text, 64), F(227, Kind::I32),
        F(231, Kind::Text, 64), F(295, Kind::Text, 2), F(297, Kind::Text, 2), F(299, Kind::Text, 2),
        F(301, Kind::I8), F(302, Kind::I8), F(303, Kind::I16), F(305, Kind::I8), F(306, Kind::Logical1),
        F(307, Kind::I8), F(308, Kind::I8), F(309, Kind::I8), F(310, Kind::Logical1), F(311, Kind::Logical1),
        F(312, Kind::Real), F(316, Kind::Real), F(320, Kind::Logical1), F(321, Kind::Real), F(325, Kind::I8),
        F(326, Kind::Logical1), F(327, Kind::Hundredths), F(329, Kind::Hundredths), F(331, Kind::I16),
        F(333, Kind::I16), F(335, Kind::Hundredths), F(337, Kind::Logical1), F(338, Kind::I8),
        F(339, Kind::Real), F(343, Kind::Real), F(347, Kind::Real), F(351, Kind::Real), F(355, Kind::Real),
        F(359, Kind::Real)};
    return l;
}

// A record image with a value of its own in every field; logicals are set
// only where onlyLogical says (all false when it names no logical).
std::vector<std::uint8_t> Distinct(const Layout& layout, std::size_t length, std::size_t onlyLogical)
{
    records_test::Image img(length);
    // c is the field's position in the table, counted from 1, and makes the values differ within a
    // kind.
    int c = 0;
    for (const Field& f : layout) {
        ++c;
        switch (f.kind) {
        // The longest table has 48 fields, so the largest value is below 59 and fits a signed
        // byte.
        case Kind::I8: img.i8(f.offset, 10 + c); break;
        case Kind::I16: img.i16(f.offset, 1000 + 37 * c); break;
        // Starting below zero exercises the sign as well: the hull field at 121 is number 17 and
        // gets -2000 + 901 = -1099.
        case Kind::Hundredths: img.i16(f.offset, -2000 + 53 * c); break;
        case Kind::I32: img.i32(f.offset, 100000 + 7919 * c); break;
        // A small whole number plus a quarter is exact in a float, so no rounding can alter the
        // bytes on the way through.
        case Kind::Real: img.f32(f.offset, 0.25f + static_cast<float>(c)); break;
        // Two-byte texts have room for the digits alone: the test record's field at 295 is number
        // 17 and holds "17", while a 64-byte text holds a value such as "Field 4".
        case Kind::Text: img.text(f.offset, f.size == 2 ? std::to_string(c % 100) : "Field " + std::to_string(c), f.size); break;
        // A logical has just two values and cannot carry a number of its own. Setting one at a
        // time shows up a swap, which would go unseen if both were true.
        case Kind::Logical1: img.i8(f.offset, f.offset == onlyLogical ? 0xFF : 0); break;
        case Kind::Logical4: img.i32(f.offset, f.offset == onlyLogical ? -1 : 0); break;
        }
    }
    return img.b;
}

class RecordLayout : public records_test::RecordsFixture {
protected:
    // The image as a file whose reserved bytes hold rubbish, read with the
    // record's reader and written again into a file full of other rubbish.
    std::vector<std::uint8_t> ReadAndWriteBack(const std::vector<std::uint8_t>& image, const Layout& layout,
                                               int length)
    {
        // Marks the bytes that belong to a field. The table must lie within length, as the
        // indexing below is not checked.
        std::vector<bool> covered(static_cast<std::size_t>(length), false);
        for (const Field& f : layout)
            for (std::size_t k = 0; k < SizeOf(f); ++k) covered[f.offset + k] = true;
        // The caller's image stays as it is, because the result is compared with it. Reserved
        // bytes must come back as in that image, neither as the 0xA5 read in nor as the 0x5A
        // already in the output file.
        std::vector<std::uint8_t> stored = image;
        for (std::size_t k = 0; k < stored.size(); ++k)
            if (!covered[k]) stored[k] = 0xA5;
        WriteBytes(Path("in.bin"), stored);
        WriteBytes(Path("out.bin"), std::vector<std::uint8_t>(static_cast<std::size_t>(length), 0x5A));

        const int in = platform::FirstFreeUnit();
        EXPECT_TRUE(platform::OpenDirectFile(in, Path("in.bin"), length, platform::FileAccess::Read));
        const int out = in + 1;
        EXPECT_TRUE(platform::OpenDirectFile(out, Path("out.bin"), length, platform::FileAccess::ReadWrite));
        core::OkFlag = true;
        bool missing = false;
        // The length stands for the record kind, so the four lengths must differ. The readers for
        // hull, motor and prop take no unit, which is why the matching global is set before the
        // call.
        switch (length) {
        case kHullRecordLength: HullUnit = in; ReadHullRecord(1); WriteHullRecord(1, out); break;
        case kMotorRecordLength: MotorUnit = in; ReadMotorRecord(1); WriteMotorRecord(1, out); break;
        case kPropRecordLength: PropUnit = in; ReadPropRecord(1); WritePropRecord(1, out); break;
        default: TestUnit = in; ReadTestRecord(1, in, missing); WriteTestRecord(1, out); break;
        }
        EXPECT_TRUE(core::OkFlag);
        EXPECT_TRUE(boxes_.empty());
        // Both units are closed before the output file is read back, so that no written bytes are
        // still held by an open unit.
        platform::CloseUnit(in);
        platform::CloseUnit(out);
        return FileBytes(Path("out.bin"));
    }
};

struct KindCase {
    const char* name;
    const Layout& (*layout)();
    int length;
    int used;  // bytes 0..used-1 hold fields (the motor's 150 and 151 excepted)
};

const KindCase kKinds[] = {
    {"hull", HullLayout, kHullRecordLength, 167},
    {"motor", MotorLayout, kMotorRecordLength, 282},
    {"prop", PropLayout, kPropRecordLength, 136},
    {"test", TestLayout, kTestRecordLength, 363},
};

TEST_F(RecordLayout, TheLayoutTablesTileTheUsedBytesOfEveryRecord)
{
    for (const KindCase& k : kKinds) {
        std::size_t next = 0;
        for (const Field& f : k.layout()) {
            // The motor field at 149 is one byte long and leaves next at 150, while the following
            // field starts at 152.
            if (k.length == kMotorRecordLength && next == 150) next = 152;  // two reserved bytes
            EXPECT_EQ(f.offset, next) << k.name;
            next = f.offset + SizeOf(f);
        }
        // Catches a field missing at the end of a table, which the offset checks in the loop
        // cannot notice.
        EXPECT_EQ(next, static_cast<std::size_t>(k.used)) << k.name;
    }
}

TEST_F(RecordLayout, EveryFieldComesBackFromItsOwnPlace)
{
    for (const KindCase& k : kKinds) {
        const Layout& layout = k.layout();
        // One pass with every logical false, then one per logical with only
        // that one true.
        std::vector<std::size_t> passes = {static_cast<std::size_t>(-1)};
        for (const Field& f : layout)
            if (f.kind == Kind::Logical1 || f.kind == Kind::Logical4) passes.push_back(f.offset);
        for (std::size_t logical : passes) {
            std::vector<std::uint8_t> image = Distinct(layout, static_cast<std::size_t>(k.length), logical);
            std::vector<std::uint8_t> expected = image;
            if (k.length == kHullRecordLength) {
                // Distinct stored 29 here, so the expected byte differs from the one read in.
                expected[125] = 1;                        // HullCount is always 1 after a read
                // The stored 26 survives in the pass that sets the logical at 116 and becomes 0 in
                // the others.
                if (logical != 116) expected[120] = 0;    // Material counts only with a rigid bottom
            }
            // The cast makes the pass without a true logical appear as -1 in a failure message.
            EXPECT_EQ(ReadAndWriteBack(image, layout, k.length), expected)
                << k.name << ", logical at " << static_cast<long>(logical);
        }
    }
}

}  // namespace
