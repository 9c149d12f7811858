// The global editor settings and the style switches as the editor's description sets them up:
// the precisions in their exp-and-ln form with the stored constants, wild stored values replaced
// by the shared defaults, the frame rate and the switches, and two editor trees in one process
// following the same global shared attributes after one pump of the main loop.
#include "CAppDataGlobal.h"
#include "CGlobalSettings.h"
#include "CSharedAttribute.h"
#include "CStyle.h"
#include "TestAppDataFolders.h"
#include "TestEventFixture.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <list>

namespace lumo::evtest {
namespace {

using Lines = std::vector<std::string>;

// The shared attributes under "ui.global-data" and their defaults, as the product has them.
const std::pair<const char*, const char*> SharedDefaults[] = {
    {"drag-precision", "0.8"},       {"frames-per-second", "40"},      {"is-mouse-wheel-on-lists", "false"},
    {"mouse-wheel-precision", "0.5"}, {"radial-knob-mode", "false"},    {"shift-key-precision", "0.5"},
    {"show-knob-labels", "true"},    {"show-virtual-keyboard", "true"}, {"tablet-mode", "false"},
    {"ui-flat-panels", "true"},      {"ui-shadows", "true"},           {"ui-spotlight", "true"},
    {"ui-textures", "true"},         {"ui-flat-meters", "false"},
};

// The attributes that the settings object links to shared ones of the same name. Together with the
// style names below they cover the 14 entries of the defaults table; a name added here needs an
// entry there, or its link has no target.
const char* const SettingsNames[] = {"drag-precision",      "frames-per-second",     "is-mouse-wheel-on-lists",
                                     "mouse-wheel-precision", "radial-knob-mode",      "shift-key-precision",
                                     "show-knob-labels",    "show-virtual-keyboard", "tablet-mode"};
// The switches that go to the style object instead of the settings object.
const char* const StyleNames[] = {"ui-flat-panels", "ui-shadows", "ui-spotlight", "ui-textures", "ui-flat-meters"};

// Fixture that makes the three classes creatable by tag, gives the test a preferences folder of
// its own, and builds editors the way the description does. What it puts into process-wide places,
// namely the creators, the shared object and the global data, it takes out or resets again in
// TearDown.
class GlobalSettingsTest : public EventTest {
protected:
    // One handler table for each of the three classes, in the order settings, style, shared
    // attribute. They are static because the creators keep pointers to them; a table inside the
    // fixture object would go away with each test.
    static CObjectHandlers& tables(int which)
    {
        static CObjectHandlers handlers[3];
        return handlers[which];
    }

    void SetUp() override
    {
        EventTest::SetUp();
        folder = apptest::makePrefsFolders("lumo-settings");
        // A fatal failure here ends SetUp and googletest then skips the test body, so no test runs
        // without its own folder.
        ASSERT_FALSE(folder.empty());
        // The global data is process-wide, so it is reset before and after each test; otherwise a
        // value set by one test could become the starting value of the next.
        AppDataGlobal.reset();
        // With a shared tree in place, initialised objects stay writable.
        CObject* shared = new CObject;
        shared->initRoot(nullptr);
        CObject::SharedObject = shared;
        // The handlers go into the same tables that the creator entries below point to, so the
        // indexes here and there must agree.
        CGlobalSettings::registerHandlers(tables(0));
        CStyle::registerHandlers(tables(1));
        CSharedAttribute::registerHandlers(tables(2));
        // Maps the tag to the class's create function and its handler table, which is what lets
        // make() create the object from a tag alone.
        CObject::Creators[CString(CGlobalSettings::Tag)] = CObject::CObjectCreator{&CGlobalSettings::create, &tables(0)};
        CObject::Creators[CString(CStyle::Tag)] = CObject::CObjectCreator{&CStyle::create, &tables(1)};
        CObject::Creators[CString("core:shared-attribute")] =
            CObject::CObjectCreator{&CSharedAttribute::create, &tables(2)};
    }

    void TearDown() override
    {
        // The second editor trees are let go first, while the base fixture, the creators and the
        // shared object are still in place.
        otherRoots.clear();
        EventTest::TearDown();
        CObject::SharedObject = nullptr;
        // The entries point to this test program's handler tables, so they are taken out again and
        // other fixtures do not inherit them.
        for (const char* tag : {CGlobalSettings::Tag, CStyle::Tag, "core:shared-attribute"})
            CObject::Creators.erase(CString(tag));
        AppDataGlobal.reset();
        std::filesystem::remove_all(folder);
    }

