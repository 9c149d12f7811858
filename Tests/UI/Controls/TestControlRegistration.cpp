// The registration of the standard controls: each class's table holds its primary base's names
// and then exactly its own, creation builds the stated starting values, and a failing member
// reached through a registered name gains exactly one position line, naming the class's header,
// with no object name and no message.
#include "CFrameBand.h"
#include "CHistory.h"
#include "CColorFill.h"
#include "CColorPicker.h"
#include "CPicture.h"
#include "CProgressBar.h"
#include "CQuickPresetSelector.h"
#include "CReadOut.h"
#include "CScrollerBar.h"
#include "CSelectorFPS.h"
#include "CSelectorScale.h"
#include "CSimpleSlider.h"
#include "CTextView.h"
#include "ViewTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

// The path given here begins with "Tests", while each header named in the rows with a failing
// subclass begins with "Sources", so a line that starts with this path cannot be counted as a
// match for a row's header.
LUMO_SOURCE_FILE("Tests/UI/Controls/TestControlRegistration")

namespace lumo {
namespace {

using testsupport::errorLines;
using testsupport::str;

// The member failure every probe below returns.
long registrationFailure()
{
    // Each call makes an error of its own, so every probe result can be read and released
    // separately. The words "Member failed." must stay in step with the text the position-line
    // test searches for.
    return LUMO_ERROR(0, CString(), "@test_registration Member failed.");
}

// The failing subclasses share one scheme: the handler table comes from the real class's
// registerHandlers, but the object it is called on is the subclass, so the registered call lands
// in the override through virtual dispatch. Since the overrides fail at once, none of the
// control's own logic runs. The override keyword makes the build stop if a base member's signature
// changes, rather than letting the real member run unnoticed.
class CFailingSlider : public CSimpleSlider {
public:
    // Returns a new object that the caller owns; the position-line test puts it straight into a
    // unique_ptr.
    static CObject* create() { return new CFailingSlider; }
    long attrUIStyleShadowHidden(CAttribute&) override { return registrationFailure(); }
};

// The parameter lists mirror the scroller's row: the two members taking a map belong to
// "change-ratio-by" and "scroll-start", listed under eventsWithParams, and the five without one
// belong to the names listed under events.
class CFailingScroller : public CScrollerBar {
public:
    static CObject* create() { return new CFailingScroller; }
    long onChangeRatioBy(CAttributeMap&) override { return registrationFailure(); }
    long onScrollStart(CAttributeMap&) override { return registrationFailure(); }
    long onScrollStop() override { return registrationFailure(); }
    long onScrollTimer() override { return registrationFailure(); }
    long onScrolledViewChanged() override { return registrationFailure(); }
    long onSwitchSnapshot() override { return registrationFailure(); }
    long onUpdateScroller() override { return registrationFailure(); }
};

// The base here is the text view's table, so only "element" counts as the read-out's own name and
// only its member needs to fail.
class CFailingReadOut : public CReadOut {
public:
    static CObject* create() { return new CFailingReadOut; }
    long attrElement(CAttribute&) override { return registrationFailure(); }
};

// Each name in this selector's row needs its override here. For a name without one, the real
// member would run on a freshly created object that is attached to nothing, and its result would
// not carry the expected message.
class CFailingSelectorFPS : public CSelectorFPS {
public:
    static CObject* create() { return new CFailingSelectorFPS; }
    long attrActiveButton(CAttribute&) override { return registrationFailure(); }
    long attrValue(CAttribute&) override { return registrationFailure(); }
    long onButtonEnter(CAttributeMap&) override { return registrationFailure(); }
    long onButtonExit(CAttributeMap&) override { return registrationFailure(); }
    long onButtonCancelledR(CAttributeMap&) override { return registrationFailure(); }
    long onButtonPressedR(CAttributeMap&) override { return registrationFailure(); }
    long onButtonReleased(CAttributeMap&) override { return registrationFailure(); }
    long onButtonReleasedR(CAttributeMap&) override { return registrationFailure(); }
    long onButtonXButton(CAttributeMap&) override { return registrationFailure(); }
    long onRebuildButtons() override { return registrationFailure(); }
};

class CFailingSelectorScale : public CSelectorScale {
public:
    static CObject* create() { return new CFailingSelectorScale; }
    long attrScale(CAttribute&) override { return registrationFailure(); }
    long onSelectScale(CAttributeMap&) override { return registrationFailure(); }
};

// The history's three events take no parameters and it adds no attributes, so its row fills only
// the events list.
class CFailingHistory : public CHistory {
public:
    static CObject* create() { return new CFailingHistory; }
    long onHistoryChange() override { return registrationFailure(); }
    long onRedoClicked() override { return registrationFailure(); }
    long onUndoClicked() override { return registrationFailure(); }
};

class CFailingProgressBar : public CProgressBar {
public:
    static CObject* create() { return new CFailingProgressBar; }
    long onCancel() override { return registrationFailure(); }
    long onPause() override { return registrationFailure(); }
};

// This control is measured against the button's table rather than the view's, so the names it
// inherits from the button need no override here.
class CFailingQuickPresetSelector : public CQuickPresetSelector {
public:
    static CObject* create() { return new CFailingQuickPresetSelector; }
    long attrForcedTitle(CAttribute&) override { return registrationFailure(); }
    long attrForcedTitleFilter(CAttribute&) override { return registrationFailure(); }
    long onLoadPreset() override { return registrationFailure(); }
    long onPerformLoadPreset(CAttributeMap&) override { return registrationFailure(); }
    long onPerformSavePreset(CAttributeMap&) override { return registrationFailure(); }
    long onSavePreset() override { return registrationFailure(); }
    long onSharedBanksUpdate() override { return registrationFailure(); }
    long onTellUnreadable() override { return registrationFailure(); }
};

// These six overrides match the picker's six parameterless events. The mouse members that the
// picker's own tests call directly are not among its registered names, so they are left alone
// here.
class CFailingColorPicker : public CColorPicker {
public:
    static CObject* create() { return new CFailingColorPicker; }
    long onColorReadOutChanged() override { return registrationFailure(); }
    long onColorIndexUpdate() override { return registrationFailure(); }
    long onContrastUpdate() override { return registrationFailure(); }
    long onOpacityUpdate() override { return registrationFailure(); }
    long onPaletteUpdatedFromParam() override { return registrationFailure(); }
    long onUpdateTimer() override { return registrationFailure(); }
};

// One control's expected registration. Both tests read the same row: the table test compares the
// name lists with what registerHandlers adds to registerBase, and the position-line test calls
// those names on an object from createFailing.
struct RegistrationRow {
    const char* tag;
    void (*registerHandlers)(CObjectHandlers&);
    // Must be the registration of the class whose names are inherited. Naming a more distant base
    // would make the names in between show up as the control's own and fail the comparison.
    void (*registerBase)(CObjectHandlers&);
    // The class's own names beyond its primary base's.
    std::vector<const char*> attributes;
    std::vector<const char*> events;          // without parameters
    // Which of the two event lists a name stands in is itself checked, against takesParams, and
    // also decides whether the test calls the handler's plain or withParams member.
    std::vector<const char*> eventsWithParams;
    // A subclass whose members fail, and the header its position lines name.
    CObject* (*createFailing)();
    // Compared as the start of a line up to the opening bracket, so it must be the full path
    // without an extension. It is empty where createFailing is null, because those rows are
    // skipped before it is used.
    const char* header;
};

// One row per class; rows of the other standard controls join here as they are built.
const std::vector<RegistrationRow>& registrationRows()
{
    // Built on the first call and kept for the rest of the run, so the reference handed out stays
    // valid for both tests that loop over it.
    static const std::vector<RegistrationRow> rows = {
        // The frame band uses the view's table, as the frame does.
        {CFrameBand::Tag, &CView::registerHandlers, &CView::registerHandlers, {}, {}, {}, nullptr, ""},
        {CHistory::Tag, &CHistory::registerHandlers, &CView::registerHandlers, {},
         {"history-change", "redo-clicked", "undo-clicked"}, {}, &CFailingHistory::create,
         "Sources/UI/Controls/CHistory"},
        {CColorFill::Tag, &CColorFill::registerHandlers, &CView::registerHandlers, {}, {}, {}, nullptr, ""},
        {CColorPicker::Tag,
         &CColorPicker::registerHandlers,
         &CView::registerHandlers,
         {},
         {"color-index-update", "color-readout-changed", "contrast-update", "opacity-update",
          "palette-updated-from-param", "update-timer"},
         {},
         &CFailingColorPicker::create,
         "Sources/UI/Controls/CColorPicker"},
        {CPicture::Tag, &CPicture::registerHandlers, &CView::registerHandlers, {}, {}, {}, nullptr, ""},
        {"progress window", &CProgressBar::registerHandlers, &CView::registerHandlers, {},
         {"progress-cancel", "progress-pause"}, {}, &CFailingProgressBar::create, "Sources/UI/Controls/CProgressBar"},
        {CQuickPresetSelector::Tag,
         &CQuickPresetSelector::registerHandlers,
         &CButton::registerHandlers,
         {"forced-title", "forced-title-filter"},
         {"load-preset", "save-preset", "shared-banks-update", "tell-unreadable"},
         {"perform-load-preset", "perform-save-preset"},
         &CFailingQuickPresetSelector::create,
         "Sources/UI/Controls/CQuickPresetSelector"},
        {CReadOut::Tag, &CReadOut::registerHandlers, &CTextView::registerHandlers, {"element"}, {}, {},
         &CFailingReadOut::create, "Sources/UI/Controls/CReadOut"},
        {CScrollerBar::Tag,
         &CScrollerBar::registerHandlers,
         &CView::registerHandlers,
         {},
         {"scroll-stop", "scroll-timer", "scrolled-view-changed", "switch-snapshot", "update-scroller"},
         {"change-ratio-by", "scroll-start"},
         &CFailingScroller::create,
         "Sources/UI/Controls/CScrollerBar"},
        {CSelectorFPS::Tag,
         &CSelectorFPS::registerHandlers,
         &CView::registerHandlers,
         {"active-button", "value"},
         {"rebuild-buttons"},
         {"button-cancelled-r", "button-enter", "button-exit", "button-pressed-r", "button-released",
          "button-released-r", "button-xbutton"},
         &CFailingSelectorFPS::create,
         "Sources/UI/Controls/CSelectorFPS"},
        {CSelectorScale::Tag, &CSelectorScale::registerHandlers, &CView::registerHandlers, {"scale"}, {},
         {"select-scale"}, &CFailingSelectorScale::create, "Sources/UI/Controls/CSelectorScale"},
        {CSimpleSlider::Tag, &CSimpleSlider::registerHandlers, &CView::registerHandlers, {"ui-style-shadow-hidden"},
         {}, {}, &CFailingSlider::create, "Sources/UI/Controls/CSimpleSlider"},
    };
    return rows;
}

// Works for both the attribute and the event map, whose iterators give the name through key(). The
// result is a std::set because its sorted order is what set_difference in added() requires.
template <class M>
std::set<std::string> namesOf(M& map)
{
    std::set<std::string> names;
    for (auto it = map.begin(); it != map.end(); ++it)
        names.insert(str(it.key()));
    return names;
}

// Gives the names in all that are not in base. A base name missing from all leaves no trace in the
// result, so a caller that cares about lost names has to check for them separately.
std::set<std::string> added(const std::set<std::string>& all, const std::set<std::string>& base)
{
    std::set<std::string> out;
    std::set_difference(all.begin(), all.end(), base.begin(), base.end(), std::inserter(out, out.end()));
    return out;
}

// The objects live in a view test's runtime, as the editor's do.
class ControlRegistration : public viewtest::ViewTest {};

// Each table is the base's names plus exactly the class's own, each event registered with or
// without parameters as its member takes them.
TEST_F(ControlRegistration, EachTableAddsExactlyItsOwnNames)
{
    for (const RegistrationRow& row : registrationRows()) {
        SCOPED_TRACE(row.tag);
        // Fresh tables for every row, so that names registered for one control cannot hide a
        // missing name in the next.
        CObjectHandlers table, base;
        row.registerHandlers(table);
        row.registerBase(base);
        EXPECT_EQ(added(namesOf(table.attrHandlers), namesOf(base.attrHandlers)),
                  std::set<std::string>(row.attributes.begin(), row.attributes.end()));
        // Both kinds of event live in one map, so the two lists are merged for the name
        // comparison; the loops below then check the kind of each.
        std::set<std::string> events(row.events.begin(), row.events.end());
        events.insert(row.eventsWithParams.begin(), row.eventsWithParams.end());
        EXPECT_EQ(added(namesOf(table.eventHandlers), namesOf(base.eventHandlers)), events);
        // Catches what the difference above cannot. With base names {a, b} and a table holding {a,
        // c}, added() gives {c} and matches a row listing c, but 2 + 1 is not 2, so this fails. It
        // also fails if a row lists the same attribute twice, since the set above merges the two
        // and the vector's size does not.
        EXPECT_EQ(namesOf(base.attrHandlers).size() + row.attributes.size(), namesOf(table.attrHandlers).size())
            << "a base name was replaced or lost";
        for (const char* name : row.events) {
            const CEventHandler* handler = CObject::valueOf(table.eventHandlers, CString(name));
            // Stops the test on a missing name, because the next line reads through the pointer.
            ASSERT_NE(handler, nullptr) << name;
            EXPECT_FALSE(handler->takesParams) << name;
        }
        for (const char* name : row.eventsWithParams) {
            const CEventHandler* handler = CObject::valueOf(table.eventHandlers, CString(name));
            ASSERT_NE(handler, nullptr) << name;
            EXPECT_TRUE(handler->takesParams) << name;
        }
    }
    // The picture and the fill have no registration of their own: their tags use the view's.
    EXPECT_EQ(&CPicture::registerHandlers, &CView::registerHandlers);
    // A static member inherited without being redeclared is the same function, so the addresses
    // are equal. Giving either class a registerHandlers of its own would break this and call for a
    // new base comparison in its row.
    EXPECT_EQ(&CColorFill::registerHandlers, &CView::registerHandlers);
}

// A failing member reached through each registered name gains one position line, naming the
// class's header, with no object name and no further message.
TEST_F(ControlRegistration, AMemberErrorGainsOnePositionLineNamingTheHeader)
{
    // errorLines releases the chains it reads.
    const size_t bareLines = errorLines(registrationFailure()).size();
    for (const RegistrationRow& row : registrationRows()) {
        // Rows without a failing subclass add no names of their own, so there is no member to
        // reach through them.
        if (row.createFailing == nullptr)
            continue;
        SCOPED_TRACE(row.tag);
        // Declared before the object, which is given its address below; locals are destroyed in
        // reverse order, so the table outlives the object that refers to it.
        CObjectHandlers table;
        row.registerHandlers(table);
        std::unique_ptr<CObject> object(row.createFailing());
        ASSERT_NE(object, nullptr);
        object->setHandlers(&table);
        // Calls are gathered first and judged afterwards in one loop, so attributes, plain events
        // and events with parameters all meet the same checks.
        std::vector<std::pair<std::string, long>> results;
        for (const char* name : row.attributes) {
            const CAttribute::AttrHandler* handler = CObject::valueOf(table.attrHandlers, CString(name));
            ASSERT_NE(handler, nullptr) << name;
            // The value only has to exist: the failing overrides leave their argument unnamed and
            // never read it.
            CAttribute value;
            value = CString("1");
            results.emplace_back(name, (*handler)(object.get(), value));
        }
        // The handlers are called as the dispatcher calls them, which adds a line of its own.
        for (const char* name : row.events) {
            const CEventHandler* handler = CObject::valueOf(table.eventHandlers, CString(name));
            ASSERT_TRUE(handler != nullptr && handler->plain != nullptr) << name;
            results.emplace_back(name, handler->plain(object.get()));
        }
        CObject::CAttributeMap params;
        // One map serves all the events with parameters. Its content does not affect the failing
        // overrides, which ignore it.
        params[CString("delta")] = -1.0;
        for (const char* name : row.eventsWithParams) {
            const CEventHandler* handler = CObject::valueOf(table.eventHandlers, CString(name));
            ASSERT_TRUE(handler != nullptr && handler->withParams != nullptr) << name;
            results.emplace_back(name, handler->withParams(object.get(), params));
        }
        for (const auto& [name, error] : results) {
            SCOPED_TRACE(name);
            // Reading the lines also releases the chain, so they are kept in a vector for all the
            // checks below and the error must not be passed to errorLines again.
            const std::vector<std::string> lines = errorLines(error);
            // The count is relative to the unwrapped failure, so the test does not depend on how
            // many lines that one has. If it reads as two lines, three are expected here: a
            // handler adding nothing gives two and one adding its position twice gives four, and
            // both fail.
            ASSERT_EQ(lines.size(), bareLines + 1) << ::testing::PrintToString(lines);
            // The bracket closes the path, so a header whose name merely begins with this one does
            // not match: "CHistory(" is not the start of "CHistoryList(". Searching backwards from
            // position 0 tests only the start of the line.
            const std::string prefix = std::string(row.header) + "(";
            const auto positioned = std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
                return line.rfind(prefix, 0) == 0;
            });
            EXPECT_EQ(positioned, 1) << ::testing::PrintToString(lines);
            for (const std::string& line : lines) {
                if (line.rfind(prefix, 0) == 0) {
                    // Only the line added for the header is checked, so such text in the failure's
                    // own lines does not matter.
                    EXPECT_EQ(line.find(" // "), std::string::npos) << line;
                }
            }
            // Exactly one line may carry the message: none would mean the original error was lost
            // on the way, two that the handler repeated it.
            EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                    [](const std::string& line) { return line.find("Member failed.") != std::string::npos; }),
                      1);
        }
    }
}

