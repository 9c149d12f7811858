// Handles on settings. The colour theme through a real handle: the fixture palette's
// ".ui-param-palette" bound to the engine's raw-data parameter; a theme set on the engine side
// reaches the palette at the next editor frame, and a colour changed in the editor is stored
// into the engine as one change. A handle on a shared attribute, through the store.
#include "TestAppDataFolders.h"

#include "ParamBridgeFixture.h"

#include "CAppDataLocal.h"
#include "CDynamicColor.h"
#include "CDynamicColorData.h"
#include "CDynamicPalette.h"
#include "CResourceReader.h"
#include "CSharedAttribute.h"
#include "CValueList.h"
#include "GraphicSetHelpers.h"

#include <cstdlib>
#include <filesystem>

// Moves settings both ways between a store and CUIParam handles. Theme bytes built by a Writer are
// stored in the engine parameter, and drain() carries them to the palette; a colour edited in the
// palette ends up in the engine's storage. SetUp registers the creators, the palette description
// and the bridge, and each test then calls load() when it wants the palette to exist. The
// shared-setting fixture adds a store-backed attribute on top of that setup, with loop.pump()
// bringing a written value back to the handle.
extern "C" const unsigned char lumo_test_description_palette[];
extern "C" const size_t lumo_test_description_palette_size;

LUMO_SOURCE_FILE("Tests/UI/TestUIParamTheme")

namespace lumo::bridgetest {
namespace {

using gfxtest::Writer;

// The fixture palette's theme handle, bound to the engine's theme parameter.
class BoundThemeParam : public CUIParam {
public:
    static CObject* create() { return new BoundThemeParam; }
    // The path goes in at construction, before the handle can look for its bridge. It names the
    // bridge that SetUp makes under "theme".
    BoundThemeParam() { attributes[CString("bridge")] = CString("ui.theme"); }
};

// Two themes built here differ in their tone alone, so the tone read back tells which one arrived:
// 0x102030 is read by tone() as "102030".
gfxtest::Bytes themeWithAlarm(int tone)
{
    const gfxtest::Bytes record =
        Writer().str("Alarm").f64(0).f64(0.5).f64(1.0).i32(tone).i32(-1).i32(-1).bytes;
    return Writer().i32(1).raw(record).str("").bytes;
}

class ThemeHandleTest : public ParamLayerTest {
protected:
    // Static because the creators keep pointers to these tables, which therefore have to outlive
    // each fixture object. The index is not checked: 0 to 3 are valid.
    static CObjectHandlers& paletteHandlers(int which)
    {
        static CObjectHandlers tables[4];
        return tables[which];
    }

    void SetUp() override
    {
        ParamLayerTest::SetUp();
        folder = apptest::makePrefsFolders("lumo-theme");
        ASSERT_FALSE(folder.empty());
        // The store object outlives a single test, so it is reset once the new folders are in
        // place and before anything here uses it.
        AppDataLocal.reset();
        CDynamicPalette::registerHandlers(paletteHandlers(0));
        CDynamicColor::registerHandlers(paletteHandlers(1));
        CValueList::registerHandlers(paletteHandlers(2));
        creator("ui:dynamic-palette", &CDynamicPalette::create, &paletteHandlers(0));
        creator("ui:dynamic-color", &CDynamicColor::create, &paletteHandlers(1));
        creator("ui:value-list-manual", &CValueList::create, &paletteHandlers(2));
        // The palette description makes its theme handle by this tag, so this creator decides that
        // the handle is a BoundThemeParam.
        creator("test:ui-param", &BoundThemeParam::create, &layerHandlers(1));
        creator("core:object", &CObject::create, &layerHandlers(2));
        CResourceReader::addMemoryResource(CString("palette.xml"), lumo_test_description_palette,
                                           static_cast<int>(lumo_test_description_palette_size));
        // Made before a test calls load(), so that the handle in the palette finds "ui.theme" when
        // it is created.
        themeBridge = bridge("theme", Theme);
    }

    // The base fixture goes down first, while the creators, the palette resource and the folder
    // still exist. The erased entries sit in static tables and would otherwise be seen by later
    // tests. The store is reset before its folder is deleted.
    void TearDown() override
    {
        ParamLayerTest::TearDown();
        for (const char* tag : { "ui:dynamic-palette", "ui:dynamic-color", "ui:value-list-manual", "test:ui-param",
                                 "core:object" })
            CObject::Creators.erase(CString(tag));
        CResourceReader::MemoryResList.erase(CString("palette.xml"));
        AppDataLocal.reset();
        std::filesystem::remove_all(folder);
    }