    // Creates a child through the same call a description would use, with the attributes handed
    // over at creation and not set afterwards. An error is reported by its lines and null may come
    // back, so callers check the result.
    static CObject* make(CObject* parent, const char* tag, const char* name,
                         const std::vector<std::pair<std::string, std::string>>& attrs)
    {
        CObject::CAttributeMap map;
        for (const auto& [key, value] : attrs)
            map[CString(key.c_str())] = CString(value.c_str());
        CObject* out = nullptr;
        const long error = parent->createChild(out, CString(tag), CString(name), false, nullptr, &map);
        // Not an ASSERT, since that needs a function returning void; comparing the lines also puts
        // the error's text into the failure message.
        EXPECT_EQ(errorLines(error), Lines()) << name;
        return out;
    }

    // A settings object alone, its attributes set as given.
    CGlobalSettings* settings(const std::vector<std::pair<std::string, std::string>>& attrs = {})
    {
        // Null when the creation failed or gave an object of another class; the tests assert on it
        // before using it.
        return dynamic_cast<CGlobalSettings*>(make(ui, CGlobalSettings::Tag, "global-settings", attrs));
    }

    // An editor's "global-data", "global-settings" and "style" as the description makes them.
    struct Editor {
        // The pointers only refer to objects in the tree and do not keep them alive.
        CObject* ui = nullptr;
        CGlobalSettings* settings = nullptr;
        CStyle* style = nullptr;
        CSharedAttribute* shared(const char* name) const
        {
            // The leading dot makes the path start at this editor's "ui", so each editor finds its
            // own attribute object even though the stored value is common to both.
            return dynamic_cast<CSharedAttribute*>(ui->findObject(CString(".global-data.") + CString(name)));
        }
    };

    // Builds in the order of the data flow: the shared attributes first, then the settings and the
    // style whose links name them. A value thus travels from the global store through the shared
    // attribute and the link into the field.
    Editor editor(CObject* editorUi)
    {
        Editor e;
        e.ui = editorUi;
        CObject* data = make(editorUi, "test:plain", "global-data", {});
        // The name serves twice, as the object's name in the tree and as the attribute's key in
        // the global store. The storage type "global" is what makes two editors meet in one value.
        for (const auto& [name, def] : SharedDefaults)
            make(data, "core:shared-attribute", name,
                 {{"storage-type", "global"}, {"attribute", name}, {"data-name", ""}, {"def-value", def}});
        auto linked = [](const auto& names) {
            std::vector<std::pair<std::string, std::string>> attrs;
            for (const char* name : names)
                attrs.push_back({name, std::string("{*/ui.global-data.") + name + " " + name + "}"});
            return attrs;
        };
        e.settings = dynamic_cast<CGlobalSettings*>(make(editorUi, CGlobalSettings::Tag, "global-settings", linked(SettingsNames)));
        e.style = dynamic_cast<CStyle*>(make(editorUi, CStyle::Tag, "style", linked(StyleNames)));
        EXPECT_TRUE(e.settings != nullptr && e.style != nullptr);
        return e;
    }

    // A second editor tree: a root with its own notify server and its bridge "ui".
    CObject* otherEditorUi()
    {
        auto* other = new CObject;
        // A notify server of its own makes this tree independent of the first one: changes cross
        // over only through the bridge, when the main loop runs.
        other->initRoot(CNotifyServer::createRegistered());
        otherRoots.emplace_back();
        otherRoots.back() = other;
        return add(other, CStdEventBridge::Tag, "ui");
    }

