// The quick preset selector on the real engine side: a registry "QPS" over the fixture's
// parameters whose preset name is the "title" parameter, a main list (P1, P2) and a user list
// (P3) in application data. Picks and steps activate presets in the engine and the title
// follows; the drop-down's items and their result attributes; stored lists that change, hold no
// bank or are damaged; preset files loaded and saved, damaged and failing.
#include "CFileReplacer.h"
#include "CQuickPresetSelector.h"
#include "CTextWrapper.h"
#include "TestPresetManagerFixture.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace lumo::presetmanagertest {
namespace {

// Drives a drop-down selector through its events and list calls, and checks both ends of the
// chain: the title value held by the engine and the text on the button. SetUp builds the registry,
// the title bridge and the stored lists, and selector() makes a control that refers to them by
// name. Picks, steps, file events and list writes send work in; settle() follows them so that the
// effects have arrived before they are read. Steps within a test share the "qp-main" and "qp-user"
// keys, so one write is the next one's starting state unless the lists are stored afresh.
class QuickPresetTest : public PresetManagerTest {
protected:
    void SetUp() override
    {
        PresetManagerTest::SetUp();
        CQuickPresetSelector::registerHandlers(selectorHandlers);
        // The handler table is passed by address and is a member of this fixture, so it is filled
        // first and must outlive the selectors made with it.
        creator(CQuickPresetSelector::Tag, &CQuickPresetSelector::create, &selectorHandlers);
        named = dynamic_cast<CAudioParamRegistry*>(addInitialised(
            plugin, "audio:param-registry", "param-registry-q",
            {{"param-collector", "^param-collector"}, {"hierarchy", "plugin.modMain"}, {"id", "QPS"},
             {"preset-name-param", Title}, {"param-undo", "^interface-base"}}));
        // A fatal failure here keeps the test body from running, so tests can rely on the registry
        // being present; TearDown still runs.
        ASSERT_NE(named, nullptr);
        collector->enableRegistries();
        // selector() hands this bridge to the control as "ui.title-bridge"; the names must stay in
        // step.
        bridge("title-bridge", Title);
        // Names are stored with the registry's id in front: "QPS:P1" goes in and the drop-down
        // shows "P1".
        storeBanks({makeBank("Main", {"QPS:P1", "QPS:P2"})}, "qp-main");
        storeBanks({makeBank("User", {"QPS:P3"})}, "qp-user");
        // Drops whatever setup printed, so that a later take() returns messages of the test
        // itself.
        console.take();
    }

    void TearDown() override
    {
        PresetManagerTest::TearDown();
        // The creator table is static and outlives the test, while the handlers registered with it
        // die with the fixture. The entry goes last, after the base teardown.
        CObject::Creators.erase(CString(CQuickPresetSelector::Tag));
    }

