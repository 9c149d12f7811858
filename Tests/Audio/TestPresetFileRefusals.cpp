// Why a preset or bank file did not load, as the preset manager tells it: a file that does not
// open, one of another kind (the other record's, or none), one larger than its kind holds (its
// size and the bound), a bank that would take the shared banks past their cost (its size and the
// room there was) and damage, each from a file of that kind; and the costliest bank a bank file
// may hold loads into the room of an empty store, which its own cost bound would refuse.
#include "CAudioPresetBank.h"
#include "CRecordFileRefusal.h"
#include "CResourceReader.h"
#include "LittleEndian.h"
#include "ParamTestSupport.h"
#include "SanitizedBuild.h"

#include <string>
#include <vector>

namespace lumo {
namespace {
namespace filerefusals {

using namespace paramtest;
using EWhy = CRecordFileRefusal::EWhy;

constexpr int Preset = CAudioPreset::FileTag;
constexpr int Bank = CAudioPresetBank::FileTag;

Bytes compressedBlock(const Bytes& payload, int tag)
{
    CBuffer<unsigned char, 48> blob;
    streamtest::fillBuffer(blob, payload);
    return written([&](COutputStream& out) { return out.writeCompressedData(blob, tag); });
}

// A bank of count presets, each named by nameBytes bytes ("m:", then ASCII, widened by one
// Cyrillic letter at its end when wide) and holding items empty items under distinct keys.
Bytes bankForm(int count, int nameBytes, bool wide, int items)
{
    const std::string name =
        "m:" + std::string(static_cast<size_t>(nameBytes - 2 - (wide ? 2 : 0)), 'x') + (wide ? "\xD0\x96" : "");
    ByteTable bank;
    bank.text("Bank").i32(count);
    for (int p = 0; p < count; ++p) {
        bank.text(name).i32(items);
        for (int i = 0; i < items; ++i)
            bank.text("k" + std::to_string(1000 + i)).i32(0);
    }
    return bank.bytes;
}

// A preset of items empty items under distinct keys.
Bytes presetOf(int items)
{
    ByteTable preset;
    preset.text("m:P").i32(items);
    for (int i = 0; i < items; ++i)
        preset.text("k" + std::to_string(10000 + i)).i32(0);
    return preset.bytes;
}

class PresetFileRefusals : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (const std::string& name : names)
            CResourceReader::MemoryResList.erase(CString(name.c_str()));
    }

    CString embed(const std::string& name, const Bytes& bytes)
    {
        kept.push_back(bytes);
        names.push_back("refusal " + name);
        CResourceReader::addMemoryResource(CString(names.back().c_str()), kept.back().data(),
                                           static_cast<int>(kept.back().size()));
        return CString(names.back().c_str());
    }