    std::filesystem::path folder;
    // A list, so that adding another root does not move the keepers already there.
    std::list<CObjectKeeper<CObject*>> otherRoots;
};

// No attributes are given, so these are the fields' own starting values. The precisions stand at
// 0.0 until the first set; the conversion itself gives no 0, as the table in the next test shows.
TEST_F(GlobalSettingsTest, StartingValuesBeforeTheAttributesAreApplied)
{
    CGlobalSettings* s = settings();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->dragPrecision, 0.0);
    EXPECT_EQ(s->mouseWheelPrecision, 0.0);
    EXPECT_EQ(s->shiftKeyPrecision, 0.0);
    EXPECT_EQ(s->framesPerSecond, 40);
    EXPECT_FALSE(s->isMouseWheelOnLists);
    EXPECT_FALSE(s->isRadialKnobMode);
    EXPECT_TRUE(s->isShowKnobLabels);
    EXPECT_TRUE(s->isShowVirtualKeyboard);
    EXPECT_FALSE(s->isTabletMode);
}

TEST_F(GlobalSettingsTest, PrecisionsTable)
{
    CGlobalSettings* s = settings();
    ASSERT_NE(s, nullptr);
    enum Field { Drag, Wheel, Shift };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct Case {
        const char* name;
        Field field;
        const char* text; // null: the number below is set as a double
        double number;
        double expected;
        // The end values are compared almost exactly; the values in between are written with seven
        // decimals and so need 1e-7.
        double tolerance;
    } cases[] = {
        {"drag at 0", Drag, "0", 0, 0.05, 1e-15},
        {"wheel at 0", Wheel, "0", 0, 0.2, 1e-15},
        {"shift at 0", Shift, "0", 0, 1.0 / 1.5, 1e-15},
        {"drag at 1", Drag, "1", 0, 0.001, 1e-15},
        {"wheel at 1", Wheel, "1", 0, 0.005, 1e-15},
        {"shift at 1", Shift, "1", 0, 0.1, 1e-15},
        {"drag at its default", Drag, "0.8", 0, 0.0021867, 1e-7},
        {"wheel at its default", Wheel, "0.5", 0, 0.0316228, 1e-7},
        {"shift at its default", Shift, "0.5", 0, 0.2581989, 1e-7},
        {"x = 2 is held at 1", Drag, "2", 0, 0.001, 1e-15},
        {"empty reads as 0", Drag, "", 0, 0.05, 1e-15},
        {"non-numeric reads as 0", Wheel, "fast", 0, 0.2, 1e-15},
        {"x = 10 is held at 1", Drag, "10", 0, 0.001, 1e-15},
        {"x = -10 is held at 0", Shift, "-10", 0, 1.0 / 1.5, 1e-15},
        {"x = -0.57, an older drag past the end, is held at 0", Drag, "-0.57", 0, 0.05, 1e-15},
        {"drag at -1000 takes the shared default", Drag, "-1000", 0, 0.0021867, 1e-7},
        {"wheel at 10.5 takes the shared default", Wheel, "10.5", 0, 0.0316228, 1e-7},
        {"shift at -1000 takes the shared default", Shift, "-1000", 0, 0.2581989, 1e-7},
        {"drag NaN", Drag, nullptr, nan, 0.0021867, 1e-7},
        {"wheel NaN", Wheel, nullptr, nan, 0.0316228, 1e-7},
        {"shift infinite", Shift, nullptr, -inf, 0.2581989, 1e-7},
    };
    // Indexed by the Field values, so the order must stay drag, wheel, shift.
    const char* names[] = {"drag-precision", "mouse-wheel-precision", "shift-key-precision"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CString name(names[c.field]);
        // The two calls pick different overloads: NaN and infinity are set as doubles, so these
        // rows do not depend on how text is parsed.
        const long error = c.text != nullptr ? s->setAttribute(name, CString(c.text), true)
                                             : s->setAttribute(name, c.number, true);
        ASSERT_EQ(errorLines(error), Lines());
        const double got = c.field == Drag ? s->dragPrecision : c.field == Wheel ? s->mouseWheelPrecision : s->shiftKeyPrecision;
        EXPECT_NEAR(got, c.expected, c.tolerance);
        // The rule behind the table, checked for each row whatever its expected value: a precision
        // is finite and above zero.
        EXPECT_TRUE(std::isfinite(got) && got > 0.0);
        // The attribute keeps the x it was given.
        if (c.text != nullptr) {
            // Holding and replacing affect only the field, so "-1000" can still be read back as
            // text.
            EXPECT_EQ(str(s->getStringAttribute(name)), c.text);
        }
    }
    // The exp-and-ln form with the stored constants (the library's logarithms may differ from
    // the compiler's folded ones in the last place).
    ASSERT_EQ(s->setAttribute(CString("mouse-wheel-precision"), CString("0.3"), true), 0);
    // The second constant is the ratio of the end values, 0.005 / 0.2, written as the double it
    // comes to. The comparison allows four units in the last place.
    EXPECT_DOUBLE_EQ(s->mouseWheelPrecision, std::exp(std::log(0.2) + 0.3 * std::log(0.024999999999999998)));
    ASSERT_EQ(s->setAttribute(CString("shift-key-precision"), CString("0.3"), true), 0);
    // Shift is the reciprocal of a factor growing from 1.5 to 10, hence the ratio 10 / 1.5 and the
    // division around the exponential.
    EXPECT_DOUBLE_EQ(s->shiftKeyPrecision, 1.0 / std::exp(std::log(1.5) + 0.3 * std::log(6.666666666666667)));
}

TEST_F(GlobalSettingsTest, FrameRateAndSwitchesTable)
{
    CGlobalSettings* s = settings();
    ASSERT_NE(s, nullptr);
    // The field takes a whole number or 0: "25.5" is not cut to 25, while the hexadecimal "0x1E"
    // is read as 30. The row "60" stands before the empty text so that its 0 cannot be left over
    // from an earlier row.
    const struct {
        const char* text;
        int expected;
    } rates[] = {{"25", 25}, {"25.5", 0}, {"sixty", 0}, {"60", 60}, {"", 0}, {"0x1E", 30}};
    for (const auto& c : rates) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(s->setAttribute(CString("frames-per-second"), CString(c.text), true), 0);
        EXPECT_EQ(s->framesPerSecond, c.expected);
    }

