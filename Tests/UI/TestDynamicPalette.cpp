// The dynamic palette over a small theme tree (Tests/UI/data/palette.xml): colour and hover names,
// records and their cache, the theme carried by the UI parameter, defaults put back, one
// announcement per theme load, and the colour list's rows.
#include "CAppDataLocal.h"
#include "CDynamicColor.h"
#include "CDynamicColorData.h"
#include "CDynamicPalette.h"
#include "CLinearBitmapDC.h"
#include "CMemoryReader.h"
#include "CResourceReader.h"
#include "CValueList.h"
#include "CViewColors.h"
#include "CWriteSeqBuffer.h"
#include "FixtureThemeParam.h"
#include "GraphicSetHelpers.h"
#include "LabReference.h"
#include "PixelCompare.h"
#include "RasterTestSupport.h"
#include "SnapshotFolder.h"
#include "TempPrefsFolders.h"
#include "TestEventFixture.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>

extern "C" const unsigned char lumo_test_description_palette[];
extern "C" const size_t lumo_test_description_palette_size;

namespace lumo::evtest {
namespace {

using gfxtest::Bytes;
using gfxtest::Writer;
using lumo::streamtest::firstLine;

// The fixture's theme parameter, starting with the value the test gives it.
class ThemeParam : public uitest::CFixtureThemeParam {
public:
    static CObject* create() { return new ThemeParam; }
    static Bytes& initialValue()
    {
        static Bytes value;
        return value;
    }
    // The last value written into any fixture parameter: it outlives the tree's release.
    static Bytes& lastStored()
    {
        static Bytes value;
        return value;
    }
    ThemeParam()
    {
        const Bytes& start = initialValue();
        if (!start.empty())
            setValue(start.data(), start.size());
    }
    long moveRawDataValue(int group, int element, CBuffer<unsigned char, 48>& data) override
    {
        lastStored() = lumo::streamtest::bytesOf(data);
        return CFixtureThemeParam::moveRawDataValue(group, element, data);
    }
};

Bytes themeRecord(const char* name, double brightness, double contrast, double opacity, int tone, int tone2, int tone3)
{
    return Writer().str(name).f64(brightness).f64(contrast).f64(opacity).i32(tone).i32(tone2).i32(tone3).bytes;
}

// Whether a ramp's 768 shades are those of the reference table, naming the first difference.
::testing::AssertionResult sameShades(const CColor& ramp, const uitest::ShadeTable& expected)
{
    if (ramp.getTable() == nullptr)
        return ::testing::AssertionFailure() << "the ramp has no shades";
    for (int i = 0; i < CColor::TableBytes; ++i)
        if (ramp.getTable()[i] != expected[i])
            return ::testing::AssertionFailure() << "byte " << i << ": " << int(ramp.getTable()[i]) << " instead of "
                                                 << int(expected[i]);
    return ::testing::AssertionSuccess();
}

class DynamicPalette : public EventTest {
protected:
    void SetUp() override
    {
        EventTest::SetUp();
        ASSERT_TRUE(prefs.make("lumo-palette"));
        folder = prefs.folder;
        AppDataLocal.reset();

        CObject::registerHandlers(plainHandlers);
        CDynamicPalette::registerHandlers(paletteHandlers);
        CDynamicColor::registerHandlers(colorHandlers);
        CValueList::registerHandlers(listHandlers);
        tags = {{"ui:dynamic-palette", {&CDynamicPalette::create, &paletteHandlers}},
            {"ui:dynamic-color", {&CDynamicColor::create, &colorHandlers}},
            {"ui:value-list-manual", {&CValueList::create, &listHandlers}},
            {"test:ui-param", {&ThemeParam::create, &plainHandlers}}, {"core:object", {&CObject::create, &plainHandlers}}};
        for (const auto& [tag, creator] : tags)
            CObject::Creators[CString(tag.c_str())] = creator;
        CObject* shared = new CObject;
        shared->initRoot(nullptr);
        CObject::SharedObject = shared;
        CResourceReader::addMemoryResource(CString("palette.xml"), lumo_test_description_palette,
            static_cast<int>(lumo_test_description_palette_size));
        updates = listener(ui, "views");
        listen(updates, "ui.palette", "dynamic-palette-updated");
    }

    void TearDown() override
    {
        ThemeParam::initialValue().clear();
        ThemeParam::lastStored().clear();
        EventTest::TearDown();
        CObject::SharedObject = nullptr;
        for (const auto& [tag, creator] : tags)
            CObject::Creators.erase(CString(tag.c_str()));
        CResourceReader::MemoryResList.erase(CString("palette.xml"));
        // The embedded defaults a test may have registered.
        CResourceReader::MemoryResList.erase(CString("AppDataLocal_") + CDynamicPalette::ThemeKey);
        CResourceReader::MemoryResList.erase(CString("AppDataLocal_") + CDynamicPalette::CacheKey);
        AppDataLocal.reset();
        prefs.remove();
    }

    std::string load()
    {
        const std::string error = firstLine(ui->loadXMLData(CString("palette.xml"), true));
        palette = dynamic_cast<CDynamicPalette*>(ui->findObject(CString("ui.palette")));
        param = palette != nullptr ? dynamic_cast<ThemeParam*>(palette->findObject(CString(".ui-param-palette"))) : nullptr;
        return error;
    }
    CDynamicColor* color(const char* path) const
    {
        auto* found = dynamic_cast<CDynamicColor*>(palette->findObject(CString(("." + std::string(path)).c_str())));
        EXPECT_NE(found, nullptr) << path;
        return found;
    }
    // What a writer of the palette (writeTheme or writeCache) produces, or nothing on failure.
    template <class Write>
    Bytes written(Write write) const
    {
        CWriteSeqBuffer out(65536);
        EXPECT_EQ(firstLine(write(out)), "");
        CBuffer<unsigned char, 48> blob;
        out.moveToBuffer(blob);
        return lumo::streamtest::bytesOf(blob);
    }
    Bytes themeBytes() const { return written([this](COutputStream& out) { return palette->writeTheme(out); }); }
    Bytes cacheBytes() const { return written([this](COutputStream& out) { return palette->writeCache(out); }); }
    // Equal bytes, naming the first difference.
    static void expectSameBytes(const Bytes& actual, const Bytes& expected)
    {
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t i = 0; i < actual.size(); ++i)
            ASSERT_EQ(actual[i], expected[i]) << "at " << i;
    }
    std::string attr(const char* path, const char* name) const { return str(color(path)->getStringAttribute(CString(name))); }