    std::vector<std::string> names;
    std::vector<Bytes> kept;
};

struct RefusalCase {
    const char* name;
    bool bank;
    Bytes file; // empty: no such file
    EWhy why;
    long long bytes; // as the head states them
    long long most;
};

TEST_F(PresetFileRefusals, EachFileSaysWhyItDidNotLoad)
{
    const Bytes preset = ByteTable().text("m:Lead").i32(0).bytes;
    const Bytes bank = bankForm(2, 8, false, 1);
    Bytes cut = compressedBlock(bank, Bank);
    cut.resize(cut.size() - 5);
    Bytes badHead = compressedBlock(bank, Bank);
    badHead[9] ^= 0x40;
    const long long bankBytes = static_cast<long long>(bank.size());
    const RefusalCase cases[] = {
        { "no such file", true, {}, EWhy::Unopened, 0, 0 },
        { "a preset file for a bank", true, compressedBlock(preset, Preset), EWhy::OtherKind, 0, 0 },
        { "a bank file for a preset", false, compressedBlock(bank, Bank), EWhy::OtherKind, 0, 0 },
        { "a shared preset list for a bank", true, compressedBlock(ByteTable().i32(0).bytes, CAudioPresetBank::ListTag),
          EWhy::OtherKind, 0, 0 },
        { "text", true, Bytes{ 'h', 'e', 'l', 'l', 'o', '\n' }, EWhy::OtherKind, 0, 0 },
        { "three bytes", false, Bytes{ 'a', 'p', 'r' }, EWhy::OtherKind, 0, 0 },
        { "a head cut short", true, Bytes{ 'a', 'b', 'n', 'k', 1, 0 }, EWhy::Damaged, 0, 0 },
        { "a head whose check value is wrong", true, badHead, EWhy::Damaged, 0, 0 },
        { "a stream cut short", true, cut, EWhy::Damaged, bankBytes, CAudioPresetBank::MaxFormBytes },
        { "a bank of 1025 presets", true, compressedBlock(bankForm(1025, 8, false, 0), Bank), EWhy::Damaged,
          static_cast<long long>(bankForm(1025, 8, false, 0).size()), CAudioPresetBank::MaxFormBytes },
        { "a preset of 4097 items", false, compressedBlock(presetOf(CAudioPreset::MaxItemCount + 1), Preset),
          EWhy::Damaged, 0, 0 },
        { "a bank past its bytes", true, blockHeadStating(Bank, CAudioPresetBank::MaxFormBytes + 1), EWhy::TooLarge,
          CAudioPresetBank::MaxFormBytes + 1LL, CAudioPresetBank::MaxFormBytes },
        { "a preset past its bytes", false, blockHeadStating(Preset, CAudioPreset::MaxFormBytes + 1), EWhy::TooLarge,
          CAudioPreset::MaxFormBytes + 1LL, CAudioPreset::MaxFormBytes },
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CString name = c.file.empty() ? CString("/nonexistent-lumo-folder/none.cbf") : embed(c.name, c.file);
        CRecordFileRefusal why;
        CAudioPresetBank loadedBank;
        CAudioPreset loadedPreset;
        const long error = c.bank ? loadedBank.load(name, CAudioPresetBank::MaxListCost, why) : loadedPreset.load(name, why);
        EXPECT_NE(firstLine(error), "");
        EXPECT_EQ(static_cast<int>(why.why), static_cast<int>(c.why));
        if (c.why == EWhy::OtherKind && c.file.size() >= 4) {
            EXPECT_EQ(why.tag, static_cast<int32_t>(loadLE32(c.file.data())));
        }
        if (c.why == EWhy::TooLarge) {
            EXPECT_EQ(why.bytes, c.bytes);
            EXPECT_EQ(why.most, c.most);
        }
    }

    // What reads says nothing.
    CRecordFileRefusal why;
    CAudioPresetBank loaded;
    ASSERT_EQ(firstLine(loaded.load(embed("good bank", compressedBlock(bank, Bank)), CAudioPresetBank::MaxListCost, why)), "");
    EXPECT_EQ(static_cast<int>(why.why), static_cast<int>(EWhy::None));
    EXPECT_EQ(written([&](COutputStream& out) { return loaded.exportData(out); }), bank);
}

// The room is what the bank may cost with its bytes: a bank whose records pass it is refused as
// they are read, naming its bytes and the room; one whose bytes alone pass it is refused before.
TEST_F(PresetFileRefusals, ABankPastTheRoomLeftIsRefusedAsItIsRead)
{
    const Bytes bank = bankForm(16, 4000, true, 4);
    const CString name = embed("bank of wide names", compressedBlock(bank, Bank));
    const long long bytes = static_cast<long long>(bank.size());
    CAudioPresetBank probe;
    CRecordFileRefusal why;
    ASSERT_EQ(firstLine(probe.load(name, CAudioPresetBank::MaxListCost, why)), "");
    const long long cost = CAudioPresetBank::listCost(bytes, probe.heldBytes());
    for (const long long room : { cost, cost - 1, bytes, bytes - 1, 0LL }) {
        SCOPED_TRACE(room);
        CAudioPresetBank loaded;
        const bool fits = room >= cost;
        EXPECT_EQ(firstLine(loaded.load(name, room, why)).empty(), fits);
        EXPECT_EQ(static_cast<int>(why.why), static_cast<int>(fits ? EWhy::None : EWhy::NoRoom));
        EXPECT_EQ(why.bytes, bytes);
        if (!fits) {
            EXPECT_EQ(why.most, room);
        }
    }
}

// A bank file at its bytes of wide names and at its items costs far more than a bank may cost
// read alone (MaxBankCost, the bound of the host's and the factory's banks), yet a store takes
// it: it loads into the room of an empty store, so that whatever a store exports loads back.
TEST_F(PresetFileRefusals, TheCostliestBankFileLoadsIntoAnEmptyStore)
{
    if (testsupport::SanitizedBuild)
        GTEST_SKIP() << "a bank of 84 MB is too slow to read under the sanitizers";
    const int presets = CAudioPresetBank::MaxPresetCount;
    const int items = CAudioPresetBank::MaxBankItemCount / presets;
    const int itemsBytes = items * 13;
    const int nameBytes = (CAudioPresetBank::MaxFormBytes - 12) / presets - 8 - itemsBytes;
    const Bytes bank = bankForm(presets, nameBytes, true, items);
    ASSERT_LE(static_cast<long long>(bank.size()), CAudioPresetBank::MaxFormBytes);
    ASSERT_GT(static_cast<long long>(bank.size()) * 100, CAudioPresetBank::MaxFormBytes * 99LL);
    const CString name = embed("costliest bank", compressedBlock(bank, Bank));
    CAudioPresetBank alone;
    EXPECT_NE(firstLine(alone.load(name)), "") << "past a bank's own cost";
    CAudioPresetBank loaded;
    CRecordFileRefusal why;
    ASSERT_EQ(firstLine(loaded.load(name, CAudioPresetBank::MaxListCost, why)), "");
    EXPECT_GT(loaded.heldBytes(), 2 * CAudioPresetBank::MaxBankCost);
    EXPECT_EQ(loaded.getItemCount(), presets);
}

TEST(RecordFileRefusal, SizesAreToldInTenthsOfAMegabyteRoundedUp)
{
    const std::pair<long long, const char*> cases[] = {
        { 0, "0.0 MB" }, { 1, "0.1 MB" }, { 104857, "0.1 MB" }, { 104858, "0.2 MB" },
        { 16LL << 20, "16.0 MB" }, { (16LL << 20) + 1, "16.1 MB" }, { 144LL << 20, "144.0 MB" },
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(str(CRecordFileRefusal::megabytes(bytes)), text) << bytes;
}

} // namespace filerefusals
} // namespace
} // namespace lumo
