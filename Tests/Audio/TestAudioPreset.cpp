// Preset and bank records: their stream forms from hand-written bytes, damaged and cut forms,
// shared preset lists, and loading from an embedded resource or a file.
#include "CAudioPresetBank.h"
#include "CResourceReader.h"
#include "LittleEndian.h"
#include "SanitizedBuild.h"
#include "ParamTestSupport.h"
#include "TestFileHelpers.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <vector>

namespace lumo {
namespace {

using namespace paramtest;
using streamtest::allLines;
using streamtest::PlainStream;

// read(stream) once on the bytes in memory and once on them as a stream that cannot tell its size:
// a record is read by both paths.
template <class Read>
void readBothWays(const Bytes& bytes, Read read)
{
    ExactReader memory(bytes);
    read(static_cast<CInputStream&>(memory.reader));
    PlainStream stream(bytes);
    read(static_cast<CInputStream&>(stream));
}

constexpr int Preset = CAudioPreset::FileTag;
constexpr int Bank = CAudioPresetBank::FileTag;

Bytes exported(const CAudioPreset& preset)
{
    return written([&](COutputStream& out) { return preset.exportData(out); });
}

Bytes exported(const CAudioPresetBank& bank)
{
    return written([&](COutputStream& out) { return bank.exportData(out); });
}

Bytes bytesOf(const CAudioPresetItem& item)
{
    return Bytes(item.data.getPtr(), item.data.getPtr() + item.data.getCapacity());
}

void put(CAudioPreset& preset, const char* key, const Bytes& bytes)
{
    streamtest::fillBuffer(preset.items[CString(key)].data, bytes);
}

// A bank named "Bank" of presets of these names, without items.
CAudioPresetBank bankOfNames(const std::vector<const char*>& names)
{
    CAudioPresetBank bank;
    bank.setName(CString("Bank"));
    for (const char* name : names)
        bank.presets.add().name = CString(name);
    return bank;
}

// The preset form of two items, keys in character-code order ("B" before "a").
const Bytes TwoItems = ByteTable().text("main:Lead").i32(2).text("B").i32(2).raw({ 1, 2 }).text("a.gain").i32(0);

TEST(AudioPreset, HandWrittenPresetLoadsAndWritesBackByteExact)
{
    ExactReader in(TwoItems);
    CAudioPreset preset;
    put(preset, "dropped", { 9 });
    ASSERT_EQ(firstLine(preset.importData(in.reader)), "");
    EXPECT_EQ(str(preset.name), "main:Lead");
    ASSERT_EQ(preset.items.getCount(), 2);
    EXPECT_EQ(bytesOf(preset.items[CString("B")]), (Bytes{ 1, 2 }));
    EXPECT_EQ(preset.items[CString("a.gain")].data.getCapacity(), 0) << "an item of length 0";
    EXPECT_EQ(exported(preset), TwoItems);
}

TEST(AudioPreset, ItemsAreWrittenInKeyOrderWhateverTheirInsertion)
{
    CAudioPreset preset;
    preset.name = CString("main:Order");
    put(preset, "b", { 3 });
    put(preset, "a.x", Bytes(100, 7));
    put(preset, "B", {});
    const Bytes bytes = exported(preset);
    EXPECT_EQ(bytes, ByteTable()
                         .text("main:Order")
                         .i32(3)
                         .text("B")
                         .i32(0)
                         .text("a.x")
                         .i32(100)
                         .raw(Bytes(100, 7))
                         .text("b")
                         .i32(1)
                         .raw({ 3 })
                         .bytes);
    ExactReader in(bytes);
    CAudioPreset back;
    ASSERT_EQ(firstLine(back.importData(in.reader)), "");
    EXPECT_EQ(exported(back), bytes);
}

TEST(AudioPreset, EmptyPresetsReadBack)
{
    CAudioPreset empty;
    empty.name = CString("main:Empty");
    const Bytes bytes = exported(empty);
    EXPECT_EQ(bytes, ByteTable().text("main:Empty").i32(0).bytes);
    ExactReader in(bytes);
    CAudioPreset preset;
    put(preset, "old", { 1 });
    ASSERT_EQ(firstLine(preset.importData(in.reader)), "");
    EXPECT_EQ(preset.items.getCount(), 0);
    EXPECT_EQ(exported(preset), bytes);
}

// A count below zero or above what the record may bring is damage, never an empty record: a
// preset that reads as empty wipes the state it is activated over. Refused before anything is
// read, from memory (the in-place reading) and from a stream alike.
struct CountOutOfBounds {
    const char* name;
    Bytes bytes;
    std::string message;
};

TEST(AudioPresetRecords, CountsOutsideTheirBoundsAreRefused)
{
    const auto emptyPresets = [](ByteTable table, int count) {
        for (int i = 0; i < count; ++i)
            table.text("p").i32(0);
        return table;
    };
    const CountOutOfBounds presetCases[] = {
        { "item count -1", ByteTable().text("m:P").i32(-1).bytes, "Invalid item count -1 encountered (allowed: 0 to 4096)." },
        { "item count past the bound", ByteTable().text("m:P").i32(CAudioPreset::MaxItemCount + 1).raw(Bytes(40000, 0)).bytes,
          "Invalid item count 4097 encountered (allowed: 0 to 4096)." },
    };
    for (const CountOutOfBounds& c : presetCases)
        readBothWays(c.bytes, [&](CInputStream& in) {
            CAudioPreset preset;
            put(preset, "old", { 1 });
            expectRefusal(preset.importData(in), c.message, "Sources/Audio/CAudioPreset", c.name);
            EXPECT_EQ(preset.items.getCount(), 0) << c.name;
        });

    const CountOutOfBounds bankCases[] = {
        { "preset count -1", ByteTable().text("B").i32(-1).bytes, "Invalid preset count -1 encountered (allowed: 0 to 1024)." },
        { "preset count past the bound", emptyPresets(ByteTable().text("B").i32(1025), 1025).bytes,
          "Invalid preset count 1025 encountered (allowed: 0 to 1024)." },
    };
    for (const CountOutOfBounds& c : bankCases)
        readBothWays(c.bytes, [&](CInputStream& in) {
            CAudioPresetBank bank = bankOfNames({ "m:Kept" });
            expectRefusal(bank.importData(in), c.message, "Sources/Audio/CAudioPresetBank", c.name);
            ASSERT_EQ(bank.getItemCount(), 1) << c.name << ": refused before the list was resized";
            EXPECT_EQ(str(bank[0].name), "m:Kept") << c.name;
        });

    // Four full banks hold every preset a list may; one more preset in a fifth is one too many.
    ByteTable full;
    full.i32(5);
    for (int b = 0; b < 4; ++b)
        full = emptyPresets(full.text("B").i32(CAudioPresetBank::MaxPresetCount), CAudioPresetBank::MaxPresetCount);
    const Bytes fourFull = ByteTable().i32(4).raw(Bytes(full.bytes.begin() + 4, full.bytes.end())).bytes;
    const CountOutOfBounds listCases[] = {
        { "bank count -1", ByteTable().i32(-1).bytes, "Invalid bank count -1 encountered (allowed: 0 to 256)." },
        { "bank count past the bound", emptyPresets(ByteTable().i32(257), 257).bytes,
          "Invalid bank count 257 encountered (allowed: 0 to 256)." },
        { "presets past the list's bound", emptyPresets(full.text("B").i32(1), 1).bytes,
          "Invalid preset count 1 encountered (allowed: 0 to 0)." },
        { "bytes after the last bank", ByteTable().i32(1).text("B").i32(0).raw({ 0, 0, 0 }).bytes,
          "Invalid data after the bank list encountered (3 bytes remain)." },
        // The list's running bounds must not take a refused count away from what is left.
        { "a later bank's preset count far below zero",
          ByteTable().i32(2).text("A").i32(0).text("B").i32(std::numeric_limits<int>::min() + 1).bytes,
          "Invalid preset count -2147483647 encountered (allowed: 0 to 1024)." },
    };
    for (const CountOutOfBounds& c : listCases)
        for (const bool inMemory : { true, false }) {
            // A stream that cannot tell its size cannot tell what follows the list either.
            if (!inMemory && std::string(c.name) == "bytes after the last bank")
                continue;
            ExactReader memory(c.bytes);
            PlainStream stream(c.bytes);
            CAudioPresetBank::CBankList banks;
            banks.add(bankOfNames({ "m:Kept" }));
            expectRefusal(CAudioPresetBank::importList(inMemory ? static_cast<CInputStream&>(memory.reader) : stream, banks),
                          c.message, "Sources/Audio/CAudioPresetBank", c.name);
            ASSERT_EQ(banks.getCount(), 1) << c.name << ": the banks held before stay";
            EXPECT_EQ(str(banks[0][0].name), "m:Kept") << c.name;
            if (inMemory && c.bytes[0] == 2) {
                ExactReader pick(c.bytes);
                CAudioPreset out;
                expectRefusal(CAudioPresetBank::importListPreset(pick.reader, 1, 0, out), c.message,
                              "Sources/Audio/CAudioPresetBank", c.name);
            }
        }
    CAudioPresetBank::CBankList banks;
    ExactReader memory(fourFull);
    ASSERT_EQ(firstLine(CAudioPresetBank::importList(memory.reader, banks)), "") << "exactly the list's bound";
    EXPECT_EQ(banks.getCount(), 4);
}

// No writer puts a string length below zero in a preset, a bank or a list: such a length, where a
// name or a key stands, is damage, from memory and from a stream, never an empty name.
TEST(AudioPresetRecords, NegativeStringLengthsAreRefused)
{
    const std::string message = "Negative string length -1 in a stored record.";
    const Bytes item = ByteTable().text("a").i32(1).raw({ 7 }).bytes;
    const CountOutOfBounds presetCases[] = {
        { "preset name", ByteTable().i32(-1).i32(0).bytes, message },
        { "first key", ByteTable().text("m:P").i32(1).i32(-1).i32(0).bytes, message },
        { "key after an item", ByteTable().text("m:P").i32(2).raw(item).i32(-1).i32(0).bytes, message },
    };
    for (const CountOutOfBounds& c : presetCases)
        readBothWays(c.bytes, [&](CInputStream& in) {
            CAudioPreset preset;
            expectRefusal(preset.importData(in), c.message, "Sources/Audio/CAudioPreset", c.name);
        });
    const Bytes preset = ByteTable().text("m:P").i32(1).raw(item).bytes;
    const CountOutOfBounds bankCases[] = {
        { "bank name", ByteTable().i32(-1).i32(1).raw(preset).bytes, message },
        { "preset name in a bank", ByteTable().text("B").i32(2).raw(preset).i32(-1).i32(0).bytes, message },
    };
    for (const CountOutOfBounds& c : bankCases)
        readBothWays(c.bytes, [&](CInputStream& in) {
            CAudioPresetBank bank;
            expectRefusal(bank.importData(in), c.message, "Sources/Audio/CAudioPresetBank", c.name);
        });
    const Bytes bank = ByteTable().text("B").i32(1).raw(preset).bytes;
    const CountOutOfBounds listCases[] = {
        { "first bank's name", ByteTable().i32(1).i32(-1).i32(1).raw(preset).bytes, message },
        { "second bank's name", ByteTable().i32(2).raw(bank).i32(-1).i32(1).raw(preset).bytes, message },
        { "key in the second bank", ByteTable().i32(2).raw(bank).text("C").i32(1).text("m:Q").i32(1).i32(-1).i32(0).bytes,
          message },
    };
    // Every way a list is read: whole, by names only, and a preset fetched from it by position.
    const CAudioPreset::ItemFilter none;
    for (const CountOutOfBounds& c : listCases)
        for (const bool inMemory : { true, false }) {
            SCOPED_TRACE(c.name);
            ExactReader memory(c.bytes);
            PlainStream stream(c.bytes);
            CAudioPresetBank::CBankList banks, spare;
            banks.add(bankOfNames({ "m:Kept" }));
            expectRefusal(CAudioPresetBank::importList(inMemory ? static_cast<CInputStream&>(memory.reader) : stream, banks),
                          c.message, "Sources/Audio/CAudioPresetBank", c.name);
            ExactReader namesMemory(c.bytes);
            PlainStream namesStream(c.bytes);
            expectRefusal(CAudioPresetBank::importList(inMemory ? static_cast<CInputStream&>(namesMemory.reader) : namesStream,
                                                       banks, spare, none),
                          c.message, "Sources/Audio/CAudioPresetBank", c.name);
            ASSERT_EQ(banks.getCount(), 1) << "the banks held before stay";
            EXPECT_EQ(str(banks[0][0].name), "m:Kept");
            // The first preset of the last bank, which the damage stands before or in.
            ExactReader pickMemory(c.bytes);
            CAudioPreset out;
            expectRefusal(CAudioPresetBank::importListPreset(pickMemory.reader, c.bytes[0] - 1, 0, out), c.message,
                          "Sources/Audio/CAudioPresetBank", c.name);
        }
}

// Items cost a map node each in memory whatever their bytes, so the presets of a bank, and of all
// the banks of a list, bring at most so many of them together. Empty items of one-letter keys (9
// bytes each) fill a bank to its bound with 32 presets of 4096; one item more in the next preset is
// refused by that preset's count, from memory and from a stream, with the names read or every item.
TEST(AudioPresetRecords, ItemsPastABanksOrAListsBoundAreRefused)
{
    const auto fullPreset = [](ByteTable& table, int items) {
        table.text("m:P").i32(items);
        for (int i = 0; i < items; ++i)
            table.text("k").i32(0);
    };
    // A bank of `full` presets of MaxItemCount items, then one of `extra` items (none when 0).
    const auto bankBytes = [&](ByteTable& table, int full, int extra) {
        table.text("B").i32(full + (extra > 0 ? 1 : 0));
        for (int p = 0; p < full; ++p)
            fullPreset(table, CAudioPreset::MaxItemCount);
        if (extra > 0)
            fullPreset(table, extra);
    };
    constexpr int PresetsPerFullBank = CAudioPresetBank::MaxBankItemCount / CAudioPreset::MaxItemCount;
    constexpr int FullBanksPerList = CAudioPresetBank::MaxListItemCount / CAudioPresetBank::MaxBankItemCount;
    static_assert(PresetsPerFullBank * CAudioPreset::MaxItemCount == CAudioPresetBank::MaxBankItemCount);
    static_assert(FullBanksPerList * CAudioPresetBank::MaxBankItemCount == CAudioPresetBank::MaxListItemCount);

    ByteTable atBankBound, pastBankBound;
    bankBytes(atBankBound, PresetsPerFullBank, 0);
    bankBytes(pastBankBound, PresetsPerFullBank, 1);
    for (const bool inMemory : { true, false }) {
        SCOPED_TRACE(inMemory ? "in memory" : "from a stream");
        ExactReader memory(pastBankBound.bytes);
        PlainStream stream(pastBankBound.bytes);
        CAudioPresetBank bank;
        expectRefusal(bank.importData(inMemory ? static_cast<CInputStream&>(memory.reader) : stream),
                      "Invalid item count 1 encountered (allowed: 0 to 0).", "Sources/Audio/CAudioPresetBank",
                      "one item past the bank's bound");
        ExactReader atMemory(atBankBound.bytes);
        PlainStream atStream(atBankBound.bytes);
        ASSERT_EQ(firstLine(bank.importData(inMemory ? static_cast<CInputStream&>(atMemory.reader) : atStream)), "");
        EXPECT_EQ(bank.getItemCount(), PresetsPerFullBank);
    }

    // Full banks up to the list's bound, then one item more in a bank of its own. Read with the
    // names only, as a menu reads them: the bound counts what is stored, not what is kept.
    ByteTable atListBound, pastListBound;
    atListBound.i32(FullBanksPerList);
    pastListBound.i32(FullBanksPerList + 1);
    for (int b = 0; b < FullBanksPerList; ++b) {
        bankBytes(atListBound, PresetsPerFullBank, 0);
        bankBytes(pastListBound, PresetsPerFullBank, 0);
    }
    bankBytes(pastListBound, 0, 1);
    // A filter refusing every key, and the empty one that passes the items over unseen.
    const CAudioPreset::ItemFilter filters[] = { [](const CString&) { return false; }, CAudioPreset::ItemFilter() };
    for (const bool inMemory : { true, false })
        for (const CAudioPreset::ItemFilter& none : filters) {
            SCOPED_TRACE(inMemory ? "in memory" : "from a stream");
            SCOPED_TRACE(none ? "a filter" : "no filter");
            CAudioPresetBank::CBankList banks, spare;
            banks.add(bankOfNames({ "m:Kept" }));
            ExactReader memory(pastListBound.bytes);
            PlainStream stream(pastListBound.bytes);
            expectRefusal(CAudioPresetBank::importList(inMemory ? static_cast<CInputStream&>(memory.reader) : stream, banks,
                                                       spare, none),
                          "Invalid item count 1 encountered (allowed: 0 to 0).", "Sources/Audio/CAudioPresetBank",
                          "one item past the list's bound");
            ASSERT_EQ(banks.getCount(), 1) << "the banks held before stay";
            EXPECT_EQ(str(banks[0][0].name), "m:Kept");
            ExactReader atMemory(atListBound.bytes);
            PlainStream atStream(atListBound.bytes);
            ASSERT_EQ(firstLine(CAudioPresetBank::importList(
                          inMemory ? static_cast<CInputStream&>(atMemory.reader) : atStream, banks, spare, none)),
                      "");
            ASSERT_EQ(banks.getCount(), FullBanksPerList);
            EXPECT_EQ(banks[FullBanksPerList - 1].getItemCount(), PresetsPerFullBank);
            EXPECT_EQ(banks[0][0].items.getCount(), 0) << "names only";
        }
}

// What a text costs once held, as the test works it out from its UTF-8: its characters, one byte
// each, or four when one is above 255.
long long heldOf(const std::string& utf8)
{
    long long chars = 0;
    bool wide = false;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        const int bytes = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        int code = bytes == 1 ? lead : lead & (0x3F >> (bytes - 1));
        for (int k = 1; k < bytes; ++k)
            code = code << 6 | (static_cast<unsigned char>(utf8[i + static_cast<size_t>(k)]) & 0x3F);
        wide = wide || code > 255;
        ++chars;
        i += static_cast<size_t>(bytes);
    }
    return wide ? 4 * chars : chars;
}

std::string repeated(const std::string& unit, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += unit;
    return out;
}

struct TextCase {
    const char* name;
    std::string text;
    long long held; // as CString holds it
    bool wide;
};

// Texts of 1- to 4-byte characters: Latin-1 ones stay 8-bit, any above 255 widens the whole text.
const TextCase TextCases[] = {
    { "ASCII", "abc", 3, false },
    { "Latin-1", "\xC3\xA9\xC3\xA9\xC3\xA9", 3, false },
    { "Cyrillic", repeated("\xD0\x96", 3), 12, true },
    { "CJK", repeated("\xE4\xB8\xAD", 2), 8, true },
    { "emoji", "\xF0\x9F\x98\x80", 4, true },
    { "ASCII and one Cyrillic", "abc\xD0\x96", 16, true },
};

// A preset read from its form costs its name and key at their width, its bytes and an item's
// node, counted alike from memory and from a stream, and as heldBytes counts the preset read.
TEST(AudioPresetRecords, ATextCostsItsCharactersAtTheWidthItIsHeldIn)
{
    for (const TextCase& c : TextCases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(heldOf(c.text), c.held) << "the test's own count";
        const auto* utf8 = reinterpret_cast<const unsigned char*>(c.text.data());
        EXPECT_EQ(CAudioPreset::heldBytes(utf8, static_cast<int>(c.text.size())), c.held);
        const Bytes form = ByteTable().text("m:" + c.text).i32(1).text(c.text).i32(3).raw({ 1, 2, 3 });
        const long long expected = heldOf("m:" + c.text) + c.held + 3 + CAudioPreset::ItemHeldBytes;
        readBothWays(form, [&](CInputStream& in) {
            CAudioPreset preset;
            CAudioPreset::CHeldCost cost;
            int itemsLeft = CAudioPreset::MaxItemCount;
            ASSERT_EQ(firstLine(preset.importBounded(in, itemsLeft, nullptr, false, &cost)), "");
            ASSERT_EQ(preset.items.getCount(), 1);
            EXPECT_EQ(preset.items.begin().key().isWideChar(), c.wide);
            EXPECT_EQ(cost.held, expected) << "the name \"m:\" is as wide as its text";
            EXPECT_EQ(preset.heldBytes(), expected);
        });
    }
    // What the user and the log are told of a list refused for its cost: its size, rounded up to
    // a tenth of a MB, and the bound.
    EXPECT_EQ(str(CAudioPresetBank::refusalText(64LL << 20)),
              "64.0 MB, over 144 MB once read");
    EXPECT_EQ(str(CAudioPresetBank::refusalText((30LL << 20) + 1)).substr(0, 8), "30.1 MB,");
    // A 32-bit string of codes up to 255 is read back 8-bit: it costs what it will cost then.
    EXPECT_EQ(CAudioPreset::heldBytes(CString(L"\u00E9t\u00E9")), 3);
    EXPECT_EQ(CAudioPreset::heldBytes(CString(L"\u00E9t\u00E9\u0416")), 16);
}

// A list costs its block (its bytes, as the store caches them) and its records, counted as they
// are read, and at most MaxListCost: a list of keys of each width exactly at the cost is read, one
// byte of cost more is refused before the rest is read, whether it is read in place (plain ASCII),
// walked (other texts), from a stream that tells its size, by its names only or for one picked
// preset. The keys are
// as long as the form bound lets them be at that cost; each key text's cost is worked out here
// from its UTF-8.
TEST(AudioPresetRecords, AListsCostCountsItsTextsAtTheirWidth)
{
    using BankT = CAudioPresetBank;
    struct KeyCase {
        const char* name;
        std::string unit; // a key is a 4-digit number and these
        int units;
    };
    // Plain ASCII, read in place; 8-bit Latin-1 and 32-bit CJK (two and three bytes a character),
    // walked; and the costliest, ASCII widened by one Cyrillic letter (four bytes a byte).
    const KeyCase cases[] = {
        { "ASCII", "a", 600 },
        { "Latin-1", "\xC3\xA9", 100 },
        { "CJK", "\xE4\xB8\xAD", 20478 },
        { "ASCII and one Cyrillic", "a", 61434 },
    };
    // A full list of the product's presets (4096 of 77 items of keys of about 12 characters,
    // about 9.4 KB) fits.
    EXPECT_LT(BankT::listCost(4096LL * 9362, 4096LL * (9362 + 77 * CAudioPreset::ItemHeldBytes)), BankT::MaxListCost);

    for (const KeyCase& c : cases) {
        // Under the sanitizers the widest keys alone, whose lists are the smallest.
        if (testsupport::SanitizedBuild && std::string(c.name) != "ASCII and one Cyrillic")
            continue;
        SCOPED_TRACE(c.name);
        const std::string body = std::string(c.name) == "ASCII and one Cyrillic" ? "\xD0\x96" + repeated(c.unit, c.units)
                                                                               : repeated(c.unit, c.units);
        const long long keyBytes = 4 + static_cast<long long>(body.size());
        ASSERT_LE(keyBytes, CInputStream::MaxStringBytes);
        const long long keyHeld = heldOf("0000" + body);
        const int perPreset = static_cast<int>(std::clamp<long long>((2 << 20) / keyBytes, 1, 128));
        // What such a list with an empty filler costs: its bytes (the banks' and presets' heads and
        // names, the items), each string at its width, and an item's node each.
        const auto presetsOf = [&](int items) { return (items + perPreset - 1) / perPreset + 1; };
        const auto banksOf = [&](int items) {
            return (presetsOf(items) + BankT::MaxPresetCount - 1) / BankT::MaxPresetCount;
        };
        const auto bareBytes = [&](int items) {
            return 4 + banksOf(items) * (4 + 1 + 4LL) + presetsOf(items) * (4 + 3 + 4LL) +
                   items * (4 + keyBytes + 4) + 8;
        };
        const auto bareCost = [&](int items) {
            return bareBytes(items) + banksOf(items) * 1LL + presetsOf(items) * 3LL + items * keyHeld +
                   (items + 1LL) * CAudioPreset::ItemHeldBytes;
        };
        // The list of `items` keyed items and a last preset "m:F" (or "m:é", one byte more) of one
        // item of `filler` bytes under an empty key, in banks of at most MaxPresetCount presets.
        const auto listOf = [&](int items, int filler, bool longName) {
            const int presets = (items + perPreset - 1) / perPreset + 1;
            const int banks = (presets + BankT::MaxPresetCount - 1) / BankT::MaxPresetCount;
            ByteTable table;
            table.bytes.reserve(static_cast<size_t>(bareBytes(items) + filler + 1));
            table.i32(banks);
            int made = 0;
            int left = items;
            for (int b = 0; b < banks; ++b) {
                const int count = std::min(BankT::MaxPresetCount, presets - made);
                table.text("B").i32(count);
                for (int p = 0; p < count; ++p, ++made) {
                    if (made + 1 == presets) {
                        table.text(longName ? "m:\xC3\xA9" : "m:F").i32(1).text("").i32(filler);
                        table.bytes.resize(table.bytes.size() + static_cast<size_t>(filler), 7);
                        continue;
                    }
                    const int n = std::min(perPreset, left);
                    left -= n;
                    table.text("m:P").i32(n);
                    for (int i = 0; i < n; ++i)
                        table.text(std::to_string(10000 + i).substr(1) + body).i32(0);
                }
            }
            return std::move(table.bytes);
        };
        // As many keyed items as leave room for the filler, which then makes up the cost exactly
        // (two of it a byte, the longer name one more).
        int items = static_cast<int>(BankT::MaxListCost / ((keyBytes + 8) + keyHeld + CAudioPreset::ItemHeldBytes));
        while (bareCost(items) > BankT::MaxListCost)
            --items;
        const long long room = BankT::MaxListCost - bareCost(items);
        const int filler = static_cast<int>(room / 2);
        const Bytes at = listOf(items, filler, room % 2 == 1);
        ASSERT_EQ(static_cast<long long>(at.size()), bareBytes(items) + filler + room % 2) << "its bytes as worked out";
        ASSERT_LE(static_cast<long long>(at.size()), BankT::MaxListFormBytes) << "within the byte bound";
        ASSERT_LE(items + 1, BankT::MaxListItemCount);
        const Bytes past = listOf(items, filler + (room % 2 == 1 ? 1 : 0), room % 2 == 0);

        const CAudioPreset::ItemFilter none;
        const int presets = presetsOf(items);
        {
            CMemoryReader walked(at.data(), static_cast<int>(at.size()));
            CAudioPreset::CHeldCost cost{ static_cast<long long>(at.size()), BankT::MaxListCost };
            ASSERT_EQ(firstLine(BankT::checkList(walked, cost)), "") << "at the cost";
            EXPECT_EQ(cost.held, BankT::MaxListCost) << "exactly";
            CMemoryReader names(at.data(), static_cast<int>(at.size()));
            BankT::CBankList banks, spare;
            ASSERT_EQ(firstLine(BankT::importList(names, banks, spare, none)), "");
            EXPECT_EQ(spare.getCount(), 0) << "read in place";
            int read = 0;
            for (int b = 0; b < banks.getCount(); ++b)
                read += banks[b].getItemCount();
            EXPECT_EQ(read, presets);
            InPlaceOtherStream stream(at);
            ASSERT_EQ(firstLine(BankT::importList(stream, banks, spare, none)), "") << "from a stream";
            CMemoryReader pick(at.data(), static_cast<int>(at.size()));
            CAudioPreset first;
            ASSERT_EQ(firstLine(BankT::importListPreset(pick, 0, 0, first)), "");
            EXPECT_EQ(first.items.getCount(), std::min(perPreset, items));
            EXPECT_EQ(CAudioPreset::heldBytes(first.items.begin().key()), keyHeld);
        }
        const std::string refusal = "(allowed: 0 to " + std::to_string(BankT::MaxListCost) + ").";
        const auto expectCostRefusal = [&](long error, const char* how) {
            const std::string line = firstLine(error);
            EXPECT_EQ(line.rfind("Invalid memory cost ", 0), 0u) << how << ": " << line;
            EXPECT_EQ(line.size() >= refusal.size() ? line.substr(line.size() - refusal.size()) : line, refusal) << how;
        };
        CMemoryReader walked(past.data(), static_cast<int>(past.size()));
        CAudioPreset::CHeldCost cost{ static_cast<long long>(past.size()), BankT::MaxListCost };
        expectCostRefusal(BankT::checkList(walked, cost), "walked");
        EXPECT_TRUE(cost.isPassed());
        for (const bool inMemory : { true, false }) {
            ExactReader memory(past);
            InPlaceOtherStream stream(past);
            BankT::CBankList banks, spare;
            banks.add(bankOfNames({ "m:Kept" }));
            expectCostRefusal(BankT::importList(inMemory ? static_cast<CInputStream&>(memory.reader) : stream, banks, spare,
                                                none),
                              inMemory ? "in memory" : "from a stream");
            ASSERT_EQ(banks.getCount(), 1) << "the banks held before stay";
            EXPECT_EQ(str(banks[0][0].name), "m:Kept");
        }
        CMemoryReader pick(past.data(), static_cast<int>(past.size()));
        CAudioPreset last;
        expectCostRefusal(BankT::importListPreset(pick, (presets - 1) / BankT::MaxPresetCount,
                                                  (presets - 1) % BankT::MaxPresetCount, last),
                          "the last preset picked");
    }
}

// A list read by its names keeps the items its filter takes; a picked preset is then read whole
// from the list's bytes, by bank and index. A position the list does not hold fails.
TEST(AudioPresetBank, APresetIsReadWholeFromAListShownByItsNames)
{
    CAudioPresetBank::CBankList list;
    list.add(bankOfNames({ "m:A", "m:B" }));
    list.add(bankOfNames({ "m:C", "m:D", "m:E" }));
    for (int b = 0; b < list.getCount(); ++b)
        for (int p = 0; p < list[b].getItemCount(); ++p) {
            put(list[b][p], "gain", { static_cast<unsigned char>(10 * b + p) });
            put(list[b][p], "sidechain", { 7 });
        }
    const Bytes bytes = written([&](COutputStream& out) { return CAudioPresetBank::exportList(out, list); });

    CAudioPresetBank::CBankList names, spare;
    ExactReader in(bytes);
    const CAudioPreset::ItemFilter routing = [](const CString& key) { return key == "sidechain"; };
    ASSERT_EQ(firstLine(CAudioPresetBank::importList(in.reader, names, spare, routing)), "");
    ASSERT_EQ(names.getCount(), 2);
    EXPECT_EQ(str(names[1][2].name), "m:E");
    ASSERT_EQ(names[1][2].items.getCount(), 1);
    EXPECT_NE(names[1][2].items.findNode(CString("sidechain")), nullptr);

    struct Pick {
        int bank, index;
        bool found;
    };
    for (const Pick& pick : { Pick{ 0, 0, true }, Pick{ 0, 1, true }, Pick{ 1, 0, true }, Pick{ 1, 2, true },
                              Pick{ 1, 3, false }, Pick{ 2, 0, false }, Pick{ -1, 0, false }, Pick{ 0, -1, false } }) {
        SCOPED_TRACE(std::to_string(pick.bank) + " " + std::to_string(pick.index));
        ExactReader reader(bytes);
        CAudioPreset out;
        const long error = CAudioPresetBank::importListPreset(reader.reader, pick.bank, pick.index, out);
        ASSERT_EQ(firstLine(error).empty(), pick.found);
        if (pick.found) {
            EXPECT_EQ(exported(out), exported(list[pick.bank][pick.index]));
        }
    }
}

TEST(AudioPreset, ARepeatedKeyKeepsTheLaterBytes)
{
    ExactReader in(ByteTable().text("p").i32(2).text("k").i32(1).raw({ 1 }).text("k").i32(2).raw({ 2, 3 }));
    CAudioPreset preset;
    ASSERT_EQ(firstLine(preset.importData(in.reader)), "");
    ASSERT_EQ(preset.items.getCount(), 1);
    EXPECT_EQ(bytesOf(preset.items[CString("k")]), (Bytes{ 2, 3 }));
}

TEST(AudioPreset, CopiesAreIndependentAndKeepTheNameWidth)
{
    CAudioPreset source;
    source.name = testsupport::widened("main:Wide");
    put(source, "k", Bytes(60, 1));
    CAudioPreset copy;
    put(copy, "other", { 5 });
    copy = source;
    EXPECT_TRUE(copy.name.isWideChar());
    EXPECT_EQ(exported(copy), exported(source));
    put(source, "k", { 2 });
    EXPECT_EQ(copy.items[CString("k")].data.getCapacity(), 60);
    copy.clear();
    EXPECT_EQ(copy.items.getCount(), 0);
    EXPECT_EQ(str(copy.name), "main:Wide") << "clear keeps the name";
}

struct DamagedPreset {
    const char* name;
    Bytes bytes;
    std::string message;
    int itemsKept;
};

TEST(AudioPreset, DamagedPresetsKeepWhatWasReadBefore)
{
    const Bytes first = ByteTable().text("p").i32(2).text("a").i32(1).raw({ 1 });
    const DamagedPreset cases[] = {
        { "cut inside an item's bytes", ByteTable().raw(first).text("b").i32(4).raw({ 1, 2 }),
            "Invalid item length 4 encountered (only 2 bytes remain).", 1 },
        { "negative item length", ByteTable().raw(first).text("b").i32(-1),
            "Invalid item length -1 encountered (allowed: 0 or more).", 1 },
        { "item count beyond the bytes", ByteTable().text("p").i32(5).text("a").i32(0),
            "Invalid item count 5 encountered (only 9 bytes remain).", 0 },
        { "cut inside a key", ByteTable().raw(first).i32(3).raw({ 'b', 'c' }),
            "Premature end of memory resource while reading (pos 23, count 3, size 25).", 1 },
    };
    for (const DamagedPreset& c : cases) {
        ExactReader in(c.bytes);
        CAudioPreset preset;
        expectRefusal(preset.importData(in.reader), c.message, "Sources/Audio/CAudioPreset", c.name);
        EXPECT_EQ(str(preset.name), "p") << c.name;
        EXPECT_EQ(preset.items.getCount(), c.itemsKept) << c.name;
    }
    // Without a size to check against, the bytes run out first.
    const Bytes cut = ByteTable().raw(first).text("b").i32(0x7FFFFFFF).raw({ 1, 2 });
    PlainStream plain(cut);
    CAudioPreset preset;
    EXPECT_EQ(firstLine(preset.importData(plain)).rfind("Premature end of memory resource", 0), 0u);
    EXPECT_EQ(preset.items.getCount(), 1);
}

TEST(AudioPreset, EveryCutOfAValidPresetFails)
{
    for (size_t n = 0; n < TwoItems.size(); ++n) {
        ExactReader in(Bytes(TwoItems.begin(), TwoItems.begin() + static_cast<long>(n)));
        CAudioPreset preset;
        EXPECT_NE(firstLine(preset.importData(in.reader)), "") << n;
    }
}

// A preset read over one that already holds items ends exactly as one read into an empty
// preset, good form or damaged: entries whose keys come again in order are overwritten, the
// others go. Keys that come again keep their entry.
TEST(AudioPreset, ReadingOverItemsEndsAsAFreshRead)
{
    const Bytes cutItem = ByteTable().text("p").i32(2).text("a").i32(1).raw({ 1 }).text("b").i32(4).raw({ 1, 2 });
    const Bytes forms[] = {
        TwoItems,
        ByteTable().text("p").i32(2).text("k").i32(1).raw({ 1 }).text("k").i32(2).raw({ 2, 3 }),
        ByteTable().text("p").i32(3).text("B").i32(1).raw({ 9 }).text("a.gain").i32(1).raw({ 8 }).text("z").i32(0),
        ByteTable().text("p").i32(2).text("z").i32(1).raw({ 7 }).text("B").i32(1).raw({ 6 }),
        ByteTable().text("p").i32(0),
        cutItem,
        Bytes(TwoItems.begin(), TwoItems.end() - 3),
    };
    const std::vector<std::vector<const char*>> before = {
        {}, { "B", "a.gain" }, { "B" }, { "B", "a.gain", "c", "d" }, { "A", "B", "a.gain" }, { "k" }, { "y", "z" },
    };
    for (size_t f = 0; f < std::size(forms); ++f)
        for (const auto& keys : before) {
            SCOPED_TRACE(::testing::Message() << "form " << f << ", " << keys.size() << " items before");
            ExactReader freshIn(forms[f]);
            CAudioPreset fresh;
            const std::string freshError = firstLine(fresh.importData(freshIn.reader));

            CAudioPreset preset;
            for (const char* key : keys)
                put(preset, key, { 0xEE, 0xEE, 0xEE });
            ExactReader in(forms[f]);
            EXPECT_EQ(firstLine(preset.importData(in.reader)), freshError);
            EXPECT_EQ(exported(preset), exported(fresh));
        }

    CAudioPreset preset;
    ExactReader first(TwoItems);
    ASSERT_EQ(firstLine(preset.importData(first.reader)), "");
    const CAudioPresetItem* entry = &preset.items[CString("a.gain")];
    ExactReader again(TwoItems);
    ASSERT_EQ(firstLine(preset.importData(again.reader)), "");
    EXPECT_EQ(&preset.items[CString("a.gain")], entry);
}

// A bank named "Bank" of the given presets, each with one item.
CAudioPresetBank bankOf(const std::vector<const char*>& names)
{
    CAudioPresetBank bank;
    bank.setName(CString("Bank"));
    bank.presets.setItemCount(static_cast<int>(names.size()));
    for (size_t i = 0; i < names.size(); ++i) {
        bank[static_cast<int>(i)].name = CString(names[i]);
        put(bank[static_cast<int>(i)], "level", { static_cast<unsigned char>(i) });
    }
    return bank;
}

TEST(AudioPresetBank, BankFormReadsOverLargerAndSmallerBanks)
{
    const CAudioPresetBank three = bankOf({ "m:Default", "m:Lead", "m:Clean" });
    const Bytes bytes = exported(three);
    EXPECT_EQ(bytes, ByteTable().text("Bank").i32(3).raw(exported(three[0])).raw(exported(three[1])).raw(
                         exported(three[2])).bytes);
    for (int before : { 0, 1, 5 }) {
        CAudioPresetBank bank = bankOf(std::vector<const char*>(static_cast<size_t>(before), "old:x"));
        ExactReader in(bytes);
        ASSERT_EQ(firstLine(bank.importData(in.reader)), "") << before;
        EXPECT_EQ(bank.getItemCount(), 3) << before;
        EXPECT_EQ(exported(bank), bytes) << before;
    }
    CAudioPresetBank emptied = bankOf({ "old:x" });
    ExactReader empty(ByteTable().text("Empty").i32(0));
    ASSERT_EQ(firstLine(emptied.importData(empty.reader)), "");
    EXPECT_EQ(emptied.getItemCount(), 0);
    EXPECT_EQ(str(emptied.name), "Empty");
}

TEST(AudioPresetBank, CopiesCopyEveryPreset)
{
    const CAudioPresetBank source = bankOf({ "m:A", "m:B" });
    CAudioPresetBank copy = bankOf({ "x:1", "x:2", "x:3" });
    CAudioPreset& kept = copy[0];
    copy = source;
    EXPECT_EQ(&copy[0], &kept) << "presets keep their blocks";
    EXPECT_EQ(exported(copy), exported(source));
}

TEST(AudioPresetBank, AFailedReadLeavesThePresetsAsResized)
{
    const CAudioPresetBank two = bankOf({ "m:A", "m:B" });
    Bytes cut = ByteTable().text("Bank").i32(3).raw(exported(two[0])).raw(exported(two[1])).bytes;
    cut.resize(cut.size() - 1);
    ExactReader in(cut);
    CAudioPresetBank bank = bankOf({ "old:1", "old:2", "old:3", "old:4" });
    EXPECT_NE(firstLine(bank.importData(in.reader)), "");
    ASSERT_EQ(bank.getItemCount(), 3) << "resized to the count up front";
    EXPECT_EQ(str(bank[0].name), "m:A");
    EXPECT_EQ(str(bank[2].name), "old:3") << "never read: as it was after resizing";

    PlainStream plain(cut);
    CAudioPresetBank grown;
    EXPECT_NE(firstLine(grown.importData(plain)), "");
    EXPECT_EQ(grown.getItemCount(), 2) << "without a size, the list grows only as presets arrive";

    ExactReader forged(ByteTable().text("Bank").i32(1000).text("p").i32(0));
    EXPECT_EQ(firstLine(bank.importData(forged.reader)), "Invalid preset count 1000 encountered (only 9 bytes remain).");
}

TEST(AudioPresetBank, SharedListIsACountAndBanks)
{
    CAudioPresetBank::CBankList banks;
    banks.add(bankOf({ "r:One" }));
    banks.add(bankOf({}));
    banks[1].setName(CString(""));
    const Bytes bytes = written([&](COutputStream& out) { return CAudioPresetBank::exportList(out, banks); });
    EXPECT_EQ(bytes, ByteTable().i32(2).raw(exported(banks[0])).raw(exported(banks[1])).bytes);

    CAudioPresetBank::CBankList back;
    ExactReader in(bytes);
    ASSERT_EQ(firstLine(CAudioPresetBank::importList(in.reader, back)), "");
    ASSERT_EQ(back.getCount(), 2);
    EXPECT_EQ(written([&](COutputStream& out) { return CAudioPresetBank::exportList(out, back); }), bytes);

    ExactReader none(ByteTable().i32(0));
    ASSERT_EQ(firstLine(CAudioPresetBank::importList(none.reader, back)), "");
    EXPECT_EQ(back.getCount(), 0);
    ExactReader forged(ByteTable().i32(3).text("x").i32(0));
    EXPECT_EQ(firstLine(CAudioPresetBank::importList(forged.reader, back)),
        "Invalid bank count 3 encountered (only 9 bytes remain).");
}

// Reading through a spare list: from a stream, the new banks end up in banks and the replaced
// ones in the spare, which the next reading reuses whatever it holds (a part read after a
// failure too); a list in memory, of ASCII names or not, is checked whole, read over banks and
// leaves the spare alone. A failure leaves banks as they were either way.
TEST(AudioPresetBank, SharedListReadThroughASpare)
{
    const auto listBytes = [](const std::vector<CAudioPresetBank>& banks) {
        CAudioPresetBank::CBankList list;
        for (const CAudioPresetBank& bank : banks)
            list.add(bank);
        return written([&](COutputStream& out) { return CAudioPresetBank::exportList(out, list); });
    };
    const auto bytesOfList = [](const CAudioPresetBank::CBankList& list) {
        return written([&](COutputStream& out) { return CAudioPresetBank::exportList(out, list); });
    };
    CAudioPresetBank wide = bankOf({ "m:A", "m:B" });
    wide.setName(CString(L"\u0411\u0430\u043D\u043A"));
    wide[1].name = CString(L"m:\u0416");
    const Bytes lists[] = {
        listBytes({ bankOf({ "m:A", "m:B" }), bankOf({ "m:C" }) }),
        listBytes({ wide, bankOf({ "m:C" }) }),
        listBytes({ bankOf({ "m:A" }) }),
        listBytes({ bankOf({ "m:X", "m:Y", "m:Z" }), bankOf({}), bankOf({ "m:A", "m:B" }) }),
        listBytes({}),
        listBytes({ bankOf({ "m:A", "m:B" }), bankOf({ "m:C" }) }),
    };
    for (const bool inMemory : { false, true }) {
        SCOPED_TRACE(inMemory ? "in memory" : "from a stream");
        CAudioPresetBank::CBankList banks;
        CAudioPresetBank::CBankList spare;
        Bytes previous = bytesOfList(banks);
        for (size_t i = 0; i < std::size(lists); ++i) {
            SCOPED_TRACE(i);
            ExactReader memory(lists[i]);
            PlainStream stream(lists[i]);
            CInputStream& in = inMemory ? static_cast<CInputStream&>(memory.reader) : stream;
            const Bytes spareBefore = bytesOfList(spare);
            ASSERT_EQ(firstLine(CAudioPresetBank::importList(in, banks, spare)), "");
            EXPECT_EQ(bytesOfList(banks), lists[i]);
            EXPECT_EQ(bytesOfList(spare), inMemory ? spareBefore : previous);
            previous = lists[i];

            Bytes cut = lists[(i + 2) % std::size(lists)];
            cut.resize(cut.size() - 1);
            ExactReader damagedMemory(cut);
            PlainStream damagedStream(cut);
            CInputStream& damaged = inMemory ? static_cast<CInputStream&>(damagedMemory.reader) : damagedStream;
            EXPECT_NE(firstLine(CAudioPresetBank::importList(damaged, banks, spare)), "");
            EXPECT_EQ(bytesOfList(banks), lists[i]);
        }
    }
}

// The bytes of one compressed block of the tag over the payload.
Bytes blockOf(const Bytes& payload, int tag)
{
    CBuffer<unsigned char, 48> blob;
    streamtest::fillBuffer(blob, payload);
    return written([&](COutputStream& out) { return out.writeCompressedData(blob, tag); });
}

class PresetFiles : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (const std::string& name : resources)
            CResourceReader::MemoryResList.erase(CString(name.c_str()));
    }
    // Registered as an embedded resource for the length of the test.
    void embed(const std::string& name, const Bytes& bytes)
    {
        kept.push_back(bytes);
        resources.push_back(name);
        CResourceReader::addMemoryResource(CString(name.c_str()), kept.back().data(), static_cast<int>(bytes.size()));
    }

    std::vector<std::string> resources;
    std::vector<Bytes> kept;
    testfiles::TempFolder folder;
};