    // The engine side stores a theme, as a preset load or another editor would.
    void engineTheme(const gfxtest::Bytes& bytes)
    {
        // The write goes straight to the engine's parameter, past the bridge and the handle, so
        // the UI side learns of it through delivery at drain().
        CBuffer<unsigned char, 48> blob;
        streamtest::fillBuffer(blob, bytes);
        theme->moveRawDataElement(0, 0, blob, nullptr, nullptr, CAudioParamDist());
    }

    // Left to the tests instead of SetUp, so that a test can store a theme in the engine before
    // the palette exists.
    void load()
    {
        ASSERT_EQ(firstLine(ui->loadXMLData(CString("palette.xml"), true)), "");
        palette = dynamic_cast<CDynamicPalette*>(ui->findObject(CString("ui.palette")));
        ASSERT_NE(palette, nullptr);
        // The watcher is added after the palette has loaded, so events sent during loading are not
        // in the list.
        watcher = dynamic_cast<evtest::CListener*>(addInitialised(ui, "test:listener", "watcher", {}));
        // An event without an "event-name" is recorded as an empty string, which makes a
        // comparison fail where a skipped event would go unnoticed.
        watcher->action = [this](evtest::CListener*, CObject::CAttributeMap& p) {
            CString name;
            if (const CAttribute* a = CObject::valueOf(p, CString("event-name")))
                a->getStringConst(name, CString());
            events.push_back(str(name));
            return 0L;
        };
        watcher->listenObject(CString("ui.palette"), CString("palette-updated-from-param"), CString("on-event"));
        watcher->listenObject(CString("ui.palette"), CString("dynamic-palette-updated"), CString("on-event"));
    }

    // Looks the colour up below the palette by "." and its name. A colour that is not found gives
    // "?", which matches no expected tone, so the test fails without following a null pointer.
    std::string tone(const char* name)
    {
        auto* color = dynamic_cast<CDynamicColor*>(palette->findObject(CString((std::string(".") + name).c_str())));
        return color != nullptr ? str(color->getStringAttribute(CString("tone"))) : "?";
    }

    // As members these two live from before SetUp until after TearDown, which covers both the
    // making and the removal of the folders.
    apptest::SavedEnv savedUser{ "LUMO_PREFS_USER" };
    apptest::SavedEnv savedLocal{ "LUMO_PREFS_LOCAL" };
    std::filesystem::path folder;
    CParamBridge* themeBridge = nullptr;
    CDynamicPalette* palette = nullptr;
    evtest::CListener* watcher = nullptr;
    Strings events;
};

TEST_F(ThemeHandleTest, AnEngineThemeReachesThePaletteAtTheNextFrame)
{
    // Drained before load(), so this theme is already on the UI side when the palette appears, and
    // loading itself has to pick it up. The second theme below tests the other path, an update to
    // a palette that is already there.
    engineTheme(themeWithAlarm(0x102030));
    drain();
    load();
    EXPECT_EQ(tone("Alarm"), "102030");

    engineTheme(themeWithAlarm(0x405060));
    EXPECT_EQ(tone("Alarm"), "102030"); // not before the frame
    EXPECT_TRUE(events.empty());
    drain();
    EXPECT_EQ(tone("Alarm"), "405060");
    // One theme gives one event of each kind, with the palette's general update ahead of the one
    // that names the parameter as its source.
    EXPECT_EQ(events, (Strings{ "dynamic-palette-updated", "palette-updated-from-param" }));
}

TEST_F(ThemeHandleTest, AColourChangedInTheEditorIsStoredAsOneChange)
{
    load();
    // Listening starts after load(), so the single report expected below can come from the colour
    // edit alone.
    RecordListener& heard = listen(theme);
    auto* panel = dynamic_cast<CDynamicColor*>(palette->findObject(CString(".Panel")));
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(firstLine(panel->setAttribute(CString("tone"), CString("123456"), true)), "");
    ASSERT_EQ(heard.heard.size(), 1u);
    EXPECT_EQ(history(), (Strings{ "Theme change (Main)" }));
    // The engine's copy carries the new tone: a palette loading it shows it.
    gfxtest::Bytes stored;
    {
        // The block ends the sync before the next edit, which stores through the same parameter.
        // The bytes are copied out because they are needed after that.
        CAudioParamSync sync(theme, nullptr);
        int key = 0;
        // The parameter's numeric value is not the theme but the key under which the raw bytes are
        // kept, so it is rounded to an integer and then looked up.
        CAttribute::roundToInt(sync.getStorage().getGroupValues(0)[0], key);
        stored = streamtest::bytesOf(sync.getStorage().getData().getRawData(key));
    }
    ASSERT_FALSE(stored.empty());
    // The tone is first moved away to 000000. When 123456 shows again after applyTheme, it must
    // have come from the stored bytes.
    EXPECT_EQ(firstLine(panel->setAttribute(CString("tone"), CString("000000"), true)), "");
    CMemoryReader reader(stored.data(), static_cast<int>(stored.size()));
    EXPECT_EQ(firstLine(palette->applyTheme(reader)), "");
    EXPECT_EQ(tone("Panel"), "123456");
}

} // namespace
} // namespace lumo::bridgetest