    // Creates a selector under the root view from default attributes, with extra ones on top. With
    // withTitle false the control gets no title parameter, which is how the failing and
    // forced-title cases are set up. It may return null after a failed creation, so callers check
    // the result.
    CQuickPresetSelector* selector(const char* name, std::initializer_list<std::pair<const char*, const char*>> extra = {},
                                   bool withTitle = true)
    {
        CObject::CAttributeMap map;
        // An empty "forced-title" switches the replacement off, so by default the button shows
        // preset names as they are, even ones that match "Off*".
        for (const auto& [key, value] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"interface-client", "ui.interface-client"}, {"param-registry", "plugin.param-registry-q"},
                 {"store-name", "qp-main"}, {"store-name-user", "qp-user"}, {"is-global-data", "false"},
                 {"forced-title", ""}, {"forced-title-filter", "Off*"}})
            map[CString(key)] = CString(value);
        // Written after the defaults, so an extra value with the same key replaces the default
        // one.
        for (const auto& [key, value] : extra)
            map[CString(key)] = CString(value);
        CQuickPresetSelector* made = nullptr;
        EXPECT_EQ(firstLine(rootView->createChild(made, CString(CQuickPresetSelector::Tag), CString(name), false,
                                                  nullptr, &map)),
                  "");
        // Element 0 of the bridge is the one engineTitle() reads, so the button and the engine are
        // compared on the same value.
        if (made != nullptr && withTitle)
            handle(made, "ui-param-title", {{"bridge", "ui.title-bridge"}, {"element", "0"}});
        settle();
        return made;
    }

    // Chooses an item of the drop-down as the list window does: the item's attributes as the
    // result.
    long pickItem(CQuickPresetSelector* s, int item)
    {
        // Going through getListItemAttrs() ties a pick to the row numbers the drop-down shows,
        // separator included, rather than to positions in one stored list.
        CMap<CString, CString> attrs;
        EXPECT_EQ(firstLine(s->getListItemAttrs(0, item, attrs)), "");
        CObject::CAttributeMap result;
        for (auto it = attrs.begin(); it != attrs.end(); ++it)
            result[it.key()] = it.value();
        const long error = s->runEvent(CString("popup-result"), result);
        settle();
        return error;
    }

    // Reads the parameter's stored value, not the control, so a test can tell a preset that was
    // really activated from a button that merely changed its text.
    std::string engineTitle() { return stored(title, 0)[0]; }
    static std::string buttonTitle(CQuickPresetSelector* s) { return str(s->getStringAttribute(CString("title"))); }

    static Items names(const CDynList::Strings& list)
    {
        Items out;
        for (int i = 0; i < list.getCount(); ++i)
            out.push_back(str(list[i]));
        return out;
    }

    // A preset file of the registry as another session saved it.
    std::filesystem::path presetFile(const char* name, const char* presetName)
    {
        CAudioPreset preset;
        preset.name = CString(presetName);
        const Bytes block = blockOf(preset, CAudioPreset::FileTag);
        const std::filesystem::path path = (prefs.folder / "local") / name;
        // The stream is a temporary: it is destroyed at the end of the statement, which flushes
        // and closes the file before its path is handed out.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(block.data()),
                                                    static_cast<std::streamsize>(block.size()));
        return path;
    }

    long runFile(CQuickPresetSelector* s, const char* event, const std::filesystem::path& path)
    {
        CObject::CAttributeMap params;
        // The folder is sent with a trailing slash and the file name separately, as two attributes
        // of the event.
        params[CString("path")] = CString((path.parent_path().string() + "/").c_str());
        params[CString("filename")] = CString(path.filename().string().c_str());
        const long error = s->runEvent(CString(event), params);
        settle();
        return error;
    }

    // Has to live as long as the creator entry that points to it; TearDown erases that entry
    // before this member is destroyed.
    CObjectHandlers selectorHandlers;
    CAudioParamRegistry* named = nullptr;
};

TEST_F(QuickPresetTest, TheDropDownListsBothListsAndItsItemsNameTheirList)
{
    CQuickPresetSelector* s = selector("selector");
    ASSERT_NE(s, nullptr);
    const std::string separator = str(CTextWrapper::SeparatorLine);
    EXPECT_EQ(listOf(*s, 0), (Items{"P1", "P2", separator, "P3"}));
    EXPECT_EQ(listOf(*s, 1), Items{});

    // Rows count through both lists and the separator. Row 3 comes after two main names and one
    // separator, so it is index 3 - 2 - 1 = 0 of the user list; the separator, row 2, gives 2 - 3
    // = -1, an index that picks nothing.
    const struct {
        int item;
        const char* list;
        const char* index;
    } rows[] = {{0, "preset-list", "0"}, {1, "preset-list", "1"}, {3, "preset-list-user", "0"},
                {2, "preset-list-user", "-1"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.item);
        CMap<CString, CString> attrs;
        // A leftover key shows that the call replaces the map's contents: the count below would be
        // 3 if it only added its two attributes.
        attrs[CString("stale")] = CString("x");
        ASSERT_EQ(s->getListItemAttrs(0, r.item, attrs), 0);
        ASSERT_EQ(attrs.getCount(), 2);
        EXPECT_EQ(str(attrs[CString("selected-list")]), r.list);
        EXPECT_EQ(str(attrs[CString("selected-index")]), r.index);
    }
    // Column 1 has no items, and asking for one still clears the map and returns no error.
    CMap<CString, CString> other;
    other[CString("stale")] = CString("x");
    ASSERT_EQ(s->getListItemAttrs(1, 0, other), 0);
    EXPECT_EQ(other.getCount(), 0);

    // Without user presets there is no separator line.
    storeBanks({makeBank("User", {})}, "qp-user");
    settle();
    EXPECT_EQ(listOf(*s, 0), (Items{"P1", "P2"}));
}

