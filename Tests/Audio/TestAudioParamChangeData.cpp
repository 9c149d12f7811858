// The change record: its shape's equality, its key reading, and its stream form written and read
// from hand-written bytes, with the renumbering of items and the refusal of damaged records.
#include "CAudioParamChangeData.h"
#include "CAudioParamStorage.h"
#include "ParamTestSupport.h"

#include <cmath>
#include <limits>

namespace lumo {
namespace {

using namespace paramtest;
using streamtest::PlainStream;

// Writes change records to bytes, loads them back through CLoader and compares both directions
// with byte tables written by hand. A record starts with eight ints: group, offset, count,
// replacing, element size, data type, single group and single element. Numeric records (type 0)
// continue with their doubles; strings (1) and raw data (2) continue with int keys, renumbered
// from 1, and a table of the items those keys name. The record merely points at its values and
// items, so the tests keep the arrays or the loader alive for as long as they read it.
Bytes stored(const CAudioParamChangeData& record)
{
    return written([&](COutputStream& out) { return record.store(out); });
}

// Serialises an item table alone, so that the expected tail of a record can be built from a table
// filled by hand.
Bytes tableOf(const CAudioParamData& table)
{
    return written([&](COutputStream& out) { return table.store(out); });
}

CAudioParamStorageInfo shape(int elementSize, int dataType, bool singleGroup = false, bool singleElement = false)
{
    CAudioParamStorageInfo info;
    info.elementSize = elementSize;
    info.dataType = dataType;
    info.isSingleGroup = singleGroup;
    info.isSingleElement = singleElement;
    return info;
}

// Compares doubles by their bits, because == takes -0.0 for 0.0 and calls a NaN unequal to itself.
uint64_t bitsOf(double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    return bits;
}

TEST(AudioParamStorageInfo, EqualOnlyWhenAllFourFieldsAre)
{
    const CAudioParamStorageInfo base = shape(2, 0, true, false);
    // Each entry differs from base in exactly one field, so a comparison that forgot a field would
    // fail on its entry.
    const CAudioParamStorageInfo others[] = { shape(1, 0, true, false), shape(2, 1, true, false),
        shape(2, 0, false, false), shape(2, 0, true, true) };
    EXPECT_TRUE(base == shape(2, 0, true, false));
    for (const CAudioParamStorageInfo& other : others)
        EXPECT_FALSE(base == other) << other.elementSize << other.dataType << other.isSingleGroup
                                    << other.isSingleElement;
    CAudioParamStorageInfo copy;
    copy = base;
    EXPECT_TRUE(copy == base);
}

TEST(AudioParamChangeData, KeysAreReadRoundingHalvesAwayFromZero)
{
    const double values[] = { 2.5, -2.5, 2.4999, 7.0, std::nan(""), 1e12, -1e12 };
    // Halves go outwards (2.5 to 3, -2.5 to -3), NaN reads as 0, and values beyond the int range
    // stop at its ends. The lowest int is written as a subtraction because 2147483648 does not fit
    // an int.
    const int keys[] = { 3, -3, 2, 7, 0, 2147483647, -2147483647 - 1 };
    CAudioParamChangeData record;
    record.values = values;
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(record.getKey(i), keys[i]) << values[i];
    record.values = nullptr;
    // Without values any key reads as 0, which names no item, since item keys start at 1.
    EXPECT_EQ(record.getKey(0), 0);
}

TEST(AudioParamChangeData, EmptyNumericRecordIsItsHeaderAlone)
{
    CAudioParamChangeData record;
    record.group = 2;
    record.elementOffset = 1;
    record.isReplacing = true;
    record.storageInfo = shape(1, 0, false, true);
    const Bytes header = ByteTable().ints({ 2, 1, 0, 1, 1, 0, 0, 1 });
    ASSERT_EQ(stored(record), header);
    // Eight ints of four bytes. A numeric record writes neither a key nor an item table, not even
    // an empty one.
    EXPECT_EQ(header.size(), 32u);

    ExactReader in(header);
    CAudioParamChangeData::CLoader loader;
    CAudioParamChangeData back;
    int sender = 0;
    ASSERT_EQ(firstLine(loader.load(in.reader, back, &sender)), "");
    // After loading no elements the value pointer is null, while the item table is still there,
    // though empty.
    EXPECT_EQ(back.values, nullptr);
    EXPECT_NE(back.data, nullptr);
    EXPECT_EQ(back.sender, &sender) << "the sender comes from the caller, never from the bytes";
    EXPECT_EQ(stored(back), header);
}

TEST(AudioParamChangeData, ElementsNamingOneItemAreWrittenWithACopyEach)
{
    CAudioParamData source;
    // Six empty items take keys 1 to 6, so the string gets key 7. That makes the renumbering
    // visible: the stream must hold 1 and 2, not 7.
    for (int i = 0; i < 6; ++i)
        source.addEmptyRawData();
    ASSERT_EQ(source.addString(CString("amp")), 7);
    const double values[] = { 7, 7 };
    CAudioParamChangeData record;
    record.elementCount = 2;
    record.storageInfo = shape(1, 1);
    record.values = values;
    record.data = &source;
    record.sender = &source;
    // After the header come the keys 1 and 2, the item count 2, and for each item its key, its
    // type 1 and the text. The one source item is written twice, so each loaded element has an
    // item of its own.
    const Bytes expected =
        ByteTable().ints({ 0, 0, 2, 0, 1, 1, 0, 0 }).ints({ 1, 2 }).i32(2).ints({ 1, 1 }).text("amp").ints({ 2, 1 }).text(
            "amp");
    ASSERT_EQ(stored(record), expected);

    ExactReader in(expected);
    CAudioParamChangeData::CLoader loader;
    CAudioParamChangeData back;
    ASSERT_EQ(firstLine(loader.load(in.reader, back, nullptr)), "");
    ASSERT_NE(back.values, nullptr);
    EXPECT_EQ(back.values[0], 1.0);
    EXPECT_EQ(back.values[1], 2.0);
    EXPECT_EQ(back.data->getItemCount(), 2);
    EXPECT_EQ(str(back.data->getString(2)), "amp");
}

TEST(AudioParamChangeData, AKeyNamingNoItemIsWrittenAsAnEmptyItemThatReadsBack)
{
    CAudioParamData source;
    source.addString(CString("a"));
    for (int type : { 1, 2 }) {
        // The source holds a single item, so key 5 names nothing. Writing must still give element
        // 2 an item, otherwise the loader would refuse the record for a key without one.
        const double values[] = { 1, 5 };
        CAudioParamChangeData record;
        record.elementCount = 2;
        record.storageInfo = shape(1, type);
        record.values = values;
        record.data = &source;
        const Bytes bytes = stored(record);
        CAudioParamData expectedTable;
        expectedTable.copyItemOrEmpty(1, &source, type);
        expectedTable.copyItemOrEmpty(5, &source, type);
        EXPECT_EQ(bytes, ByteTable().ints({ 0, 0, 2, 0, 1, type, 0, 0 }).ints({ 1, 2 }).raw(tableOf(expectedTable)).bytes);

        ExactReader in(bytes);
        CAudioParamChangeData::CLoader loader;
        CAudioParamChangeData back;
        ASSERT_EQ(firstLine(loader.load(in.reader, back, nullptr)), "") << type;
        // The substituted item carries the record's data type, which may differ from that of the
        // string in the source.
        EXPECT_EQ(back.data->findItem(2)->getDataType(), type);
        EXPECT_EQ(stored(back), bytes);
    }
}

TEST(AudioParamChangeData, DoublesSurviveTheRoundTripBitForBit)
{
    // Values that a conversion through text or arithmetic could alter: negative zero, the smallest
    // denormal, a fraction without exact form, infinity, a NaN with payload bits and a very large
    // negative number.
    const double values[] = { -0.0, std::numeric_limits<double>::denorm_min(), 1.0 / 3.0,
        std::numeric_limits<double>::infinity(), std::bit_cast<double>(0x7FF8000000000123ULL), -1e308 };
    CAudioParamChangeData record;
    record.group = CAudioParamChangeData::RedefinitionGroup;
    record.elementOffset = 3;
    record.elementCount = 2;
    record.storageInfo = shape(3, 0, true, false);
    record.values = values;
    const Bytes bytes = stored(record);
    // Two elements of three doubles each are 6 * 8 = 48 bytes behind the 32-byte header.
    ASSERT_EQ(bytes.size(), 32u + 48u);

    ExactReader in(bytes);
    CAudioParamChangeData::CLoader loader;
    CAudioParamChangeData back;
    ASSERT_EQ(firstLine(loader.load(in.reader, back, nullptr)), "");
    EXPECT_EQ(back.group, 9999);
    EXPECT_EQ(back.elementOffset, 3);
    EXPECT_EQ(back.elementCount, 2);
    EXPECT_TRUE(back.storageInfo == record.storageInfo);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(bitsOf(back.values[i]), bitsOf(values[i])) << i;
}

TEST(AudioParamChangeData, HandWrittenRecordsLoadAndWriteBackByteExact)
{
    // The first record has two elements of two doubles. The second holds three raw items of 2, 0
    // and 1 bytes, so an item without bytes must survive as well. The third redefines the defaults
    // with a single string. Their keys already run from 1 upwards, so renumbering leaves the bytes
    // unchanged.
    const Bytes records[] = {
        ByteTable().ints({ 4, 2, 2, 1, 2, 0, 1, 1 }).f64(0.25).f64(-1).f64(20000).f64(0.5),
        ByteTable().ints({ 0, 0, 3, 0, 1, 2, 0, 0 }).ints({ 1, 2, 3 }).i32(3).ints({ 1, 2, 2 }).raw({ 9, 9 }).ints({
            2, 2, 0 }).ints({ 3, 2, 1 }).raw({ 4 }),
        ByteTable().ints({ 9999, 0, 1, 1, 1, 1, 1, 0 }).i32(1).i32(1).ints({ 1, 1 }).text("Cabinet A"),
    };
    for (const Bytes& bytes : records) {
        ExactReader in(bytes);
        CAudioParamChangeData::CLoader loader;
        CAudioParamChangeData record;
        ASSERT_EQ(firstLine(loader.load(in.reader, record, nullptr)), "");
        EXPECT_EQ(stored(record), bytes);
    }
}

TEST(AudioParamChangeData, LoaderReusesItsBuffersForTheNextRecord)
{
    // The first record leaves a string item in the loader. The second is numeric and must not show
    // that item, though the same loader and record are used again.
    const Bytes first = ByteTable().ints({ 0, 0, 1, 0, 1, 1, 0, 0 }).i32(1).i32(1).ints({ 1, 1 }).text("x");
    const Bytes second = ByteTable().ints({ 1, 0, 1, 0, 1, 0, 0, 0 }).f64(0.75);
    CAudioParamChangeData::CLoader loader;
    CAudioParamChangeData record;
    ExactReader a(first);
    ASSERT_EQ(firstLine(loader.load(a.reader, record, nullptr)), "");
    ExactReader b(second);
    ASSERT_EQ(firstLine(loader.load(b.reader, record, nullptr)), "");
    EXPECT_EQ(record.values[0], 0.75);
    EXPECT_EQ(record.data->getItemCount(), 0) << "a numeric record carries no items";
}

struct DamagedRecord {
    const char* name;
    Bytes bytes;
    std::string message;
};

TEST(AudioParamChangeData, DamagedRecordsAreRefusedNamingTheField)
{
    // Builds a header with the replacing flag and both single flags at 0, so that a case shows
    // just the fields it damages.
    auto head = [](int group, int offset, int count, int size, int type) {
        return ByteTable().ints({ group, offset, count, 0, size, type, 0, 0 });
    };
    // The limits cover sums and products, not just single fields. 65530 + 7 passes 65536, so at
    // most 6 elements fit. The value run counts the offset too: 65536 * 17 = 1114112 is refused
    // although the record has no elements. Counts are also held against the bytes left: 3 elements
    // of 2 doubles need 48 bytes where 8 remain. In the last case the text length 9 is the final
    // int, and the read fails at byte 32 + 20 = 52.
    const DamagedRecord cases[] = {
        { "negative group", head(-1, 0, 0, 1, 0), "Invalid group -1 encountered (allowed: 0 to 9999)." },
        { "group above the redefinition", head(10000, 0, 0, 1, 0),
            "Invalid group 10000 encountered (allowed: 0 to 9999)." },
        { "negative offset", head(0, -1, 0, 1, 0), "Invalid element offset -1 encountered (allowed: 0 to 65536)." },
        { "negative count", head(0, 0, -1, 1, 0), "Invalid element count -1 encountered (allowed: 0 to 65536)." },
        { "range beyond the storage's limit", head(0, 65530, 7, 1, 0),
            "Invalid element count 7 encountered (allowed: 0 to 6)." },
        { "element size 0", head(0, 0, 0, 0, 0), "Invalid element size 0 encountered (allowed: 1 or more)." },
        { "a gap of wide elements beyond the run limit", head(9999, 65536, 0, 17, 0),
            "Invalid value run 1114112 encountered (allowed: 0 to 1048576)." },
        { "wide elements beyond the run limit", head(0, 0, 2, 1 << 20, 0),
            "Invalid value run 2097152 encountered (allowed: 0 to 1048576)." },
        { "element size 2 for strings", head(0, 0, 0, 2, 1), "Invalid element size 2 encountered (allowed: 1 to 1)." },
        { "values not there", head(0, 0, 3, 2, 0).f64(1),
            "Invalid value count 6 encountered (only 8 bytes remain)." },
        { "keys not there", head(0, 0, 5, 1, 2).ints({ 1, 2 }),
            "Invalid element count 5 encountered (only 8 bytes remain)." },
        { "key naming no item", head(0, 0, 2, 1, 1).ints({ 1, 3 }).i32(1).ints({ 1, 1 }).text("a"),
            "Item key 3 names no item of the record." },
        { "item table cut short", head(0, 0, 1, 1, 1).ints({ 1, 1, 1, 1 }).i32(9),
            "Premature end of memory resource while reading (pos 52, count 9, size 52)." },
    };
    for (const DamagedRecord& c : cases) {
        ExactReader in(c.bytes);
        CAudioParamChangeData::CLoader loader;
        CAudioParamChangeData record;
        expectRefusal(loader.load(in.reader, record, nullptr), c.message, "Sources/Audio/CAudioParamStorage", c.name);
    }
    // The fields read before the refusal stay in the record.
    ExactReader in(cases[0].bytes);
    // The loader fills the record as it reads and does not restore it on failure, so after an
    // error its fields must not be taken for a valid change.
    CAudioParamChangeData::CLoader loader;
    CAudioParamChangeData record;
    EXPECT_NE(firstLine(loader.load(in.reader, record, nullptr)), "");
    EXPECT_EQ(record.group, -1);
}

TEST(AudioParamChangeData, ForgedCountsOnAStreamWithoutSizeFailAtTheEndOfTheData)
{
    // 65536 elements of 16 doubles are 1048576 values, exactly the run limit, so the count itself
    // is acceptable. This stream can't say how much is left, so the error has to come from reading
    // past the two values present.
    const Bytes forged[] = {
        ByteTable().ints({ 0, 0, 65536, 0, 16, 0, 0, 0 }).f64(1).f64(2),
        ByteTable().ints({ 0, 0, 65536, 0, 1, 1, 0, 0 }).ints({ 1, 2 }),
    };
    for (const Bytes& bytes : forged) {
        PlainStream in(bytes);
        CAudioParamChangeData::CLoader loader;
        CAudioParamChangeData record;
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test; the numbers that follow in the message are left open.
        EXPECT_EQ(firstLine(loader.load(in, record, nullptr)).rfind("Premature end of memory resource", 0), 0u);
    }
}

TEST(AudioParamChangeData, EveryCutOfAValidRecordFails)
{
    const Bytes valid = ByteTable().ints({ 1, 0, 2, 1, 1, 1, 0, 0 }).ints({ 1, 2 }).i32(2).ints({ 1, 1 }).text(
        "a").ints({ 2, 1 }).text("b");
    // Runs from no bytes to all but the last one. The full length is left out, because that record
    // is valid.
    for (size_t n = 0; n < valid.size(); ++n) {
        ExactReader in(Bytes(valid.begin(), valid.begin() + static_cast<long>(n)));
        CAudioParamChangeData::CLoader loader;
        CAudioParamChangeData record;
        EXPECT_NE(firstLine(loader.load(in.reader, record, nullptr)), "") << n;
    }
}

} // namespace
} // namespace lumo
