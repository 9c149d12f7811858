// Presets, banks and shared lists read in place from memory: whatever the form (plain or not,
// whole or damaged, over any earlier content), the result, the refusal and the stream position
// are those of the same bytes read through a stream that is no memory reader. A damaged shared
// list never touches the banks, also when they are read over in place.
#include "CAudioPresetBank.h"
#include "CMemoryReader.h"
#include "ParamTestSupport.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace lumo {
namespace {

using namespace paramtest;
using streamtest::allLines;

long long inPlacePosition(CPosStream& stream)
{
    long long position = -1;
    EXPECT_EQ(streamtest::firstLine(stream.getPosition(position)), "");
    return position;
}

Bytes inPlaceExported(const CAudioPreset& preset)
{
    return written([&](COutputStream& out) { return preset.exportData(out); });
}

Bytes inPlaceExported(const CAudioPresetBank::CBankList& banks)
{
    return written([&](COutputStream& out) { return CAudioPresetBank::exportList(out, banks); });
}

// A preset of count items "k000", "k001", ... each of length bytes (its index in every byte).
ByteTable inPlaceItems(ByteTable table, int count, int length)
{
    table.i32(count);
    for (int i = 0; i < count; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "k%03d", i);
        table.text(key).i32(length).raw(Bytes(static_cast<size_t>(length), static_cast<unsigned char>(i)));
    }
    return table;
}

// The preset forms: plain and not, whole and damaged.
std::vector<std::pair<std::string, Bytes>> inPlacePresetForms()
{
    const Bytes latin = { 'k', 0xC3, 0xA9 };
    std::vector<std::pair<std::string, Bytes>> forms = {
        { "plain", inPlaceItems(ByteTable().text("m:Lead"), 5, 8) },
        { "no items", ByteTable().text("m:None").i32(0) },
        { "negative count", ByteTable().text("m:None").i32(-3) },
        { "empty key and empty bytes", ByteTable().text("m:E").i32(2).text("").i32(0).text("a").i32(0) },
        { "bytes beyond the inline area", inPlaceItems(ByteTable().text("m:Big"), 3, 200) },
        { "items beyond one run", inPlaceItems(ByteTable().text("m:Long"), 300, 100) },
        { "a key read twice", ByteTable().text("m:T").i32(2).text("k").i32(1).raw({ 1 }).text("k").i32(2).raw({ 2, 3 }) },
        { "keys out of order", ByteTable().text("m:O").i32(3).text("z").i32(1).raw({ 7 }).text("B").i32(1).raw({ 6 }).text("a").i32(0) },
        { "a key not ASCII in the middle",
          ByteTable().text("m:U").i32(3).text("a").i32(1).raw({ 1 }).i32(3).raw(latin).i32(1).raw({ 2 }).text("z").i32(1).raw({ 3 }) },
        { "a key with a zero byte", ByteTable().text("m:Z").i32(2).text("a").i32(0).i32(3).raw({ 'b', 0, 'c' }).i32(1).raw({ 4 }) },
        { "a name not ASCII", ByteTable().i32(3).raw({ 'm', 0xC3, 0xA9 }).i32(1).text("a").i32(1).raw({ 5 }) },
        { "item count beyond the bytes", ByteTable().text("m:C").i32(50).text("a").i32(0) },
        { "negative item length", ByteTable().text("m:N").i32(2).text("a").i32(0).text("b").i32(-1) },
        { "item length beyond the bytes", ByteTable().text("m:L").i32(2).text("a").i32(0).text("b").i32(9).raw({ 1, 2 }) },
        { "key length beyond the bytes", ByteTable().text("m:K").i32(2).text("a").i32(0).i32(40).raw({ 'b', 'c' }) },
        { "key length above the string limit", ByteTable().text("m:K").i32(1).i32(CInputStream::MaxStringBytes + 1).raw({ 'b' }) },
    };
    // Every cut of a plain preset.
    const Bytes whole = inPlaceItems(ByteTable().text("m:Cut"), 3, 5);
    for (size_t n = 0; n < whole.size(); n += 3)
        forms.push_back({ "cut at " + std::to_string(n), Bytes(whole.begin(), whole.begin() + static_cast<long>(n)) });
    return forms;
}

// Earlier content a preset is read over.
void inPlaceFillBefore(CAudioPreset& preset, int shape)
{
    const std::vector<std::vector<const char*>> shapes = { {}, { "k000", "k001" }, { "a", "k002", "zz" }, { "k000", "k001", "k002", "k003", "k004", "k005" } };
    preset.name = CString("old:name");
    for (const char* key : shapes[static_cast<size_t>(shape)])
        streamtest::fillBuffer(preset.items[CString(key)].data, Bytes(60, 0xEE));
}