TEST_F(QuickPresetTest, APickActivatesThePresetAndTheTitleFollows)
{
    CQuickPresetSelector* s = selector("selector");
    ASSERT_NE(s, nullptr);
    // Row 3 is the first user preset, so this pick and the next one cover both lists.
    ASSERT_EQ(firstLine(pickItem(s, 3)), "");
    EXPECT_EQ(engineTitle(), "P3");
    EXPECT_EQ(buttonTitle(s), "P3");
    ASSERT_EQ(firstLine(pickItem(s, 1)), "");
    EXPECT_EQ(engineTitle(), "P2");
    EXPECT_EQ(buttonTitle(s), "P2");

    // Out-of-range and non-numeric indexes, and the separator line, pick nothing.
    for (const char* index : {"5", "-1", "x", ""}) {
        CObject::CAttributeMap result;
        result[CString("selected-list")] = CString("preset-list");
        result[CString("selected-index")] = CString(index);
        // An index that picks nothing is not an error: the event returns cleanly and the title
        // stays at P2 from the pick before.
        EXPECT_EQ(firstLine(s->runEvent(CString("popup-result"), result)), "") << index;
        settle();
        EXPECT_EQ(engineTitle(), "P2") << index;
    }
    ASSERT_EQ(firstLine(pickItem(s, 2)), "");
    EXPECT_EQ(engineTitle(), "P2");
}

TEST_F(QuickPresetTest, StepsWrapAroundTheFlatList)
{
    CQuickPresetSelector* s = selector("selector");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(firstLine(pickItem(s, 1)), "");
    ASSERT_EQ(engineTitle(), "P2");
    // The steps run over P1, P2, P3 with no stop at the separator. From P2, +1 gives P3 and +1
    // again wraps to P1; -1 from there wraps back to P3, then come P2, P1 and P3 once more.
    const struct {
        int step;
        const char* title;
    } steps[] = {{1, "P3"}, {1, "P1"}, {-1, "P3"}, {-1, "P2"}, {-1, "P1"}, {-1, "P3"}};
    for (const auto& st : steps) {
        SCOPED_TRACE(st.title);
        ASSERT_EQ(firstLine(s->selectNextItem(st.step, true)), "");
        settle();
        EXPECT_EQ(engineTitle(), st.title);
        EXPECT_EQ(buttonTitle(s), st.title);
    }

    // A title in neither list counts as position 0.
    ASSERT_EQ(firstLine(s->getTitleParam()->setStringValue(0, CString("Elsewhere"), 0)), "");
    settle();
    ASSERT_EQ(buttonTitle(s), "Elsewhere");
    // Position 0 plus 1 is index 1, P2; the unknown title is treated as if P1 were current.
    ASSERT_EQ(firstLine(s->selectNextItem(1, true)), "");
    settle();
    EXPECT_EQ(engineTitle(), "P2");
    // The step above moved the title to P2, so the unknown name is set again to start the backward
    // step from position 0 as well.
    ASSERT_EQ(firstLine(s->getTitleParam()->setStringValue(0, CString("Elsewhere"), 0)), "");
    settle();
    // 0 - 1 wraps to the last index, 2, which is P3 in the user list.
    ASSERT_EQ(firstLine(s->selectNextItem(-1, true)), "");
    settle();
    EXPECT_EQ(engineTitle(), "P3");
}

TEST_F(QuickPresetTest, TheForcedTitleReplacesNamesMatchingItsFilter)
{
    CQuickPresetSelector* s = selector("selector", {{"forced-title", "Spectrum off"}});
    ASSERT_NE(s, nullptr);
    // The rows pin down the filter: "*" matches any run of characters, so "Offset" matches "Off*";
    // case counts, so "off" does not; "?" needs exactly one character, so "AvgMax" fails
    // "Avg?Max". An empty forced title leaves even a matching name alone.
    const struct {
        const char* name;
        const char* filter;
        const char* forced;
        const char* shown;
    } cases[] = {
        {"Off", "Off*", "Spectrum off", "Spectrum off"},     {"Offset", "Off*", "Spectrum off", "Spectrum off"},
        {"Default", "Off*", "Spectrum off", "Default"},     {"off", "Off*", "Spectrum off", "off"},
        {"Off", "Off*", "", "Off"},                         {"Slow Off", "*Off", "Forced", "Forced"},
        {"Avg+Max", "Avg?Max", "Forced", "Forced"},         {"AvgMax", "Avg?Max", "Forced", "AvgMax"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.filter + " " + c.forced);
        // Both attributes are set before the name, so the button text is worked out from the
        // complete row and not from a mix with the previous one.
        ASSERT_EQ(firstLine(s->setAttribute(CString("forced-title"), CString(c.forced), true)), "");
        ASSERT_EQ(firstLine(s->setAttribute(CString("forced-title-filter"), CString(c.filter), true)), "");
        ASSERT_EQ(firstLine(s->getTitleParam()->setStringValue(0, CString(c.name), 0)), "");
        settle();
        EXPECT_EQ(buttonTitle(s), c.shown);
    }

    // Without the title parameter the button shows the forced title.
    CQuickPresetSelector* bare = selector("bare", {{"forced-title", "Nothing"}}, false);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(buttonTitle(bare), "Nothing");
}

