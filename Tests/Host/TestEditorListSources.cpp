// The editor's list sources and the plug-in control on the product's engine, in the probed product
// bundle: routing-label lists rebuilt once per real routing change, A/B twice bringing back the
// values and the undo history, a default preset written by another instance reaching this engine,
// shared banks written on another thread reaching the quick preset menu on the UI thread, and the
// menu reading the shared banks when it is first opened, not when the editor opens.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "ProductControlsTest.h"

#include "CAudioPreset.h"
#include "CAudioPresetBank.h"
#include "CMemoryReader.h"
#include "CWriteSeqBuffer.h"
#include "MainLoop.h"
#include "MainWindowBoxes.h"
#include "bundle/ListProbe.h"
#include "bundle/ProductProbe.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace dravelhost::test {
namespace {

using namespace lumo;
using ListSourceLines = std::vector<std::string>;

constexpr const char* ListSourcesMenu = "ui.main-window.title-frame.button-popup-presets-quick.dynlist-presets";
constexpr const char* ListSourcesControl = "ui.plugin-control";
// A parameter the main window's reverb switch writes: its undo history is the engine's.
constexpr const char* ListSourcesReverbParam = "ui.main-window.cabinet-panel.reverb-enable.ui-param-activity";

class EditorListSources : public ProductControlsTest {
protected:
    EditorListSources() : ProductControlsTest("dravel-list-sources", DRAVEL_TEST_PRODUCT_PROBE_BUNDLE) { }

    HostEffectGUI* editor() { return session->instance()->editor(); }

    void watch(const std::string& sender, const char* event)
    {
        auto proc = fixtureEntry<DravelListWatchProc>(DRAVEL_LIST_WATCH);
        ASSERT_TRUE(proc != nullptr && proc(editor(), sender.c_str(), event)) << sender << " " << event;
    }
    DravelListHeard heard(const std::string& sender, const char* event)
    {
        DravelListHeard out;
        auto proc = fixtureEntry<DravelListHeardProc>(DRAVEL_LIST_HEARD);
        EXPECT_TRUE(proc != nullptr && proc(editor(), sender.c_str(), event, &out)) << sender << " " << event;
        return out;
    }
    ListSourceLines items(const std::string& path, int listId = 0)
    {
        static char text[16384];
        text[0] = 0;
        auto proc = fixtureEntry<DravelListItemsProc>(DRAVEL_LIST_ITEMS);
        EXPECT_TRUE(proc != nullptr && proc(editor(), path.c_str(), listId, text, sizeof text)) << path;
        ListSourceLines out;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
            out.push_back(line);
        return out;
    }
    // Written into the bundle's local application data on a thread of the bundle's own.
    void storeOnAnotherThread(const char* key, const char* tag, const std::vector<unsigned char>& bytes)
    {
        auto proc = fixtureEntry<DravelListStoreProc>(DRAVEL_LIST_STORE);
        ASSERT_TRUE(proc != nullptr && proc(key, tag, bytes.data(), static_cast<int>(bytes.size()))) << key;
    }
    void create(const char* parent, const char* tag, const char* name, const std::string& attrs)
    {
        auto proc = fixtureEntry<DravelListCreateProc>(DRAVEL_LIST_CREATE);
        ASSERT_TRUE(proc != nullptr && proc(editor(), parent, tag, name, attrs.c_str())) << name;
    }
    void runEvent(const char* path, const char* event)
    {
        auto proc = fixtureEntry<DravelProductRunEventProc>(DRAVEL_PRODUCT_RUN_EVENT);
        ASSERT_TRUE(proc != nullptr && proc(editor(), path, event, "")) << path << " " << event;
    }
    void setReal(const std::string& path, double value)
    {
        auto proc = fixtureEntry<DravelProductSetParamRealProc>(DRAVEL_PRODUCT_SET_PARAM_REAL);
        ASSERT_TRUE(proc != nullptr && proc(editor(), path.c_str(), value)) << path;
    }
    DravelProductParamState param(const char* path)
    {
        DravelProductParamState state;
        auto proc = fixtureEntry<DravelProductParamProc>(DRAVEL_PRODUCT_PARAM);
        EXPECT_TRUE(proc != nullptr && proc(editor(), path, &state)) << path;
        EXPECT_EQ(state.found, 1) << path;
        return state;
    }

