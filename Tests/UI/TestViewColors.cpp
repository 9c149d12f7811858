// View colour tables over a static palette: name composition, table order by state, free
// switching among known states, growth, bad indexes, the disabled colours, the colour slot object,
// and the constant ramp when no palette is reachable.
#include "CPalette.h"
#include "CViewColorSlot.h"
#include "CViewColors.h"
#include "CViewStateInterface.h"
#include "GraphicSetHelpers.h"
#include "TestObjectFixture.h"

namespace lumo::gfxtest {
namespace {

// Every colour of the palette gets its own shade, so a ramp tells its name.
const std::vector<std::string> Names = {"Default", "Disabled", "DisabledText", "Panel", "PanelText", "Panel_Hover",
    "PanelText_Hover", "Button_Active", "ButtonText_Active", "Shadow_Active", "Knob", "Text_Hover"};

// Gives each test a palette loaded from a byte stream, a root table that holds it and a second
// table that reaches it only through that root.
class ViewColors : public ::testing::Test {
protected:
    void SetUp() override
    {
        Writer w;
        // The number of colours goes ahead of the entries, so it has to match the loop below.
        w.i32(1).i32(static_cast<int>(Names.size()));
        std::vector<std::string> sorted = Names;
        // Sorting changes only the order in the stream. Shades come from the position in Names, so
        // they stay the same.
        std::sort(sorted.begin(), sorted.end());
        for (const std::string& name : sorted)
            w.str(name).f64(1.0).raw(Bytes(CColor::TableBytes, shadeOf(name)));
        w.i32(0);
        bytes = w.bytes;
        ASSERT_EQ(loadVia(palette, bytes, Via::Copying), "");
        // The root is its own root, so its lookups and those of table end at the same palette.
        root.setRootColors(&root);
        root.setPalette(&palette);
        table.setRootColors(&root);
    }
    // The shade is 10 plus the position in Names, so Default is 10 and Text_Hover is 21. An
    // unknown name gives 0, which no listed colour uses.
    static unsigned char shadeOf(const std::string& name)
    {
        for (size_t i = 0; i < Names.size(); ++i)
            if (Names[i] == name)
                return static_cast<unsigned char>(10 + i);
        return 0;
    }
    // One byte is enough to name a colour because its whole ramp is filled with a single shade. A
    // ramp that matches no listed shade is reported as "<other>", apart from a missing one.
    static std::string nameOf(const CColor* color)
    {
        if (color == nullptr || color->getTable() == nullptr)
            return "<none>";
        for (const std::string& name : Names)
            if (color->getTable()[0] == shadeOf(name))
                return name;
        return "<other>";
    }