// What creation builds: the scroller's whole window visible and nothing hovered or dragged, the
// slider with no controller and no scale, the read-out with no handle.
TEST_F(ControlRegistration, CreationStartsFromTheStatedValues)
{
    // The object is created directly, with no parent and no attributes set, so the values read
    // below come from creation alone. The unique_ptr owns it; the typed pointer beside it is only
    // for access.
    std::unique_ptr<CObject> scroller(CScrollerBar::create());
    auto* bar = dynamic_cast<CScrollerBar*>(scroller.get());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getOffset(), 0.0);
    EXPECT_EQ(bar->getRatio(), 1.0);
    EXPECT_EQ(bar->getShownOffset(), 0.0);
    EXPECT_EQ(bar->getShownLength(), 1.0);
    // Both snapshot slots must start with the same whole window as the live values, offset 0 and
    // ratio 1, so whichever is read first gives a valid window.
    for (int slot = 0; slot < 2; ++slot) {
        EXPECT_EQ(bar->getSnapshot(slot).offset, 0.0);
        EXPECT_EQ(bar->getSnapshot(slot).ratio, 1.0);
    }
    EXPECT_EQ(bar->getHoveredArea(), -1);
    EXPECT_EQ(bar->getDraggedArea(), -1);

    std::unique_ptr<CObject> sliderObject(CSimpleSlider::create());
    auto* slider = dynamic_cast<CSimpleSlider*>(sliderObject.get());
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->getController(), nullptr);
    // The exact comparisons of doubles here hold because 0 and 1 are starting values with exact
    // representations, not results of arithmetic.
    EXPECT_EQ(slider->getDragScale(), 0.0);
    EXPECT_EQ(slider->getValue(), 0.0);

    // The picker: all three kinds of work pending, nothing bound, white (saturation 0,
    // brightness 1).
    std::unique_ptr<CObject> pickerObject(CColorPicker::create());
    auto* picker = dynamic_cast<CColorPicker*>(pickerObject.get());
    ASSERT_NE(picker, nullptr);
    // The strip test in TestColorPicker.cpp never changes contrast or opacity itself, yet expects
    // one "target null" line for each of the three kinds of work over its ticks.
    EXPECT_TRUE(picker->getIsColorChanged());
    EXPECT_TRUE(picker->getIsContrastChanged());
    EXPECT_TRUE(picker->getIsOpacityChanged());
    EXPECT_FALSE(picker->getIsDraggingField());
    EXPECT_FALSE(picker->getIsDraggingStrip());
    EXPECT_EQ(picker->getEditedColor(), nullptr);
    // With saturation 0 and brightness 1 each channel is 1 × (1 − 0 + 0 × c) = 1 whatever the hue,
    // which is the "ffffff" that the picker's tests read before the field is touched.
    EXPECT_EQ(picker->getSaturation(), 0.0);
    EXPECT_EQ(picker->getBrightness(), 1.0);

    std::unique_ptr<CObject> readoutObject(CReadOut::create());
    auto* readout = dynamic_cast<CReadOut*>(readoutObject.get());
    ASSERT_NE(readout, nullptr);
    EXPECT_EQ(readout->getParam(), nullptr);
    EXPECT_EQ(readout->getController(), nullptr);
    // With neither a parameter nor a controller there is no value to show, so the text starts
    // empty rather than as a formatted zero.
    EXPECT_TRUE(readout->getValueText().isEmpty());
}

} // namespace
} // namespace lumo
