// Audio value lists on the real engine side: the channel-count modes, scale labels with their
// format check, enumerations with their guards, the all-active rule and the failures of init;
// then the routing labels over io parameters shaped like the product's (stereo defaults), with
// mid/side pairs, side chains, mutes and values outside the routing's own counts.
#include "CAudioParamConverterEnum.h"
#include "CUIParam.h"
#include "CValueListAudio.h"
#include "ListTestSupport.h"

namespace lumo::listtest {
namespace {

// Fixture for lists made below "ui" with mode and bridge given as attributes. Lists without a
// "bridge" attribute find theirs by fixed names such as "group-names-bridge", so a test has to
// define the parameter and make the bridge before it makes the list.
class AudioValueLists : public ListTest {
protected:
    void SetUp() override
    {
        ListTest::SetUp();
        CValueListAudio::registerHandlers(audioHandlers);
        creator(CValueListAudio::Tag, &CValueListAudio::create, &audioHandlers);
    }
    // The creator was registered with the address of audioHandlers, a member of this fixture, so
    // it has to leave the static table before the fixture is destroyed.
    void TearDown() override
    {
        ListTest::TearDown();
        CObject::Creators.erase(CString(CValueListAudio::Tag));
    }

    // Keeps the first line of the error, empty on success, in lastError. Tests print it when a
    // list is missing, and the failure cases compare it with the expected message.
    CValueListAudio* audioList(const char* name, std::initializer_list<std::pair<const char*, const char*>> attrs)
    {
        CObject* made = nullptr;
        lastError = firstLine(makeChild(made, ui, CValueListAudio::Tag, name, attrs));
        return dynamic_cast<CValueListAudio*>(made);
    }
    // Changing a count in the client does not refresh a list by itself here, so the event is run
    // first. Passing true asks for the full items, separators included.
    Items update(CValueListAudio* list)
    {
        EXPECT_EQ(firstLine(list->runEvent(CString("update-values"))), "");
        return itemsOf(list->getValues(true));
    }
    // A single-group parameter of numbers.
    void numbers(CAudioParamInfo& info, const char* name, double lo, double hi, const char* defs)
    {
        info.storageInfo.isSingleGroup = true;
        describe(info, 1, 0, lo, hi, defs);
        info.storageInfo.isSingleGroup = true;
        // The defaults take their layout from the storage info, so they are given it with the
        // single-group flag set before the text is parsed.
        info.defaultValues.setInfo(info.storageInfo);
        EXPECT_EQ(firstLine(info.defaultValues.parseValues(CString(defs), info)), "");
        defined(name, info);
    }
    // The defaults are one comma-separated text: "L,R,IN3,IN4" gives four names, and an index past
    // them shows as "?" in the lists.
    void texts(CAudioParamInfo& info, const char* name, const char* defs)
    {
        info.storageInfo.isSingleGroup = true;
        textDescription(info, CAudioParamStorageInfo::DataTypeString, defs);
        defined(name, info);
    }

