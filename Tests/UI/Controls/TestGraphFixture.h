/*
 * Builds a small object tree in which a graph, a grid or a Nyquist marker can be created, prepared
 * and drawn without the product's window. SetUp registers the object types first, then makes the
 * time source, palette, ranges, group selector, evaluator, root view and surface, because the
 * attributes given to later objects name the earlier ones. A test then calls makeGraph(),
 * makeGrid() or makeMarker(), each of which lays the root out, and calls prepare() before it reads
 * positions or pixels. After a change of time, advance() moves the clock and lets the window
 * manager read it. TearDown takes the palette resource and the type registrations back out, so
 * each test starts from its own.
 */
#pragma once
// The equalizer's graph wired as the product wires it: the evaluator of the filter-response
// fixture (the product's generators and band parameters on the real engine side), the
// equalizer's two ranges (20 to 16000 Hz logarithmic, -9 to 9 dB linear), a group selector, a
// surface standing in for the equalizer surface, and the graph in a root view with a palette of
// known greys and the product's brush widths. Time is the window manager's, moved by the test.
#include "BrushTestSupport.h"
#include "CBrushSet.h"
#include "CGraph.h"
#include "CGraphLogLines.h"
#include "CGraphSampleRate.h"
#include "CMinMax.h"
#include "CUpdateTimer.h"
#include "CWindowSharedData.h"
#include "FilterResponseFixture.h"
#include "GraphicSetHelpers.h"
#include "ViewTestSupport.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace lumo::graphtest {

using namespace bridgetest;

// Greys of the graph palette, by colour name.
constexpr unsigned char GraphBackground = 9;
// The six greys differ from one another, so a pixel's value tells which colour name drew it. The
// alternate colours share the grey of their main colour and cannot be told apart.
constexpr unsigned char GraphCurrent = 200;
constexpr unsigned char GraphSummary = 250;
constexpr unsigned char GraphWeighted = 100;
constexpr unsigned char GraphGrid = 120;
constexpr unsigned char GraphMarker = 60;

// The equalizer surface as the graph sees it: colorized or not, spectrum positions of i / 10,
// a selection list set by the test, and a record of what it read back after each rebuild.
class CGraphTestSurface : public CControlSurfaceExtern {
public:
    static CObject* create() { return new CGraphTestSurface; }
    bool canScalePoint(CUIParam*, int) override { return true; }
    bool getIsColorizedBandsEnable() const override { return colorized; }
    // Index 3 gives 0.3, index 12 is capped at 1.0, and a negative index gives 0.0.
    double getPointSpectrumPos(int index) override { return index < 0 ? 0.0 : std::min(index / 10.0, 1.0); }
    // Returns true only when the list differs from the caller's. With selection {1} and current 3
    // the list becomes {1, 3}: the first call on an empty list returns true, and a repeated call
    // returns false and leaves both lists untouched. Order counts, so {3, 1} would be a change.
    bool getSelectedPointIndices(int current, CArray<int, 32>& currentList, CArray<int, 32>& previousList) override
    {
        CArray<int, 32> next;
        for (int i : selection)
            next.add(i);
        if (current >= 0 && next.find(current) < 0)
            next.add(current);
        // Starting from the equal counts keeps the loop from reading past the end of a shorter
        // currentList.
        bool same = next.getCount() == currentList.getCount();
        for (int i = 0; same && i < next.getCount(); ++i)
            same = next[i] == currentList[i];
        if (same)
            return false;
        // The old list must be saved before the next line overwrites it.
        previousList = currentList;
        currentList = next;
        return true;
    }
    // The call is counted and the graph read before the failure flag is looked at, so a refused
    // rebuild still shows up in rebuilds and summaryMiddle.
    long updateGraphs() override
    {
        ++rebuilds;
        // Finds the graph by the name makeGraph() gives it. If there is none, summaryMiddle and
        // summaryFound keep the values of the previous call.
        if (auto* graph = dynamic_cast<CGraph*>(findObject(CString("^graph"))))
            summaryMiddle = graph->getValueAtPosition(0.5, -1.0, -1, &summaryFound);
        return failure ? createErrorCode(0, CString("Tests/UI/Controls/TestGraphFixture"), 1, getFullName(),
                                         CString("@test_surface Surface refused the curves."))
                       : 0;
    }