namespace lumo::bridgetest {
namespace {

// A handle on a setting kept in application data: its value comes back through the live link of
// "shared-attribute-value" when the store reports the write.
class SharedSettingTest : public ThemeHandleTest {
protected:
    static CObjectHandlers& sharedHandlers()
    {
        static CObjectHandlers table;
        return table;
    }
    void SetUp() override
    {
        ThemeHandleTest::SetUp();
        CSharedAttribute::registerHandlers(sharedHandlers());
        creator("core:shared-attribute", &CSharedAttribute::create, &sharedHandlers());
        setting = dynamic_cast<CSharedAttribute*>(
            addInitialised(ui, "core:shared-attribute", "drag",
                           { { "storage-type", "local" }, { "attribute", "drag-precision" },
                             { "data-name", "test-drag-precision" }, { "def-value", "0.8" } }));
        ASSERT_NE(setting, nullptr);
    }
    // The creator is erased last, so it is still registered while the base fixtures are taken
    // down.
    void TearDown() override
    {
        ThemeHandleTest::TearDown();
        CObject::Creators.erase(CString("core:shared-attribute"));
    }

    CSharedAttribute* setting = nullptr;
};

TEST_F(SharedSettingTest, WritesGoThroughTheStoreAndComeBackThroughTheLink)
{
    CUIParam* p = handle(owner, "precision",
                         { { "shared-attribute", "ui.drag" }, { "is-simple-attr", "true" },
                           { "shared-attribute-value", "{*/ui.drag drag-precision}" } });
    ASSERT_NE(p, nullptr);
    // Both "shared-attribute" and "is-simple-attr" are set on this handle, and the shared
    // attribute decides the mode.
    EXPECT_EQ(p->getMode(), CUIParam::SharedAttributeMode);
    // The linked value arrives with the attribute handlers, then initChilds asks again.
    EXPECT_EQ(owner->take(), (Strings{ "register precision", "activate precision", "update precision 0 0",
                                       "update precision 0 0" }));
    EXPECT_EQ(str(p->getCachedText()), "0.8");
    // The value is chosen with more digits than the setting keeps: 0.123456 is stored as 0.1235.
    // The handle showing 0.1235 after the pump proves that its text came back from the store and
    // is not the number it was given.
    EXPECT_EQ(firstLine(p->setAutomationValue(0, CSubDouble(0.123456), -1)), "");
    loop.pump();
    EXPECT_EQ(str(setting->getStringAttribute("drag-precision")), "0.1235");
    EXPECT_EQ(str(p->getCachedText()), "0.1235");
    EXPECT_DOUBLE_EQ(p->getRealValue(0, -1)[0], 0.1235);
    // The reset ends at the setting's "def-value" of 0.8 and needs the pump too, since the
    // handle's text again comes back through the link.
    EXPECT_EQ(firstLine(p->reset(0, true, false, -1, -1)), "");
    loop.pump();
    EXPECT_EQ(str(p->getCachedText()), "0.8");
    EXPECT_EQ(p->getMaxValue(0), 0.0); // no "simple-max-value": the code's default
}

} // namespace
} // namespace lumo::bridgetest