TEST_F(QuickPresetTest, WithoutTheTitleParameterPicksAndStepsFail)
{
    CQuickPresetSelector* s = selector("bare", {}, false);
    ASSERT_NE(s, nullptr);
    // The item's attributes are still available without the parameter, as pickItem() checks; it is
    // the "popup-result" event that fails.
    EXPECT_EQ(firstLine(pickItem(s, 0)), "No 'title' parameter.");
    EXPECT_EQ(firstLine(s->selectNextItem(1, true)), "No 'title' parameter.");
    settle();
    EXPECT_EQ(engineTitle(), "init");
    // Both lists empty: stepping activates nothing.
    storeBanks({makeBank("Main", {})}, "qp-main");
    storeBanks({makeBank("User", {})}, "qp-user");
    // This selector does have its title parameter, so the clean return below comes from the empty
    // lists and is not the error tested above.
    CQuickPresetSelector* empty = selector("empty");
    ASSERT_NE(empty, nullptr);
    ASSERT_EQ(firstLine(empty->selectNextItem(1, true)), "");
    settle();
    EXPECT_EQ(engineTitle(), "init");
}

TEST_F(QuickPresetTest, StoredListsFollowOtherWritersAndSurviveDamage)
{
    CQuickPresetSelector* s = selector("selector");
    ASSERT_NE(s, nullptr);
    // Another writer's list reaches the selector through its bridged reload.
    storeBanks({makeBank("Main", {"QPS:A", "B"}), makeBank("Second", {"QPS:C"})}, "qp-main");
    settle();
    // Only the first bank's names are shown: "C" from the second bank is absent.
    EXPECT_EQ(names(s->getMainNames()), (Items{"A", "B"}));

    // A damaged block keeps the lists shown before.
    CAppData::CByteBuffer bytes;
    streamtest::fillBuffer(bytes, streamtest::Bytes{3, 0, 0, 0, 9, 9});
    AppDataLocal.setData(CString("qp-main"), bytes, nullptr, CAudioPresetBank::ListTag);
    settle();
    EXPECT_EQ(names(s->getMainNames()), (Items{"A", "B"}));
    // The damage is reported on the console although the shown names do not change.
    EXPECT_FALSE(console.take().empty());

    // A list stored with no bank empties the names and tells the drop-down.
    evtest::CListener* heard = dynamic_cast<evtest::CListener*>(addInitialised(ui, "test:listener", "qp-heard", {}));
    ASSERT_NE(heard, nullptr);
    int updates = 0;
    // The count is captured by reference and the handler returns 0, so listening does not itself
    // add an error.
    heard->action = [&](evtest::CListener*, CObject::CAttributeMap&) {
        ++updates;
        return 0L;
    };
    heard->listenObject(s->getFullName(), CString("dynamic-list-updated"), CString("on-event"));
    storeBanks({}, "qp-user");
    settle();
    EXPECT_EQ(names(s->getUserNames()), Items{});
    EXPECT_EQ(listOf(*s, 0), (Items{"A", "B"}));
    // Only a lower bound is checked here; the exact number of announcements for each write is the
    // subject of a later test.
    EXPECT_GE(updates, 1);
}