    // The member pointer ties each attribute to the field it must change, so a handler that writes
    // the wrong switch is caught.
    const struct {
        const char* attribute;
        bool CGlobalSettings::*field;
    } switches[] = {
        {"is-mouse-wheel-on-lists", &CGlobalSettings::isMouseWheelOnLists},
        {"radial-knob-mode", &CGlobalSettings::isRadialKnobMode},
        {"show-knob-labels", &CGlobalSettings::isShowKnobLabels},
        {"show-virtual-keyboard", &CGlobalSettings::isShowVirtualKeyboard},
        {"tablet-mode", &CGlobalSettings::isTabletMode},
    };
    // The expected values alternate, so each row has to change the field. The second "true" is
    // there for "maybe": unknown text must turn a set switch off and not just leave it alone.
    const struct {
        const char* text;
        bool expected;
    } values[] = {{"1", true}, {"0", false}, {"true", true}, {"false", false}, {"true", true}, {"maybe", false}};
    for (const auto& sw : switches) {
        for (const auto& v : values) {
            SCOPED_TRACE(std::string(sw.attribute) + " = " + v.text);
            ASSERT_EQ(s->setAttribute(CString(sw.attribute), CString(v.text), true), 0);
            EXPECT_EQ(s->*sw.field, v.expected);
        }
    }
}

// Nothing pumps the loop between building and checking: the links deliver their first values while
// the objects are created. The numbers are the defaults 0.8, 0.5 and 0.5 after conversion.
TEST_F(GlobalSettingsTest, TheDescriptionsLinksGiveTheSharedDefaults)
{
    Editor e = editor(ui);
    ASSERT_NE(e.settings, nullptr);
    EXPECT_NEAR(e.settings->dragPrecision, 0.0021867, 1e-7);
    EXPECT_NEAR(e.settings->mouseWheelPrecision, 0.0316228, 1e-7);
    EXPECT_NEAR(e.settings->shiftKeyPrecision, 0.2581989, 1e-7);
    EXPECT_EQ(e.settings->framesPerSecond, 40);
    EXPECT_TRUE(e.settings->isShowKnobLabels);
    EXPECT_FALSE(e.settings->isTabletMode);
    EXPECT_EQ(str(e.style->getStringAttribute(CString("panel-color"))), "Panel");
}

// The changes are made through the first editor alone, and the second, in a separate tree, has to
// show them as well. The chosen three cover a switch, a converted precision and a style switch.
TEST_F(GlobalSettingsTest, TwoEditorsFollowOneSharedValueAfterOnePump)
{
    Editor first = editor(ui);
    Editor second = editor(otherEditorUi());
    ASSERT_TRUE(first.settings != nullptr && second.settings != nullptr);
    console.take();

    ASSERT_EQ(first.shared("tablet-mode")->setValue(CString("true")), 0);
    ASSERT_EQ(first.shared("drag-precision")->setValue(CString("0")), 0);
    ASSERT_EQ(first.shared("ui-shadows")->setValue(CString("false")), 0);
    // Nothing moves before the main loop runs the bridged updates.
    EXPECT_FALSE(second.settings->isTabletMode);
    // The style's attribute has the opposite sense of "ui-shadows": it is 0 while shadows are on
    // and becomes 1 once the shared value is "false".
    EXPECT_EQ(second.style->getIntAttribute(CString("is-shadow-hidden")), 0);
    // A single pump has to be enough for both trees; a change that needed a second round would
    // fail below.
    loop.pump();
    for (const Editor* e : {&first, &second}) {
        SCOPED_TRACE(str(e->ui->getFullName()));
        EXPECT_TRUE(e->settings->isTabletMode);
        EXPECT_DOUBLE_EQ(e->settings->dragPrecision, 0.05);
        EXPECT_EQ(e->style->getIntAttribute(CString("is-shadow-hidden")), 1);
        // Hiding the shadows also reaches the opacity that the style derives from the switch.
        EXPECT_DOUBLE_EQ(e->style->getDoubleAttribute(CString("scroller-shadow-opacity")), 0.0);
    }
}

