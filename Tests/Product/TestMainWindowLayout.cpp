// The product's main window as its description lays it out on a real editor: the window's size,
// panels side by side inside it (a panel over another steals its input), the places the host
// tests press, and a log free of names the description lacks.
#include "ProductEditorTree.h"

#include "../Host/MainWindowBoxes.h"
#include "../Host/bundle/CutTexts.h"
#include "CAppDataLocal.h"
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
#include <cstdlib>
#include <string>
#include <utility>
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

std::vector<std::string> layoutCutTextLines(CObject* root)
{
    return cuttexts::cutTextLines(root);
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

// The knob groups the main window lays out at its default amplifier mode: the knob panel's and
// the tube stage's (the saturation stage's panel is hidden, so not laid out), each with the path
// of the panel it is in.
std::vector<std::pair<std::string, dravelhost::test::mainwindow::NamedBox>> layoutKnobs()
{
    std::vector<std::pair<std::string, dravelhost::test::mainwindow::NamedBox>> knobs;
    for (const auto& knob : dravelhost::test::mainwindow::Knobs)
        knobs.push_back({"ui.main-window.knob-panel.", knob});
    for (const auto& knob : dravelhost::test::mainwindow::AmpKnobs)
        if (std::string(knob.panel) == "tube-knobs")
            knobs.push_back({"ui.main-window.tube-knobs.", {knob.name, knob.box}});
    return knobs;
}

// Each knob group has its name in a caption under its knob, as wide as the group, inside its
// panel.
TEST_F(MainWindowLayout, EveryKnobHasItsNameUnderIt)
{
    for (const auto& [panel, knob] : layoutKnobs()) {
        SCOPED_TRACE(knob.name);
        auto* name = find<CCaption>((panel + std::string(knob.name) + "-name").c_str());
        ASSERT_NE(name, nullptr);
        EXPECT_FALSE(name->getTitle().isEmpty());
        const CRectangle& area = name->getLayoutRect();
        EXPECT_EQ(area.x, knob.box.left);
        EXPECT_EQ(area.y, knob.box.top + dravelhost::test::mainwindow::KnobNameTop);
        EXPECT_EQ(area.width, knob.box.width);
        EXPECT_EQ(area.height, 14.0);
        auto* holder = dynamic_cast<CView*>(name->getParent());
        ASSERT_NE(holder, nullptr);
        const CRectangle& inside = holder->getLayoutRect();
        EXPECT_LE(area.y + area.height, inside.y + inside.height - 2.0) << "on the panel's edge";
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
    for (const auto& [panel, knob] : layoutKnobs()) {
        SCOPED_TRACE(knob.name);
        const std::string base = panel + std::string(knob.name) + ".knob-base";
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

// The output meter's scale labels stand apart, each by its own tick: the top "6" is not pushed
// down onto the "0" below it (6 dB of a 66 dB scale is some 17 units, more than a label's height
// and a gap), at 100 % and at 150 %.
TEST_F(MainWindowLayout, TheMeterScaleLabelsStandApartOnTheirTicks)
{
    for (const char* scale : {"1.0", "1.5"}) {
        SCOPED_TRACE(scale);
        closeEditor();
        AppDataLocal.setString(CString("ui-scale"), CString(scale), nullptr);
        ASSERT_TRUE(openEditor());
        frame(4);
        auto* ruler = find<CView>("ui.main-window.meter-column.meters.output-panel.ruler-scale");
        auto* box = find<CView>("ui.main-window.meter-column.meters.output-panel.output-meter-box");
        ASSERT_NE(ruler, nullptr);
        ASSERT_NE(box, nullptr);
        // The meter's range, -60 to 6 dB, along the box from its bottom to its top.
        const CRectangle& meter = box->getLayoutRect();
        std::vector<std::pair<std::string, CRectangle>> labels;
        for (int i = 0; i < ruler->getChilds().getCount(); ++i) {
            auto* label = dynamic_cast<CCaption*>(ruler->getChilds()[i].get());
            if (label != nullptr && label->getOpacity() > 0.0)
                labels.push_back({str(label->getTitle()), label->getLayoutRect()});
        }
        ASSERT_GE(labels.size(), 3u);
        for (size_t i = 0; i < labels.size(); ++i) {
            const CRectangle& a = labels[i].second;
            const double value = std::atof(labels[i].first.c_str());
            const double tick = meter.y + meter.height * (6.0 - value) / 66.0;
            EXPECT_NEAR(a.y + a.height / 2, tick, a.height / 2) << "\"" << labels[i].first << "\" by its tick";
            for (size_t j = i + 1; j < labels.size(); ++j) {
                const CRectangle& b = labels[j].second;
                const double gap = std::max(b.y - (a.y + a.height), a.y - (b.y + b.height));
                EXPECT_GE(gap, 2.0 * std::atof(scale)) << "\"" << labels[i].first << "\" " << layoutText(a)
                                                        << " and \"" << labels[j].first << "\" " << layoutText(b);
            }
        }
    }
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

namespace lumo::producttest {
namespace {

// A window the editor opens: the view that opens it and the parameters of its "popup-toggle".
struct LayoutPopup {
    CObject* owner;
    CObject::CAttributeMap params;
    std::string key; // tag and parameters: one window opened once
};

std::string layoutPopupKey(const CObject::CAttributeMap& params)
{
    std::string key;
    for (auto it = params.begin(); it != params.end(); ++it)
        key += str(it.key()) + "=" + str(it.value().getString()) + ";";
    return key;
}

// Every "popup-toggle" a view command of the tree runs with a window tag in its parameters: what
// a press of each button opening a window would open.
void layoutCollectPopups(CObject* object, std::vector<LayoutPopup>& out)
{
    if (object->getTag() == "ui:view-command" && object->getStringAttribute(CString("run-event")) == "popup-toggle") {
        CObject* view = object->getParent();
        const CString target = object->getStringAttribute(CString("run-event-target"));
        CObject* owner = target.isEmpty() || target == "." ? view : view->findObject(target);
        const CString holderPath = object->getStringAttribute(CString("run-event-params"));
        CObject* holder = holderPath.isEmpty() ? nullptr : object->findObject(holderPath);
        if (owner != nullptr && holder != nullptr && !holder->getStringAttribute(CString("popup-tag")).isEmpty()) {
            LayoutPopup popup{owner, {}, {}};
            popup.params[CString("popup-tag")] = holder->getStringAttribute(CString("popup-tag"));
            for (int i = 0; i < holder->getChilds().getCount(); ++i) {
                CObject* data = holder->getChilds()[i].get();
                if (data->getTag() == "ui:param-data")
                    popup.params[data->getStringAttribute(CString("attr"))] =
                        data->getStringAttribute(CString("value"));
            }
            popup.key = layoutPopupKey(popup.params);
            popup.params[CString("is-popup-toggle-always-create")] = 1;
            out.push_back(popup);
        }
    }
    for (int i = 0; i < object->getChilds().getCount(); ++i)
        layoutCollectPopups(object->getChilds()[i].get(), out);
}

// The root views below object that are windows.
void layoutCollectWindows(CObject* object, std::vector<CObject*>& out)
{
    for (int i = 0; i < object->getChilds().getCount(); ++i) {
        CObject* child = object->getChilds()[i].get();
        if (child->getBoolAttribute(CString("is-root-view")))
            out.push_back(child);
        layoutCollectWindows(child, out);
    }
}

class EveryWindowLayout : public ProductEditorTree {
protected:
    // The main window at the scale, its cut texts first, then those of every window its buttons
    // open, and of every window those open in turn, each opened alone and closed again.
    std::vector<std::string> cutTextsAt(const char* scale)
    {
        AppDataLocal.setString(CString("ui-scale"), CString(scale), nullptr);
        std::vector<std::string> lines;
        if (!openEditor())
            return {"the editor did not open"};
        frame(4);
        CObject* main = editor->findObject(CString("ui.main-window"));
        if (main == nullptr)
            return {"no main window"};
        for (const std::string& line : cuttexts::cutTextLines(main))
            lines.push_back(std::string(scale) + " main window: " + line);
        std::vector<std::string> opened;
        walk(main, scale, 0, opened, lines);
        // The windows views make by their own tags rather than by a command.
        CObject::CAttributeMap message;
        message[CString("popup-tag")] = CString("ui:win-error-message");
        message[CString("title-message")] = CString("Unsupported file or file read error.");
        CObject::CAttributeMap keyboard;
        keyboard[CString("popup-tag")] = CString("ui:virtual-keyboard");
        CObject::CAttributeMap digits;
        digits[CString("popup-tag")] = CString("ui:virtual-keyboard-digital");
        CObject::CAttributeMap frequencies;
        frequencies[CString("popup-tag")] = CString("ui:virtual-keyboard-freq");
        for (CObject::CAttributeMap* params : {&message, &keyboard, &digits, &frequencies}) {
            LayoutPopup popup{main, *params, layoutPopupKey(*params)};
            popup.params[CString("is-popup-toggle-always-create")] = 1;
            check(popup, scale, 0, opened, lines);
        }
        windowsChecked = opened.size();
        closeEditor();
        return lines;
    }

    void walk(CObject* window, const char* scale, int depth, std::vector<std::string>& opened,
              std::vector<std::string>& lines)
    {
        std::vector<LayoutPopup> popups;
        layoutCollectPopups(window, popups);
        for (const LayoutPopup& popup : popups)
            if (std::find(opened.begin(), opened.end(), popup.key) == opened.end())
                check(popup, scale, depth, opened, lines);
    }

    // Opens the popup, lists its cut texts, walks what it opens (three windows deep at most) and
    // closes it.
    void check(const LayoutPopup& popup, const char* scale, int depth, std::vector<std::string>& opened,
               std::vector<std::string>& lines)
    {
        opened.push_back(popup.key);
        // Some windows go under another view than the one that opens them (the spectrum settings
        // under the main window): the new window is found in the whole tree.
        std::vector<CObject*> before;
        layoutCollectWindows(editor, before);
        CObject::CAttributeMap params = popup.params;
        const long error = popup.owner->runEvent(CString("popup-toggle"), params);
        if (error != 0) {
            lines.push_back(std::string(scale) + " " + popup.key + " does not open");
            echoErrorChain(error);
            return;
        }
        frame(6);
        std::vector<CObject*> after;
        layoutCollectWindows(editor, after);
        CObject* window = nullptr;
        for (CObject* candidate : after)
            if (std::find(before.begin(), before.end(), candidate) == before.end())
                window = candidate;
        if (window == nullptr) {
            lines.push_back(std::string(scale) + " " + popup.key + " opens no window");
            return;
        }
        for (const std::string& line : cuttexts::cutTextLines(window))
            lines.push_back(std::string(scale) + " " + str(window->getStringAttribute(CString("title"))) + ": " + line);
        if (depth < 3)
            walk(window, scale, depth + 1, opened, lines);
        if (const long closing = window->runEvent(CString("close-window")))
            echoErrorChain(closing);
        frame(4);
    }

    size_t windowsChecked = 0;
};

// Every window and pop-up the editor opens, from the main window down through the windows it
// opens (settings, colour editor, the preset windows and their confirmations, spectrum settings,
// What's new, the drop-down lists, the copy window, keyboards, the message windows), shows each
// caption and one-line text whole at 100 % and at 150 %: "Set as Default" on its confirmation
// button, "Second spectrum" in the spectrum settings.
TEST_F(EveryWindowLayout, EveryWindowAndPopUpShowsItsTextsWholeAtBothScales)
{
    for (const char* scale : {"1.0", "1.5"}) {
        SCOPED_TRACE(scale);
        EXPECT_EQ(cutTextsAt(scale), std::vector<std::string>());
        // The walk reached the windows: settings, preset manager, both preset windows, colour
        // editor, spectrum settings, What's new, four confirmations, the message windows, the
        // drop-downs, the copy window and the keyboards.
        EXPECT_GE(windowsChecked, 20u);
    }
    for (const std::string& line : console.lines)
        for (const char* complaint : {"Run-time template '' does not exist", "Target object not found", "Range not found"})
            EXPECT_EQ(line.find(complaint), std::string::npos) << line;
}

} // namespace
} // namespace lumo::producttest