// Another process replaces the main list's file while the drop-down shows P1, P2: a pick of the
// row that showed P2 activates P2 wherever the list now holds it, or one alike it in every byte,
// or tells that it is gone or changed, and activates nothing; the drop-down then shows what is
// stored. A name ending in "~" is stored with settings of its own.
TEST_F(QuickPresetTest, APickFindsItsPresetWhereAnotherProcessPutItOrTellsWhy)
{
    // Each case picks P1 first and then the row that showed P2. So "P2" under activated means the
    // preset was found again, and "P1" that the engine was left alone; told is the expected
    // reason, empty when the pick must succeed.
    const struct {
        const char* what;
        std::vector<const char*> stored;
        const char* activated;
        const char* told;
    } cases[] = {
        {"a preset inserted above", {"QPS:P0", "QPS:P1", "QPS:P2"}, "P2", ""},
        {"the preset above deleted", {"QPS:P2"}, "P2", ""},
        {"the preset deleted", {"QPS:P1"}, "P1", "The preset \"P2\" was deleted or renamed in another window."},
        {"two presets alike it", {"QPS:P2", "QPS:P2", "QPS:P1"}, "P2", ""},
        {"two presets of its name, neither alike it", {"QPS:P2~", "QPS:P2~", "QPS:P1"}, "P1",
         "The presets were changed in another window: the preset \"P2\" cannot be told apart from another of that "
         "name any more."},
    };
    int made = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case replaced the stored file, so the starting list is written again before
        // the new selector is made.
        storeBanks({makeBank("Main", {"QPS:P1", "QPS:P2"})}, "qp-main");
        settle();
        CQuickPresetSelector* s = selector(("selector-" + std::to_string(++made)).c_str());
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(firstLine(pickItem(s, 0)), "");
        ASSERT_EQ(engineTitle(), "P1");
        // Empties the console so that the log checked below holds only what the second pick
        // printed.
        console.take();
        // Written whole and renamed over the key's file, as the store of another process writes.
        CAudioPresetBank bank = makeBank("Main", {});
        for (const std::string name : c.stored) {
            CAudioPreset& preset = bank.presets.add();
            // Without a "~", find() gives npos and substr() keeps the entire name; "QPS:P2~" is
            // cut to "QPS:P2". The names then agree and only the extra item sets the two presets
            // apart.
            preset.name = CString(name.substr(0, name.find('~')).c_str());
            if (name.back() == '~')
                preset.items[CString("other")].data.allocinit(1);
        }
        CAudioPresetBank::CBankList list;
        list.add(bank);
        // The list is exported first and then compressed under the list tag, giving the block that
        // is written as the key's file.
        CWriteSeqBuffer out(1024);
        ASSERT_EQ(CAudioPresetBank::exportList(out, list), 0);
        CAppData::CByteBuffer form;
        out.moveToBuffer(form);
        CWriteSeqBuffer packed(1024);
        ASSERT_EQ(packed.writeCompressedData(form, CAudioPresetBank::ListTag), 0);
        CAppData::CByteBuffer block;
        packed.moveToBuffer(block);
        const std::string file = str(AppDataLocal.getUserFile(CString("qp-main")));
        std::ofstream(file + ".other", std::ios::binary)
            .write(reinterpret_cast<const char*>(block.getPtr()), static_cast<std::streamsize>(block.getCapacity()));
        // The temporary stream above has already closed the side file, so the rename puts a
        // complete file in place of the old one in one step.
        std::filesystem::rename(file + ".other", file);

        // No settle() comes between the rename and this pick, so the pick is made while the
        // control holds the old rows. A refusal is no error either: the event returns cleanly and
        // the reason goes to the console.
        ASSERT_EQ(firstLine(pickItem(s, 1)), "");
        EXPECT_EQ(engineTitle(), c.activated);
        std::string log;
        for (const std::string& line : console.take())
            log += line + "\n";
        if (*c.told == '\0') {
            EXPECT_EQ(log.find("refused"), std::string::npos) << log;
        } else {
            EXPECT_NE(log.find(std::string("Preset refused: ") + c.told + " Nothing was changed."), std::string::npos)
                << log;
        }
        Items shown;
        for (const std::string name : c.stored)
            shown.push_back(name.substr(4, name.find('~') - 4));
        shown.push_back(str(CTextWrapper::SeparatorLine));
        shown.push_back("P3");
        EXPECT_EQ(listOf(*s, 0), shown);
    }
}