    // The order of these members matters: table points to root and root to palette, and members
    // are destroyed from last to first, so each target outlives its user.
    Bytes bytes;
    CPalette palette;
    CViewColors root;
    CViewColors table;
    LogCapture log;
};

TEST_F(ViewColors, ComposesNamesAndOrdersTheTableByState)
{
    table.setBaseColorName(CString("Panel"));
    table.setColor(1, CString("Text"));
    table.setColorState(CString("Hover"));
    // Going back to the empty state leaves two states known, which the free switch below depends
    // on.
    table.setColorState(CString(""));
    EXPECT_EQ(nameOf(table.getColor(0)), "Panel");
    EXPECT_EQ(nameOf(table.getColor(1)), "PanelText");
    table.setColorState(CString("Hover"));
    EXPECT_FALSE(table.getIsDirty()); // a known state switches for free
    EXPECT_EQ(nameOf(table.getColor(0)), "Panel_Hover");
    EXPECT_EQ(nameOf(table.getColor(1)), "PanelText_Hover");
    EXPECT_EQ(table.getStateCount(), 2);
    EXPECT_TRUE(log.lines.empty());

    // A name is base, entry, underscore and state. A leading slash drops the base, so "/Knob" with
    // Active gives "Knob_Active", and an empty state drops the underscore too.
    const struct {
        const char* base;
        const char* entry;
        const char* state;
        const char* name;
    } cases[] = {{"Button", "Text", "Active", "ButtonText_Active"}, {"Button", "", "Active", "Button_Active"},
        {"Button", "/Knob", "Active", "Knob_Active"}, {"Button", "Text", "", "ButtonText"}, {"Button", "/Knob", "", "Knob"},
        {"", "/", "", ""}};
    for (const auto& c : cases) {
        // No root or palette is set, since composing a name is plain string work and does not look
        // the colour up.
        CViewColors names;
        names.setBaseColorName(CString(c.base));
        EXPECT_EQ(str(names.composeName(CString(c.entry), CString(c.state))), c.name) << c.entry << " " << c.state;
    }
}

TEST_F(ViewColors, AbsoluteEntriesAndGrowth)
{
    table.setBaseColorName(CString("Button"));
    table.setColorState(CString("Active"));
    table.setColor(0, CString("/Shadow"));
    EXPECT_EQ(nameOf(table.getColor(0)), "Shadow_Active");

    // Setting entry 5 extends the table to 5 + 1 = 6 names and marks it dirty, unlike a switch to
    // a known state.
    table.setColor(5, CString("Text"));
    EXPECT_TRUE(table.getIsDirty());
    EXPECT_EQ(table.getColorNameCount(), 6);
    EXPECT_EQ(nameOf(table.getColor(5)), "ButtonText_Active");
    EXPECT_EQ(nameOf(table.getColor(2)), "Button_Active"); // the empty entries between
}

TEST_F(ViewColors, BadIndexesLogAndAnswerTheDefault)
{
    table.setBaseColorName(CString("Panel"));
    table.setColor(1, CString("Text"));
    // Addresses are compared, so the answer must be the palette's own default colour and not a
    // copy.
    EXPECT_EQ(table.getColor(3), &palette.getDefaultColor());
    EXPECT_EQ(table.getColor(-1), &palette.getDefaultColor());
    EXPECT_FALSE(table.isColorExists(3));
    EXPECT_TRUE(table.isColorExists(1));
    // The index is valid now, but the palette has no "PanelMissing", so the colour still counts as
    // not existing.
    table.setColor(2, CString("Missing"));
    EXPECT_FALSE(table.isColorExists(2));
    std::vector<std::string> wrong;
    // Other messages may be logged on the way, so only those about indexes are kept. Index 3
    // appears once, which shows that isColorExists() asks without logging.
    for (const std::string& line : log.lines)
        if (line.rfind("WRONG COLOR INDEX", 0) == 0)
            wrong.push_back(line);
    EXPECT_EQ(wrong, (std::vector<std::string>{"WRONG COLOR INDEX 3", "WRONG COLOR INDEX -1"}));

    log.lines.clear();
    // A negative index is refused with one log line per call, and neither name table grows.
    table.setColor(-2, CString("Text"));
    table.setSlotColor(-1, CString("Text"));
    EXPECT_EQ(table.getColorNameCount(), 3);
    EXPECT_EQ(table.getSlotNameCount(), 1);
    EXPECT_EQ(log.lines.size(), 2u);
}

TEST_F(ViewColors, DisabledColoursSlotsAndFindColor)
{
    table.setBaseColorName(CString("Panel"));
    table.setColorState(CString("Hover"));
    // Slots compose their names from base and state as the entries do. Slot 0 was never named, so
    // it gives the base colour in the current state.
    table.setSlotColor(1, CString("Text"));
    EXPECT_EQ(nameOf(table.getDisabledColor()), "Disabled");
    EXPECT_EQ(nameOf(table.getDisabledTextColor()), "DisabledText");
    EXPECT_EQ(nameOf(table.getSlotColor(0)), "Panel_Hover");
    EXPECT_EQ(nameOf(table.getSlotColor(1)), "PanelText_Hover");
    EXPECT_EQ(nameOf(table.findColor(CString("Knob"))), "Knob"); // no base, no state
    // A single name serves for both the disabled colour and the disabled text colour.
    table.setDisabledColorNames(CString("Knob"));
    EXPECT_EQ(nameOf(table.getDisabledColor()), "Knob");
    EXPECT_EQ(nameOf(table.getDisabledTextColor()), "Knob");
}

TEST_F(ViewColors, ResolvingAnotherStateLeavesTheCurrentOne)
{
    table.setBaseColorName(CString("Panel"));
    // The lookup adds Hover to the known states, hence the count of 2, but does not make it the
    // current one.
    EXPECT_EQ(nameOf(table.getColorForState(0, CString("Hover"))), "Panel_Hover");
    EXPECT_EQ(nameOf(table.getColor(0)), "Panel");
    EXPECT_EQ(table.getStateCount(), 2);
}

TEST_F(ViewColors, WithoutRootOrPaletteTheConstantRampIsAnswered)
{
    CViewColors orphan;
    EXPECT_EQ(orphan.getColor(0), &CViewColors::getFallbackColor());
    CViewColors bare;
    // This table has a root, itself, but no palette, so the lookup fails one step later than the
    // orphan's.
    bare.setRootColors(&bare);
    EXPECT_EQ(bare.getColor(0), &CViewColors::getFallbackColor());
    EXPECT_EQ(bare.findColor(CString("Panel")), &CViewColors::getFallbackColor());
    ASSERT_NE(CViewColors::getFallbackColor().getTable(), nullptr);
    EXPECT_EQ(CViewColors::getFallbackColor().getTable()[300], CPalette::UnbuiltShade);
    // Each getColor() call logs its cause and then the index. The order of the lines is checked
    // too.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"RootColors IS NULL", "WRONG COLOR INDEX 0", "PALETTE IS NULL",
                             "WRONG COLOR INDEX 0"}));
}

} // namespace
} // namespace lumo::gfxtest

