// The plug-in control without an engine registry: the default preset read from application data
// at init and on every rewrite (posted from the writer's thread, read on the UI thread), a
// damaged block or one past what a preset holds ignored without a word, and the four events
// harmless while nothing is followed.
#include "CAppDataLocal.h"
#include "CAudioParamRegistry.h"
#include "CPluginControl.h"
#include "CWriteSeqBuffer.h"
#include "ListTestSupport.h"

#include <filesystem>
#include <thread>

namespace lumo::listtest {
namespace {

void presetBytes(const char* name, CAppData::CByteBuffer& bytes)
{
    CAudioPreset preset;
    preset.name = CString(name);
    CWriteSeqBuffer out(256);
    EXPECT_EQ(preset.exportData(out), 0);
    out.moveToBuffer(bytes);
}

void storeDefault(const CAppData::CByteBuffer& bytes)
{
    AppDataLocal.setData(CString(CAudioParamRegistry::DefPresetItemName), bytes, nullptr, CAudioPreset::FileTag);
}

void storeDefault(const char* name)
{
    CAppData::CByteBuffer bytes;
    presetBytes(name, bytes);
    storeDefault(bytes);
}

class PluginControl : public StoreListTest<CPluginControl> {
protected:
    CPluginControl* control(const char* name)
    {
        return dynamic_cast<CPluginControl*>(
            addInitialised(ui, CPluginControl::Tag, name, { { "interface-client", "ui.interface-client" } }));
    }
};

TEST_F(PluginControl, DefaultPresetFollowsTheStoreAndIgnoresDamage)
{
    CPluginControl* none = control("plugin-control");
    ASSERT_NE(none, nullptr);
    EXPECT_FALSE(none->isDefaultPresetLoaded());
    ASSERT_NE(none->getDefaultPreset(), nullptr) << "an empty preset until one is read";
    EXPECT_EQ(none->getRegistryListenerId(), -1) << "no \"param-registry\": nothing followed";
    for (const char* event : { "on-ab", "on-copy", "on-reset", "default-preset-update" })
        EXPECT_EQ(firstLine(none->runEvent(CString(event))), "") << event;

    // Written by another thread: read here only when the UI thread pumps.
    std::thread writer([] { storeDefault("Warm"); });
    writer.join();
    EXPECT_FALSE(none->isDefaultPresetLoaded());
    loop.pump();
    ASSERT_TRUE(none->isDefaultPresetLoaded());
    EXPECT_EQ(str(none->getDefaultPreset()->name), "Warm");

    // A damaged record: no message window, the preset read before stays, and the stored block is
    // set aside beside its key, logged with the copy's name.
    CAppData::CByteBuffer whole;
    presetBytes("Broken", whole);
    CAppData::CByteBuffer cut;
    streamtest::fillBuffer(cut, streamtest::Bytes(whole.getPtr(), whole.getPtr() + whole.getCapacity() - 2));
    console.take();
    storeDefault(cut);
    loop.pump();
    EXPECT_EQ(str(none->getDefaultPreset()->name), "Warm");
    const std::string copy = std::string(AppDataLocal.getUserFolder().convertToASCII().getASCIIPtr()) +
                             "default-preset" + CAppData::DamagedSuffix;
    const std::vector<std::string> logged = console.take();
    ASSERT_FALSE(logged.empty());
    EXPECT_EQ(logged.back(), "Application data 'default-preset' could not be read; it was kept as '" + copy + "'.");
    EXPECT_TRUE(std::filesystem::exists(copy));

    // A second control reads the stored one at init.
    storeDefault("Stored");
    loop.pump();
    CPluginControl* fresh = control("second");
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->isDefaultPresetLoaded());
    EXPECT_EQ(str(fresh->getDefaultPreset()->name), "Stored");
}

// A stored default preset past what a preset holds, with an item count of -1 or with bytes after
// its record is damage: the preset read before stays, whether the block comes from another
// instance's write or from the disk at the next opening.
TEST_F(PluginControl, DefaultPresetsPastTheBoundsAreIgnored)
{
    CPluginControl* held = control("plugin-control");
    ASSERT_NE(held, nullptr);
    storeDefault("Warm");
    loop.pump();
    ASSERT_EQ(str(held->getDefaultPreset()->name), "Warm");

    CAppData::CByteBuffer good;
    presetBytes("Trailing", good);
    streamtest::Bytes trailing(good.getPtr(), good.getPtr() + good.getCapacity());
    trailing.insert(trailing.end(), { 0, 0, 0, 0 });
    CWriteSeqBuffer negative(64);
    ASSERT_EQ(negative.writeString(CString("Negative")), 0);
    ASSERT_EQ(negative.writeInt32(-1), 0);
    CAppData::CByteBuffer negativeBytes;
    negative.moveToBuffer(negativeBytes);
    const struct {
        const char* name;
        streamtest::Bytes bytes;
    } cases[] = {
        { "longer than a preset holds", streamtest::Bytes(CAudioPreset::MaxFormBytes + 1, 0) },
        { "an item count of -1",
          streamtest::Bytes(negativeBytes.getPtr(), negativeBytes.getPtr() + negativeBytes.getCapacity()) },
        { "bytes after the record", trailing },
    };
    for (const auto& c : cases) {
        CAppData::CByteBuffer bytes;
        streamtest::fillBuffer(bytes, c.bytes);
        storeDefault(bytes);
        loop.pump();
        EXPECT_EQ(str(held->getDefaultPreset()->name), "Warm") << c.name;
        AppDataLocal.reset();
        CPluginControl* opened = control((std::string("opened-") + std::to_string(&c - cases)).c_str());
        ASSERT_NE(opened, nullptr) << c.name;
        EXPECT_FALSE(opened->isDefaultPresetLoaded()) << c.name << ": read from the disk";
    }
}

} // namespace
} // namespace lumo::listtest
