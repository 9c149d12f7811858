// The parameter data set, the stream form of a storage: hand-written bytes read and written back,
// renumbered items, one group written alone, and damaged sets refused.
#include "CAudioParamStorage.h"
#include "ParamTestSupport.h"

#include <vector>

namespace lumo {
namespace {

using namespace paramtest;
using streamtest::PlainStream;

// Sets only the two fields that the data set header carries. The flags keep the defaults of the
// structure. Data type 0 stands for numbers, 1 for strings and 2 for raw bytes.
CAudioParamStorageInfo storageShape(int elementSize, int dataType)
{
    CAudioParamStorageInfo s;
    s.elementSize = elementSize;
    s.dataType = dataType;
    return s;
}

// The default of -1 selects all groups, while an index of 0 or more writes that group alone.
Bytes stored(const CAudioParamStorage& storage, int group = -1)
{
    return written([&](COutputStream& out) { return storage.store(out, group); });
}

// Writes count elements of strings into group of the storage through a change record.
void setStrings(CAudioParamStorage& storage, int group, const std::vector<const char*>& texts)
{
    // The strings need a table of their own first, because an element holds the key of its string
    // and not the text. This table is gone when the function returns, so the storage has to take
    // copies of the items.
    CAudioParamData source;
    std::vector<double> keys;
    for (const char* text : texts)
        keys.push_back(source.addString(CString(text)));
    CAudioParamChangeData record;
    record.group = group;
    record.elementCount = static_cast<int>(texts.size());
    // Replacing makes the group end up with exactly these elements: two strings written over three
    // leave two, not three.
    record.isReplacing = true;
    record.storageInfo = storage.getInfo();
    // The record only points at the local keys and the local table, so it must not be used once
    // setElements has returned.
    record.values = keys.data();
    record.data = &source;
    storage.setElements(record);
}

// The header is version 1, element size 2, data type 0 and 2 groups. The first group counts 2
// elements, which makes 2 x 2 = 4 doubles. The second group is a bare count of 0. Counts are in
// elements, not in values.
const Bytes NumericPairs = ByteTable()
                               .ints({ 1, 2, 0, 2 })
                               .i32(2)
                               .f64(0.5)
                               .f64(-3)
                               .f64(1e-300)
                               .f64(20000)
                               .i32(0);

// With data type 1 the item table follows the header and comes before the groups, so a key can be
// checked as it is read. Group 0 has two elements with keys 1 and 2, group 1 has one element with
// key 3, the empty string. Keys are written as integers, though the storage holds them as doubles.
const Bytes Strings = ByteTable()
                          .ints({ 1, 1, 1, 2 })
                          .i32(3)
                          .ints({ 1, 1 })
                          .text("Clean")
                          .ints({ 2, 1 })
                          .text("Crunch")
                          .ints({ 3, 1 })
                          .text("")
                          .i32(2)
                          .ints({ 1, 2 })
                          .i32(1)
                          .i32(3);

TEST(AudioParamDataSet, HandWrittenSetsLoadAndWriteBackByteExact)
{
    struct Case {
        const char* name;
        CAudioParamStorageInfo shape;
        Bytes bytes;
        const char* firstValue;
    };
    // In the raw case the table has one item, key 1 of type 2 with the two bytes 7 and 8. The
    // single group then has one element, which refers to key 1.
    const Case cases[] = {
        { "pairs of doubles", storageShape(2, 0), NumericPairs, "" },
        { "strings", storageShape(1, 1), Strings, "Crunch" },
        { "raw bytes", storageShape(1, 2), ByteTable().ints({ 1, 1, 2, 1 }).i32(1).ints({ 1, 2, 2 }).raw({ 7, 8 }).i32(1).i32(1),
            "" },
    };
    for (const Case& c : cases) {
        CAudioParamStorage storage;
        CAudioParamStorageInfo flagged = c.shape;
        flagged.isSingleElement = true; // the flags are not part of the data set
        // The shape has to be set before loading, as load compares it with the header and refuses
        // a set of another element size or data type.
        storage.setInfo(flagged);
        ExactReader in(c.bytes);
        ASSERT_EQ(firstLine(storage.load(in.reader)), "") << c.name;
        EXPECT_EQ(stored(storage), c.bytes) << c.name;
        if (c.shape.dataType == 1) {
            // The value of an element is its item key held as a double, so it is cast back to an
            // integer for the lookup. Index 1 is the second element of group 0.
            EXPECT_EQ(str(storage.getData().getString(static_cast<int>(storage.getGroupValues(0)[1]))), c.firstValue);
        }
    }
}

TEST(AudioParamDataSet, StringsAreWrittenUnderKeysOneToN)
{
    CAudioParamStorage storage;
    storage.setInfo(storageShape(1, 1));
    setStrings(storage, 0, { "x", "y", "z" });
    setStrings(storage, 0, { "Clean", "Crunch" });
    setStrings(storage, 1, { "" });
    // Without this check the comparison below could pass for the wrong reason: if the storage's
    // keys were already 1 to 3, writing them unchanged would give the same bytes as renumbering
    // them.
    ASSERT_GT(storage.getData().getLastKey(), 3) << "the storage's own keys are not 1 ... n";
    EXPECT_EQ(stored(storage), Strings);

    CAudioParamStorage back;
    back.setInfo(storageShape(1, 1));
    // Group 2 lies beyond the two groups in the bytes. A load that only overwrote groups 0 and 1
    // would leave it and its string behind, and the counts below would show that.
    setStrings(back, 2, { "dropped by the load" });
    ExactReader in(Strings);
    ASSERT_EQ(firstLine(back.load(in.reader)), "");
    EXPECT_EQ(back.getGroupCount(), 2);
    EXPECT_EQ(back.getData().getItemCount(), 3);
    EXPECT_EQ(stored(back), Strings);
}

TEST(AudioParamDataSet, AnElementFromAnAbsentKeyWritesAnEmptyItemThatReadsBack)
{
    for (int type : { 1, 2 }) {
        CAudioParamStorage storage;
        storage.setInfo(storageShape(1, type));
        // The record refers to key 5 of a table with no items. The storage still has to create an
        // item for the element, because a written key without an item would be refused when the
        // set is read back.
        CAudioParamData empty;
        const double absent = 5;
        CAudioParamChangeData record;
        record.elementCount = 1;
        record.storageInfo = storage.getInfo();
        record.values = &absent;
        record.data = &empty;
        storage.setElements(record);
        const Bytes bytes = stored(storage);
        const Bytes item = type == 1 ? ByteTable().ints({ 1, 1, 0 }).bytes : ByteTable().ints({ 1, 2, 0 }).bytes;
        // One item under key 1 with length 0, then one group of one element naming key 1. The
        // absent key 5 must not appear in the bytes.
        EXPECT_EQ(bytes, ByteTable().ints({ 1, 1, type, 1 }).i32(1).raw(item).ints({ 1, 1 }).bytes);
        CAudioParamStorage back;
        back.setInfo(storageShape(1, type));
        ExactReader in(bytes);
        ASSERT_EQ(firstLine(back.load(in.reader)), "") << type;
        EXPECT_EQ(stored(back), bytes);
    }
}

TEST(AudioParamDataSet, OneGroupIsWrittenAsASetOfOne)
{
    CAudioParamStorage storage;
    storage.setInfo(storageShape(2, 0));
    const double values[] = { 1, 2, 3, 4, 5, 6 };
    // Group g gets g + 1 pairs from the start of the same array: 1 2, then 1 2 3 4, then all six
    // values. The different lengths show which group was written.
    for (int g = 0; g < 3; ++g) {
        CAudioParamChangeData record;
        record.group = g;
        record.elementCount = g + 1;
        record.storageInfo = storage.getInfo();
        record.values = values;
        storage.setElements(record);
    }
    const Bytes group1 = stored(storage, 1);
    // The set does not record which group it came from. Its header says 1 group, followed by the
    // count of 2 pairs and their four values.
    EXPECT_EQ(group1, ByteTable().ints({ 1, 2, 0, 1, 2 }).f64(1).f64(2).f64(3).f64(4).bytes);
    EXPECT_EQ(stored(storage, 7), ByteTable().ints({ 1, 2, 0, 1, 0 }).bytes) << "a missing group is empty";

    CAudioParamStorage other;
    other.setInfo(storageShape(2, 0));
    // Loads all three groups first, so that the set of one loaded afterwards has to shrink the
    // storage. What was group 1 then becomes group 0.
    ExactReader all(stored(storage));
    ASSERT_EQ(firstLine(other.load(all.reader)), "");
    EXPECT_EQ(other.getGroupCount(), 3);
    ExactReader one(group1);
    ASSERT_EQ(firstLine(other.load(one.reader)), "");
    EXPECT_EQ(other.getGroupCount(), 1);
    EXPECT_EQ(other.getElementCount(0), 2);
    // Index 3 is the second component of the second pair: element 1 x size 2 + component 1.
    EXPECT_EQ(other.getGroupValues(0)[3], 4);
}

TEST(AudioParamDataSet, LoadLeavesDefaultsAndTheDefinedFlagAlone)
{
    CAudioParamStorage storage;
    storage.setInfo(storageShape(2, 0));
    const double defaults[] = { 7, 8 };
    // The count is in values, not elements: 7 and 8 together are one element of size 2.
    storage.setDefElements(defaults, 2, nullptr);
    ExactReader in(NumericPairs);
    ASSERT_EQ(firstLine(storage.load(in.reader)), "");
    // The bytes hold groups only. The defaults set before the load must therefore still be there,
    // although the groups have been replaced.
    EXPECT_EQ(storage.getDefaultValueCount(), 2);
    EXPECT_EQ(storage.getDefaultValues()[1], 8);
    EXPECT_TRUE(storage.isDefined());
}

struct DamagedSet {
    const char* name;
    // The shape the storage expects, which in the format cases differs on purpose from the one in
    // the bytes.
    CAudioParamStorageInfo shape;
    Bytes bytes;
    std::string message;
};

TEST(AudioParamDataSet, DamagedSetsAreRefused)
{
    // A count is checked against its limits and against the bytes left. 1000 groups need at least
    // a 4-byte count each, but 4 bytes remain in all. Two pairs of doubles need 32 bytes, but 24
    // remain. Three keys need 12, but 4 remain. In "key naming no item" the first key, 1, is in
    // the table and passes, and the second, 4, is refused.
    const DamagedSet cases[] = {
        { "version 2", storageShape(1, 0), ByteTable().ints({ 2, 1, 0, 0 }), "Unsupported data set version 2." },
        { "another element size", storageShape(1, 0), ByteTable().ints({ 1, 2, 0, 0 }),
            "Unsupported storage format (esize=2, dtype=0; should be: esize=1, dtype=0)." },
        { "another data type", storageShape(1, 0), ByteTable().ints({ 1, 1, 1, 0 }),
            "Unsupported storage format (esize=1, dtype=1; should be: esize=1, dtype=0)." },
        { "negative group count", storageShape(1, 0), ByteTable().ints({ 1, 1, 0, -1 }),
            "Invalid group count -1 encountered (allowed: 0 to 9999)." },
        { "group count above the limit", storageShape(1, 0), ByteTable().ints({ 1, 1, 0, 10000 }),
            "Invalid group count 10000 encountered (allowed: 0 to 9999)." },
        { "groups not there", storageShape(1, 0), ByteTable().ints({ 1, 1, 0, 1000, 0 }),
            "Invalid group count 1000 encountered (only 4 bytes remain)." },
        { "negative element count", storageShape(1, 0), ByteTable().ints({ 1, 1, 0, 1, -2 }),
            "Invalid element count -2 encountered (allowed: 0 to 65536)." },
        { "element count above the limit", storageShape(1, 0), ByteTable().ints({ 1, 1, 0, 1, 65537 }),
            "Invalid element count 65537 encountered (allowed: 0 to 65536)." },
        { "elements not there", storageShape(2, 0), ByteTable().ints({ 1, 2, 0, 1, 2 }).f64(1).f64(2).f64(3),
            "Invalid element count 2 encountered (only 24 bytes remain)." },
        { "keys not there", storageShape(1, 1), ByteTable().ints({ 1, 1, 1, 1, 0, 3, 1 }),
            "Invalid element count 3 encountered (only 4 bytes remain)." },
        { "key naming no item", storageShape(1, 1), ByteTable().ints({ 1, 1, 1, 1, 1, 1, 1 }).text("a").ints({ 2, 1, 4 }),
            "Item key 4 names no item of the data set." },
        { "negative raw byte count", storageShape(1, 2), ByteTable().ints({ 1, 1, 2, 1, 1, 1, 2, -3, 0 }),
            "Invalid raw byte count -3 encountered (allowed: 0 or more)." },
    };
    for (const DamagedSet& c : cases) {
        CAudioParamStorage storage;
        storage.setInfo(c.shape);
        ExactReader in(c.bytes);
        expectRefusal(storage.load(in.reader), c.message, "Sources/Audio/CAudioParamStorage", c.name);
    }
}

TEST(AudioParamDataSet, AFailedLoadKeepsTheGroupsReadBefore)
{
    CAudioParamStorage storage;
    storage.setInfo(storageShape(1, 0));
    // Two groups are announced. The first is complete with 0.25, the second claims 3 values but
    // only 2 follow.
    const Bytes cut = ByteTable().ints({ 1, 1, 0, 2, 1 }).f64(0.25).i32(3).f64(1).f64(2);
    // A stream without a size is needed here. With a known size the count of 3 would be refused
    // before any value is read, and the failure in the middle of a group would not be reached.
    PlainStream in(cut);
    EXPECT_NE(firstLine(storage.load(in)), "");
    EXPECT_EQ(storage.getGroupCount(), 2);
    EXPECT_EQ(storage.getElementCount(0), 1);
    EXPECT_EQ(storage.getGroupValues(0)[0], 0.25);
    EXPECT_EQ(storage.getElementCount(1), 0) << "the group cut short is left empty";

    // Strings lose every element before anything is read.
    CAudioParamStorage strings;
    strings.setInfo(storageShape(1, 1));
    setStrings(strings, 0, { "a", "b" });
    // Version 7 is refused at the very first field, so whatever is missing afterwards was dropped
    // before the reading began.
    ExactReader bad(ByteTable().ints({ 7 }));
    EXPECT_NE(firstLine(strings.load(bad.reader)), "");
    // The group itself remains, but its elements and the items they referred to are gone together,
    // so no key is left pointing at a missing item.
    EXPECT_EQ(strings.getGroupCount(), 1);
    EXPECT_EQ(strings.getElementCount(0), 0);
    EXPECT_EQ(strings.getData().getItemCount(), 0);
}

TEST(AudioParamDataSet, ForgedCountsOnAStreamWithoutSizeFailAtTheEndOfTheData)
{
    CAudioParamStorage storage;
    storage.setInfo(storageShape(1, 0));
    // Both counts are the largest allowed, so the limit checks pass and only the end of the data
    // can stop the load. A single double stands behind them.
    const Bytes forged = ByteTable().ints({ 1, 1, 0, 9999, 65536 }).f64(1);
    PlainStream in(forged);
    const std::string error = firstLine(storage.load(in));
    EXPECT_EQ(error.rfind("Premature end of memory resource", 0), 0u) << error;
}

TEST(AudioParamDataSet, EveryCutOfAValidSetFails)
{
    for (const Bytes* valid : { &NumericPairs, &Strings }) {
        // The cuts also fall inside the last field. For the number set that is the count of the
        // empty second group, which may not be left out even though no values follow it.
        for (size_t n = 0; n < valid->size(); ++n) {
            CAudioParamStorage storage;
            // The shape has to match the set being cut. Otherwise the format check would refuse
            // each longer piece and the test would pass without reaching the groups.
            storage.setInfo(valid == &Strings ? storageShape(1, 1) : storageShape(2, 0));
            ExactReader in(Bytes(valid->begin(), valid->begin() + static_cast<long>(n)));
            EXPECT_NE(firstLine(storage.load(in.reader)), "") << n;
        }
    }
}

} // namespace
} // namespace lumo