TEST(AudioPresetInPlace, PresetsReadInPlaceAsThroughAnyStream)
{
    for (const auto& [name, bytes] : inPlacePresetForms())
        for (int shape = 0; shape < 4; ++shape) {
            SCOPED_TRACE(name + ", earlier shape " + std::to_string(shape));
            CAudioPreset viaStream;
            inPlaceFillBefore(viaStream, shape);
            InPlaceOtherStream other(bytes);
            const std::vector<std::string> expected = allLines(viaStream.importData(other));

            CAudioPreset inPlace;
            inPlaceFillBefore(inPlace, shape);
            ExactReader memory(bytes);
            EXPECT_EQ(allLines(inPlace.importData(memory.reader)), expected);
            EXPECT_EQ(str(inPlace.name), str(viaStream.name));
            EXPECT_EQ(inPlaceExported(inPlace), inPlaceExported(viaStream));
            EXPECT_EQ(inPlacePosition(memory.reader), inPlacePosition(other));
        }
}

// A shared list of bankCount banks; preset p of bank b has (b + p) % 5 items of p % 3 * 30
// bytes, and the presets named in odd get a name that is not ASCII.
Bytes inPlaceList(int bankCount, int presetCount, int salt, const std::function<bool(int, int)>& odd)
{
    ByteTable table;
    table.i32(bankCount);
    for (int b = 0; b < bankCount; ++b) {
        table.text("Bank " + std::to_string(b)).i32(presetCount);
        for (int p = 0; p < presetCount; ++p) {
            ByteTable preset;
            if (odd(b, p))
                preset.i32(4).raw({ 'x', 0xC3, 0xA9, static_cast<unsigned char>('0' + p % 10) });
            else
                preset.text("DRVL:Preset " + std::to_string(b) + "-" + std::to_string(p));
            table.raw(inPlaceItems(preset, (b + p + salt) % 5, p % 3 * 30));
        }
    }
    return table.bytes;
}

TEST(AudioPresetInPlace, SharedListsReadInPlaceAsThroughAnyStream)
{
    const auto none = [](int, int) { return false; };
    const auto someOdd = [](int b, int p) { return (b * 7 + p) % 11 == 3; };
    const Bytes lists[] = {
        inPlaceList(3, 37, 0, none),
        inPlaceList(3, 37, 1, someOdd),
        inPlaceList(1, 16, 2, none),
        inPlaceList(4, 5, 3, none),
        inPlaceList(0, 0, 0, none),
        inPlaceList(2, 40, 4, none),
    };
    CAudioPresetBank::CBankList viaStream;
    CAudioPresetBank::CBankList viaStreamSpare;
    CAudioPresetBank::CBankList inPlace;
    CAudioPresetBank::CBankList inPlaceSpare;
    for (int round = 0; round < 2; ++round)
        for (size_t i = 0; i < std::size(lists); ++i) {
            SCOPED_TRACE(::testing::Message() << "round " << round << ", list " << i);
            InPlaceOtherStream other(lists[i]);
            ASSERT_EQ(allLines(CAudioPresetBank::importList(other, viaStream, viaStreamSpare)), std::vector<std::string>());
            ExactReader memory(lists[i]);
            ASSERT_EQ(allLines(CAudioPresetBank::importList(memory.reader, inPlace, inPlaceSpare)), std::vector<std::string>());
            EXPECT_EQ(inPlaceExported(inPlace), lists[i]);
            EXPECT_EQ(inPlaceExported(viaStream), lists[i]);
            EXPECT_EQ(inPlacePosition(memory.reader), static_cast<long long>(lists[i].size()));
        }

    // The same list read again over itself keeps every entry where it was.
    ExactReader first(lists[0]);
    ASSERT_EQ(allLines(CAudioPresetBank::importList(first.reader, inPlace, inPlaceSpare)), std::vector<std::string>());
    const CAudioPreset* preset = &inPlace[2][30];
    const CAudioPresetItem* item = &preset->items.begin().value();
    ExactReader again(lists[0]);
    ASSERT_EQ(allLines(CAudioPresetBank::importList(again.reader, inPlace, inPlaceSpare)), std::vector<std::string>());
    EXPECT_EQ(&inPlace[2][30], preset);
    EXPECT_EQ(&inPlace[2][30].items.begin().value(), item);
}