TEST_F(PresetFiles, AResourceLoadNeverTouchesTheFileSystem)
{
    // No file of these names can exist, so only the embedded bytes can satisfy the loads.
    const std::string presetName = "/nonexistent-lumo-folder/Lead.cpf";
    const std::string bankName = "/nonexistent-lumo-folder/FactoryROM.cbf";
    const CAudioPresetBank bank = bankOf({ "m:Default", "m:Lead" });
    embed(presetName, blockOf(exported(bank[1]), Preset));
    embed(bankName, blockOf(exported(bank), Bank));
    CAudioPreset preset;
    ASSERT_EQ(firstLine(preset.load(CString(presetName.c_str()))), "");
    EXPECT_EQ(exported(preset), exported(bank[1]));
    CAudioPresetBank loaded;
    ASSERT_EQ(firstLine(loaded.load(CString(bankName.c_str()))), "");
    EXPECT_EQ(exported(loaded), exported(bank));
}

TEST_F(PresetFiles, AResourceIsReadRatherThanAFileOfTheSameName)
{
    ASSERT_TRUE(folder.ok());
    const CAudioPresetBank bank = bankOf({ "m:FromFile", "m:FromResource" });
    const std::string path = folder / "Same.cpf";
    const Bytes onDisk = blockOf(exported(bank[0]), Preset);
    testfiles::writeWholeFile(folder / "Same.cpf", std::string(onDisk.begin(), onDisk.end()));
    embed(path, blockOf(exported(bank[1]), Preset));
    CAudioPreset preset;
    ASSERT_EQ(firstLine(preset.load(CString(path.c_str()))), "");
    EXPECT_EQ(str(preset.name), "m:FromResource");
    CResourceReader::MemoryResList.erase(CString(path.c_str()));
    ASSERT_EQ(firstLine(preset.load(CString(path.c_str()))), "");
    EXPECT_EQ(str(preset.name), "m:FromFile") << "without the resource the file answers";
}