namespace lumo::objtest {
namespace {

// The least a parent needs to pass as a view: an object with the state interface. Its colour table
// is public so that tests can read what the slots wrote.
class FixtureView : public CObject, public CViewStateInterface {
public:
    static CObject* create() { return new FixtureView; }
    CViewColors* getViewColors() override { return &colors; }
    bool getIsDisabled() const override { return false; }
    long setIsDisabled(bool) override { return 0; }
    CViewColors colors;
};

class ColorSlots : public ObjectTest {
protected:
    void SetUp() override
    {
        ObjectTest::SetUp();
        // The handlers are filled in before their address goes into the creator entries, which
        // keep pointing at this member until TearDown().
        CObject::registerHandlers(handlers);
        CObject::Creators[CString("test:view")] = CObject::CObjectCreator{&FixtureView::create, &handlers};
        CObject::Creators[CString("ui:view-color-slot")] = CObject::CObjectCreator{&CViewColorSlot::create, &handlers};
    }
    void TearDown() override
    {
        // Creators is shared by all tests, so the entries must go before the fixture and its
        // handlers do.
        CObject::Creators.erase(CString("test:view"));
        CObject::Creators.erase(CString("ui:view-color-slot"));
        ObjectTest::TearDown();
    }
    // Adds a slot object under the parent and returns the first line of its initialisation error,
    // empty on success. A null index or color leaves that attribute unset.
    std::string slot(CObject* parent, const char* name, const char* index, const char* color)
    {
        CObject* object = add(parent, "ui:view-color-slot", name);
        if (index != nullptr)
            object->setAttribute(CString("slot-index"), CString(index), false);
        if (color != nullptr)
            object->setAttribute(CString("color"), CString(color), false);
        return lumo::streamtest::firstLine(initialise(object));
    }
    CObjectHandlers handlers;
};

TEST_F(ColorSlots, SetTheParentViewsSlotNames)
{
    auto* view = dynamic_cast<FixtureView*>(add(root, "test:view", "ab"));
    ASSERT_EQ(slot(view, "s0", nullptr, nullptr), "");
    // Naming slot 1 extends the names to two, as slot 0 exists already.
    ASSERT_EQ(slot(view, "s1", "1", "Indicator"), "");
    EXPECT_EQ(view->colors.getSlotNameCount(), 2);
    EXPECT_EQ(str(view->colors.composeName(CString("Indicator"), CString(""))), "Indicator");
    console.lines.clear();
    // A negative index does not fail the initialisation. It only leaves the names as they were and
    // logs one line, which is why the console was emptied first.
    EXPECT_EQ(slot(view, "bad", "-3", "Text"), "");
    EXPECT_EQ(view->colors.getSlotNameCount(), 2);
    EXPECT_EQ(console.lines.size(), 1u);

    // This parent lacks the view interface, and here the initialisation itself reports the error.
    CObject* plain = add(root, "test:other", "plain");
    EXPECT_EQ(slot(plain, "s", "0", "Text"), "Parent object is not a view.");
}

} // namespace
} // namespace lumo::objtest