    testsupport::TempPrefsFolders prefs;
    std::filesystem::path folder;
    std::vector<std::pair<std::string, CObject::CObjectCreator>> tags;
    CObjectHandlers plainHandlers, paletteHandlers, colorHandlers, listHandlers;
    CListener* updates = nullptr;
    CDynamicPalette* palette = nullptr;
    ThemeParam* param = nullptr;
    Bytes themeResource, cacheResource;
};

TEST_F(DynamicPalette, EmptyThemeLeavesUnbuiltRampsOfConstantShades)
{
    ASSERT_EQ(load(), "");
    ASSERT_NE(palette, nullptr);
    ASSERT_NE(param, nullptr);
    EXPECT_EQ(palette->getColorDataCount(), 5);
    const CColor* panel = palette->findColor(CString("Panel"), 0);
    ASSERT_NE(panel->getTable(), nullptr);
    for (int i = 0; i < CColor::TableBytes; ++i)
        ASSERT_EQ(panel->getTable()[i], 0x44) << i;

    console.take();
    EXPECT_EQ(palette->findColor(CString("Nowhere"), 0), &palette->getDefaultColor());
    EXPECT_EQ(console.take(), (std::vector<std::string>{"Color not found: 'Nowhere' // ui.palette"}));
    EXPECT_TRUE(sameShades(palette->getDefaultColor(), uitest::referenceLabRamp({69, 69, 69}, 0.5, 0.0)));
}

TEST_F(DynamicPalette, NamesLeadToRampsHoverAndCopies)
{
    ThemeParam::initialValue() = Writer().i32(1).str("").bytes; // no records: every default applies
    ASSERT_EQ(load(), "");
    CDynamicColorData* panelData = color("Panel")->getColorData();
    ASSERT_NE(panelData, nullptr);
    EXPECT_EQ(palette->findColor(CString("Panel"), 0), panelData->getRamp(0));
    EXPECT_EQ(palette->findColor(CString("Panel_Hover"), 0), panelData->getHoverRamp());
    // A copying colour and its hover name lead to the parent.
    EXPECT_EQ(palette->findColor(CString("PanelText"), 0), panelData->getRamp(0));
    EXPECT_EQ(palette->findColor(CString("PanelText_Hover"), 0), panelData->getHoverRamp());
    EXPECT_EQ(palette->findColor(CString("Button_ActiveHover"), 0), color("Button_Active")->getColorData()->getHoverRamp());
    // Not hoverable: the hover name gives the normal ramp.
    EXPECT_EQ(palette->findColor(CString("Shadow_Hover"), 0), color("Shadow")->getColorData()->getRamp(0));
    const CDynamicColorData* alarm = color("Alarm")->getColorData();
    EXPECT_EQ(palette->findColor(CString("Alarm"), 1.0), alarm->getRamp(15));
    EXPECT_EQ(palette->findColor(CString("Alarm"), 1.2), alarm->getRamp(0));

    // Ramp 8 of 16 from (254, 85, 85) to black is the base (119, 40, 40); the middle of three tones
    // is the second tone.
    EXPECT_TRUE(sameShades(*alarm->getRamp(8), uitest::referenceLabRamp({119, 40, 40}, 0.5, 0)));
    EXPECT_TRUE(sameShades(*color("meter")->getColorData()->getRamp(1), uitest::referenceLabRamp({0xc0, 0xc0, 0x20}, 0.25, 0)));
}

TEST_F(DynamicPalette, HoverNames)
{
    const struct {
        const char* name;
        const char* hover;
    } cases[] = {{"Panel", "Panel_Hover"}, {"ScrollerBarNeutral_Hilite", "ScrollerBarNeutral_HiliteHover"},
        {"_Panel", "_Panel_Hover"}, {"Panel_", "Panel__Hover"}, {"Button_Active", "Button_ActiveHover"},
        {"A__B", "A__BHover"}};
    for (const auto& c : cases)
        EXPECT_EQ(str(CDynamicColor::makeHoverName(CString(c.name))), c.hover) << c.name;
}

TEST_F(DynamicPalette, ThemePutsDefaultsBackAndAnnouncesOnce)
{
    ThemeParam::initialValue() = Writer().i32(1)
                                     .raw(themeRecord("Alarm", 3, 0.7, 0.9, 0x102030, -1, -1))
                                     .raw(themeRecord("Shadow", 9, 0.1, 0.1, 0x111111, -1, -1)) // not editable
                                     .raw(themeRecord("Unknown", 1, 1, 1, 0, 0, 0))
                                     .str("")
                                     .bytes;
    ASSERT_EQ(load(), "");
    EXPECT_EQ(updates->calls, 1);
    EXPECT_EQ(attr("Alarm", "tone"), "102030");
    EXPECT_EQ(attr("Alarm", "tone2"), "");
    EXPECT_EQ(attr("Shadow", "tone"), "000000");
    EXPECT_EQ(color("Alarm")->getColorData()->getBrightness(), 3);
    EXPECT_EQ(color("Panel")->getColorData()->getTone(0), 0x454545);
    EXPECT_FALSE(palette->isLoadingTheme());

    // A theme of another version cannot be told from damage: it is refused, and the colours keep
    // the theme before it (reading none would put every default back as if asked to).
    const Bytes v2 = Writer().i32(2).raw(themeRecord("Alarm", 3, 0.7, 0.9, 0x102030, -1, -1)).bytes;
    CMemoryReader reader(v2.data(), static_cast<int>(v2.size()));
    EXPECT_EQ(firstLine(palette->applyTheme(reader)),
              "The colour theme is refused: its form is of version 2, which this editor does not read.");
    EXPECT_EQ(updates->calls, 1);
    EXPECT_EQ(attr("Alarm", "tone"), "102030");
    EXPECT_EQ(attr("Alarm", "tone2"), "");
}

TEST_F(DynamicPalette, ThemeRecordsInKeyOrderWithCopiesUnderTheirOwnNames)
{
    ThemeParam::initialValue() = Writer().i32(1).str("").bytes;
    ASSERT_EQ(load(), "");
    const Bytes expected = Writer()
                               .i32(1)
                               .raw(themeRecord("Alarm", 0, 0.5, 1, 0xfe5555, 0, -1))
                               .raw(themeRecord("Button_Active", 5, 0.75, 1, 0x3366cc, -1, -1))
                               .raw(themeRecord("Panel", 0, 0.5, 1, 0x454545, -1, -1))
                               .raw(themeRecord("PanelText", 0, 0.5, 1, 0x454545, -1, -1))
                               .raw(themeRecord("meter", 0, 0.25, 1, 0x20c040, 0xc0c020, 0xc02020))
                               .str("")
                               .bytes;
    expectSameBytes(themeBytes(), expected);
}

TEST_F(DynamicPalette, ColourChangeAfterLoadingStoresTheThemeAndAnnounces)
{
    ThemeParam::initialValue() = Writer().i32(1).str("").bytes;
    ASSERT_EQ(load(), "");
    const int announced = updates->calls;
    const int moves = param->moves;
    // Loading from a description finishes every object.
    ASSERT_EQ(color("Panel")->getInitState(), 4);
    ASSERT_EQ(color("Panel")->setAttribute(CString("tone"), CString("123456"), true), 0);
    EXPECT_EQ(updates->calls, announced + 1);
    EXPECT_EQ(param->moves, moves + 1);
    EXPECT_EQ(param->getChangeDepth(), 0);
    EXPECT_GT(param->brackets, 0);
    EXPECT_TRUE(palette->isCacheDirty());
    EXPECT_EQ(color("Panel")->getColorData()->getTone(0), 0x123456);
    // The stored theme carries the new tone.
    CMemoryReader reader(param->value);
    EXPECT_EQ(firstLine(palette->applyTheme(reader)), "");
    EXPECT_EQ(attr("Panel", "tone"), "123456");
}

// A held theme store: each change still rebuilds and announces at once, but the parameter is
// written once, at the release, with the last values; a second release writes nothing.
TEST_F(DynamicPalette, HeldThemeStoreWritesTheParameterOnceAtTheRelease)
{
    ThemeParam::initialValue() = Writer().i32(1).str("").bytes;
    ASSERT_EQ(load(), "");
    const int announced = updates->calls;
    const int moves = param->moves;
    palette->holdThemeStore();
    for (const char* tone : {"101010", "202020", "303030"}) {
        ASSERT_EQ(color("Panel")->setAttribute(CString("tone"), CString(tone), true), 0);
        EXPECT_EQ(color("Panel")->getColorData()->getTone(0), CColor::convertHexToColor(CString(tone)));
    }
    EXPECT_EQ(updates->calls, announced + 3);
    EXPECT_EQ(param->moves, moves) << "written while held";
    EXPECT_TRUE(palette->isThemeStorePending());

    ASSERT_EQ(firstLine(palette->releaseThemeStore()), "");
    EXPECT_EQ(param->moves, moves + 1);
    EXPECT_EQ(param->getChangeDepth(), 0);
    EXPECT_FALSE(palette->isThemeStoreHeld());
    EXPECT_FALSE(palette->isThemeStorePending());
    expectSameBytes(lumo::streamtest::bytesOf(param->value), themeBytes());
    ASSERT_EQ(firstLine(palette->releaseThemeStore()), "");
    EXPECT_EQ(param->moves, moves + 1);

    // Released, a change is stored at once again.
    ASSERT_EQ(color("Panel")->setAttribute(CString("tone"), CString("404040"), true), 0);
    EXPECT_EQ(param->moves, moves + 2);
}

// A theme that arrives from the parameter during a hold replaces the held change: the release
// then has nothing to write over it.
TEST_F(DynamicPalette, ThemeFromTheParameterReplacesAHeldChange)
{
    ThemeParam::initialValue() = Writer().i32(1).str("").bytes;
    ASSERT_EQ(load(), "");
    palette->holdThemeStore();
    ASSERT_EQ(color("Panel")->setAttribute(CString("tone"), CString("101010"), true), 0);
    const Bytes incoming = Writer().i32(1).raw(themeRecord("Panel", 0, 0.5, 1.0, 0x777777, -1, -1)).str("").bytes;
    param->setValue(incoming.data(), incoming.size());
    ASSERT_EQ(firstLine(palette->loadFromUIParam()), "");
    EXPECT_EQ(attr("Panel", "tone"), "777777");
    EXPECT_FALSE(palette->isThemeStorePending());
    const int moves = param->moves;
    ASSERT_EQ(firstLine(palette->releaseThemeStore()), "");
    EXPECT_EQ(param->moves, moves);
    expectSameBytes(lumo::streamtest::bytesOf(param->value), incoming);
}

// An editor that closes while a change is held stores it on the way out, while its colours and
// its parameter are still there.
TEST_F(DynamicPalette, ReleaseStoresAHeldChange)
{
    ThemeParam::initialValue() = Writer().i32(1).str("").bytes;
    ASSERT_EQ(load(), "");
    palette->holdThemeStore();
    ASSERT_EQ(color("Panel")->setAttribute(CString("tone"), CString("123456"), true), 0);
    const Bytes expected = themeBytes();
    ThemeParam::lastStored().clear();
    palette->release();
    palette = nullptr;
    param = nullptr;
    expectSameBytes(ThemeParam::lastStored(), expected);
}

TEST_F(DynamicPalette, DamagedThemeStillOpensWithDefaults)
{
    Bytes theme = Writer().i32(1).raw(themeRecord("Alarm", 3, 0.7, 0.9, 0x102030, -1, -1)).bytes;
    theme.resize(theme.size() - 3);
    ThemeParam::initialValue() = theme;
    ASSERT_EQ(load(), "");
    EXPECT_FALSE(palette->isLoadingTheme());
    EXPECT_TRUE(color("Alarm")->isReady);
    EXPECT_EQ(color("Panel")->getColorData()->getTone(0), 0x454545);
    EXPECT_EQ(updates->calls, 1);
}

// A theme with one value that is not finite or lies outside its range is refused whole: nothing
// of it reaches a colour, nothing is announced, and the colours keep the theme before it. Values
// at the ends of the ranges are taken, and so is a finite contrast or opacity past an end (older
// versions' sliders stored them), held at that end.
TEST_F(DynamicPalette, ThemeWithAnUnusableValueIsRefusedWhole)
{
    ThemeParam::initialValue() = Writer().i32(1).raw(themeRecord("Alarm", 3, 0.7, 0.9, 0x102030, -1, -1)).str("").bytes;
    ASSERT_EQ(load(), "");
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const struct {
        double brightness, contrast, opacity;
        int tone, tone2, tone3;
        bool taken;
    } cases[] = {
        {nan, 0.5, 1, 0x203040, -1, -1, false},       {0, nan, 1, 0x203040, -1, -1, false},
        {0, 0.5, nan, 0x203040, -1, -1, false},       {inf, 0.5, 1, 0x203040, -1, -1, false},
        {0, -inf, 1, 0x203040, -1, -1, false},        {0, 0.5, inf, 0x203040, -1, -1, false},
        {100.5, 0.5, 1, 0x203040, -1, -1, false},     {0, 1.0137, 1, 0x203040, -1, -1, true},
        {0, -0.012, 1, 0x203040, -1, -1, true},       {0, 0.5, 9.94, 0x203040, -1, -1, true},
        {0, 0.5, -0.57, 0x203040, -1, -1, true},
        {0, 0.5, 1, 0x1000000, -1, -1, false},        {0, 0.5, 1, 0x203040, -2, -1, false},
        {0, 0.5, 1, 0x203040, -1, 0x7FFFFFFF, false}, {-100, 0, 0, 0xFFFFFF, -1, 0, true},
        {100, 1, 1, 0x203040, 0xFFFFFF, -1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.brightness << " " << c.contrast << " " << c.opacity << " " << c.tone
                                          << " " << c.tone2 << " " << c.tone3);
        const std::string before = attr("Alarm", "tone");
        const double contrastBefore = color("Alarm")->getDoubleAttribute(CString("contrast"));
        const int calls = updates->calls;
        // A sound record first: a refusal must not keep the part read before the bad one.
        const Bytes theme = Writer()
                                .i32(1)
                                .raw(themeRecord("Alarm", 1, 0.25, 0.5, 0x405060, -1, -1))
                                .raw(themeRecord("Panel", c.brightness, c.contrast, c.opacity, c.tone, c.tone2, c.tone3))
                                .str("")
                                .bytes;
        CMemoryReader reader(theme.data(), static_cast<int>(theme.size()));
        const std::string error = firstLine(palette->applyTheme(reader));
        if (c.taken) {
            EXPECT_EQ(error, "");
            EXPECT_EQ(attr("Alarm", "tone"), "405060");
            EXPECT_EQ(color("Panel")->getDoubleAttribute(CString("contrast")), std::clamp(c.contrast, 0.0, 1.0));
            EXPECT_EQ(color("Panel")->getDoubleAttribute(CString("opacity")), std::clamp(c.opacity, 0.0, 1.0));
            EXPECT_EQ(updates->calls, calls + 1);
            continue;
        }
        EXPECT_NE(error.find("'Panel'"), std::string::npos) << error;
        EXPECT_EQ(attr("Alarm", "tone"), before);
        EXPECT_EQ(color("Alarm")->getDoubleAttribute(CString("contrast")), contrastBefore);
        EXPECT_EQ(updates->calls, calls);
        EXPECT_FALSE(palette->isLoadingTheme());
    }
}

// With writing and grounds named, a theme under which writing would not stand out of its ground
// is refused whole like one with a value out of range, whichever way it makes it so: the writing
// faded out, everything blacked out, the writing in its ground's colour. A theme darker all over
// but readable is taken; without pairs nothing is judged.
TEST_F(DynamicPalette, ThemeThatLeavesWritingUnreadableIsRefused)
{
    ASSERT_EQ(load(), "");
    ASSERT_EQ(palette->setAttribute(CString("readable-pairs"), CString("Alarm:Panel meter:Panel"), false), 0);
    ASSERT_EQ(palette->setAttribute(CString("readable-base"), CString("Panel"), false), 0);
    const struct {
        const char* name;
        Bytes theme;
        const char* refusal; // "" when taken
    } cases[] = {
        {"alarm faded", Writer().i32(1).raw(themeRecord("Alarm", 0, 0.5, 0.0, 0xfe5555, 0, -1)).str("").bytes,
         "The colour theme is refused: writing in 'Alarm' would not be readable on 'Panel'."},
        {"blacked out",
         Writer().i32(1).raw(themeRecord("Alarm", -100, 0.5, 1, 0xfe5555, 0, -1))
             .raw(themeRecord("Panel", -100, 0.5, 1, 0x454545, -1, -1)).raw(themeRecord("meter", -100, 0.25, 1, 0x20c040, 0xc0c020, 0xc02020))
             .str("").bytes,
         "The colour theme is refused: writing in 'Alarm' would not be readable on 'Panel'."},
        // A contrast of 1 makes every shade of the panel its tone: the alarm's own colour.
        {"alarm on its own colour",
         Writer().i32(1).raw(themeRecord("Panel", 0, 1.0, 1, 0xfe5555, -1, -1)).str("").bytes,
         "The colour theme is refused: writing in 'Alarm' would not be readable on 'Panel'."},
        {"meter faded", Writer().i32(1).raw(themeRecord("meter", 0, 0.25, 0.05, 0x20c040, 0xc0c020, 0xc02020)).str("").bytes,
         "The colour theme is refused: writing in 'meter' would not be readable on 'Panel'."},
        {"darker but readable",
         Writer().i32(1).raw(themeRecord("Alarm", -30, 0.5, 1, 0xfe5555, 0, -1))
             .raw(themeRecord("Panel", -30, 0.5, 1, 0x454545, -1, -1)).raw(themeRecord("meter", -30, 0.25, 1, 0x20c040, 0xc0c020, 0xc02020))
             .str("").bytes,
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tone = attr("Panel", "tone"), brightness = attr("Alarm", "brightness");
        const int calls = updates->calls;
        CMemoryReader reader(c.theme.data(), static_cast<int>(c.theme.size()));
        EXPECT_EQ(firstLine(palette->applyTheme(reader)), c.refusal);
        if (*c.refusal == 0) {
            EXPECT_EQ(updates->calls, calls + 1);
            EXPECT_EQ(std::atof(attr("Alarm", "brightness").c_str()), -30.0);
            continue;
        }
        EXPECT_EQ(attr("Panel", "tone"), tone);
        EXPECT_EQ(attr("Alarm", "brightness"), brightness);
        EXPECT_EQ(updates->calls, calls);
    }
    // Nothing named, nothing judged: the faded theme is taken.
    ASSERT_EQ(palette->setAttribute(CString("readable-pairs"), CString(), false), 0);
    CMemoryReader reader(cases[0].theme.data(), static_cast<int>(cases[0].theme.size()));
    EXPECT_EQ(firstLine(palette->applyTheme(reader)), "");
    EXPECT_EQ(std::atof(attr("Alarm", "opacity").c_str()), 0.0);
}

// A stored theme whose contrast or opacity lies past an end, as older sliders stored them, opens
// with the value held at that end and is stored again so, once: the parameter holds what is shown.
TEST_F(DynamicPalette, AThemeHeldAtTheEndsIsStoredAsShown)
{
    ThemeParam::initialValue() =
        Writer().i32(1).raw(themeRecord("Panel", 0, 1.0137, -0.57, 0x454545, -1, -1)).str("").bytes;
    ASSERT_EQ(load(), "");
    EXPECT_EQ(color("Panel")->getDoubleAttribute(CString("contrast")), 1.0);
    EXPECT_EQ(color("Panel")->getDoubleAttribute(CString("opacity")), 0.0);
    EXPECT_EQ(param->moves, 1);
    expectSameBytes(lumo::streamtest::bytesOf(param->value), themeBytes());
}

// Theme forms damaged in their frame are refused whole, the colours keeping the theme before:
// only the empty name ends the records, the form ends there, and its version is 1.
TEST_F(DynamicPalette, ThemeFormsDamagedInTheirFrameAreRefusedWhole)
{
    ASSERT_EQ(load(), "");
    const Bytes record = themeRecord("Alarm", 3, 0.7, 0.9, 0x102030, -1, -1);
    const struct {
        const char* name;
        Bytes theme;
        const char* refusal; // a part of the first line
    } cases[] = {
        {"a name of negative length", Writer().i32(1).raw(record).i32(-100).bytes, "Negative string length -100"},
        {"bytes after the end", Writer().i32(1).raw(record).str("").i32(7).bytes, "Invalid data after the colour theme"},
        {"cut before the end", Writer().i32(1).raw(record).bytes, ""},
        {"version -1", Writer().i32(-1).raw(record).str("").bytes, "its form is of version -1"},
        {"version 0", Writer().i32(0).str("").bytes, "its form is of version 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tone = attr("Alarm", "tone");
        const int calls = updates->calls;
        CMemoryReader reader(c.theme.data(), static_cast<int>(c.theme.size()));
        const std::string refusal = firstLine(palette->applyTheme(reader));
        EXPECT_FALSE(refusal.empty());
        EXPECT_NE(refusal.find(c.refusal), std::string::npos) << refusal;
        EXPECT_EQ(attr("Alarm", "tone"), tone);
        EXPECT_EQ(updates->calls, calls);
    }
}

TEST_F(DynamicPalette, CacheRoundTripKeepsUnusedEntries)
{
    ThemeParam::initialValue() = Writer().i32(1).str("").bytes;
    ASSERT_EQ(load(), "");
    Bytes cache = cacheBytes();
    // One more entry no colour uses, last in key order.
    CDynamicColorData unused(1, false);
    unused.update(0, 0.5, 1, 0x010203, -1, -1);
    lumo::streamtest::RecordingStream record;
    ASSERT_EQ(firstLine(unused.writeToStream(record)), "");
    cache[4] = static_cast<unsigned char>(cache[4] + 1);
    cache = Writer().raw(cache).str("zz").raw(record.bytes).bytes;

    CMemoryReader reader(cache.data(), static_cast<int>(cache.size()));
    ASSERT_EQ(firstLine(palette->readCache(reader)), "");
    EXPECT_FALSE(palette->isCacheDirty());
    EXPECT_EQ(palette->getColorDataCount(), 6);
    expectSameBytes(cacheBytes(), cache);

    // A damaged record fails the read; a count beyond the range never allocates.
    Bytes forged = Writer().i32(1).i32(1).str("Panel").f64(0).f64(0).f64(0).i32(0).i32(0).i32(0).i32(-4).bytes;
    CMemoryReader bad(forged.data(), static_cast<int>(forged.size()));
    EXPECT_NE(firstLine(palette->readCache(bad)), "");
}

TEST_F(DynamicPalette, CacheIsStoredOnlyAfterAChangeAndRestoresRecords)
{
    ThemeParam::initialValue() = Writer().i32(1).str("").bytes;
    ASSERT_EQ(load(), "");
    EXPECT_TRUE(palette->isCacheDirty()); // the theme load built every record
    ASSERT_EQ(palette->storeToCache(), 0);
    EXPECT_FALSE(palette->isCacheDirty());
    CAppData::CByteBuffer stored;
    AppDataLocal.getData(CString("ui-palette-cache"), stored, CDynamicPalette::CacheTag, true);
    ASSERT_GT(stored.getCapacity(), 0);

    // A second editor restores the built ramps from the cache and, with nothing changed, stores
    // nothing when it closes.
    CObject* first = palette;
    first->release(); // stores the cache through performRelease, then deletes the palette
    ASSERT_EQ(load(), "");
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(color("Alarm")->getColorData()->getTone(0), 0xfe5555);
    EXPECT_FALSE(palette->isCacheDirty());
    EXPECT_TRUE(sameShades(*color("Alarm")->getColorData()->getRamp(8), uitest::referenceLabRamp({119, 40, 40}, 0.5, 0)));
}

TEST_F(DynamicPalette, ThemeChangeReachesViewTablesWithoutStalePointers)
{
    ThemeParam::initialValue() = Writer().i32(1).str("").bytes;
    ASSERT_EQ(load(), "");
    CViewColors root;
    root.setRootColors(&root);
    root.setDynamicPalette(palette);
    CViewColors view;
    view.setRootColors(&root);
    view.setBaseColorName(CString("Panel"));
    view.setColor(1, CString("/Alarm"));
    view.setColorState(CString("Hover"));
    const CColor* hover = view.getColor(0);
    EXPECT_EQ(hover, color("Panel")->getColorData()->getHoverRamp());
    view.setGradientPosition(1.0);
    EXPECT_EQ(view.getColor(1), palette->findColor(CString("Alarm_Hover"), 1.0)); // no such colour: default
    view.setColorState(CString(""));
    EXPECT_EQ(view.getColor(1), color("Alarm")->getColorData()->getRamp(15));
    EXPECT_EQ(view.getDisabledColor(), &palette->getDefaultColor()); // the fixture has no "Disabled"

    // The views hear the theme change and mark their tables dirty; the ramps were rebuilt in place.
    CListener* rootView = listener(ui, "root-view");
    listen(rootView, palette, "dynamic-palette-updated");
    rootView->action = [&view](CListener*, CObject::CAttributeMap&) {
        view.markDirty();
        return 0L;
    };
    const unsigned char before = hover->getTable()[200];
    ASSERT_EQ(color("Panel")->setAttribute(CString("tone"), CString("f0f0f0"), true), 0);
    EXPECT_EQ(rootView->calls, 1);
    EXPECT_TRUE(view.getIsDirty());
    view.setColorState(CString("Hover"));
    EXPECT_EQ(view.getColor(0), hover);
    EXPECT_NE(hover->getTable()[200], before);
}

TEST_F(DynamicPalette, ColourListRowsByteForByte)
{
    ThemeParam::initialValue() = Writer().i32(1).str("").bytes;
    ASSERT_EQ(load(), "");
    auto* list = dynamic_cast<CValueList*>(palette->findObject(CString(".color-list")));
    ASSERT_NE(list, nullptr);
    std::vector<std::string> rows;
    for (int i = 0; i < list->getValues(true).getCount(); ++i)
        rows.push_back(str(list->getValues(true)[i]));
    EXPECT_EQ(rows, (std::vector<std::string>{
                        "[N/A][IMG=is.button#Color:Invisible] [B]Base colors[/B][IMG=is.button#IconCMD:Invisible]",
                        "[IMG=is.button#Color:Panel] Panel;Panel",
                        "[IMG=is.button#Color:Button_Active] Active button;Button_Active",
                        "[N/A][IMG=is.button#Color:Invisible] [B]Level meter[/B][IMG=is.button#IconCMD:Invisible]",
                        "[IMG=is.button#Color:Alarm] Alarm;Alarm",
                        "[IMG=is.button#Color:meter] Meter;meter",
                    }));
}


// The numbers of one colour record, as the fixture or a theme gives them.
struct RecordValues {
    const char* name;
    double brightness, contrast, opacity;
    int tone, tone2, tone3;
    int steps;
    bool hoverable;
};

// A record's stream form with every ramp computed by the reference loop, not by CColor.
Bytes referenceRecord(const RecordValues& v)
{
    auto ramp = [&v](const uitest::Rgb& base, double brightness) {
        const uitest::ShadeTable shades = uitest::referenceLabRamp(base, v.contrast, brightness);
        return Writer().f64(v.opacity).raw(Bytes(shades.begin(), shades.end())).bytes;
    };
    Writer out;
    out.f64(v.brightness).f64(v.contrast).f64(v.opacity).i32(v.tone).i32(v.tone2).i32(v.tone3).i32(v.steps);
    for (const uitest::Rgb& base : uitest::referenceGradient(v.steps, v.tone, v.tone2, v.tone3))
        out.raw(ramp(base, v.brightness));
    out.raw(Bytes{static_cast<unsigned char>(v.hoverable ? 1 : 0)});
    if (v.hoverable)
        out.raw(ramp(uitest::toneBytes(v.tone), v.brightness + 10));
    return out.bytes;
}

// The cache of records given in key order.
Bytes referenceCache(const std::vector<RecordValues>& records)
{
    Writer out;
    out.i32(1).i32(static_cast<int>(records.size()));
    for (const RecordValues& v : records)
        out.str(v.name).raw(referenceRecord(v));
    return out.bytes;
}

// Every file below a folder with its bytes.
std::map<std::string, std::string> filesBelow(const std::filesystem::path& root)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            files[entry.path().string()] = std::string(std::istreambuf_iterator<char>(in), {});
        }
    return files;
}

TEST_F(DynamicPalette, EveryRecordMatchesTheReferenceLoopByteForByte)
{
    ThemeParam::initialValue() = Writer().i32(1).str("").bytes;
    ASSERT_EQ(load(), "");
    // The fixture's own values, in key order (capitals first).
    std::vector<RecordValues> records = {
        {"Alarm", 0, 0.5, 1, 0xfe5555, 0x000000, -1, 16, false},
        {"Button_Active", 5, 0.75, 1, 0x3366cc, -1, -1, 1, true},
        {"Panel", 0, 0.5, 1, 0x454545, -1, -1, 1, true},
        {"Shadow", 0, 0.5, 0.5, 0x000000, -1, -1, 1, false},
        {"meter", 0, 0.25, 1, 0x20c040, 0xc0c020, 0xc02020, 3, false},
    };
    expectSameBytes(cacheBytes(), referenceCache(records));

    // A theme with a three-tone gradient, an unset second tone and negative brightness.
    const Bytes theme = Writer()
                            .i32(1)
                            .raw(themeRecord("Alarm", 7, 0.4, 0.8, 0x00ff00, 0x0000ff, 0xff0000))
                            .raw(themeRecord("Panel", -5, 0.3, 0.7, 0x102030, -1, -1))
                            .raw(themeRecord("meter", 2, 0.9, 1, 0x010203, -1, -1))
                            .str("")
                            .bytes;
    CMemoryReader reader(theme.data(), static_cast<int>(theme.size()));
    ASSERT_EQ(firstLine(palette->applyTheme(reader)), "");
    records[0] = {"Alarm", 7, 0.4, 0.8, 0x00ff00, 0x0000ff, 0xff0000, 16, false};
    records[2] = {"Panel", -5, 0.3, 0.7, 0x102030, -1, -1, 1, true};
    records[4] = {"meter", 2, 0.9, 1, 0x010203, -1, -1, 3, false};
    expectSameBytes(cacheBytes(), referenceCache(records));
}

TEST_F(DynamicPalette, ReleaseWritesNothingWhenNoRecordChanged)
{
    ThemeParam::initialValue() = Writer().i32(1).str("").bytes;
    ASSERT_EQ(load(), "");
    palette->release(); // the theme load built every record: this release stores the cache
    CAppData::CByteBuffer stored;
    AppDataLocal.getData(CString(CDynamicPalette::CacheKey), stored, CDynamicPalette::CacheTag, true);
    ASSERT_GT(stored.getCapacity(), 0);

    // A second editor restores every record from the cache and changes none. The stored cache is
    // then replaced by a marker that any write at release would overwrite.
    ASSERT_EQ(load(), "");
    ASSERT_FALSE(palette->isCacheDirty());
    CAppData::CByteBuffer marker;
    lumo::streamtest::fillBuffer(marker, Bytes{'k', 'e', 'e', 'p'});
    AppDataLocal.setData(CString(CDynamicPalette::CacheKey), marker, nullptr, CDynamicPalette::CacheTag);
    const std::map<std::string, std::string> before = filesBelow(folder);
    ASSERT_FALSE(before.empty());
    palette->release();
    EXPECT_EQ(filesBelow(folder), before) << "no file written, replaced or added";
    CAppData::CByteBuffer after;
    AppDataLocal.getData(CString(CDynamicPalette::CacheKey), after, CDynamicPalette::CacheTag, true);
    EXPECT_EQ(lumo::streamtest::bytesOf(after), (Bytes{'k', 'e', 'e', 'p'}));

    // A third one whose colour changes writes its cache at release, over the marker.
    ASSERT_EQ(load(), "");
    ASSERT_EQ(color("Shadow")->setAttribute(CString("tone"), CString("202020"), true), 0);
    const Bytes expected = cacheBytes();
    palette->release();
    AppDataLocal.getData(CString(CDynamicPalette::CacheKey), after, CDynamicPalette::CacheTag, true);
    expectSameBytes(lumo::streamtest::bytesOf(after), expected);
}

TEST_F(DynamicPalette, AppDataDefaultsBuiltFromAPaletteLoadBack)
{
    ThemeParam::initialValue() =
        Writer().i32(1).raw(themeRecord("Panel", 3, 0.6, 0.8, 0x204060, -1, -1)).str("").bytes;
    ASSERT_EQ(load(), "");
    const Bytes theme = themeBytes();
    const Bytes cache = cacheBytes();
    CBuffer<unsigned char, 48> themeBlock, cacheBlock;
    ASSERT_EQ(firstLine(palette->buildAppDataDefaults(themeBlock, cacheBlock)), "");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(cacheBlock.getPtr()), 4), "adat");
    palette->release();

    // A machine without files: only the embedded defaults answer.
    // Kept by the fixture: the resources refer to the bytes until TearDown removes them.
    themeResource = lumo::streamtest::bytesOf(themeBlock);
    cacheResource = lumo::streamtest::bytesOf(cacheBlock);
    const CString themeName = CString("AppDataLocal_") + CDynamicPalette::ThemeKey;
    const CString cacheName = CString("AppDataLocal_") + CDynamicPalette::CacheKey;
    CResourceReader::addMemoryResource(themeName, themeResource.data(), static_cast<int>(themeResource.size()));
    CResourceReader::addMemoryResource(cacheName, cacheResource.data(), static_cast<int>(cacheResource.size()));
    std::filesystem::remove_all(folder / "user");
    std::filesystem::remove_all(folder / "local");
    std::filesystem::create_directories(folder / "local");
    AppDataLocal.reset();

    // The theme parameter's shared storage reads its default as the engine does.
    CAppData::CByteBuffer stored;
    AppDataLocal.getData(CString(CDynamicPalette::ThemeKey), stored, CDynamicPalette::CacheTag, false);
    expectSameBytes(lumo::streamtest::bytesOf(stored), theme);
    ThemeParam::initialValue() = theme;
    ASSERT_EQ(load(), "");
    EXPECT_FALSE(palette->isCacheDirty()) << "every record came from the embedded cache and the theme changed none";
    expectSameBytes(cacheBytes(), cache);
    expectSameBytes(themeBytes(), theme);
    EXPECT_EQ(attr("Panel", "tone"), "204060");
    EXPECT_EQ(color("Panel")->getColorData()->getBrightness(), 3);
}