    bool colorized = false;
    bool failure = false;
    std::vector<int> selection;
    int rebuilds = 0;
    double summaryMiddle = 0.0;
    bool summaryFound = false;
};

// The graph with a brush set of the product's widths, which the product gives it by name.
class CGraphUnderTest : public CGraph {
public:
    static CObject* create() { return new CGraphUnderTest; }
    void useBrushes(const CBrushSet* set) { brushSet = set; }
};

class GraphTest : public FilterResponseTest {
protected:
    // The tables are static, so they outlast each fixture object and are shared by the tests of
    // the process. SetUp uses slots 0 to 8, one per type; a tenth type needs a larger array.
    static CObjectHandlers& graphHandlers(int which)
    {
        static CObjectHandlers tables[9];
        return tables[which];
    }

    void SetUp() override
    {
        FilterResponseTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so this one has to
        // stop by itself.
        if (HasFatalFailure())
            return;
        fill(0, CWindowSharedData::Tag, &CWindowSharedData::create, &CObject::registerHandlers);
        fill(1, CView::Tag, &CView::create, &CView::registerHandlers);
        fill(2, "test:palette-object", &viewtest::CTestPaletteObject::create, &CObject::registerHandlers);
        fill(3, CMinMax::Tag, &CMinMax::create, &CMinMax::registerHandlers);
        // The graph's own tag creates the derived class here, which the cast in makeGraph() relies
        // on.
        fill(4, CGraph::Tag, &CGraphUnderTest::create, &CGraph::registerHandlers);
        fill(5, "test:graph-surface", &CGraphTestSurface::create, &CView::registerHandlers);
        fill(6, CGraphLogLines::Tag, &CGraphLogLines::create, &CGraphLogLines::registerHandlers);
        fill(7, CGraphSampleRate::Tag, &CGraphSampleRate::create, &CGraphSampleRate::registerHandlers);
        fill(8, CUpdateTimer::Tag, &CUpdateTimer::create, &CUpdateTimer::registerHandlers);
        manager = dynamic_cast<CWindowSharedData*>(addInitialised(ui, CWindowSharedData::Tag, "window-shared-data", {}));
        ASSERT_NE(manager, nullptr);
        ASSERT_EQ(manager->updateTime(), 0);
        // Every colour that makeGraph(), makeGrid() and makeMarker() refer to with a leading slash
        // needs an entry here. The count written below follows the size of this list.
        const std::vector<std::pair<const char*, unsigned char>> greys = {
            {"Default", GraphBackground},      {"Panel", GraphBackground},          {"Disabled", GraphBackground},
            {"DisabledText", GraphBackground}, {"GraphCurrentLines", GraphCurrent}, {"GraphCurrentAltLines", GraphCurrent},
            {"GraphSummaryLines", GraphSummary}, {"GraphSummaryAltLines", GraphSummary},
            {"GraphWeightedLines", GraphWeighted}, {"GraphLines", GraphGrid},       {"ActionError", GraphMarker}};
        paletteBytes = gfxtest::Writer().i32(1).i32(static_cast<int>(greys.size()));
        for (const auto& [name, grey] : greys)
            paletteBytes.str(name).f64(1.0).raw(gfxtest::Bytes(CColor::TableBytes, grey));
        paletteBytes.i32(0);
        // paletteBytes is a member and not a local, so the bytes stay in place until TearDown
        // erases the entry.
        CResourceReader::addMemoryResource(CString("plt/graph-theme"), paletteBytes.bytes.data(),
                                           static_cast<int>(paletteBytes.bytes.size()));
        CObject* palettes = addInitialised(CObject::SharedObject.get(), "test:plain", "pal", {});
        auto* theme = dynamic_cast<viewtest::CTestPaletteObject*>(
            addInitialised(palettes, "test:palette-object", "graph-theme", {}));
        ASSERT_NE(theme, nullptr);
        CAttribute file;
        file = CString("plt/graph-theme");
        ASSERT_EQ(firstLine(theme->attrFile(file)), "");
        for (const uitest::BrushShape& shape : uitest::ProductBrushes)
            brushes.addBrush(uitest::makeBrush(shape.width, shape.stampSize).release());
        // The upper end is 800 times the lower, so a frequency f lies at ln(f / 20) / ln(800). For
        // 1000 Hz that is 3.912 / 6.685 = 0.585, which is column 149 of 0 to 255.
        freqRange = dynamic_cast<CMinMax*>(addInitialised(
            ui, CMinMax::Tag, "eq-freq-range", {{"min", "20"}, {"max", "16000"}, {"is-log", "true"}, {"scale-power", "1"}}));
        // 18 dB over the root's 128 rows make about 7.1 rows per dB, with 0 dB at 64; +6 dB lies
        // near row 21.
        gainRange = dynamic_cast<CMinMax*>(addInitialised(
            ui, CMinMax::Tag, "eq-gain-range", {{"min", "-9"}, {"max", "9"}, {"is-log", "false"}, {"scale-power", "1"}}));
        ASSERT_NE(freqRange, nullptr);
        ASSERT_NE(gainRange, nullptr);
        selector = dynamic_cast<CParamGroupSelector*>(
            addInitialised(ui, CParamGroupSelector::Tag, "groupsel", {{"interface-client", "ui.interface-client"}}));
        ASSERT_NE(selector, nullptr);
        response = makeResponse();
        ASSERT_NE(response, nullptr);
        // 256 by 128 pixels are exactly two sectors side by side, with their border at x = 128.
        root = dynamic_cast<CView*>(addInitialised(
            ui, CView::Tag, "eq", {{"is-root-view", "true"}, {"palette", "graph-theme"}, {"width", "256"}, {"height", "128"}}));
        ASSERT_NE(root, nullptr);
        // The name must stay "control-surface", since makeGraph() points the graph at
        // "^control-surface".
        surface = dynamic_cast<CGraphTestSurface*>(addInitialised(
            root, "test:graph-surface", "control-surface", {{"placement", "overlay"}, {"width", "100%"}, {"height", "100%"}}));
        ASSERT_NE(surface, nullptr);
        console.take();
    }