TEST_F(PresetFiles, FilesAreReadWhenNoResourceHasTheName)
{
    ASSERT_TRUE(folder.ok());
    const CAudioPresetBank bank = bankOf({ "m:Default" });
    const Bytes presetFile = blockOf(exported(bank[0]), Preset);
    testfiles::writeWholeFile(folder / "Default.cpf", std::string(presetFile.begin(), presetFile.end()));
    CAudioPreset preset;
    ASSERT_EQ(firstLine(preset.load(CString((folder / "Default.cpf").c_str()))), "");
    EXPECT_EQ(str(preset.name), "m:Default");
    EXPECT_EQ(std::string(presetFile.begin(), presetFile.begin() + 4), "aprs") << "the file begins with its tag";

    const std::vector<std::string> lines = allLines(preset.load(CString((folder / "missing.cpf").c_str())));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.back().rfind("Sources/Audio/CAudioPreset( ", 0), 0u);
}

TEST_F(PresetFiles, ABlockOfTheOtherKindIsRefusedAndNothingImported)
{
    const CAudioPresetBank bank = bankOf({ "m:Default" });
    embed("bank-as-preset", blockOf(exported(bank), Bank));
    embed("preset-as-bank", blockOf(exported(bank[0]), Preset));
    CAudioPreset preset;
    preset.name = CString("untouched");
    EXPECT_EQ(firstLine(preset.load(CString("bank-as-preset"))),
        "Invalid ID encountered when reading compressed data (expected 1936879713, read 1802396257).");
    EXPECT_EQ(str(preset.name), "untouched");
    CAudioPresetBank other;
    EXPECT_EQ(firstLine(other.load(CString("preset-as-bank"))),
        "Invalid ID encountered when reading compressed data (expected 1802396257, read 1936879713).");
    EXPECT_EQ(other.getItemCount(), 0);

    // A block whose content is not a preset form fails in the reader of the form.
    embed("garbage", blockOf(ByteTable().text("p").i32(1).bytes, Preset));
    const std::vector<std::string> lines = allLines(preset.load(CString("garbage")));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "Invalid item count 1 encountered (only 0 bytes remain).");
}

