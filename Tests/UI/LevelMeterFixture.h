/*
 * Builds the object trees in which level meter records can be fed by hand and the results read
 * back as text. LevelMeterListenerTest registers the creators and makes the exchange and the
 * selector; meter() then builds a journalling owner with a listener, and feed() passes a record
 * directly to that listener. LevelMeterBaseTest adds a themed root view, and its makeBase() puts a
 * CLevelMeterBase in the owner's place, with exports collected in the object and in a value list.
 * In both builders attributes are set before init, and children are created before initChilds.
 */
#pragma once
// The meter listeners' fixture on the real engine side: the visualisation exchange "ui.viz-exchange"
// (on the real client, not running until a test starts it), the channel-group selector
// "ui.groupsel" at group 0, the listener's creator, a journalling listener owner and records
// handed over as the exchange hands them. The clock is the loop's manual one.
#include "CLevelMeterBase.h"
#include "CLevelMeterListener.h"
#include "CLevelMeterListenerOwner.h"
#include "CVizExchange.h"
#include "CResourceReader.h"
#include "CWindowSharedData.h"
#include "ParamLayerObjectsFixture.h"
#include "ThemedLayerTest.h"
#include "ViewTestSupport.h"

#include <cmath>
#include <cstdio>

namespace lumo::bridgetest {

// Stands in for a meter: each callback becomes one line in the journal, in the order of the calls,
// so a test can check both values and sequence.
class CMeterJournalOwner : public CObject, public CLevelMeterListenerOwner {
public:
    static CObject* create() { return new CMeterJournalOwner; }

    long initChilds() override
    {
        // The children are initialised before the listener side of the owner, and an error from
        // them stops the step, leaving initListenerOwner uncalled.
        if (const long error = CObject::initChilds())
            return error;
        return initListenerOwner(this);
    }
    long exportValues() override
    {
        journal.push_back("export");
        return 0;
    }
    void handleNewBandValue(int id, int band, double time) override { note("band", id, band, time); }
    void handleNewValue(int id, int channel, double time) override { note("value", id, channel, time); }
    // Raw values carry their levels in the entry, whereas the other two callbacks log only the
    // position and the time. With %g, id 0, channel 1, time 1.0, rms 0.5 and peak 0.25 read "raw 0
    // 1 1 0.5 0.25".
    void handleNewValueRaw(int id, int channel, double time, double rms, double peak) override
    {
        char text[96];
        std::snprintf(text, sizeof text, "raw %d %d %g %g %g", id, channel, time, rms, peak);
        journal.push_back(text);
    }
    bool getIsRawData() const override { return isRaw; }

    // Also drops trailing zeros through %g: id 0, band 2 at time 1.0 gives "band 0 2 1".
    void note(const char* what, int id, int index, double time)
    {
        char text[64];
        std::snprintf(text, sizeof text, "%s %d %d %g", what, id, index, time);
        journal.push_back(text);
    }
    Strings take()
    {
        // Returns the lines gathered so far and leaves the journal empty, so successive calls do
        // not overlap.
        Strings out;
        out.swap(journal);
        return out;
    }

    Strings journal;
    // The answer of getIsRawData(), false until a test changes it.
    bool isRaw = false;
};

class LevelMeterListenerTest : public ParamLayerObjectsTest {
protected:
    // Table 0 belongs to the journalling owner, 1 to the listener and 2 to the exchange. They are
    // static because the creators keep pointers to them; each SetUp registers into the same three
    // tables again.
    static CObjectHandlers& meterListenerTables(int which)
    {
        static CObjectHandlers tables[3];
        return tables[which];
    }

    void SetUp() override
    {
        ParamLayerObjectsTest::SetUp();
        CObject::registerHandlers(meterListenerTables(0));
        CLevelMeterListener::registerHandlers(meterListenerTables(1));
        CVizExchange::registerHandlers(meterListenerTables(2));
        creator("test:meter-journal", &CMeterJournalOwner::create, &meterListenerTables(0));
        creator(CLevelMeterListener::Tag, &CLevelMeterListener::create, &meterListenerTables(1));
        creator(CVizExchange::Tag, &CVizExchange::create, &meterListenerTables(2));
        exchange = dynamic_cast<CVizExchange*>(addInitialised(
            ui, CVizExchange::Tag, "viz-exchange",
            {{"interface-client", "^interface-client"}, {"fps", "40"}, {"timer-tag", "core:timer"}}));
        // A fatal assertion leaves SetUp at once, so the selector is not created when the exchange
        // could not be made.
        ASSERT_NE(exchange, nullptr);
        addInitialised(ui, CParamGroupSelector::Tag, "groupsel", {{"group-index", "0"}});
        // Runs last so that work and console lines left over from set-up do not mix with those of
        // the test.
        drain();
        console.take();
    }

    void TearDown() override
    {
        // The creators are erased only after the base tear-down, so they are still registered
        // while it runs.
        ParamLayerObjectsTest::TearDown();
        for (const char* tag : {"test:meter-journal", CLevelMeterListener::Tag, CVizExchange::Tag})
            CObject::Creators.erase(CString(tag));
    }