    // The base teardown runs while the palette and creators are still registered. If SetUp stopped
    // early, tags holds only the types filled so far, and only those are erased.
    void TearDown() override
    {
        FilterResponseTest::TearDown();
        CResourceReader::MemoryResList.erase(CString("plt/graph-theme"));
        for (const char* tag : tags)
            CObject::Creators.erase(CString(tag));
    }

    void fill(int which, const char* tag, CObject* (*create)(), void (*registerFn)(CObjectHandlers&))
    {
        CObjectHandlers& table = graphHandlers(which);
        // The static table is still filled when a later test comes here, so the handlers are
        // registered just once, while the creator is entered anew for each test.
        if (table.attrHandlers.isEmpty() && table.eventHandlers.isEmpty())
            registerFn(table);
        creator(tag, create, &table);
        tags.push_back(tag);
    }

    // The graph over the root's full area, with the product's settings and those given (which
    // replace them).
    CGraphUnderTest* makeGraph(std::vector<std::pair<const char*, const char*>> more = {})
    {
        std::vector<std::pair<const char*, const char*>> attrs = {
            {"placement", "overlay"}, {"width", "100%"}, {"height", "100%"},
            {"brush-size-current", "1.5"}, {"brush-size-summary", "2.25"}, {"brush-size-weighted", "1.5"},
            {"colorized-bands-opacity", "0.5"}, {"colorized-bands-opacity-damping", "0.0"},
            {"fade-time", "0.1"}, {"current-graph", "-1"}, {"summary-alt-group", "-1"},
            {"is-empty-filter-response-shown", "true"}, {"is-use-weights", "false"},
            {"current-color", "/GraphCurrentLines"}, {"current-alt-color", "/GraphCurrentAltLines"},
            {"summary-color", "/GraphSummaryLines"}, {"summary-alt-color", "/GraphSummaryAltLines"},
            {"weighted-color", "/GraphWeightedLines"}, {"line-color", "/GraphLines"},
            {"control-surface", "^control-surface"}, {"filter-response", "ui.filter-response"},
            {"group-selector", "ui.groupsel"}, {"min-max-freq", "ui.eq-freq-range"}, {"min-max-gain", "ui.eq-gain-range"}};
        // Keys are compared as text. A known key such as "current-graph" has its value replaced,
        // and one without a default, such as "is-glued-mode", is appended.
        for (const auto& [key, value] : more) {
            bool replaced = false;
            for (auto& entry : attrs)
                if (std::string(entry.first) == key) {
                    entry.second = value;
                    replaced = true;
                }
            if (!replaced)
                attrs.emplace_back(key, value);
        }
        CObject::CAttributeMap map;
        for (const auto& [key, value] : attrs)
            map[CString(key)] = CString(value);
        CObject* made = nullptr;
        const long error = root->createChild(made, CString(CGraph::Tag), CString("graph"), false, nullptr, &map);
        // A function that returns a value cannot use ASSERT, so a failure is recorded and the
        // result may be null; callers check it.
        EXPECT_EQ(firstLine(error), "");
        auto* graph = dynamic_cast<CGraphUnderTest*>(made);
        if (graph != nullptr)
            graph->useBrushes(&brushes);
        layout();
        return graph;
    }