// Every colour name of the fixture, one swatch row each: the 256 shades of its ramp, the 256 of
// its hover ramp, and its gradient as 64 positions at shade 200.
const char* const SwatchNames[] = {"Panel", "PanelText", "Button_Active", "Shadow", "Alarm", "meter"};
constexpr int SwatchRow = 24;
constexpr int SwatchWidth = 8 + 256 + 8 + 256 + 8 + 64 * 4 + 8;

void drawSwatches(CDynamicPalette& palette, CLinearBitmapDC& card)
{
    const int rows = static_cast<int>(std::size(SwatchNames));
    uitest::fillWith(card, SwatchWidth, rows * SwatchRow + 8, 24, 24, 28);
    for (int row = 0; row < rows; ++row) {
        const CString name(SwatchNames[row]);
        const CColor* normal = palette.findColor(name, 0);
        const CColor* hover = palette.findColor(CDynamicColor::makeHoverName(name), 0);
        const int y = 8 + row * SwatchRow;
        for (int shade = 0; shade < 256; ++shade) {
            card.drawFilledRect({8 + shade, y, 1, SwatchRow - 8}, normal, shade, 1.0);
            card.drawFilledRect({8 + 256 + 8 + shade, y, 1, SwatchRow - 8}, hover, shade, 1.0);
        }
        for (int step = 0; step < 64; ++step)
            card.drawFilledRect({8 + 256 + 8 + 256 + 8 + 4 * step, y, 4, SwatchRow - 8},
                palette.findColor(name, step / 63.0), 200, 1.0);
    }
}