    // The preset an instance's state chunk carries, as its plain stream bytes.
    static std::vector<unsigned char> presetBytesOf(HostedInstance& instance)
    {
        std::vector<unsigned char> chunk;
        EXPECT_TRUE(instance.saveState(chunk));
        CMemoryReader reader(chunk.data(), static_cast<int>(chunk.size()));
        CBuffer<unsigned char, 48> plain;
        EXPECT_EQ(reader.readCompressedData(plain, CAudioPreset::FileTag), 0);
        return std::vector<unsigned char>(plain.getPtr(), plain.getPtr() + plain.getCapacity());
    }
    static void setText(HostedInstance& instance, const char* id, const char* text)
    {
        double value = -1.0;
        ASSERT_EQ(instance.parameters()->GetParameterValueFromString(id, &value, text), 0) << id << " " << text;
        ASSERT_EQ(instance.parameters()->UpdateParameterNormalizedValue(id, value, lumo::UpdateSourceAutomation), 0)
            << id;
    }
    std::vector<std::string> shownOf(const std::vector<const char*>& ids)
    {
        std::vector<std::string> out;
        for (const char* id : ids)
            out.push_back(shown(session->instance()->parameters(), id));
        return out;
    }
};

// ---- Routing labels ----

struct ListSourcesRoutingCase {
    const char* name;
    const char* mode;
    const char* showAll;
    ListSourceLines defaults;       // the stereo product as it starts
    ListSourceLines afterGrouping;  // channel C moved to group 4, which the engine names "G-5"
    ListSourceLines afterRouting;   // then input L onto channel D beside R
};

const ListSourcesRoutingCase ListSourcesRoutingCases[] = {
    {"routing-full", "full", "false", {"L[SUP]C[/SUP]", "R[SUP]D[/SUP]"}, {"R[SUP]D[/SUP]"}, {"(L+R)[SUP]D[/SUP]"}},
    {"routing-full-all", "full", "true", {"L[SUP]C[/SUP]", "R[SUP]D[/SUP]"}, {"L[SUP]C[/SUP]", "R[SUP]D[/SUP]"},
     {"(L+R)[SUP]D[/SUP]"}},
    {"routing-channels", "active-channels", "false", {"C", "D"}, {"D"}, {"D"}},
    {"routing-names", "active-channel-names", "false", {"L", "R"}, {"R"}, {"L", "R"}},
    {"routing-groups", "active-groups", "false", {"STEREO;1"}, {"STEREO;1", "G-5;5"}, {"STEREO;1", "G-5;5"}},
    {"routing-groups-channels", "active-groups-with-channels", "false", {"STEREO;1"}, {"STEREO;1", "G-5;5"},
     {"STEREO;1"}},
    {"routing-group-per-channel", "active-group-per-channel", "false", {"0", "0"}, {"-1", "0"}, {"-1", "0"}},
};

std::string listSourcesRoutingAttrs(const char* mode, const char* showAll)
{
    return std::string("mode=audio-routing-labels;add-empty-value=false;is-add-manual-items=false;max-capacity=0;"
                       "separator-char=;is-hide-reserve=true;ui-param-tag=ui:ui-param;bridge=;"
                       "group-selector=ui.groupsel;format=;format-id=none;min-value=;max-value=;value-count=0;"
                       "routing-label-show-all-groups=") +
           showAll + ";is-enum-index-mode=false;enum-min-index=-1;enum-max-index=-1;routing-label-mode=" + mode +
           ";routing-label-disable-current=false;group-color-swatch=";
}

// Each list is written out as the description writes the spectrum's routing lists, beside the
// editor's own. The routing is changed through the engine by the UI params of one more list, the
// writer, so the lists under test hear it only through the engine's answer. A real change is one
// "values-changed" per list; a change that leaves a list's items as they were sends it nothing.
TEST_F(EditorListSources, RoutingChangesRebuildEachRoutingListWithOneValuesChanged)
{
    for (const ListSourcesRoutingCase& c : ListSourcesRoutingCases)
        create("ui", "ui:value-list", c.name, listSourcesRoutingAttrs(c.mode, c.showAll));
    create("ui", "ui:value-list", "routing-writer", listSourcesRoutingAttrs("full", "true"));
    session->advanceFrames(4);
    for (const ListSourcesRoutingCase& c : ListSourcesRoutingCases) {
        EXPECT_EQ(items(std::string("ui.") + c.name), c.defaults) << c.name;
        watch(std::string("ui.") + c.name, "values-changed");
    }

    setReal("ui.routing-writer.ui-param-grouping", 4.0);
    session->advanceFrames(4);
    for (const ListSourcesRoutingCase& c : ListSourcesRoutingCases) {
        const std::string path = std::string("ui.") + c.name;
        EXPECT_EQ(items(path), c.afterGrouping) << c.name;
        EXPECT_EQ(heard(path, "values-changed").count, c.afterGrouping == c.defaults ? 0 : 1) << c.name;
    }

    std::map<std::string, int> before;
    for (const ListSourcesRoutingCase& c : ListSourcesRoutingCases)
        before[c.name] = heard(std::string("ui.") + c.name, "values-changed").count;
    setReal("ui.routing-writer.ui-param-in-routing", 2.0);
    session->advanceFrames(4);
    for (const ListSourcesRoutingCase& c : ListSourcesRoutingCases) {
        const std::string path = std::string("ui.") + c.name;
        EXPECT_EQ(items(path), c.afterRouting) << c.name;
        EXPECT_EQ(heard(path, "values-changed").count - before[c.name], c.afterRouting == c.afterGrouping ? 0 : 1)
            << c.name;
    }
}

// ---- A/B ----

// Two switches set in A; the first A/B click makes B a copy (values and history); a third switch
// set in B; the second click brings back A's values and A's undo history exactly, and the third
// B's, with B's extra step.
TEST_F(EditorListSources, ABTwiceRestoresTheValuesAndTheUndoHistory)
{
    const std::vector<const char*> ids = {"RevEnab", "GatEnab", "CabEnab"};
    click(mainwindow::ReverbSwitch);
    click(mainwindow::GateSwitch);
    const std::vector<std::string> valuesA = shownOf(ids);
    const DravelProductParamState historyA = param(ListSourcesReverbParam);
    ASSERT_GE(historyA.undoEntries, 3) << "the start and two steps";

    click(mainwindow::ABButton);
    EXPECT_EQ(shownOf(ids), valuesA) << "the first swap changes nothing";
    const DravelProductParamState copied = param(ListSourcesReverbParam);
    EXPECT_EQ(copied.undoEntries, historyA.undoEntries);
    EXPECT_EQ(copied.undoPosition, historyA.undoPosition);
    EXPECT_STREQ(copied.lastUndo, historyA.lastUndo);

    click(mainwindow::CabinetSwitch);
    const std::vector<std::string> valuesB = shownOf(ids);
    const DravelProductParamState historyB = param(ListSourcesReverbParam);
    ASSERT_NE(valuesB, valuesA);
    ASSERT_EQ(historyB.undoEntries, historyA.undoEntries + 1);

    click(mainwindow::ABButton);
    EXPECT_EQ(shownOf(ids), valuesA);
    const DravelProductParamState backA = param(ListSourcesReverbParam);
    EXPECT_EQ(backA.undoEntries, historyA.undoEntries);
    EXPECT_EQ(backA.undoPosition, historyA.undoPosition);
    EXPECT_STREQ(backA.lastUndo, historyA.lastUndo);

    click(mainwindow::ABButton);
    EXPECT_EQ(shownOf(ids), valuesB);
    const DravelProductParamState backB = param(ListSourcesReverbParam);
    EXPECT_EQ(backB.undoEntries, historyB.undoEntries);
    EXPECT_EQ(backB.undoPosition, historyB.undoPosition);
    EXPECT_STREQ(backB.lastUndo, historyB.lastUndo);
}

// ---- The default preset ----

// Another instance of the product in this process stores its state as the user's default while
// this editor is open, as its preset manager does, from a thread of its own: after the UI thread
// pumps, a reset of this engine lands on that preset, so the engine was sent "set-default-preset".
// A damaged block written afterwards sends nothing: the reset still lands on the first one.
TEST_F(EditorListSources, ADefaultPresetWrittenByAnotherInstanceReachesThisEngine)
{
    const std::vector<const char*> ids = {"SDryMix", "CabIndx", "OGain"};
    const std::vector<std::string> productDefaults = shownOf(ids);
    const std::vector<std::string> stored = {"30.0", "14", "-4.5"};
    const std::vector<std::string> damagedValues = {"70.0", "20", "3.0"};
    std::vector<unsigned char> storedBytes;
    std::vector<unsigned char> damagedBytes;
    {
        auto other = makeInstance(2);
        for (size_t i = 0; i < ids.size(); ++i)
            setText(*other, ids[i], stored[i].c_str());
        storedBytes = presetBytesOf(*other);
        for (size_t i = 0; i < ids.size(); ++i)
            setText(*other, ids[i], damagedValues[i].c_str());
        damagedBytes = presetBytesOf(*other);
        damagedBytes.resize(damagedBytes.size() - 3);
    }
    ASSERT_NE(productDefaults, stored);

    // The reset before any default is stored: the product's own defaults.
    setText(*session->instance(), "OGain", "2.0");
    session->advanceFrames(2);
    runEvent(ListSourcesControl, "on-reset");
    session->advanceFrames(2);
    ASSERT_EQ(shownOf(ids), productDefaults);

    // Until the UI thread pumps, the engine keeps the default it had: the control reads the
    // block on its own thread, not on the writer's.
    setText(*session->instance(), "OGain", "2.0");
    storeOnAnotherThread("default-preset", "aprs", storedBytes);
    runEvent(ListSourcesControl, "on-reset");
    EXPECT_EQ(shownOf(ids), productDefaults);
    session->advanceFrames(2);
    EXPECT_EQ(shownOf(ids), productDefaults) << "a new default changes no current value";
    runEvent(ListSourcesControl, "on-reset");
    session->advanceFrames(2);
    EXPECT_EQ(shownOf(ids), stored);

    setText(*session->instance(), "OGain", "2.0");
    storeOnAnotherThread("default-preset", "aprs", damagedBytes);
    session->advanceFrames(2);
    runEvent(ListSourcesControl, "on-reset");
    session->advanceFrames(2);
    EXPECT_EQ(shownOf(ids), stored);
}

// ---- Shared banks ----

std::vector<unsigned char> listSourcesBankBytes(const char* bankName, int presets)
{
    CAudioPresetBank::CBankList banks;
    CAudioPresetBank& bank = banks.add();
    bank.setName(CString(bankName));
    char name[32];
    for (int i = 0; i < presets; ++i) {
        std::snprintf(name, sizeof name, "Drvl:%s %d", bankName, i);
        bank.presets.add().name = CString(name);
    }
    CWriteSeqBuffer out(1 << 12);
    EXPECT_EQ(CAudioPresetBank::exportList(out, banks), 0);
    CBuffer<unsigned char, 48> block;
    out.moveToBuffer(block);
    return std::vector<unsigned char>(block.getPtr(), block.getPtr() + block.getCapacity());
}

// A shared-bank write on another thread reaches the quick preset menu's consumers only when the
// UI thread pumps, and the menu's handlers run there (they see the UI thread's main loop); the
// menu generated meanwhile already shows what is stored, as it reads the store again whenever it
// holds another list. A truncated block written afterwards leaves the menu with the banks it had.
TEST_F(EditorListSources, ASharedBankWriteOnAnotherThreadReachesTheMenuOnTheUIThread)
{
    ASSERT_EQ(items(ListSourcesMenu), (ListSourceLines{"Session Bank", "Factory ROM"}));
    watch(ListSourcesMenu, "dynamic-list-updated");

    storeOnAnotherThread("shared-banks", "alst", listSourcesBankBytes("Stage", 3));
    EXPECT_EQ(heard(ListSourcesMenu, "dynamic-list-updated").count, 0) << "nothing before the UI thread pumps";
    EXPECT_EQ(items(ListSourcesMenu), (ListSourceLines{"Session Bank", "Factory ROM", "Stage"}));
    EXPECT_EQ(heard(ListSourcesMenu, "dynamic-list-updated").count, 0) << "the consumer asking is not told";
    session->advanceFrames(1);
    const DravelListHeard updated = heard(ListSourcesMenu, "dynamic-list-updated");
    EXPECT_EQ(updated.count, 1);
    EXPECT_EQ(updated.loop, static_cast<const void*>(&loop));
    EXPECT_EQ(updated.loop, static_cast<const void*>(MainLoop::current()));
    EXPECT_EQ(updated.onCallingThread, 1);
    EXPECT_EQ(items(ListSourcesMenu), (ListSourceLines{"Session Bank", "Factory ROM", "Stage"}));
    EXPECT_EQ(items(ListSourcesMenu, 3), (ListSourceLines{"Stage 0", "Stage 1", "Stage 2"}));

    std::vector<unsigned char> cut = listSourcesBankBytes("Broken", 4);
    cut.resize(cut.size() - 5);
    storeOnAnotherThread("shared-banks", "alst", cut);
    session->advanceFrames(1);
    EXPECT_EQ(items(ListSourcesMenu), (ListSourceLines{"Session Bank", "Factory ROM", "Stage"}));
    EXPECT_EQ(items(ListSourcesMenu, 3), (ListSourceLines{"Stage 0", "Stage 1", "Stage 2"}));
}

// The shared banks stored before the editor opens: "Stage" of two presets.
class EditorListSourcesOnStore : public EditorListSources {
protected:
    void beforeOpening() override { replaceStore(listSourcesBankBytes("Stage", 2)); }

