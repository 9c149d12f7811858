// The item table of string and raw parameters: keys, lookups, copies and its stream form, from
// hand-written bytes and from damaged ones.
#include "CAudioParamData.h"
#include "ParamTestSupport.h"

namespace lumo {
namespace {

using namespace paramtest;
using streamtest::PlainStream;

// Takes the capacity as the content length, so an empty buffer gives an empty Bytes and a fixed-up
// capacity would show as extra bytes in the comparisons.
Bytes bytesOf(const CBuffer<unsigned char, 48>& buffer)
{
    return Bytes(buffer.getPtr(), buffer.getPtr() + buffer.getCapacity());
}

// Hands back the caller's own buffer, not a copy, so it can be filled inside the argument list of
// addRawData and still be examined after the call.
CBuffer<unsigned char, 48>& fill(CBuffer<unsigned char, 48>& buffer, const Bytes& bytes)
{
    streamtest::fillBuffer(buffer, bytes);
    return buffer;
}

Bytes stored(const CAudioParamData& table)
{
    return written([&](COutputStream& out) { return table.store(out); });
}

// A string under key 1 (UTF-8 "é" read as one 8-bit character) and three raw bytes under key 2.
const Bytes TwoItems = ByteTable()
                           .i32(2)
                           .ints({ 1, 1 })
                           .i32(7)
                           .raw({ 'd', 'r', 'i', 'v', 'e', 0xC3, 0xA9 })
                           .ints({ 2, 2, 3 })
                           .raw({ 1, 2, 3 });

TEST(AudioParamData, KeysAreHandedOutInOrderAndNeverTwice)
{
    CAudioParamData table;
    // Zero means that no key has been handed out. Item keys therefore start at 1, and 0 is free to
    // mean "no item".
    EXPECT_EQ(table.getLastKey(), 0);
    EXPECT_EQ(table.addString(CString("a")), 1);
    EXPECT_EQ(table.addEmptyRawData(), 2);
    CBuffer<unsigned char, 48> bytes;
    EXPECT_EQ(table.addRawData(fill(bytes, { 9 })), 3);
    // The second removal of key 2 and the removal of key 77, which was never handed out, must
    // change nothing. Keys 1 and 3 are left.
    table.removeItem(2);
    table.removeItem(2);
    table.removeItem(77);
    EXPECT_EQ(table.getItemCount(), 2);
    // The next key follows the last key and not the item count. With two items left a count-based
    // key would be 3, which is still in use.
    EXPECT_EQ(table.addString(CString("b")), 4);
    EXPECT_EQ(bytesOf(bytes), Bytes{ 9 }) << "addRawData copies";
    EXPECT_EQ(table.moveRawData(bytes), 5);
    EXPECT_EQ(bytes.getCapacity(), 0) << "moveRawData takes the caller's bytes";
    EXPECT_EQ(bytesOf(table.getRawData(5)), Bytes{ 9 });
    table.clear();
    EXPECT_EQ(table.getItemCount(), 0);
    // Clearing the table also restarts the numbering, so keys kept from before a clear may name
    // other items afterwards.
    EXPECT_EQ(table.addString(CString("c")), 1);
}

TEST(AudioParamData, LookupsFallBackToEmptyValues)
{
    CAudioParamData table;
    CBuffer<unsigned char, 48> bytes;
    const int text = table.addString(CString("gain"));
    const int raw = table.addRawData(fill(bytes, { 1, 2 }));
    EXPECT_EQ(str(table.getString(text)), "gain");
    EXPECT_EQ(bytesOf(table.getRawData(raw)), (Bytes{ 1, 2 }));
    // Key 2 exists but holds raw bytes. Asking for it as a string gives the same empty result as
    // an unknown key, with no conversion.
    EXPECT_TRUE(table.getString(raw).isEmpty());
    EXPECT_TRUE(table.getString(99).isEmpty());
    // Addresses are compared here because a failed lookup returns a reference to the one shared
    // empty buffer. That buffer must stay empty, as a byte put into it would appear in each failed
    // lookup.
    EXPECT_EQ(&table.getRawData(text), &CAudioParamData::EmptyRawData);
    EXPECT_EQ(&table.getRawData(99), &CAudioParamData::EmptyRawData);
    EXPECT_EQ(CAudioParamData::EmptyRawData.getCapacity(), 0);
}

TEST(AudioParamData, CopyItemLooksUpBeforeTakingTheKey)
{
    CAudioParamData table;
    CAudioParamData other;
    const int key = table.addString(CString("cab"));
    // Source and target are the same table. The item under key 1 is duplicated under key 2, the
    // next key of the target.
    EXPECT_EQ(table.copyItem(key, &table), 2);
    EXPECT_EQ(str(table.getString(2)), "cab");
    // The result is a key of the receiving table. It is 1 here only because other was empty, so a
    // caller must store the returned key and not reuse the source's.
    EXPECT_EQ(other.copyItem(key, &table), 1);
    EXPECT_EQ(str(other.getString(1)), "cab");
    table.removeItem(key);
    EXPECT_EQ(str(other.getString(1)), "cab") << "a copy owns its content";

    // An absent item adds nothing, or an empty item of the type asked for.
    EXPECT_EQ(other.copyItem(42, &table), 0);
    // A null source counts as a table without the item. Neither this call nor the one before uses
    // up a key, which is why the next item below gets key 2.
    EXPECT_EQ(other.copyItem(1, nullptr), 0);
    EXPECT_EQ(other.getItemCount(), 1);
    // Here the third argument supplies the type, since no source item exists to take it from: 1
    // makes an empty string, 2 empty raw data.
    EXPECT_EQ(other.copyItemOrEmpty(42, &table, 1), 2);
    EXPECT_EQ(other.findItem(2)->getDataType(), 1);
    EXPECT_EQ(other.copyItemOrEmpty(42, nullptr, 2), 3);
    EXPECT_EQ(other.findItem(3)->getDataType(), 2);
    EXPECT_EQ(other.getRawData(3).getCapacity(), 0);
}

TEST(AudioParamData, HandWrittenTableLoadsAndWritesBackByteExact)
{
    ExactReader in(TwoItems);
    CAudioParamData table;
    // This item takes key 1, the same key as the first item in the bytes, so the load has to drop
    // it and not merge with it.
    table.addString(CString("replaced by the load"));
    ASSERT_EQ(firstLine(table.load(in.reader)), "");
    EXPECT_EQ(table.getItemCount(), 2);
    EXPECT_EQ(table.getLastKey(), 2);
    // Seven bytes are stored, but C3 A9 decodes to the single character E9, which leaves six
    // characters. Writing has to encode it again and count bytes, not characters, to get the 7
    // back.
    EXPECT_EQ(table.getString(1).getLength(), 6);
    EXPECT_EQ(table.getString(1)[5], 0xE9);
    EXPECT_EQ(bytesOf(table.getRawData(2)), (Bytes{ 1, 2, 3 }));
    EXPECT_EQ(stored(table), TwoItems);
}

TEST(AudioParamData, LoadKeepsTheKeysItReadsAndRaisesLastKey)
{
    // Two items out of key order: key 9 of type 1 with its text, then key 5 of type 2 with zero
    // bytes.
    const Bytes keys5And9 = ByteTable().i32(2).ints({ 9, 1 }).text("nine").ints({ 5, 2, 0 });
    ExactReader in(keys5And9);
    CAudioParamData table;
    ASSERT_EQ(firstLine(table.load(in.reader)), "");
    // The last key is the highest one read, not the one read last, which is 5. Otherwise a later
    // add could reach key 9 and collide with the loaded item.
    EXPECT_EQ(table.getLastKey(), 9);
    EXPECT_EQ(str(table.getString(9)), "nine");
    EXPECT_TRUE(table.hasItem(5));
    EXPECT_EQ(table.addString(CString("ten")), 10);
    // Takes the added string out again, so that the output can be compared with the two loaded
    // items alone.
    table.removeItem(10);
    EXPECT_EQ(stored(table), ByteTable().i32(2).ints({ 5, 2, 0 }).ints({ 9, 1 }).text("nine").bytes)
        << "written in ascending key order";
}

TEST(AudioParamData, EmptyTableIsFourBytesAndEmptiesATableOnLoad)
{
    CAudioParamData table;
    EXPECT_EQ(stored(table), (Bytes{ 0, 0, 0, 0 }));
    table.addString(CString("x"));
    // A negative count is accepted as an empty table and is not an error. In both cases the key
    // numbering goes back to 0 as well.
    for (int count : { 0, -5 }) {
        ExactReader in(ByteTable().i32(count));
        ASSERT_EQ(firstLine(table.load(in.reader)), "") << count;
        EXPECT_EQ(table.getItemCount(), 0);
        EXPECT_EQ(table.getLastKey(), 0);
    }
}

TEST(AudioParamData, AssignMakesAnEqualIndependentCopy)
{
    ExactReader in(TwoItems);
    CAudioParamData source;
    ASSERT_EQ(firstLine(source.load(in.reader)), "");
    // The new string gets key 3. Once key 1 is removed the source holds keys 2 and 3, so its item
    // count and its last key differ.
    source.addString(CString("three"));
    source.removeItem(1);
    CAudioParamData copy;
    // Four items bring the copy's last key to 4, above the source's 3. Assigning must lower it to
    // 3, not keep the larger one, and so the next key is 4 and not 5.
    copy.addString(CString("dropped"));
    copy.addString(CString("dropped"));
    copy.addString(CString("dropped"));
    copy.addString(CString("dropped"));
    copy.assign(source);
    EXPECT_EQ(stored(copy), stored(source));
    EXPECT_EQ(copy.getLastKey(), 3);
    EXPECT_EQ(copy.addString(CString("four")), 4);
    EXPECT_EQ(source.getItemCount(), 2);
}

struct DamagedTable {
    const char* name;
    Bytes bytes;
    std::string message;
    int itemsKept; // the items before the failure and, entered before its body, the failing one
};

TEST(AudioParamData, DamagedTablesAreRefusedNamingTheField)
{
    // The positions can be checked by hand. In "string cut short" the item count, key, type and
    // length take 4 bytes each, so the text starts at 16. It claims 5 bytes, but the data ends at
    // 18. The largest key allowed, 1073741823, is 2 to the power 30 less 1.
    const DamagedTable cases[] = {
        { "unknown type", ByteTable().i32(2).ints({ 1, 1 }).text("a").ints({ 2, 3, 0 }),
            "Unknown data type 3 encountered", 1 },
        { "negative raw byte count", ByteTable().i32(1).ints({ 1, 2, -1 }),
            "Invalid raw byte count -1 encountered (allowed: 0 or more).", 1 },
        { "raw bytes not there", ByteTable().i32(1).ints({ 1, 2, 100 }).raw({ 1, 2, 3 }),
            "Invalid raw byte count 100 encountered (only 3 bytes remain).", 1 },
        { "item count beyond the bytes", ByteTable().i32(1000).ints({ 1, 2, 0 }),
            "Invalid item count 1000 encountered (only 12 bytes remain).", 0 },
        { "negative key", ByteTable().i32(1).ints({ -1, 2, 0 }),
            "Invalid item key -1 encountered (allowed: 0 to 1073741823).", 0 },
        { "key leaving no key to hand out", ByteTable().i32(1).ints({ 0x7FFFFFFF, 2, 0 }),
            "Invalid item key 2147483647 encountered (allowed: 0 to 1073741823).", 0 },
        { "string cut short", ByteTable().i32(1).ints({ 1, 1, 5 }).raw({ 'a', 'b' }),
            "Premature end of memory resource while reading (pos 16, count 5, size 18).", 1 },
    };
    for (const DamagedTable& c : cases) {
        ExactReader in(c.bytes);
        CAudioParamData table;
        expectRefusal(table.load(in.reader), c.message, "Sources/Audio/CAudioParamData", c.name);
        // A refused load does not empty the table. With an unknown type only the item before it
        // remains, while an item whose length or content fails is already entered and is counted.
        EXPECT_EQ(table.getItemCount(), c.itemsKept) << c.name;
    }
}

TEST(AudioParamData, ForgedLengthsOnAStreamWithoutSizeFailAtTheEndOfTheData)
{
    // Nothing vouches for the counts here: the bytes must run out, not the memory.
    for (const Bytes& bytes : { ByteTable().i32(0x7FFFFFFF).ints({ 1, 2, 0 }).bytes,
             ByteTable().i32(1).ints({ 1, 2, 0x7FFFFFFF }).raw({ 1, 2, 3 }).bytes }) {
        PlainStream in(bytes);
        CAudioParamData table;
        // A match at position 0 means that the error starts with this text. The position and sizes
        // that follow are left out of the comparison.
        EXPECT_EQ(firstLine(table.load(in)).rfind("Premature end of memory resource", 0), 0u);
    }
}

TEST(AudioParamData, EveryCutOfAValidTableFails)
{
    // Tries each proper prefix, from no bytes at all up to 37 of the 38. The full table is left
    // out because it loads.
    for (size_t n = 0; n < TwoItems.size(); ++n) {
        ExactReader in(Bytes(TwoItems.begin(), TwoItems.begin() + static_cast<long>(n)));
        CAudioParamData table;
        EXPECT_NE(firstLine(table.load(in.reader)), "") << n;
    }
}

} // namespace
} // namespace lumo
