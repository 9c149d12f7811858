// The product's main window as its description lays it out on a real editor: the window's size,
// panels side by side inside it (a panel over another steals its input), the places the host
// tests press, and a log free of names the description lacks.
#include "ProductEditorTree.h"

#include "../Host/MainWindowBoxes.h"
#include "CImage.h"
#include "CImageLayer.h"
#include "CTextEditor.h"
#include "CTextView.h"
#include "CView.h"
#include "CViewArea.h"
#include "CValueList.h"
#include "Controls/CCabSelector.h"
#include "CUIParam.h"
#include "Controls/CCaption.h"
#include "Controls/CKnob.h"
#include "Controls/CKnobLabels.h"
#include "Controls/CReadOut.h"

#include <algorithm>
#include <string>
#include <vector>

namespace lumo::producttest {
namespace {

using testsupport::str;

struct LayoutPanel {
    std::string name;
    CRectangle area;
};

std::string layoutText(const CRectangle& r)
{
    return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.width) + " x " +
           std::to_string(r.height) + ")";
}

// Whether two rectangles share an area; touching edges share none.
bool layoutOverlaps(const CRectangle& a, const CRectangle& b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// A text that needs more room than its view gives it: the view's name, its text and both widths.
struct LayoutCutText {
    std::string path;
    std::string text;
    double needed;
    double room;
};

// The one-line captions and read-only text views below view that are shown and whose text is
// wider than the room between their inner borders (half a unit of rounding allowed). Views
// that scroll or wrap their text, and edit fields, show a part of a longer text by design.
void layoutCollectCutTexts(CObject* object, std::vector<LayoutCutText>& out)
{
    auto* view = dynamic_cast<CView*>(object);
    if (view != nullptr) {
        const CViewArea* area = view->getViewArea();
        if (area != nullptr && !area->isVisible())
            return;
        if (view->getDoubleAttribute(CString("opacity")) <= 0.0 &&
            !view->getStringAttribute(CString("opacity")).isEmpty())
            return;
        std::string text;
        bool checked = false;
        if (auto* caption = dynamic_cast<CCaption*>(view)) {
            text = str(caption->getTitle());
            checked = true;
        } else if (auto* textView = dynamic_cast<CTextView*>(view)) {
            const CTextEditor* editor = textView->getEditor();
            checked = editor != nullptr && editor->isReadOnly && !textView->getBoolAttribute(CString("is-text-wrapped")) &&
                      textView->getStringAttribute(CString("text-source")).isEmpty();
            text = str(textView->getStringAttribute(CString("title")));
        }
        if (checked && !text.empty() && area != nullptr) {
            double left = 0, top = 0, right = 0, bottom = 0;
            area->getInnerBorder(left, top, right, bottom);
            const double room = view->getLayoutRect().width - left - right;
            const double needed = view->getDoubleAttribute(CString("compact-width"));
            if (needed > room + 0.5)
                out.push_back({str(view->getFullName()), text, needed, room});
        }
    }
    for (int i = 0; i < object->getChilds().getCount(); ++i)
        layoutCollectCutTexts(object->getChilds()[i].get(), out);
}

std::vector<std::string> layoutCutTextLines(CObject* root)
{
    std::vector<LayoutCutText> cut;
    layoutCollectCutTexts(root, cut);
    std::vector<std::string> lines;
    for (const LayoutCutText& c : cut)
        lines.push_back(c.path + " \"" + c.text + "\" needs " + std::to_string(c.needed) + " in " +
                        std::to_string(c.room));
    return lines;
}

class MainWindowLayout : public ProductEditorTree {
protected:
    void SetUp() override
    {
        ProductEditorTree::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(openEditor());
        frame(2);
        root = find<CView>("ui.main-window");
        ASSERT_NE(root, nullptr);
    }

    // The root's direct child views laid over it that take an area, but not those covering the
    // whole window (the background).
    std::vector<LayoutPanel> panels() const
    {
        const CRectangle& window = root->getLayoutRect();
        std::vector<LayoutPanel> out;
        for (int i = 0; i < root->getChilds().getCount(); ++i) {
            auto* view = dynamic_cast<CView*>(root->getChilds()[i].get());
            if (view == nullptr || str(view->getStringAttribute(CString("placement"))) != "overlay")
                continue;
            const CRectangle& area = view->getLayoutRect();
            if (area.width <= 0 || area.height <= 0)
                continue;
            if (area.x <= window.x && area.y <= window.y && area.width >= window.width && area.height >= window.height)
                continue;
            out.push_back({str(view->getName()), area});
        }
        return out;
    }

    CView* root = nullptr;
};

TEST_F(MainWindowLayout, TheRootLaysOutAtItsSizeWithPanelsInsideAndApart)
{
    const CRectangle& window = root->getLayoutRect();
    EXPECT_EQ(window.x, 0.0);
    EXPECT_EQ(window.y, 0.0);
    EXPECT_EQ(window.width, 480.0);
    EXPECT_EQ(window.height, 646.0);

    const std::vector<LayoutPanel> found = panels();
    std::vector<std::string> names;
    for (const LayoutPanel& panel : found)
        names.push_back(panel.name);
    // The walk sees the panels, the title bar among them, and leaves the background out.
    for (const char* expected : {"title-frame", "eq-display", "knob-panel", "window-status"})
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
    EXPECT_EQ(std::find(names.begin(), names.end(), "background"), names.end());

    for (size_t i = 0; i < found.size(); ++i) {
        const CRectangle& a = found[i].area;
        EXPECT_TRUE(a.x >= 0 && a.y >= 0 && a.x + a.width <= window.width && a.y + a.height <= window.height)
            << found[i].name << " " << layoutText(a) << " leaves the window";
        for (size_t j = i + 1; j < found.size(); ++j)
            EXPECT_FALSE(layoutOverlaps(a, found[j].area))
                << found[i].name << " " << layoutText(a) << " overlaps " << found[j].name << " "
                << layoutText(found[j].area);
    }
}

// The places the host tests press and measure are where the description lays those views out.
TEST_F(MainWindowLayout, TheHostTestsBoxesAreTheViewsPlaces)
{
    const auto expectPlaced = [this](const std::string& path, const dravelhost::test::Box& box) {
        SCOPED_TRACE(path);
        auto* view = find<CView>(path.c_str());
        ASSERT_NE(view, nullptr);
        const CRectangle& area = view->getLayoutRect();
        EXPECT_EQ(area.x, box.left);
        EXPECT_EQ(area.y, box.top);
        EXPECT_EQ(area.width, box.width);
        EXPECT_EQ(area.height, box.height);
    };
    for (const auto& placed : dravelhost::test::mainwindow::Placed)
        expectPlaced("ui.main-window." + std::string(placed.path), placed.box);
    for (const auto& knob : dravelhost::test::mainwindow::Knobs)
        expectPlaced("ui.main-window.knob-panel." + std::string(knob.name), knob.box);
}

// Opening and drawing the window names nothing the description lacks: no colour, no target and
// no class without a creator.
TEST_F(MainWindowLayout, OpeningNamesNothingMissing)
{
    frame(4);
    std::vector<std::string> complaints;
    for (const std::string& line : console.lines)
        for (const char* complaint : {"Color not found", "Target object not found", "Creating CObject", "WRONG SLOT INDEX"})
            if (line.find(complaint) != std::string::npos)
                complaints.push_back(line);
    EXPECT_EQ(complaints, std::vector<std::string>());
    // The capture saw the editor's log.
    EXPECT_FALSE(console.lines.empty());
}

// Every caption and read-out of the main window shows its whole text: the knobs' names, the
// buttons' captions, the impulse drop-down's "Internal: <name>".
TEST_F(MainWindowLayout, NoShownTextIsCutByItsView)
{
    frame(4);
    EXPECT_EQ(layoutCutTextLines(root), std::vector<std::string>());
}

// Each knob group has its name in a caption right under it, as wide as the group.
TEST_F(MainWindowLayout, EveryKnobHasItsNameUnderIt)
{
    for (const auto& knob : dravelhost::test::mainwindow::Knobs) {
        SCOPED_TRACE(knob.name);
        auto* name = find<CCaption>(("ui.main-window.knob-panel." + std::string(knob.name) + "-name").c_str());
        ASSERT_NE(name, nullptr);
        EXPECT_FALSE(name->getTitle().isEmpty());
        const CRectangle& area = name->getLayoutRect();
        EXPECT_EQ(area.x, knob.box.left);
        EXPECT_EQ(area.y, knob.box.top + knob.box.height);
        EXPECT_EQ(area.width, knob.box.width);
        EXPECT_EQ(area.height, 14.0);
    }
}

// The maker's logo is a picture of its own image set, its view exactly the image's size in units,
// so that the picture is neither cut nor left floating in a larger box.
TEST_F(MainWindowLayout, TheMakersLogoShowsWhole)
{
    auto* logo = find<CView>("ui.main-window.logo");
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(str(logo->getStringAttribute(CString("image-set"))), "shared::is.quenlor");
    const CImage* image = logo->getImageNoContext(0, true);
    ASSERT_NE(image, nullptr);
    const CImageLayer* layer = image->getFirstLayer();
    ASSERT_NE(layer, nullptr);
    const CRectangle& area = logo->getLayoutRect();
    EXPECT_EQ(area.width, static_cast<double>(layer->primary.getDrawWidth(1.0)));
    EXPECT_EQ(area.height, static_cast<double>(layer->primary.getDrawHeight(1.0)));
}

// Each knob has a value read-out in the dark box at the bottom of its ring (the labels'
// picture, 52 x 18, centred at their bottom), bound to the knob's own element: without it a
// hovered knob shows an empty box.
TEST_F(MainWindowLayout, EveryKnobHasAValueReadOutInTheBoxUnderItsRing)
{
    for (const auto& knob : dravelhost::test::mainwindow::Knobs) {
        SCOPED_TRACE(knob.name);
        const std::string base = "ui.main-window.knob-panel." + std::string(knob.name) + ".knob-base";
        auto* control = find<CKnob>(base.c_str());
        auto* labels = find<CKnobLabels>((base + ".knob-labels").c_str());
        auto* readout = find<CReadOut>((base + ".knob-labels.readout").c_str());
        ASSERT_NE(control, nullptr);
        ASSERT_NE(labels, nullptr);
        ASSERT_NE(readout, nullptr);
        EXPECT_EQ(readout->getElement(), control->getElement());
        EXPECT_EQ(str(readout->getStringAttribute(CString("bridge"))),
                  str(control->getParam()->getStringAttribute(CString("bridge"))));
        EXPECT_TRUE(readout->getEditor() != nullptr && readout->getEditor()->isReadOnly);
        const CRectangle& box = labels->getLayoutRect();
        const CRectangle& area = readout->getLayoutRect();
        EXPECT_EQ(area.width, 52.0);
        EXPECT_EQ(area.height, 18.0);
        EXPECT_EQ(area.x, box.x + (box.width - 52.0) / 2.0);
        EXPECT_EQ(area.y + area.height, box.y + box.height);
    }
}

// The output meter's scale shows every label whole, the top "6" and the bottom "-60" too, and
// none of them runs into the caption of the output/input difference below the meters.
TEST_F(MainWindowLayout, TheMeterScaleShowsEveryLabelWholeAndClearOfTheDifference)
{
    frame(4);
    auto* ruler = find<CView>("ui.main-window.meter-column.meters.output-panel.ruler-scale");
    auto* difference = find<CCaption>("ui.main-window.meter-column.meters.difference");
    ASSERT_NE(ruler, nullptr);
    ASSERT_NE(difference, nullptr);
    const CRectangle& caption = difference->getLayoutRect();
    std::vector<std::string> titles;
    for (int i = 0; i < ruler->getChilds().getCount(); ++i) {
        auto* label = dynamic_cast<CCaption*>(ruler->getChilds()[i].get());
        if (label == nullptr || label->getOpacity() <= 0.0)
            continue;
        const std::string title = str(label->getTitle());
        titles.push_back(title);
        const CViewArea* area = label->getViewArea();
        ASSERT_NE(area, nullptr);
        // Along the scale: the labels stand right-aligned left of the ticks, so the unused left
        // end of a label's box may lie outside the panel.
        EXPECT_EQ(area->getClipRect().y, area->getTotalRect().y) << "\"" << title << "\" is cut";
        EXPECT_EQ(area->getClipRect().height, area->getTotalRect().height) << "\"" << title << "\" is cut";
        EXPECT_FALSE(layoutOverlaps(label->getLayoutRect(), caption))
            << "\"" << title << "\" " << layoutText(label->getLayoutRect()) << " meets the difference "
            << layoutText(caption);
    }
    ASSERT_FALSE(titles.empty());
    EXPECT_NE(std::find(titles.begin(), titles.end(), "6"), titles.end());
    EXPECT_NE(std::find(titles.begin(), titles.end(), "-60"), titles.end());
}

// A list's name editor (the preset manager's bank and preset names, "UI Color Presets") covers
// the row it edits and shows its field: a box that sizes itself to nothing clips its field away
// and leaves the row blank while the name is typed.
TEST_F(MainWindowLayout, AListRowsNameEditorShowsOverTheRow)
{
    CObject::CAttributeMap params;
    params[CString("popup-tag")] = CString("ui:win-preset-manager");
    params[CString("is-popup-toggle-always-create")] = 1;
    ASSERT_TRUE(expectNoError(root->runEvent(CString("popup-toggle"), params)));
    frame(4);
    CObject* window = root->getChilds()[root->getChilds().getCount() - 1].get();
    auto* list = dynamic_cast<CTextView*>(window->findObject(CString(".c.banks.frame.list")));
    ASSERT_NE(list, nullptr);
    list->getEditor()->selectParagraph(1);
    ASSERT_TRUE(expectNoError(list->showEditBox(-1, false)));
    frame(4);
    auto* box = dynamic_cast<CView*>(list->findObject(CString(".temp-editbox")));
    ASSERT_NE(box, nullptr);
    auto* field = dynamic_cast<CTextView*>(box->findObject(CString(".readout")));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(str(field->getStringAttribute(CString("title"))), "Factory ROM");
    const CRectangle& row = list->getLayoutRect();
    const CRectangle& area = box->getLayoutRect();
    EXPECT_GT(area.width, 0.0);
    EXPECT_GT(area.height, 0.0);
    EXPECT_GE(area.y, row.y);
    EXPECT_LE(area.x + area.width, row.x + row.width);
    // The field shows whole inside the box.
    EXPECT_EQ(layoutText(field->getViewArea()->getClipRect()), layoutText(field->getLayoutRect()));
    EXPECT_GT(field->getLayoutRect().height, 0.0);
    expectNoError(window->runEvent(CString("close-window")));
    frame(2);
}

// Lists mark rows the user cannot pick ("(n/a) " presets of another routing, headings) as
// disabled and draw them dimmed: a list without "disabled-paragraph-opacity" draws them at
// opacity 0, as blank rows. Every list of the preset manager and the pop-up list has it.
TEST_F(MainWindowLayout, ListsDrawTheirDisabledRowsDimmedNotBlank)
{
    CObject::CAttributeMap params;
    params[CString("popup-tag")] = CString("ui:win-preset-manager");
    params[CString("is-popup-toggle-always-create")] = 1;
    ASSERT_TRUE(expectNoError(root->runEvent(CString("popup-toggle"), params)));
    frame(4);
    CObject* window = root->getChilds()[root->getChilds().getCount() - 1].get();
    for (const char* path : {".c.banks.frame.list", ".c.presets.frame.list"}) {
        auto* list = dynamic_cast<CTextView*>(window->findObject(CString(path)));
        ASSERT_NE(list, nullptr) << path;
        EXPECT_DOUBLE_EQ(list->getDoubleAttribute(CString("disabled-paragraph-opacity")), 0.33) << path;
    }
    expectNoError(window->runEvent(CString("close-window")));
    frame(2);

    CObject::CAttributeMap popup;
    popup[CString("popup-tag")] = CString("ui:window-app-popup-list");
    popup[CString("popup-text-source")] = CString("ui.main-window.amp-mode-panel.mode-array.values");
    popup[CString("is-popup-toggle-always-create")] = 1;
    ASSERT_TRUE(expectNoError(root->runEvent(CString("popup-toggle"), popup)));
    frame(4);
    CObject* list = root->getChilds()[root->getChilds().getCount() - 1].get()->findObject(CString(".list"));
    ASSERT_NE(dynamic_cast<CTextView*>(list), nullptr);
    EXPECT_DOUBLE_EQ(list->getDoubleAttribute(CString("disabled-paragraph-opacity")), 0.33);
}

// The impulse drop-down shows "Internal: " and the impulse's name whole, for every impulse of
// the product's set: centred text wider than the button loses both ends.
TEST_F(MainWindowLayout, TheImpulseDropDownShowsEveryImpulsesWholeName)
{
    auto* selector = find<CCabSelector>("ui.main-window.cabinet-panel.cab-selector");
    auto* button = find<CView>("ui.main-window.cabinet-panel.cab-selector.dropdown-button");
    ASSERT_NE(selector, nullptr);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(expectNoError(selector->updateImpulseList()));
    auto* list = find<CValueList>("ui.main-window.cabinet-panel.cab-selector.impulse-list");
    ASSERT_NE(list, nullptr);
    const int count = list->getValues(true).getCount();
    ASSERT_GT(count, 0);
    for (int i = 0; i < count; ++i) {
        std::string name = str(list->getValues(true)[i]);
        name = name.substr(0, name.find(';'));
        ASSERT_TRUE(expectNoError(button->setAttribute(CString("title"), CString(("Internal: " + name).c_str()), true)));
        frame(1);
        EXPECT_EQ(layoutCutTextLines(button), std::vector<std::string>()) << name;
    }
}

// The windows the title bar opens show their captions whole: the settings' slider and switch
// labels, the preset manager's buttons ("Set as Default").
TEST_F(MainWindowLayout, TheSettingsAndPresetManagerShowTheirTextsWhole)
{
    for (const char* tag : {"ui:win-global-settings", "ui:win-preset-manager"}) {
        SCOPED_TRACE(tag);
        const int before = root->getChilds().getCount();
        CObject::CAttributeMap params;
        params[CString("popup-tag")] = CString(tag);
        params[CString("is-popup-toggle-always-create")] = 1;
        ASSERT_TRUE(expectNoError(root->runEvent(CString("popup-toggle"), params)));
        frame(4);
        ASSERT_EQ(root->getChilds().getCount(), before + 1);
        CObject* window = root->getChilds()[before].get();
        EXPECT_EQ(layoutCutTextLines(window), std::vector<std::string>());
        // Each precision slider lies over a track a third of its height, along its length.
        for (const char* slider : {"mouse-wheel-precision", "shift-key-precision", "drag-precision"}) {
            auto* bar = dynamic_cast<CView*>(window->findObject(CString(".c.") + CString(slider)));
            auto* track = dynamic_cast<CView*>(window->findObject(CString(".c.") + CString(slider) + CString("-track")));
            if (std::string(tag) != "ui:win-global-settings")
                continue;
            ASSERT_NE(bar, nullptr) << slider;
            ASSERT_NE(track, nullptr) << slider;
            const CRectangle& b = bar->getLayoutRect();
            const CRectangle& t = track->getLayoutRect();
            EXPECT_TRUE(t.x >= b.x && t.x + t.width <= b.x + b.width && t.width >= b.width - 8) << slider;
            EXPECT_NEAR(t.y + t.height / 2, b.y + b.height / 2, 1.0) << slider;
        }
        expectNoError(window->runEvent(CString("close-window")));
        frame(2);
    }
}

} // namespace
} // namespace lumo::producttest