// The pixels of one swatch row.
std::vector<std::uint8_t> swatchRow(const CLinearBitmapDC& card, int row)
{
    const uitest::PixelView view = uitest::viewOf(card);
    const std::uint8_t* first = view.pixels + static_cast<size_t>(8 + row * SwatchRow) * view.stride;
    return std::vector<std::uint8_t>(first, first + static_cast<size_t>(SwatchRow - 8) * view.stride);
}

TEST_F(DynamicPalette, SwatchesBeforeAndAfterAThemeLoad)
{
    ThemeParam::initialValue() = Writer().i32(1).str("").bytes;
    ASSERT_EQ(load(), "");
    CLinearBitmapDC before;
    drawSwatches(*palette, before);

    // Panel (and PanelText with it) and Alarm change; the others keep their defaults.
    const Bytes theme = Writer()
                            .i32(1)
                            .raw(themeRecord("Alarm", 0, 0.5, 1, 0x40a0ff, 0xffe000, -1))
                            .raw(themeRecord("Panel", 10, 0.4, 1, 0x806040, -1, -1))
                            .str("")
                            .bytes;
    CMemoryReader reader(theme.data(), static_cast<int>(theme.size()));
    ASSERT_EQ(firstLine(palette->applyTheme(reader)), "");
    CLinearBitmapDC after;
    drawSwatches(*palette, after);

    const bool changes[] = {true, true, false, false, true, false};
    for (int row = 0; row < static_cast<int>(std::size(SwatchNames)); ++row)
        EXPECT_EQ(swatchRow(before, row) != swatchRow(after, row), changes[row]) << SwatchNames[row];
    // The strips show the ramps: shade 255 of Panel after the load is its ramp's top shade.
    const uitest::PixelView view = uitest::viewOf(after);
    const std::uint8_t* top = view.pixels + static_cast<size_t>(8) * view.stride + (8 + 255) * 4;
    int r, g, b;
    palette->findColor(CString("Panel"), 0)->getRGB(r, g, b, 255);
    EXPECT_EQ((std::vector<int>{top[0], top[1], top[2]}), (std::vector<int>{r, g, b}));

    for (const auto& [card, file] : {std::pair{&before, "swatches-before.png"}, std::pair{&after, "swatches-after.png"}}) {
        PixelSurface surface(card->getWidth(), card->getHeight());
        card->blitToSurface(surface, 0, 0);
        EXPECT_TRUE(uitest::samePixels(*card, surface));
        std::string error;
        EXPECT_TRUE(surface.writePng(testsupport::snapshotPath("palette", file), &error)) << error;
    }
}

