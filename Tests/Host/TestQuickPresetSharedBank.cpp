// The quick preset menu over a shared bank on the product's engine: a bank stored in the local
// application data before the editor opens shows as the row after "Factory ROM", and a pick of
// its fifth preset (list 3, item 4) makes that preset the engine's values, driven by injected
// input only.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "TestAppDataFolders.h"

#include "CAppDataLocal.h"
#include "CAudioPresetBank.h"
#include "CMemoryReader.h"
#include "CWriteSeqBuffer.h"
#include "EditorSession.h"
#include "HostFixture.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace dravelhost::test {
namespace {

using namespace lumo;

class QuickPresetSharedBank : public BundleTest {
protected:
    QuickPresetSharedBank() : BundleTest(DRAVEL_TEST_PRODUCT_BUNDLE) { }

    void SetUp() override
    {
        prefs = lumo::apptest::makePrefsFolders("dravel-shared-bank");
        ASSERT_FALSE(prefs.empty());
        AppDataLocal.reset();
        BundleTest::SetUp();
    }
    void TearDown() override
    {
        session.reset();
        if (printed != nullptr)
            std::fclose(printed);
        BundleTest::TearDown();
        AppDataLocal.reset();
        if (!prefs.empty())
            std::filesystem::remove_all(prefs);
    }

    // The parameter's display text on the host's side.
    static std::string shown(HostEffectParameters* parameters, const char* id)
    {
        double value = -1.0;
        char text[64] = "";
        EXPECT_EQ(parameters->GetParameterNormalizedValue(id, &value), HostResults::Ok) << id;
        EXPECT_EQ(parameters->GetParameterValueString(id, value, static_cast<int32_t>(sizeof text), text,
                                                      static_cast<int32_t>(sizeof text)),
                  HostResults::Ok)
            << id;
        return std::string(text);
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
        if (!instance.saveState(chunk))
            return false;
        CMemoryReader reader(chunk.data(), static_cast<int>(chunk.size()));
        CBuffer<unsigned char, 48> plain;
        if (reader.readCompressedData(plain, CAudioPreset::FileTag) != 0)
            return false;
        CMemoryReader items(plain);
        return preset.importData(items) == 0;
    }
    static CString renamed(const CString& name, const char* own)
    {
        const std::string text(name.getASCIIPtr());
        return CString((text.substr(0, text.find(':')) + ":" + own).c_str());
    }

    void runScript(const std::vector<std::string>& lines)
    {
        EditorScript script;
        for (size_t i = 0; i < lines.size(); ++i)
            ASSERT_TRUE(script.addLine(lines[i], static_cast<int>(i) + 1)) << script.error();
        for (const EditorCommand& command : script.commands())
            ASSERT_TRUE(session->run(command)) << session->error();
    }

    lumo::apptest::SavedEnv savedUser{"LUMO_PREFS_USER"};
    lumo::apptest::SavedEnv savedLocal{"LUMO_PREFS_LOCAL"};
    std::filesystem::path prefs;
    std::unique_ptr<EditorSession> session;
    std::FILE* printed = std::tmpfile();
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
    session = std::make_unique<EditorSession>(log, effect(), loop, &clock, printed);
    ASSERT_TRUE(session->open()) << session->error();
    session->advanceFrames(2);
    HostEffectParameters* parameters = session->instance()->parameters();
    std::vector<std::string> before;
    for (const char* id : ids)
        before.push_back(shown(parameters, id));
    ASSERT_NE(before, set);

    // The rows: "Session Bank", "Factory ROM", "Stage"; the bank's presets open level with its
    // row, one row apart.
    runScript({"move 88 16", "press L 88 16", "release L 88 16", "wait 300", "move 40 71", "frames 2",
               "press L 40 71", "release L 40 71", "wait 300", "move 150 143", "frames 2", "press L 150 143",
               "release L 150 143", "frames 4"});
    std::vector<std::string> after;
    for (const char* id : ids)
        after.push_back(shown(parameters, id));
    EXPECT_EQ(after, set);
}

} // namespace
} // namespace dravelhost::test