    // The store's file replaced whole, as another process's write replaces it.
    void replaceStore(const std::vector<unsigned char>& list)
    {
        const std::filesystem::path file = prefs / "user/Quenlor/Audio Plug-Ins/Dravel/shared-banks";
        const std::filesystem::path written = file.string() + ".new";
        apptest::writeFileBytes(written, apptest::compressedBlock(std::string(list.begin(), list.end()),
                                                                  CAudioPresetBank::ListTag));
        std::filesystem::rename(written, file);
    }
    // Appends a bank of that many presets to a list's bytes.
    static std::vector<unsigned char> withBank(std::vector<unsigned char> list, const char* bankName, int presets)
    {
        const std::vector<unsigned char> one = listSourcesBankBytes(bankName, presets);
        list.insert(list.end(), one.begin() + 4, one.end());
        ++list[0];
        return list;
    }
    // A left click at a point of the window in front, settled by the menu's own wait.
    void clickFront(double x, double y) { ProductControlsTest::clickFront(x, y, "wait 300"); }
    double frontHeight() const { return EditorSession::windowSystem().orderedWindows().front()->frame().height / scale; }
};

// The editor opens without reading the shared banks: a bank another process adds after the
// opening is in the menu the first press where the menu's button is drawn opens, as its fourth
// row, and a press on that row opens its presets.
TEST_F(EditorListSourcesOnStore, TheQuickPresetMenuListsWhatIsStoredWhenItFirstOpens)
{
    replaceStore(withBank(listSourcesBankBytes("Stage", 2), "Added", 5));
    session->advanceFrames(2);

    const Box& button = mainwindow::QuickPresets;
    const std::string at = std::to_string(button.centreX() * scale) + " " + std::to_string(button.centreY() * scale);
    run({"move " + at, "frames 1", "press L " + at, "release L " + at, "wait 300"});
    ASSERT_EQ(windowCount(), 2u) << "the menu opened";
    const double menuHeight = frontHeight();
    EXPECT_EQ(items(ListSourcesMenu), (ListSourceLines{"Session Bank", "Factory ROM", "Stage", "Added"}));

    // The rows are 17 units high from 8 below the window's top; the fourth opens the added bank,
    // whose five rows make its window one row taller than the menu's four.
    clickFront(40, 8 + 17 * 3);
    ASSERT_EQ(windowCount(), 3u) << "the added bank's presets opened";
    EXPECT_NEAR(frontHeight() - menuHeight, 17.0, 0.5);
    EXPECT_EQ(items(ListSourcesMenu, 4), (ListSourceLines{"Added 0", "Added 1", "Added 2", "Added 3", "Added 4"}));
}

} // namespace
} // namespace dravelhost::test