    // An owner with its listener "listener" (and the routing list "channels" when items are given).
    CLevelMeterListener* meter(std::initializer_list<std::pair<const char*, const char*>> listenerAttrs,
                               const char* comboMode = "sum", std::initializer_list<const char*> routing = {},
                               const char* comboPeak = "max")
    {
        // Routing is switched on by passing items: the owner then gets "true" and the relative
        // path ".channels", which names the child list made further down. Without items it gets
        // "false" and an empty path.
        const bool routed = routing.size() > 0;
        CObject* made = nullptr;
        CObject::CAttributeMap attrs;
        attrs[CString("combo-mode")] = CString(comboMode);
        attrs[CString("combo-mode-peak")] = CString(comboPeak);
        attrs[CString("use-channel-routing")] = CString(routed ? "true" : "false");
        attrs[CString("audio-channels-list")] = CString(routed ? ".channels" : "");
        CObject* holder = nullptr;
        EXPECT_EQ(ui->addChild(holder, CString("test:meter-journal"), CString("meter"), false), 0);
        for (auto it = attrs.begin(); it != attrs.end(); ++it)
            EXPECT_EQ(holder->setAttribute(it.key(), it.value(), false), 0);
        EXPECT_EQ(holder->init(), 0);
        EXPECT_EQ(holder->initAttrs(), 0);
        // The list is added once the owner has its attributes but before initChilds, so that
        // ".channels" exists when the listener side is initialised.
        if (routed) {
            auto* list = dynamic_cast<CValueList*>(addInitialised(holder, "ui:value-list-manual", "channels", {}));
            setItems(list, routing);
        }
        std::initializer_list<std::pair<const char*, const char*>> base = {
            {"viz-name", "plugin.meter"}, {"group-selector", "ui.groupsel"}};
        // The defaults are written first and the caller's attributes over them, so passing
        // "viz-name" replaces "plugin.meter" while the default group selector stays.
        CObject::CAttributeMap map;
        for (const auto& [k, v] : base)
            map[CString(k)] = CString(v);
        for (const auto& [k, v] : listenerAttrs)
            map[CString(k)] = CString(v);
        // An empty first line means no error. The listener has to be a child before initChilds,
        // because that is where the owner calls initListenerOwner.
        EXPECT_EQ(firstLine(holder->createChild(made, CString(CLevelMeterListener::Tag), CString("listener"), false,
                                                nullptr, &map)),
                  "");
        EXPECT_EQ(firstLine(holder->initChilds()), "");
        // Points to the owner made last; after a second call to meter() the earlier owner is no
        // longer reachable through this member.
        owner = dynamic_cast<CMeterJournalOwner*>(holder);
        return dynamic_cast<CLevelMeterListener*>(made);
    }

    // Calls onData directly, without going through the exchange. The rms argument is stored as the
    // record's level, and the default group 0 matches the selector's "group-index". The record
    // lives on the stack, so it is valid only during the call.
    static void feed(CLevelMeterListener* listener, int channel, int band, double rms, double peak, double time = 1.0,
                     int group = 0, const char* name = "plugin.meter")
    {
        CAudioVizDataMeter record;
        record.channel = channel;
        record.band = band;
        record.group = group;
        record.time = time;
        record.level = rms;
        record.peak = peak;
        listener->onData(CString(name), &record);
    }

    // Converts an amplitude to decibels: 1.0 gives 0, 10 gives 20 and 0.5 about -6.02. Zero gives
    // minus infinity.
    static double db(double x) { return 20.0 * std::log10(x); }

    CVizExchange* exchange = nullptr;
    // Null until meter() has run; makeBase() in the derived fixture does not set it.
    CMeterJournalOwner* owner = nullptr;
};

// A level meter base that journals the order in which its exported attributes are set.
class CJournalMeterBase : public CLevelMeterBase {
public:
    static CObject* create() { return new CJournalMeterBase; }
    // Registers the base handlers first, then binds "sum-peak" and "sum-value" to the functions
    // below, which store the text and do not pass it on to the base.
    static void registerJournalHandlers(CObjectHandlers& handlers)
    {
        CLevelMeterBase::registerHandlers(handlers);
        handlers.regAttribute(CString("sum-peak"), &noteSumPeak);
        handlers.regAttribute(CString("sum-value"), &noteSumValue);
    }
    static long noteSumPeak(CObject* object, CAttribute& attr) { return note(object, "sum-peak", attr); }
    static long noteSumValue(CObject* object, CAttribute& attr) { return note(object, "sum-value", attr); }
    static long note(CObject* object, const char* name, CAttribute& attr)
    {
        CString text;
        attr.getStringConst(text, CString());
        // The cast is unchecked, so this table may only be used with objects made by
        // CJournalMeterBase::create. A value that reads "-6.0" is stored as "sum-peak -6.0".
        static_cast<CJournalMeterBase*>(object)->exports.push_back(std::string(name) + " " + str(text));
        return 0;
    }