// Damage anywhere in a list, also deep in its last bank: the banks read before stay whole, and
// the refusal is the one any stream gives.
TEST(AudioPresetInPlace, ADamagedSharedListLeavesTheBanks)
{
    const Bytes good = inPlaceList(3, 20, 1, [](int, int) { return false; });
    const Bytes earlier = inPlaceList(2, 21, 2, [](int, int) { return false; });
    std::vector<std::pair<std::string, Bytes>> damaged;
    for (size_t n = 0; n < good.size(); n += 97)
        damaged.push_back({ "cut at " + std::to_string(n), Bytes(good.begin(), good.begin() + static_cast<long>(n)) });
    damaged.push_back({ "cut by one byte", Bytes(good.begin(), good.end() - 1) });
    // One bank more than there are: found only at the very end.
    Bytes moreBanks = good;
    moreBanks[0] = 4;
    damaged.push_back({ "bank count one too many", moreBanks });
    // The length of the first preset's one item made negative.
    Bytes badLength = good;
    const size_t firstItemLength = 4 + (4 + 6) + 4 + (4 + 15) + 4 + (4 + 4);
    badLength[firstItemLength] = 0xFF;
    badLength[firstItemLength + 1] = 0xFF;
    badLength[firstItemLength + 2] = 0xFF;
    badLength[firstItemLength + 3] = 0xFF;
    damaged.push_back({ "negative item length", badLength });

    for (const auto& [name, bytes] : damaged) {
        SCOPED_TRACE(name);
        CAudioPresetBank::CBankList banks;
        CAudioPresetBank::CBankList spare;
        ExactReader before(earlier);
        ASSERT_EQ(allLines(CAudioPresetBank::importList(before.reader, banks, spare)), std::vector<std::string>());

        CAudioPresetBank::CBankList viaStream;
        CAudioPresetBank::CBankList viaStreamSpare;
        InPlaceOtherStream other(bytes);
        const std::vector<std::string> expected = allLines(CAudioPresetBank::importList(other, viaStream, viaStreamSpare));
        ASSERT_FALSE(expected.empty());

        ExactReader memory(bytes);
        EXPECT_EQ(allLines(CAudioPresetBank::importList(memory.reader, banks, spare)), expected);
        EXPECT_EQ(inPlaceExported(banks), earlier);
    }
}

// Lists changed at random (a byte changed, a field set to a small or a huge count, a cut):
// read in memory over earlier banks, each gives the refusal or the banks any stream gives, and
// a refused one leaves the earlier banks as they were.
TEST(AudioPresetInPlace, ChangedListsReadInMemoryAsThroughAnyStream)
{
    const Bytes good = inPlaceList(2, 19, 3, [](int b, int p) { return b == 1 && p == 7; });
    const Bytes earlier = inPlaceList(2, 17, 4, [](int, int) { return false; });
    uint32_t seed = 12345;
    const auto next = [&seed](uint32_t below) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % below;
    };
    int refused = 0;
    for (int round = 0; round < 1500; ++round) {
        Bytes bytes = good;
        const size_t at = next(static_cast<uint32_t>(bytes.size()));
        switch (next(4)) {
        case 0:
            bytes[at] = static_cast<unsigned char>(next(256));
            break;
        case 1:
        case 2: {
            const int32_t values[] = { -1, 0, 1, 2, 7, 40, 1000, 0x7FFFFFFF, static_cast<int32_t>(0x80000000u) };
            const int32_t value = values[next(static_cast<uint32_t>(std::size(values)))];
            for (size_t i = 0; i < 4 && at + i < bytes.size(); ++i)
                bytes[at + i] = static_cast<unsigned char>(static_cast<uint32_t>(value) >> (8 * i));
            break;
        }
        default:
            bytes.resize(at);
            break;
        }
        SCOPED_TRACE(::testing::Message() << "round " << round << ", at " << at);
        CAudioPresetBank::CBankList viaStream;
        CAudioPresetBank::CBankList viaStreamSpare;
        InPlaceOtherStream other(bytes);
        const std::vector<std::string> expected = allLines(CAudioPresetBank::importList(other, viaStream, viaStreamSpare));

        CAudioPresetBank::CBankList banks;
        CAudioPresetBank::CBankList spare;
        ExactReader before(earlier);
        ASSERT_EQ(allLines(CAudioPresetBank::importList(before.reader, banks, spare)), std::vector<std::string>());
        ExactReader memory(bytes);
        ASSERT_EQ(allLines(CAudioPresetBank::importList(memory.reader, banks, spare)), expected);
        EXPECT_EQ(inPlaceExported(banks), expected.empty() ? inPlaceExported(viaStream) : earlier);
        refused += expected.empty() ? 0 : 1;
    }
    // Both kinds of outcome occurred.
    EXPECT_GT(refused, 100);
    EXPECT_LT(refused, 1400);
}

} // namespace
} // namespace lumo