// Two colours whose names end in the same word ("Button.Text", "Knob.Text") would share one
// record, and a second of another shape would free it under the first: the second is refused
// with both names, the first's record stays and stays editable (the sanitizer run holds this
// test), a cache read leaves a held record alone, and a colour released gives its name back.
TEST_F(DynamicPalette, ASecondColourOfOneNameIsRefusedAndNoHeldRecordIsFreed)
{
    using Lines = std::vector<std::string>;
    ASSERT_EQ(load(), "");
    const auto make = [](CObject* parent, const char* tag, const char* name, const char* gradient,
                             CObject*& out) {
        CObject::CAttributeMap attrs;
        if (gradient != nullptr)
            for (const auto& [key, value] : std::map<std::string, std::string>{
                     {"palette", "ui.palette"}, {"tone", "808080"}, {"brightness", "0"}, {"contrast", "0.5"},
                     {"opacity", "1.0"}, {"gradient-size", gradient}})
                attrs[CString(key.c_str())] = CString(value.c_str());
        return errorLines(parent->createChild(out, CString(tag), CString(name), false, nullptr, &attrs));
    };
    CObject* button = nullptr;
    CObject* knob = nullptr;
    ASSERT_EQ(make(palette, "core:object", "Button", nullptr, button), Lines());
    ASSERT_EQ(make(palette, "core:object", "Knob", nullptr, knob), Lines());
    CObject* first = nullptr;
    ASSERT_EQ(make(button, "ui:dynamic-color", "Text", "1", first), Lines());
    auto* text = dynamic_cast<CDynamicColor*>(first);
    ASSERT_NE(text, nullptr);
    CDynamicColorData* record = text->getColorData();
    ASSERT_NE(record, nullptr);

    for (const char* gradient : {"3", "1"}) {
        SCOPED_TRACE(gradient);
        CObject* second = nullptr;
        const Lines lines = make(knob, "ui:dynamic-color", "Text", gradient, second);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], "Dynamic colours 'ui.palette.Button.Text' and 'ui.palette.Knob.Text' both take the "
                            "palette name 'Text'.");
        if (second != nullptr)
            second->release();
        EXPECT_EQ(text->getColorData(), record);
        EXPECT_EQ(record->getRampCount(), 1);
    }
    // The first colour's edits still land in its own record.
    ASSERT_EQ(first->setAttribute(CString("tone"), CString("ff0000"), true), 0);
    EXPECT_EQ(palette->findColor(CString("Text"), 0), record->getRamp(0));

    // A cache entry of that name is read past: the held record keeps its shape.
    const Bytes cache = cacheBytes();
    CMemoryReader reader(cache.data(), static_cast<int>(cache.size()));
    ASSERT_EQ(firstLine(palette->readCache(reader)), "");
    EXPECT_EQ(text->getColorData(), record);
    EXPECT_EQ(record->getRampCount(), 1);

    // Released, the first gives the name back; another colour of another shape takes it.
    first->release();
    CObject* taker = nullptr;
    ASSERT_EQ(make(knob, "ui:dynamic-color", "Text", "3", taker), Lines());
    ASSERT_NE(dynamic_cast<CDynamicColor*>(taker)->getColorData(), nullptr);
    EXPECT_EQ(dynamic_cast<CDynamicColor*>(taker)->getColorData()->getRampCount(), 3);
}

} // namespace
} // namespace lumo::evtest