    // Kept per object and not emptied by the fixture, so lines from earlier feeds remain until a
    // test clears them.
    Strings exports;
};

class LevelMeterBaseTest : public ThemedRoot<LevelMeterListenerTest> {
protected:
    // A separate set from meterListenerTables: 0 is for the journalling meter base, 1 for plain
    // views, and 2 is shared by the window data and the palette object, which need just the
    // CObject handlers.
    static CObjectHandlers& baseTables(int which)
    {
        static CObjectHandlers tables[3];
        return tables[which];
    }

    void SetUp() override
    {
        LevelMeterListenerTest::SetUp();
        CJournalMeterBase::registerJournalHandlers(baseTables(0));
        CView::registerHandlers(baseTables(1));
        CObject::registerHandlers(baseTables(2));
        // The creators go in before addThemedRoot, so that the tags are known when the root view
        // is made.
        creator("test:journal-meter-base", &CJournalMeterBase::create, &baseTables(0));
        creator(CView::Tag, &CView::create, &baseTables(1));
        creator(CWindowSharedData::Tag, &CWindowSharedData::create, &baseTables(2));
        creator("test:palette-object", &viewtest::CTestPaletteObject::create, &baseTables(2));
        // The root view on the palette "test-theme", as the themed control tests make it.
        addThemedRoot("100", "100");
    }

    void TearDown() override
    {
        LevelMeterListenerTest::TearDown();
        // The resource list is static, so a palette left in it would still be there for the next
        // test.
        CResourceReader::MemoryResList.erase(CString("plt/test-theme"));
        for (const char* tag : {"test:journal-meter-base", CView::Tag, CWindowSharedData::Tag, "test:palette-object"})
            CObject::Creators.erase(CString(tag));
    }

    // A meter base under ui with the product's hidden meter's settings overridden by attrs, a
    // listener child (unless withListener is false) and the value list "ui.values"; the error of
    // initChilds goes to error.
    CJournalMeterBase* makeBase(std::initializer_list<std::pair<const char*, const char*>> attrs,
                                bool withListener = true, std::string* error = nullptr)
    {
        // The list is made on the first call and reused, so several meter bases in one test write
        // to the same "ui.values".
        if (values == nullptr)
            values = valueList("values", {});
        CObject* holder = nullptr;
        EXPECT_EQ(rootView->addChild(holder, CString("test:journal-meter-base"), CString("meter"), false), 0);
        CObject::CAttributeMap map;
        for (const auto& [k, v] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"combo-mode", "sum"}, {"combo-mode-peak", "max"}, {"use-channel-routing", "false"},
                 {"group-selector", "ui.groupsel"}, {"out-format", "%0.1f"}, {"out-value-list", "ui.values"},
                 {"accept-single-band", "-1"}, {"width", "10"}, {"height", "10"}})
            map[CString(k)] = CString(v);
        // Written after the defaults, so a key given by the caller wins: passing "out-format"
        // replaces "%0.1f".
        for (const auto& [k, v] : attrs)
            map[CString(k)] = CString(v);
        for (auto it = map.begin(); it != map.end(); ++it)
            EXPECT_EQ(holder->setAttribute(it.key(), it.value(), false), 0);
        EXPECT_EQ(firstLine(holder->init()), "");
        EXPECT_EQ(firstLine(holder->initAttrs()), "");
        // The listener is created ahead of initChilds; leaving it out lets a test see how that
        // step behaves without one.
        if (withListener) {
            CObject* made = nullptr;
            CObject::CAttributeMap listenerAttrs;
            listenerAttrs[CString("viz-name")] = CString("plugin.meter");
            listenerAttrs[CString("group-selector")] = CString("ui.groupsel");
            EXPECT_EQ(firstLine(holder->createChild(made, CString(CLevelMeterListener::Tag), CString("listener"),
                                                    false, nullptr, &listenerAttrs)),
                      "");
        }
        // With error given, the line is handed back unchecked, empty on success, and the object is
        // returned even if the step failed. Without it, a failure is reported here.
        const std::string line = firstLine(holder->initChilds());
        if (error != nullptr)
            *error = line;
        else
            EXPECT_EQ(line, "");
        return dynamic_cast<CJournalMeterBase*>(holder);
    }

    static CLevelMeterListener* listenerOf(CLevelMeterBase* base)
    {
        // Accepts null, so the result of makeBase can be passed on without a check.
        return base != nullptr ? base->getFirstListener() : nullptr;
    }

    // Copies the texts in list order. It needs values to be set, so makeBase must have been called
    // first.
    std::vector<std::string> listValues() const
    {
        std::vector<std::string> out;
        const CValueList::Strings& texts = values->getValues(true);
        for (int i = 0; i < texts.getCount(); ++i)
            out.push_back(str(texts[i]));
        return out;
    }

    CValueList* values = nullptr;
};

} // namespace lumo::bridgetest
