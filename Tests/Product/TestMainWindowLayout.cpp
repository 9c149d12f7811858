// The product's main window as its description lays it out on a real editor: the window's size,
// panels side by side inside it (a panel over another steals its input), the places the host
// tests press, and a log free of names the description lacks.
#include "ProductEditorTree.h"

#include "../Host/MainWindowBoxes.h"
#include "CView.h"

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
    for (const auto& placed : dravelhost::test::mainwindow::Placed) {
        SCOPED_TRACE(placed.path);
        auto* view = find<CView>(("ui.main-window." + std::string(placed.path)).c_str());
        ASSERT_NE(view, nullptr);
        const CRectangle& area = view->getLayoutRect();
        EXPECT_EQ(area.x, placed.box.left);
        EXPECT_EQ(area.y, placed.box.top);
        EXPECT_EQ(area.width, placed.box.width);
        EXPECT_EQ(area.height, placed.box.height);
    }
    for (const auto& knob : dravelhost::test::mainwindow::Knobs) {
        SCOPED_TRACE(knob.name);
        auto* view = find<CView>(("ui.main-window.knob-panel." + std::string(knob.name)).c_str());
        ASSERT_NE(view, nullptr);
        const CRectangle& area = view->getLayoutRect();
        EXPECT_EQ(area.x, knob.box.left);
        EXPECT_EQ(area.y, knob.box.top);
        EXPECT_EQ(area.width, knob.box.width);
        EXPECT_EQ(area.height, knob.box.height);
    }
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

} // namespace
} // namespace lumo::producttest