    CObjectHandlers audioHandlers;
    std::string lastError;
    // Members and not locals, so that the parameter descriptions last until after TearDown.
    CAudioParamInfo namesInfo2, groupNamesInfo, groupingInfo, routingInfo, pairsInfo, sidechainInfo, muteInfo, bigInfo;
};

TEST_F(AudioValueLists, ChannelCountModes)
{
    CValueListAudio* outs = audioList("outs", { { "mode", "audio-outs" } });
    CValueListAudio* channels = audioList("channels", { { "mode", "audio-channels" } });
    ASSERT_NE(outs, nullptr);
    ASSERT_NE(channels, nullptr);
    struct Case {
        int count;
        Items outs, channels;
    };
    // The same two lists go from 2 to 0 to 3 channels, so they must shrink to nothing and grow
    // again. Channel letters start at "C": three channels give C, D, E.
    for (const Case& c : std::vector<Case>{ { 2, { "OUT1", "OUT2" }, { "C", "D" } },
                                            { 0, {}, {} },
                                            { 3, { "OUT1", "OUT2", "OUT3" }, { "C", "D", "E" } } }) {
        client->outputChannelCount = c.count;
        client->internalChannelCount = c.count;
        EXPECT_EQ(update(outs), c.outs) << c.count;
        EXPECT_EQ(update(channels), c.channels) << c.count;
    }

    texts(namesInfo2, "plugin.modMain.in-names", "L,R,IN3,IN4");
    ASSERT_NE(bridge("in-channel-names-bridge", "plugin.modMain.in-names"), nullptr);
    // With "ui-param-tag" the list creates its own UI parameter for the names. It finds the bridge
    // by name, which is why the bridge was made just before.
    CValueListAudio* ins = audioList("ins", { { "mode", "audio-ins" }, { "ui-param-tag", CUIParam::Tag } });
    ASSERT_NE(ins, nullptr) << lastError;
    client->inputChannelCount = 4;
    client->sidechainChannelCount = 2;
    // The side-chain inputs are the last of the total: 4 inputs with 2 side chains put the third
    // and fourth in parentheses.
    EXPECT_EQ(update(ins), (Items{ "L", "R", "(IN3)", "(IN4)" }));
    client->inputChannelCount = 6; // beyond the names
    client->sidechainChannelCount = 0;
    EXPECT_EQ(update(ins), (Items{ "L", "R", "IN3", "IN4", "?", "?" }));
}

// The step is (max - min) / (count - 1): 60 / 6 = 10 for seven labels and 60 / 4 = 15 for five.
// One label has no step and shows the middle, 30, and a count of 0 empties the list.
TEST_F(AudioValueLists, ScaleLabelsAndTheirFormat)
{
    CValueListAudio* scale = audioList(
        "scale", { { "mode", "audio-min-max" }, { "format", "%1.0f" }, { "min-value", "0" }, { "max-value", "60" }, { "value-count", "7" } });
    ASSERT_NE(scale, nullptr) << lastError;
    EXPECT_EQ(itemsOf(scale->getValues(true)), (Items{ "0", "10", "20", "30", "40", "50", "60" }));
    watch("ui.scale", "values-changed");
    ASSERT_EQ(firstLine(scale->setAttribute(CString("value-count"), 5, true)), "");
    EXPECT_EQ(itemsOf(scale->getValues(true)), (Items{ "0", "15", "30", "45", "60" }));
    // One change of the count sends one event, although the values were read in between.
    EXPECT_EQ(takeEvents(), Strings{ "values-changed" });
    ASSERT_EQ(firstLine(scale->setAttribute(CString("value-count"), 1, true)), "");
    EXPECT_EQ(itemsOf(scale->getValues(true)), Items{ "30" });
    ASSERT_EQ(firstLine(scale->setAttribute(CString("value-count"), 0, true)), "");
    EXPECT_EQ(itemsOf(scale->getValues(true)), Items{});

    struct Format {
        const char* text;
        bool safe;
    };
    // A format passes if it holds exactly one e, f or g conversion in either case, with flags and
    // short widths allowed. "%%" may accompany it but is no number by itself. Length modifiers,
    // "*" and four-digit widths or precisions are refused, as are "%s" and "%n", which would make
    // printf treat the number as an address.
    const Format formats[] = {
        { "%1.0f", true }, { "%.2f%%", true }, { "x%+08.3Ey", true }, { "%-#g dB", true }, { "%G", true },
        { "%s", false },   { "%d", false },     { "%n", false },       { "%f%f", false },   { "plain", false },
        { "%", false },    { "%1234f", false }, { "%.1234f", false },  { "%lf", false },    { "%*f", false },
        { "%%", false },
    };
    for (const Format& f : formats)
        EXPECT_EQ(CValueListAudio::isFormatSafe(CString(f.text)), f.safe) << f.text;

    // An unsafe format is logged once and printed as "%g".
    console.take();
    CValueListAudio* unsafe = audioList("unsafe", { { "mode", "audio-min-max" }, { "format", "%s%n" }, { "min-value", "0" },
                                                    { "max-value", "1" }, { "value-count", "3" } });
    ASSERT_NE(unsafe, nullptr) << lastError;
    EXPECT_EQ(itemsOf(unsafe->getValues(true)), (Items{ "0", "0.5", "1" }));
    // Counts over all the console lines since the list was made: three labels are printed with the
    // format, yet the message may appear once.
    int logged = 0;
    for (const std::string& line : console.take())
        logged += line.find("Format '%s%n' does not print one number; '%g' is used instead.") != std::string::npos;
    EXPECT_EQ(logged, 1);
    // A long conversion is cut at the buffer.
    CValueListAudio* wide = audioList("wide", { { "mode", "audio-min-max" }, { "format", "%999.0f" }, { "min-value", "1" },
                                                { "max-value", "1" }, { "value-count", "1" } });
    ASSERT_NE(wide, nullptr);
    ASSERT_EQ(itemsOf(wide->getValues(true)).size(), 1u);
    // The width of 999 would need 999 characters. The result has 127, which with the terminator
    // fills 128 bytes.
    EXPECT_EQ(itemsOf(wide->getValues(true))[0].size(), 127u);
}

TEST_F(AudioValueLists, EnumerationsAreGuardedAndCapped)
{
    struct Range {
        const char* name;
        double lo, hi;
        size_t items;
    };
    // The item count is hi - lo + 1, so 0 to 3 gives 4. Equal bounds give none, and so does an
    // upper bound of 8388608. The range -1000 to 1000000 has 1001001 values and is cut to 4096,
    // ending at 3095.
    const Range ranges[] = {
        { "plugin.modMain.e4", 0, 3, 4 },
        { "plugin.modMain.flat", 2, 2, 0 },
        { "plugin.modMain.open", 0, 8388608, 0 },
        { "plugin.modMain.huge", -1000, 1000000, 4096 },
    };
    // Each description sits behind its own pointer, so its address holds while the vector grows in
    // the loop.
    std::vector<std::unique_ptr<CAudioParamInfo>> infos;
    int n = 0;
    for (const Range& r : ranges) {
        SCOPED_TRACE(r.name);
        infos.push_back(std::make_unique<CAudioParamInfo>());
        numbers(*infos.back(), r.name, r.lo, r.hi, "0");
        const std::string bridgeName = "enum-bridge" + std::to_string(n);
        ASSERT_NE(bridge(bridgeName.c_str(), r.name), nullptr);
        const std::string listName = "enum" + std::to_string(n++);
        // Clears what earlier lists logged, so that the count below belongs to this list.
        console.take();
        // The joined bridge name is a temporary that lives until the end of this statement, long
        // enough for the call that reads its pointer.
        CValueListAudio* list = audioList(listName.c_str(), { { "mode", "audio-enum-value" }, { "ui-param-tag", CUIParam::Tag },
                                                              { "bridge", ("ui." + bridgeName).c_str() } });
        ASSERT_NE(list, nullptr) << lastError;
        const Items items = itemsOf(list->getValues(true));
        EXPECT_EQ(items.size(), r.items);
        if (r.items == 4096) {
            int logged = 0;
            for (const std::string& line : console.take())
                logged += line.find("Enumeration -1000 to 1000000 is cut to its first 4096 values.") != std::string::npos;
            EXPECT_EQ(logged, 1);
            // Refreshing builds the cut list again but must not repeat the message.
            EXPECT_EQ(update(list).size(), 4096u);
            for (const std::string& line : console.take())
                EXPECT_EQ(line.find("is cut to"), std::string::npos) << "logged once per list";
        }
    }
    // Index mode lists the value parameter's element texts over the index range.
    CValueListAudio* indexed = audioList("indexed", { { "mode", "audio-enum-value" }, { "ui-param-tag", CUIParam::Tag },
                                                      { "bridge", "ui.enum-bridge0" }, { "is-enum-index-mode", "true" },
                                                      { "enum-min-index", "0" }, { "enum-max-index", "0" } });
    // The index range 0 to 0 yields nothing, just as equal bounds do for the plain enumeration.
    ASSERT_NE(indexed, nullptr) << lastError;
    EXPECT_EQ(itemsOf(indexed->getValues(true)).size(), 0u) << "an empty index range";
}

// Reserved values of an enumeration: titles past the converter's names read "Reserve". Hide
// reserve ends the list at the first of them; an enumeration whose first title is "Reserve"
// lists its numbers instead, with "---" standing for 0 and "n;n" items when a separator and the
// empty value are set.
TEST_F(AudioValueLists, ReserveTitlesWithAndWithoutHideReserve)
{
    // Local to this test, so the creator that refers to it is erased at the end of the body,
    // before this table goes out of scope.
    CObjectHandlers enumHandlers;
    CAudioParamConverterEnum::registerHandlers(enumHandlers);
    creator("audio:cvt-enum", &CAudioParamConverterEnum::create, &enumHandlers);
    CObject* converters = CObject::SharedObject->findObject(CString("audio.paramcvt"));
    ASSERT_NE(converters, nullptr);
    // Two titles for a parameter running from 0 to 3 leave the values 2 and 3 without one, and
    // these read "Reserve".
    addInitialised(converters, "audio:cvt-enum", "two-titles", { { "state-names", "Clean;Drive" } });
    addInitialised(converters, "audio:cvt-enum", "reserved-first", { { "state-names", "Reserve;Low;High" } });

    // The field full is compared with getValues(true) and shown with getValues(false). They differ
    // when a separator is set: "1;1" in full is shown as "1".
    struct Case {
        const char* name;
        const char* converter;
        const char* hide;
        const char* separator;
        const char* addEmpty;
        Items full;
        Items shown;
    };
    // Hiding applies to the full items too: the first case stops before value 2 in both columns.
    // In the last two cases hiding is on and the first title is already reserved, yet the list
    // holds numbers and is not empty.
    const Case cases[] = {
        { "hidden", "two-titles", "true", "", "false", { "Clean", "Drive" }, { "Clean", "Drive" } },
        { "shown", "two-titles", "false", "", "false", { "Clean", "Drive", "Reserve", "Reserve" },
          { "Clean", "Drive", "Reserve", "Reserve" } },
        { "numbers", "reserved-first", "true", "", "false", { "0", "1", "2", "3" }, { "0", "1", "2", "3" } },
        { "numbers-sep", "reserved-first", "true", ";", "true", { "---", "1;1", "2;2", "3;3" },
          { "---", "1", "2", "3" } },
    };
    std::vector<std::unique_ptr<CAudioParamInfo>> infos;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        infos.push_back(std::make_unique<CAudioParamInfo>());
        CAudioParamInfo& info = *infos.back();
        describe(info, 1, 0, 0.0, 3.0, "0");
        // Replaces the converters that describe set up with the one under test. The name is
        // resolved by parseConverterNames, so the converter objects must already be in the shared
        // tree.
        info.converterNames.clear();
        info.converters.clear();
        info.converterNames.add(CString("shared::audio.paramcvt.") + c.converter);
        ASSERT_EQ(firstLine(info.parseConverterNames()), "");
        info.storageInfo.isSingleGroup = true;
        info.defaultValues.setInfo(info.storageInfo);
        ASSERT_EQ(firstLine(info.defaultValues.parseValues(CString("0"), info)), "");
        const std::string param = std::string("plugin.modMain.reserve-") + c.name;
        defined(param.c_str(), info);
        const std::string bridgeName = std::string("reserve-bridge-") + c.name;
        ASSERT_NE(bridge(bridgeName.c_str(), param.c_str()), nullptr);
        const std::string listName = std::string("reserve-") + c.name;
        CValueListAudio* list = audioList(
            listName.c_str(), { { "mode", "audio-enum-value" }, { "ui-param-tag", CUIParam::Tag },
                                { "bridge", ("ui." + bridgeName).c_str() }, { "is-hide-reserve", c.hide },
                                { "separator-char", c.separator }, { "add-empty-value", c.addEmpty } });
        ASSERT_NE(list, nullptr) << lastError;
        EXPECT_EQ(itemsOf(list->getValues(true)), c.full);
        EXPECT_EQ(itemsOf(list->getValues(false)), c.shown);
    }
    CObject::Creators.erase(CString("audio:cvt-enum"));
}

// Three groups with two names give "?" for the third. While one of the list's own parameters is
// inactive the list is wholly empty, and activating it again brings the same items back. Each
// switch sends one event.
TEST_F(AudioValueLists, InactiveParamsEmptyTheListAndInitFailures)
{
    texts(groupNamesInfo, "plugin.modMain.group-names", "One,Two");
    ASSERT_NE(bridge("group-names-bridge", "plugin.modMain.group-names"), nullptr);
    CValueListAudio* groups = audioList(
        "groups", { { "mode", "audio-groups" }, { "ui-param-tag", CUIParam::Tag }, { "add-empty-value", "true" } });
    ASSERT_NE(groups, nullptr) << lastError;
    client->groupCount = 3;
    EXPECT_EQ(update(groups), (Items{ "---", "One", "Two", "?" }));
    // The child the list made for itself; the leading dot makes the path relative to the list.
    auto* names = dynamic_cast<CUIParam*>(groups->findObject(CString(".ui-param-group-names")));
    ASSERT_NE(names, nullptr);
    watch("ui.groups", "values-changed");
    groups->deactivateParam(names);
    EXPECT_FALSE(groups->getAllParamsActive());
    EXPECT_EQ(itemsOf(groups->getValues(true)), Items{}) << "not even \"---\"";
    EXPECT_EQ(takeEvents(), Strings{ "values-changed" });
    groups->activateParam(names);
    EXPECT_EQ(itemsOf(groups->getValues(true)), (Items{ "---", "One", "Two", "?" }));
    EXPECT_EQ(takeEvents(), Strings{ "values-changed" });

    // Current group: "?" until a selector reports one.
    CValueListAudio* current = audioList("current", { { "mode", "audio-curgroup" }, { "ui-param-tag", CUIParam::Tag } });
    ASSERT_NE(current, nullptr) << lastError;
    EXPECT_EQ(itemsOf(current->getValues(true)), Items{ "?" });
    // Hands the list the change a group selector would report. The index counts from 0, so 1 picks
    // the second name, "Two".
    CObject::CAttributeMap change;
    change[CString("index")] = 1;
    ASSERT_EQ(firstLine(current->onGroupChange(change)), "");
    EXPECT_EQ(itemsOf(current->getValues(true)), Items{ "Two" });

    struct Failure {
        std::initializer_list<std::pair<const char*, const char*>> attrs;
        const char* message;
    };
    const Failure failures[] = {
        { { { "mode", "audio-everything" } }, "Invalid value list mode specified: audio-everything" },
        { { { "mode", "audio-routing-labels" }, { "routing-label-mode", "sideways" } },
          "Invalid routing label mode specified: sideways" },
    };
    int k = 0;
    for (const Failure& f : failures) {
        // Each failing list gets a name of its own. The list itself is not looked at, just the
        // message left in lastError.
        const std::string name = "bad" + std::to_string(k++);
        audioList(name.c_str(), f.attrs);
        EXPECT_EQ(lastError, f.message);
    }

    // Modes that follow the engine's channel counts need the editor's interface client: in an
    // editor tree without one, every such mode fails and the missing target is logged.
    CObjectKeeper<CObject*> keeper;
    // A second editor tree with its own notify server, owned by the keeper and therefore released
    // at the end of the test. It has a "ui" object but no interface client below it.
    CObject* bare = new CObject;
    bare->initRoot(CNotifyServer::createRegistered());
    keeper = bare;
    CObject* bareUi = addInitialised(bare, CStdEventBridge::Tag, "ui", {});
    ASSERT_NE(bareUi, nullptr);
    for (const char* mode : { "audio-groups", "audio-channels", "audio-ins", "audio-outs" }) {
        SCOPED_TRACE(mode);
        console.take();
        CObject* made = nullptr;
        EXPECT_EQ(firstLine(makeChild(made, bareUi, CValueListAudio::Tag, mode,
                                      { { "mode", mode }, { "ui-param-tag", CUIParam::Tag } })),
                  "Unable to locate interface client.");
        // Other lines may be logged along with the expected one, so the console is searched and
        // not compared as a whole.
        bool logged = false;
        for (const std::string& line : console.take())
            logged = logged || line.find("Target object not found: ui.interface-client") != std::string::npos;
        EXPECT_TRUE(logged);
    }
}

// Adds the four io parameters the routing labels need. The defaults send L to channel 0 and R to
// channel 1, and put eight channels two by two into groups 0 to 3.
class RoutingLabels : public AudioValueLists {
protected:
    void SetUp() override
    {
        AudioValueLists::SetUp();
        texts(namesInfo2, "plugin.io.in-channel-names", "L,R,IN3,IN4");
        texts(groupNamesInfo, "plugin.io.group-names", "1,2,3,4");
        // One group index per channel, counted from 0, while the labels show numbers from 1: group
        // 0 appears as "1;1", its name and its number.
        numbers(groupingInfo, "plugin.io.grouping", 0, 7, "0,0,1,1,2,2,3,3");
        // One value per input: 0 feeds nothing and n feeds channel n - 1. The upper limit of 16 is
        // wider than the eight channels on purpose for the tests, which write such a value.
        numbers(routingInfo, "plugin.io.in-routing", 0, 16, "1,2,0,0");
        for (const auto& [name, param] : std::vector<std::pair<const char*, const char*>>{
                 { "in-channel-names-bridge", "plugin.io.in-channel-names" },
                 { "group-names-bridge", "plugin.io.group-names" },
                 { "grouping-bridge", "plugin.io.grouping" },
                 { "in-routing-bridge", "plugin.io.in-routing" } })
            ASSERT_NE(bridge(name, param), nullptr);
        // Group 0 is the current one. It is the group that "routing-label-disable-current" marks.
        selector = dynamic_cast<CParamGroupSelector*>(addInitialised(
            ui, CParamGroupSelector::Tag, "groupsel", { { "group-index", "0" }, { "interface-client", "ui.interface-client" } }));
        ASSERT_NE(selector, nullptr);
        // Two inputs count although four are named and routed, so IN3 stays out until a test
        // raises the number.
        client->inputChannelCount = 2;
    }
    // The optional bridges, made before the lists that should use them.
    void optionalBridges()
    {
        // The parameters accept values far beyond the eight channels, so that tests can get 1001
        // or 99 through to the lists. A side chain of -1 means none.
        numbers(pairsInfo, "plugin.io.ms-pairs", 0, 2000, "0,0,0,0,0,0,0,0");
        numbers(sidechainInfo, "plugin.io.sidechain", -1, 99, "-1,-1,-1,-1,-1,-1,-1,-1");
        numbers(muteInfo, "plugin.io.sidechain-mute", 0, 1, "0,0,0,0,0,0,0,0");
        ASSERT_NE(bridge("ms-pairs-bridge", "plugin.io.ms-pairs"), nullptr);
        ASSERT_NE(bridge("sidechain-bridge", "plugin.io.sidechain"), nullptr);
        ASSERT_NE(bridge("sidechain-mute-bridge", "plugin.io.sidechain-mute"), nullptr);
    }
    // The suffix keeps a list that shows all groups apart from the plain list of the same mode.
    CValueListAudio* routing(const char* mode, bool showAll = false)
    {
        const std::string name = std::string("routing-") + mode + (showAll ? "-all" : "");
        CValueListAudio* list = audioList(name.c_str(), { { "mode", "audio-routing-labels" }, { "routing-label-mode", mode },
                                                          { "ui-param-tag", CUIParam::Tag }, { "group-selector", "ui.groupsel" },
                                                          { "routing-label-show-all-groups", showAll ? "true" : "false" } });
        EXPECT_NE(list, nullptr) << lastError;
        return list;
    }
    // Writes element values of an io parameter through a list's own UI param and lets the
    // engine's answer come back.
    void write(CValueListAudio* list, const char* child, std::initializer_list<double> values)
    {
        // The values go to elements 0, 1, 2 and so on. Elements past the given values keep what an
        // earlier write put there, so writing { 3, 4 } after { 3, 4, 5 } would leave the third
        // input routed.
        auto* param = dynamic_cast<CUIParam*>(list->findObject(CString(".") + child));
        ASSERT_NE(param, nullptr) << child;
        int element = 0;
        for (double value : values)
            EXPECT_EQ(firstLine(param->setRealValue(element++, CSubDouble(value), -1)), "");
        // The lists follow the engine's answer and not the write itself, so a read before this
        // would still show the old labels.
        drain();
    }
    static const char* const Modes[6];
    CParamGroupSelector* selector = nullptr;
};

// The order has to match the expected items in SixModesOnStereoDefaults, which pairs the two
// arrays by index.
const char* const RoutingLabels::Modes[6] = { "full", "active-channels", "active-channel-names", "active-groups",
                                              "active-groups-with-channels", "active-group-per-channel" };

TEST_F(RoutingLabels, SixModesOnStereoDefaults)
{
    // Channels 0 and 1 are fed and belong to group 0. "active-groups" still lists all four groups,
    // as it asks for channels and not for inputs, while the mode with channels keeps group 1
    // alone. The last mode has one entry per channel: its group, or -1 when it is not fed.
    const Items expected[6] = {
        { "L[SUP]C[/SUP]", "R[SUP]D[/SUP]" },
        { "C", "D" },
        { "L", "R" },
        { "1;1", "2;2", "3;3", "4;4" },
        { "1;1" },
        { "0", "0", "-1", "-1", "-1", "-1", "-1", "-1" },
    };
    for (int m = 0; m < 6; ++m) {
        SCOPED_TRACE(Modes[m]);
        CValueListAudio* list = routing(Modes[m]);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(itemsOf(list->getValues(true)), expected[m]);
    }
    // Two inputs into one channel: joined in parentheses, and two names.
    CValueListAudio* full = routing("full");
    CValueListAudio* names = routing("active-channel-names");
    // Both inputs go to channel 0. The full label joins them, while the list of names keeps one
    // item per input.
    write(full, "ui-param-in-routing", { 1, 1 });
    EXPECT_EQ(itemsOf(full->getValues(true)), Items{ "(L+R)[SUP]C[/SUP]" });
    EXPECT_EQ(itemsOf(names->getValues(true)), (Items{ "L", "R" }));
}

// Works on a single set of lists, and each write builds on the state before it: pairs, side chains
// and routing stay as last written until they are overwritten.
TEST_F(RoutingLabels, PairsSideChainsMutesAndOutOfRangeValues)
{
    optionalBridges();
    // The channels used below lie in groups 1 and 2, outside the selector's current group 0, so
    // this list has to show all groups.
    CValueListAudio* full = routing("full", true);
    CValueListAudio* letters = routing("active-channels");
    CValueListAudio* groups = routing("active-groups");
    CValueListAudio* perChannel = routing("active-group-per-channel");
    ASSERT_NE(full, nullptr);
    // L feeds channel 2, R channel 3, and the two form pair 1.
    write(full, "ui-param-in-routing", { 3, 4 });
    write(full, "ui-param-ms-pairs", { 0, 0, 1, 1 });
    EXPECT_EQ(itemsOf(full->getValues(true)), (Items{ "m(L & R)[SUP]E[/SUP]", "s(L & R)[SUP]F[/SUP]" }));
    // A third member breaks the pair; a pair number beyond the side code is ignored.
    write(full, "ui-param-in-routing", { 3, 4, 5 });
    // Raised so that the third input, routed to channel 4, is counted and appears as IN3 with the
    // letter G.
    client->inputChannelCount = 3;
    write(full, "ui-param-ms-pairs", { 0, 0, 1, 1, 1 });
    EXPECT_EQ(itemsOf(full->getValues(true)), (Items{ "L[SUP]E[/SUP]", "R[SUP]F[/SUP]", "IN3[SUP]G[/SUP]" }));
    write(full, "ui-param-ms-pairs", { 0, 0, 1001, 1001, 0 });
    EXPECT_EQ(itemsOf(full->getValues(true)), (Items{ "L[SUP]E[/SUP]", "R[SUP]F[/SUP]", "IN3[SUP]G[/SUP]" }));

    // Side chains: from a fed channel only, never from itself or beyond the channels.
    write(full, "ui-param-sidechain", { -1, -1, 3, 3, 99 });
    EXPECT_EQ(itemsOf(full->getValues(true)),
              (Items{ "L:sc(R)[SUP]E[/SUP]", "R[SUP]F[/SUP]", "IN3[SUP]G[/SUP]" }));
    write(full, "ui-param-sidechain", { -1, -1, 0, -1, -1 });
    EXPECT_EQ(itemsOf(full->getValues(true)), (Items{ "L[SUP]E[/SUP]", "R[SUP]F[/SUP]", "IN3[SUP]G[/SUP]" }))
        << "channel 0 is not fed";

    // Routing values beyond the channels feed nothing.
    write(full, "ui-param-in-routing", { 3, 4, 16 });
    // The value 16 is within the parameter's range but past the eight channels, so IN3 drops out
    // while the other two labels stay.
    EXPECT_EQ(itemsOf(full->getValues(true)), (Items{ "L[SUP]E[/SUP]", "R[SUP]F[/SUP]" }));

    // A muted channel is gone everywhere; a group whose channels are all muted too.
    write(full, "ui-param-in-routing", { 1, 2, 3 });
    // Mutes all channels but channel 0. Group 1 survives through that channel, while groups 2 to 4
    // lose both of theirs. R and IN3 vanish although they are still routed.
    write(full, "ui-param-channel-mute", { 0, 1, 1, 1, 1, 1, 1, 1 });
    EXPECT_EQ(itemsOf(full->getValues(true)), Items{ "L[SUP]C[/SUP]" });
    EXPECT_EQ(itemsOf(letters->getValues(true)), Items{ "C" });
    EXPECT_EQ(itemsOf(groups->getValues(true)), Items{ "1;1" });
    EXPECT_EQ(itemsOf(perChannel->getValues(true)), (Items{ "0", "-1", "-1", "-1", "-1", "-1", "-1", "-1" }));
}

TEST_F(RoutingLabels, GroupItemsMarkTheCurrentGroupAndShowUnnamedGroups)
{
    CValueListAudio* withChannels = audioList(
        "with-channels", { { "mode", "audio-routing-labels" }, { "routing-label-mode", "active-groups-with-channels" },
                           { "ui-param-tag", CUIParam::Tag }, { "group-selector", "ui.groupsel" },
                           { "routing-label-disable-current", "true" } });
    ASSERT_NE(withChannels, nullptr) << lastError;
    CValueListAudio* groups = routing("active-groups");
    ASSERT_NE(groups, nullptr);
    ASSERT_EQ(firstLine(withChannels->runEvent(CString("update-values"))), "");
    // The current group is index 0, so its item gets the "[N/A]" prefix in the list that asked for
    // it. Group 1 is the one group with fed channels.
    EXPECT_EQ(itemsOf(withChannels->getValues(true)), Items{ "[N/A]1;1" });
    EXPECT_EQ(itemsOf(groups->getValues(true)), (Items{ "1;1", "2;2", "3;3", "4;4" })) << "no current group marked";
    // Groups beyond the four names show "?".
    write(groups, "ui-param-grouping", { 0, 6, 1, 1, 2, 2, 3, 7 });
    // Channels 1 and 7 move to groups 6 and 7, shown as 7 and 8. Items run in group order, and
    // groups 4 and 5 are absent because no channel belongs to them.
    EXPECT_EQ(itemsOf(groups->getValues(true)), (Items{ "1;1", "2;2", "3;3", "4;4", "?;7", "?;8" }));
    // The fed channels 0 and 1 now lie in groups 0 and 6, so two items remain and the mark stays
    // on the current group alone.
    EXPECT_EQ(itemsOf(withChannels->getValues(true)), (Items{ "[N/A]1;1", "?;7" }));
}

} // namespace
} // namespace lumo::listtest