// Takes the whole way from the store through the link, unlike the table test that sets the
// attribute directly. The link passes "-1000" on unchanged, and only the settings object's field
// falls back to the value for 0.5.
TEST_F(GlobalSettingsTest, AWildStoredPrecisionFromOtherSoftwareIsReplaced)
{
    Editor e = editor(ui);
    ASSERT_NE(e.settings, nullptr);
    ASSERT_EQ(e.shared("shift-key-precision")->setValue(CString("-1000")), 0);
    loop.pump();
    EXPECT_EQ(str(e.settings->getStringAttribute(CString("shift-key-precision"))), "-1000");
    EXPECT_NEAR(e.settings->shiftKeyPrecision, 0.2581989, 1e-7);
}

// The stored rate is shared with other software: the settings object publishes it as "fps",
// sanitised once, and a follower of that attribute (as every timer of the editor is) never sees
// a rate that would stop or race it. The field keeps the stored whole number.
TEST_F(GlobalSettingsTest, ThePublishedFrameRateIsSanitisedOnceAndFollowedLive)
{
    Editor e = editor(ui);
    ASSERT_NE(e.settings, nullptr);
    EXPECT_DOUBLE_EQ(e.settings->getDoubleAttribute(CString("fps")), 40.0);
    // A plain object that links its own "fps" to the settings object, in place of a timer.
    CObject* follower = make(ui, "test:plain", "follower", {{"fps", "{*/ui.global-settings fps}"}});
    ASSERT_NE(follower, nullptr);
    EXPECT_DOUBLE_EQ(follower->getDoubleAttribute(CString("fps")), 40.0);
    // Drops what the setup logged, so that each take below returns the lines of its own case only.
    console.take();
    // The published rate and the field come apart on purpose. "1001" is published as 40 while the
    // field keeps 1001; "0.5" is a usable rate and is published as it is, while the field, which
    // takes whole numbers, reads 0. Rates above 0 up to and including 1000 pass without a log
    // line.
    const struct {
        const char* stored;
        double fps;
        int field;
        bool logged;
    } cases[] = {{"0", 40, 0, true},        {"text", 40, 0, true},  {"-5", 40, -5, true},
                 {"1001", 40, 1001, true},  {"1e300", 40, 0, true}, {"nan", 40, 0, true},    {"inf", 40, 0, true},
                 {"60", 60, 60, false},     {"1000", 1000, 1000, false}, {"0.5", 0.5, 0, false}, {"25", 25, 25, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        ASSERT_EQ(e.shared("frames-per-second")->setValue(CString(c.stored)), 0);
        loop.pump();
        EXPECT_EQ(e.settings->framesPerSecond, c.field);
        EXPECT_DOUBLE_EQ(e.settings->getDoubleAttribute(CString("fps")), c.fps);
        EXPECT_DOUBLE_EQ(follower->getDoubleAttribute(CString("fps")), c.fps);
        // Exactly one line is expected although both the settings object and the follower hold the
        // rate: the follower receives the replaced number and does not check again.
        const Lines lines = console.take();
        if (c.logged)
            EXPECT_EQ(lines, Lines{std::string("Frame rate '") + c.stored +
                                   "' is no number in 0 ... 1000: the editor runs at 40 per second // "
                                   "ui.global-settings"});
        else
            EXPECT_EQ(lines, Lines());
    }
    // The function alone, without a tree: 0 itself is refused and so is anything above 1000, and
    // the default comes back in its place.
    for (const char* text : {"0", "-1", "x", "1000.5"})
        EXPECT_EQ(CGlobalSettings::sanitiseFramesPerSecond(CString(text)), CGlobalSettings::DefaultFramesPerSecond)
            << text;
    EXPECT_EQ(CGlobalSettings::sanitiseFramesPerSecond(CString("999.5")), 999.5);
}

} // namespace
} // namespace lumo::evtest