struct HostileFile {
    const char* name;
    bool bank;
    Bytes bytes;
    std::string message;
};

// Files that cost far more than they hold: a length past what the kind holds is refused at the
// head (before anything is inflated), a count past what the record may bring as soon as it has
// come out (before the rest is inflated), a stream that inflates past its stated length is
// stopped there, and bytes after the record (a block of zeros reads as an empty record followed
// by them) are damage.
TEST_F(PresetFiles, HostileFilesAreRefusedAsDamage)
{
    const CAudioPresetBank bank = bankOf({ "m:Default" });
    const Bytes preset = exported(bank[0]);
    const Bytes zeros = blockOf(Bytes(1 << 22, 0), Preset);
    // A million empty presets whose stream's check value is broken: only a reader that inflated
    // the whole block would meet it.
    Bytes million = blockOf(ByteTable().text("Huge").i32(1000000).raw(Bytes(8000000, 0)).bytes, Bank);
    million.back() ^= 0xFF;
    const HostileFile cases[] = {
        { "a preset longer than a preset holds", false, blockOf(Bytes(CAudioPreset::MaxFormBytes + 1, 0), Preset),
          "Length 4194305 encountered when reading compressed data is above the limit of 4194304 bytes." },
        { "a bank longer than a bank holds", true, blockOf(Bytes(CAudioPresetBank::MaxFormBytes + 1, 0), Bank),
          "Length " + std::to_string(CAudioPresetBank::MaxFormBytes + 1) +
              " encountered when reading compressed data is above the limit of " +
              std::to_string(CAudioPresetBank::MaxFormBytes) + " bytes." },
        { "a preset whose stream inflates past its length", false,
          ByteTable().raw(blockHeadStating(Preset, 16)).raw(Bytes(zeros.begin() + 12, zeros.end())).bytes,
          "Compressed data longer than stated." },
        { "a preset of item count -1", false, blockOf(ByteTable().text("m:P").i32(-1).bytes, Preset),
          "Invalid item count -1 encountered (allowed: 0 to 4096)." },
        { "a bank of preset count -1", true, blockOf(ByteTable().text("B").i32(-1).bytes, Bank),
          "Invalid preset count -1 encountered (allowed: 0 to 1024)." },
        { "a bank of a million presets", true, million,
          "Invalid preset count 1000000 encountered (allowed: 0 to 1024)." },
        { "bytes after a good preset", false, blockOf(ByteTable().raw(preset).raw({ 1, 2, 3, 4, 5 }).bytes, Preset),
          "Invalid data after the record encountered (5 bytes remain)." },
        { "a bank of zeros", true, blockOf(Bytes(1 << 20, 0), Bank),
          "Invalid data after the record encountered (1048568 bytes remain)." },
    };
    for (const HostileFile& c : cases) {
        const std::string name = std::string("hostile ") + c.name;
        embed(name, c.bytes);
        CAudioPreset loadedPreset;
        CAudioPresetBank loadedBank;
        const long error = c.bank ? loadedBank.load(CString(name.c_str())) : loadedPreset.load(CString(name.c_str()));
        expectRefusal(error, c.message, c.bank ? "Sources/Audio/CAudioPresetBank" : "Sources/Audio/CAudioPreset", c.name);
    }
}

} // namespace
} // namespace lumo
