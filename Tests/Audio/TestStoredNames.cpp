// Names of banks and presets keep the bytes they were stored with: each name of the table read
// from a preset, a bank and a shared list and written back gives its bytes again, shows a U+FFFD
// for each byte that is no part of a character and keeps what follows; a well-formed name reads
// exactly as the string decoder reads it. A bank or preset file that goes on after its block is
// refused with how much follows, however little of it the reader needs (a few bytes, 17.9 MB and
// 400 MB after a bank of 5 KB).
#include "CAudioPresetBank.h"
#include "CRecordFileRefusal.h"
#include "ParamTestSupport.h"
#include "CWriteSeqBuffer.h"
#include "StoredName.h"
#include "TestFileHelpers.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace lumo {
namespace {
namespace storednametest {

using namespace paramtest;

const std::string R = "\xEF\xBF\xBD"; // U+FFFD in UTF-8

struct NameCase {
    const char* what;
    std::string stored;
    std::string shown; // UTF-8
    bool wellFormed;
};

const std::vector<NameCase> Names{
    { "Latin-1 letter", "Se\xF1or", "Se" + R + "or", false },
    { "Latin-1 before a space", "Caf\xE9 Noir", "Caf" + R + " Noir", false },
    { "Latin-1 first and inside", "\xC5ngstr\xF6m", R + "ngstr" + R + "m", false },
    { "a NUL inside", std::string("nul\0byte", 8), "nul" + R + "byte", false },
    { "stray bytes", "bad\xFF\xFEutf8", "bad" + R + R + "utf8", false },
    { "an overlong slash", "overlong\xC0\xAFslash", "overlong" + R + R + "slash", false },
    { "a surrogate", "sur\xED\xA0\x80gate", "sur" + R + R + R + "gate", false },
    { "a surrogate pair", "pair\xED\xA0\xBD\xED\xB8\x80", "pair" + R + R + R + R + R + R, false },
    { "above U+10FFFF", "big\xF4\x90\x80\x80", "big" + R + R + R + R, false },
    { "a 4-byte letter cut at the end", "cut\xF0\x9F\x8E", "cut" + R + R + R, false },
    { "a continuation byte alone", "\x80", R, false },
    { "a 4-byte letter", "Gibson \xF0\x9F\x8E\xB8 SG", "Gibson \xF0\x9F\x8E\xB8 SG", true },
    { "UTF-8 Latin", "Se\xC3\xB1or", "Se\xC3\xB1or", true },
    { "Cyrillic and CJK", "\xD0\x96\xE4\xB8\xAD", "\xD0\x96\xE4\xB8\xAD", true },
    { "ASCII", "Clean", "Clean", true },
    { "empty", "", "", true },
};

std::string textOf(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

std::string utf8(const CString& text)
{
    CBuffer<unsigned char, 48, CLumoMemAllocator> bytes;
    text.convertToUTF8(bytes);
    return std::string(reinterpret_cast<const char*>(bytes.getPtr()), static_cast<size_t>(bytes.getCapacity() - 1));
}

TEST(StoredNames, EveryNameIsWrittenBackWithItsBytesAndShownWithAReplacementForEachStrayByte)
{
    for (const NameCase& c : Names) {
        SCOPED_TRACE(c.what);
        // A preset, alone and in a bank of a shared list, named by the bytes.
        const Bytes preset = ByteTable().text(c.stored).i32(1).text("k").i32(1).raw({ 7 });
        const Bytes bank = ByteTable().text(c.stored).i32(1).raw(preset);
        const Bytes list = ByteTable().i32(1).raw(bank);

        CAudioPreset readPreset;
        CMemoryReader presetReader(preset.data(), static_cast<int>(preset.size()));
        ASSERT_EQ(firstLine(readPreset.importData(presetReader)), "");
        EXPECT_EQ(written([&](COutputStream& out) { return readPreset.exportData(out); }), preset);
        EXPECT_EQ(readPreset.formBytes(), static_cast<long long>(preset.size()));
        EXPECT_EQ(utf8(storedname::shown(readPreset.name)), c.shown);
        EXPECT_EQ(storedname::holdsBytes(readPreset.name), !c.wellFormed);

        CAudioPresetBank::CBankList banks;
        CMemoryReader listReader(list.data(), static_cast<int>(list.size()));
        ASSERT_EQ(firstLine(CAudioPresetBank::importList(listReader, banks)), "");
        EXPECT_EQ(written([&](COutputStream& out) { return CAudioPresetBank::exportList(out, banks); }), list);
        EXPECT_EQ(utf8(storedname::shown(banks[0].name)), c.shown);
        // What the reader counts is what the names cost as held.
        CAudioPreset::CHeldCost cost{ 0, INT64_MAX };
        CMemoryReader walked(list.data(), static_cast<int>(list.size()));
        ASSERT_EQ(firstLine(CAudioPresetBank::checkList(walked, cost)), "");
        EXPECT_EQ(cost.held, CAudioPresetBank::heldBytes(banks));

        // A well-formed name is exactly what the string decoder makes of it, width included.
        if (c.wellFormed) {
            CString decoded;
            const Bytes counted = ByteTable().text(c.stored);
            CMemoryReader reader(counted.data(), static_cast<int>(counted.size()));
            ASSERT_EQ(firstLine(reader.readRecordString(decoded)), "");
            EXPECT_EQ(decoded.compare(readPreset.name), 0);
            EXPECT_EQ(decoded.isWideChar(), readPreset.name.isWideChar());
            EXPECT_EQ(textOf(written([&](COutputStream& out) { return out.writeString(readPreset.name); })),
                      textOf(ByteTable().text(c.stored)));
        }
    }
}

TEST(StoredNames, ANameChangedIsWrittenAsItsTextAndTheOthersKeepTheirBytes)
{
    ByteTable bank;
    bank.text("Caf\xE9").i32(static_cast<int32_t>(Names.size()));
    for (const NameCase& c : Names)
        bank.text("m:" + c.stored).i32(0);
    CAudioPresetBank read;
    CMemoryReader reader(bank.bytes.data(), static_cast<int>(bank.bytes.size()));
    ASSERT_EQ(firstLine(read.importData(reader)), "");
    // Renamed to what it showed: the replacement character is text now, stored as UTF-8.
    read[0].name = storedname::shown(read[0].name);
    ByteTable expected;
    expected.text("Caf\xE9").i32(static_cast<int32_t>(Names.size()));
    expected.text("m:Se" + R + "or").i32(0);
    for (size_t i = 1; i < Names.size(); ++i)
        expected.text("m:" + Names[i].stored).i32(0);
    EXPECT_EQ(written([&](COutputStream& out) { return read.exportData(out); }), expected.bytes);
    // Copies keep the bytes too.
    const CAudioPresetBank copy = read;
    EXPECT_EQ(written([&](COutputStream& out) { return copy.exportData(out); }), expected.bytes);
}

TEST(StoredNames, NamesPastTheReadersBoundAreRefusedAsTheDecoderRefusesThem)
{
    // 61,440 bytes, each one a character: read, and written back whole.
    const std::string longest(CInputStream::MaxStringBytes, '\xFF');
    const Bytes preset = ByteTable().text(longest).i32(0);
    CAudioPreset read;
    CMemoryReader reader(preset.data(), static_cast<int>(preset.size()));
    ASSERT_EQ(firstLine(read.importData(reader)), "");
    EXPECT_EQ(read.name.getLength(), CInputStream::MaxStringBytes);
    EXPECT_EQ(written([&](COutputStream& out) { return read.exportData(out); }), preset);
    // One byte more is refused, and a negative count is damage.
    for (const Bytes& bytes : { Bytes(ByteTable().text(longest + "x").i32(0)), Bytes(ByteTable().i32(-1).i32(0)) }) {
        CMemoryReader damaged(bytes.data(), static_cast<int>(bytes.size()));
        CAudioPreset refused;
        EXPECT_NE(firstLine(refused.importData(damaged)), "");
    }
    // A name whose bytes would pass the bound is not written: no reader would take it.
    read.name += CString("x");
    CWriteSeqBuffer out(1024);
    EXPECT_EQ(firstLine(read.exportData(out)), "String length 61441 too long in writeString().");
    EXPECT_EQ(out.getWriteSize(), 0);
}

// A file of the block and then after bytes of zeros (a hole, which costs no disk).
void writeFile(const std::string& path, const Bytes& block, long long after)
{
    {
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
    }
    std::filesystem::resize_file(path, block.size() + static_cast<uintmax_t>(after));
}

Bytes compressed(const Bytes& payload, int tag)
{
    CBuffer<unsigned char, 48> blob;
    streamtest::fillBuffer(blob, payload);
    return written([&](COutputStream& out) { return out.writeCompressedData(blob, tag); });
}

TEST(StoredNames, AFileThatGoesOnAfterItsBlockIsRefusedWithWhatFollows)
{
    testfiles::TempFolder folder;
    ASSERT_TRUE(folder.ok());
    // A bank of about 5 KB: forty presets of a 100-byte item.
    ByteTable bankForm;
    bankForm.text("Bank").i32(40);
    for (int p = 0; p < 40; ++p)
        bankForm.text("m:P" + std::to_string(p)).i32(1).text("k").i32(100).raw(
            Bytes(100, static_cast<unsigned char>(p)));
    const Bytes bank = compressed(bankForm, CAudioPresetBank::FileTag);
    const Bytes preset = compressed(ByteTable().text("m:P").i32(1).text("k").i32(3).raw({ 1, 2, 3 }),
                                    CAudioPreset::FileTag);
    struct Case {
        long long after;
        const char* told; // the size in the message
    };
    const std::string path = folder / "file";
    for (const Case& c : std::vector<Case>{ { 0, "" },
                                            { 1, "1 byte" },
                                            { 5000, "5000 bytes" },
                                            { 18769510, "17.9 MB" },
                                            { 400LL << 20, "400.0 MB" } }) {
        SCOPED_TRACE(c.after);
        writeFile(path, bank, c.after);
        CAudioPresetBank loaded;
        CRecordFileRefusal why;
        const long error = loaded.load(CString(path.c_str()), CAudioPresetBank::MaxListCost, why);
        CAudioPresetBank alone;
        const long aloneError = alone.load(CString(path.c_str()));
        if (c.after == 0) {
            EXPECT_EQ(firstLine(error), "");
            EXPECT_EQ(firstLine(aloneError), "");
            EXPECT_EQ(loaded.getItemCount(), 40);
        } else {
            EXPECT_NE(firstLine(error), "");
            EXPECT_NE(firstLine(aloneError), "");
            EXPECT_EQ(why.why, CRecordFileRefusal::EWhy::BytesAfter);
            EXPECT_EQ(why.after, c.after);
            EXPECT_EQ(str(why.text(true)), std::string("This bank file goes on for ") + c.told +
                                               " after its bank, where every bank file ends: it is damaged, or not "
                                               "a bank file. Nothing was loaded.");
        }

        writeFile(path, preset, c.after);
        CAudioPreset one;
        CRecordFileRefusal presetWhy;
        const long presetError = one.load(CString(path.c_str()), presetWhy);
        EXPECT_EQ(firstLine(presetError).empty(), c.after == 0);
        EXPECT_EQ(presetWhy.why, c.after == 0 ? CRecordFileRefusal::EWhy::None : CRecordFileRefusal::EWhy::BytesAfter);
        EXPECT_EQ(presetWhy.after, c.after);
    }
}

} // namespace storednametest
} // namespace
} // namespace lumo