    // The product's grid over the root's full area with the attributes given.
    CGraphLogLines* makeGrid(std::vector<std::pair<const char*, const char*>> attrs)
    {
        CObject::CAttributeMap map;
        for (const auto& [key, value] : std::vector<std::pair<const char*, const char*>>{
                 {"placement", "overlay"}, {"width", "100%"}, {"height", "100%"}, {"line-color", "/GraphLines"}})
            map[CString(key)] = CString(value);
        // Written after the defaults, so a given attribute replaces the default of the same key.
        // No range is set by default, and a grid without one has nothing to draw.
        for (const auto& [key, value] : attrs)
            map[CString(key)] = CString(value);
        CObject* made = nullptr;
        EXPECT_EQ(firstLine(root->createChild(made, CString(CGraphLogLines::Tag), CString("grid"), false, nullptr, &map)), "");
        layout();
        return dynamic_cast<CGraphLogLines*>(made);
    }

    // The product's Nyquist marker over the root's full area, on the equalizer's frequency range.
    CGraphSampleRate* makeMarker()
    {
        auto* marker = dynamic_cast<CGraphSampleRate*>(addInitialised(
            root, CGraphSampleRate::Tag, "marker",
            {{"placement", "overlay"}, {"width", "100%"}, {"height", "100%"}, {"sample-rate-color", "/ActionError"},
             {"sample-rate-monitor", "ui.sample-rate-monitor"}, {"min-max-freq", "ui.eq-freq-range"}}));
        layout();
        return marker;
    }

    void layout()
    {
        const long error = root->updateDelayedOperations();
        EXPECT_EQ(firstLine(error), "");
    }

    // Moves the editor clock on.
    void advance(double seconds)
    {
        // Adding 0.5 before the cast rounds to the nearest millisecond instead of cutting off:
        // 0.0006 s becomes 1 ms. The value must not be negative, as the result is unsigned.
        clock.advanceMs(static_cast<uint64_t>(seconds * 1000.0 + 0.5));
        ASSERT_EQ(manager->updateTime(), 0);
    }

    // Runs what the event bridge has queued, without moving the clock.
    void pumpEvents()
    {
        // The second pass gives events queued by handlers during the first a chance to run.
        loop.pump();
        loop.pump();
    }

    // Each call passes a new frame number, starting at 1, so the view takes it for a new frame.
    // The result is false when the view has nothing to draw.
    bool prepare(CView* view) { return view->getIsPrepareDraw(++frame); }

    static long setInt(CObject* object, const char* name, int value)
    {
        return object->setAttribute(CString(name), CString(std::to_string(value).c_str()), true);
    }

    // The gain factor of a level in dB, as the product's gain converter gives it to the designers.
    static double factorOf(double dB) { return std::pow(10.0, dB / 20.0); }

    gfxtest::Writer paletteBytes;
    // Lives until after TearDown, so the pointer handed to a graph by useBrushes() holds for the
    // whole test.
    CBrushSet brushes;
    // These pointers are null until SetUp reaches them, and the fixture does not delete what they
    // point to.
    CWindowSharedData* manager = nullptr;
    CMinMax* freqRange = nullptr;
    CMinMax* gainRange = nullptr;
    CParamGroupSelector* selector = nullptr;
    CFilterResponse* response = nullptr;
    CView* root = nullptr;
    CGraphTestSurface* surface = nullptr;
    int frame = 0;
    std::vector<const char*> tags;
};

} // namespace lumo::graphtest