// Every write of either stored list reloads both lists; only a list whose names changed tells
// the drop-down, so a damaged write or a write of the other list rebuilds nothing.
TEST_F(QuickPresetTest, OnlyAListWhoseNamesChangedAnnouncesItself)
{
    CQuickPresetSelector* s = selector("selector");
    ASSERT_NE(s, nullptr);
    evtest::CListener* heard = dynamic_cast<evtest::CListener*>(addInitialised(ui, "test:listener", "qp-count", {}));
    ASSERT_NE(heard, nullptr);
    int updates = 0;
    heard->action = [&](evtest::CListener*, CObject::CAttributeMap&) {
        ++updates;
        return 0L;
    };
    heard->listenObject(s->getFullName(), CString("dynamic-list-updated"), CString("on-event"));

    // The writes are stored as functions and run one by one in the loop, since each row starts
    // from the lists the row before left: P4 from the first row stays in all later expectations.
    const struct {
        const char* what;
        std::function<void()> write;
        int announced;
        Items shown;
    } steps[] = {
        {"the user list grows", [&] { storeBanks({makeBank("User", {"QPS:P3", "QPS:P4"})}, "qp-user"); }, 1,
         {"P1", "P2", str(CTextWrapper::SeparatorLine), "P3", "P4"}},
        {"the same names again, other data", [&] { storeBanks({makeBank("Other", {"QPS:P1", "P2"})}, "qp-main"); },
         0, {"P1", "P2", str(CTextWrapper::SeparatorLine), "P3", "P4"}},
        {"a damaged main list",
         [&] {
             CAppData::CByteBuffer bytes;
             streamtest::fillBuffer(bytes, streamtest::Bytes{3, 0, 0, 0, 9, 9});
             AppDataLocal.setData(CString("qp-main"), bytes, nullptr, CAudioPresetBank::ListTag);
         },
         0, {"P1", "P2", str(CTextWrapper::SeparatorLine), "P3", "P4"}},
        {"the main list renamed", [&] { storeBanks({makeBank("Main", {"QPS:Q1"})}, "qp-main"); }, 1,
         {"Q1", str(CTextWrapper::SeparatorLine), "P3", "P4"}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        // The counter keeps running over the rows, so each row is judged by the difference: 1, 0,
        // 0 and 1.
        const int before = updates;
        step.write();
        settle();
        EXPECT_EQ(updates - before, step.announced);
        EXPECT_EQ(listOf(*s, 0), step.shown);
    }
    console.take();
}

TEST_F(QuickPresetTest, PresetFilesLoadAndSaveAndADamagedOneSendsNothing)
{
    CQuickPresetSelector* s = selector("selector");
    ASSERT_NE(s, nullptr);
    const std::filesystem::path good = presetFile("good.ccf", "QPS:FromFile");
    ASSERT_EQ(firstLine(runFile(s, "perform-load-preset", good)), "");
    EXPECT_EQ(engineTitle(), "FromFile");

    // A damaged file returns its error and activates nothing.
    const std::filesystem::path bad = (prefs.folder / "local") / "bad.ccf";
    Bytes broken = blockOf(CAudioPreset(), CAudioPreset::FileTag);
    // Half of a well-formed block is left, so the file exists and can be opened but its contents
    // are cut short.
    broken.resize(broken.size() / 2);
    std::ofstream(bad, std::ios::binary).write(reinterpret_cast<const char*>(broken.data()),
                                               static_cast<std::streamsize>(broken.size()));
    EXPECT_NE(firstLine(runFile(s, "perform-load-preset", bad)), "");
    EXPECT_EQ(engineTitle(), "FromFile");
    // An empty file name does nothing.
    CObject::CAttributeMap none;
    EXPECT_EQ(firstLine(s->runEvent(CString("perform-load-preset"), none)), "");
    EXPECT_EQ(firstLine(s->runEvent(CString("perform-save-preset"), none)), "");
    // Neither event with an empty name may leave an action waiting for completion.
    EXPECT_EQ(s->getPendingActionCount(), 0);

    // Saving writes the engine's current preset; loading it back activates it.
    const std::filesystem::path saved = (prefs.folder / "local") / "saved.ccf";
    ASSERT_EQ(firstLine(runFile(s, "perform-save-preset", saved)), "");
    EXPECT_EQ(s->getPendingActionCount(), 0);
    ASSERT_TRUE(std::filesystem::exists(saved));
    // Moves the engine to another preset, so that the title can return to "FromFile" only through
    // the saved file.
    ASSERT_EQ(firstLine(pickItem(s, 0)), "");
    ASSERT_EQ(engineTitle(), "P1");
    ASSERT_EQ(firstLine(runFile(s, "perform-load-preset", saved)), "");
    EXPECT_EQ(engineTitle(), "FromFile");

    // A save that fails after the open leaves the old file as it was and no action pending.
    const Bytes before = fileBytes(saved);
    // The engine now holds P2 while the file holds "FromFile"; a save that did overwrite the file
    // would therefore show up in the byte comparison.
    ASSERT_EQ(firstLine(pickItem(s, 1)), "");
    s->getFileReplacer().setFailingStep(CFileReplacer::Step::Write);
    console.take();
    runFile(s, "perform-save-preset", saved);
    EXPECT_EQ(fileBytes(saved), before);
    EXPECT_EQ(s->getPendingActionCount(), 0);
}

} // namespace
} // namespace lumo::presetmanagertest
