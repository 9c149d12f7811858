// The quick preset menu over a shared bank on the product's engine: a bank stored in the local
// application data before the editor opens shows as the row after "Factory ROM", and a pick of
// its fifth preset (list 3, item 4) makes that preset the engine's values, driven by injected
// input only.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "ProductEditorTest.h"

#include "CAppDataLocal.h"
#include "BundleRenderer.h"
#include "CAudioPresetBank.h"
#include "CWriteSeqBuffer.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace dravelhost::test {
namespace {

using namespace lumo;

class QuickPresetSharedBank : public ProductEditorTest {
protected:
    QuickPresetSharedBank() : ProductEditorTest("dravel-shared-bank") { printed = std::tmpfile(); }

    void SetUp() override
    {
        // The local application data forgets the folders an earlier test pointed it at, before
        // the bundle loads.
        AppDataLocal.reset();
        ProductEditorTest::SetUp();
        if (HasFatalFailure())
            return;
    }
    void TearDown() override
    {
        ProductEditorTest::TearDown();
        AppDataLocal.reset();
    }

    static void setText(HostedInstance& instance, const char* id, const char* text)
    {
        double value = -1.0;
        ASSERT_EQ(instance.parameters()->GetParameterValueFromString(id, &value, text), 0) << id << " " << text;
        ASSERT_EQ(instance.parameters()->UpdateParameterNormalizedValue(id, value, lumo::UpdateSourceAutomation), 0)
            << id;
    }
    // The preset an instance's state chunk carries: one compressed block tagged "aprs".
    static bool presetOf(HostedInstance& instance, CAudioPreset& preset)
    {
        std::vector<unsigned char> chunk;
        return instance.saveState(chunk) && dravelmeasure::presetOfChunk(chunk, preset);
    }
    static CString renamed(const CString& name, const char* own)
    {
        const std::string text(name.getASCIIPtr());
        return CString((text.substr(0, text.find(':')) + ":" + own).c_str());
    }

};

TEST_F(QuickPresetSharedBank, APickOfList3Item4ActivatesThatSharedPreset)
{
    // The presets as the engine stores them: its defaults, and the same with three values set.
    const char* const ids[] = {"SDryMix", "CabIndx", "OGain"};
    const std::vector<std::string> set = {"30.0", "14", "-4.5"};
    CAudioPreset defaults;
    CAudioPreset changed;
    {
        auto scratch = makeInstance(2);
        ASSERT_TRUE(presetOf(*scratch, defaults));
        for (size_t i = 0; i < std::size(ids); ++i)
            setText(*scratch, ids[i], set[i].c_str());
        ASSERT_TRUE(presetOf(*scratch, changed));
    }
    // One shared bank of six presets; only the fifth differs from the defaults, so a pick of any
    // other row leaves the engine as it was.
    CAudioPresetBank::CBankList banks;
    CAudioPresetBank& bank = banks.add();
    bank.setName(CString("Stage"));
    char name[32];
    for (int i = 0; i < 6; ++i) {
        CAudioPreset& preset = bank.presets.add();
        preset = i == 4 ? changed : defaults;
        std::snprintf(name, sizeof name, "Shared %d", i);
        preset.name = renamed(defaults.name, name);
    }
    CWriteSeqBuffer out(1 << 16);
    ASSERT_EQ(CAudioPresetBank::exportList(out, banks), 0);
    CAppData::CByteBuffer block;
    out.moveToBuffer(block);
    AppDataLocal.setData(CString("shared-banks"), block, nullptr, CAudioPresetBank::ListTag);
    ASSERT_TRUE(std::filesystem::exists(prefs / "user/Quenlor/Audio Plug-Ins/Dravel/shared-banks"));

    ASSERT_NE(printed, nullptr);
    ASSERT_TRUE(openSession()) << session->error();
    session->advanceFrames(2);
    HostEffectParameters* parameters = session->instance()->parameters();
    std::vector<std::string> before;
    for (const char* id : ids)
        before.push_back(shown(parameters, id));
    ASSERT_NE(before, set);

    // The rows: "Session Bank", "Factory ROM", "Stage"; the bank's presets open level with its
    // row, one row apart.
    run({"move 88 16", "press L 88 16", "release L 88 16", "wait 300", "move 40 71", "frames 2",
               "press L 40 71", "release L 40 71", "wait 300", "move 200 143", "frames 2", "press L 200 143",
               "release L 200 143", "frames 4"});
    std::vector<std::string> after;
    for (const char* id : ids)
        after.push_back(shown(parameters, id));
    EXPECT_EQ(after, set);
}

} // namespace
} // namespace dravelhost::test
