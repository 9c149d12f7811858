// The meter listener owner: the combination words (case-sensitive) and their two errors, which
// stop before any listener gets an id; listener ids in child order past other children; the
// channel-routing list, read only when "use-channel-routing" is on, with its lookup errors.
#include "CLevelMeterListener.h"
#include "CLevelMeterListenerOwner.h"
#include "CValueList.h"
#include "TestEventFixture.h"

#include <string>
#include <vector>

namespace lumo::evtest {
namespace {

using Lines = std::vector<std::string>;
using Attrs = std::vector<std::pair<std::string, std::string>>;

// Runs initListenerOwner on an object that is both a tree node and a listener owner, and passes
// that object in as the node whose children are to be scanned. Each test creates the owner with
// its attributes, adds children, then makes the init call by hand, because ids are handed out to
// the listeners present at that moment. The outcome is read from the returned error lines and from
// the fields of owner and listeners. Creation by tag goes through the static CObject::Creators
// map, which the fixture fills before each test and clears of its own tags afterwards.
class CTestMeterOwner : public CObject, public CLevelMeterListenerOwner {
public:
    static CObject* create() { return new CTestMeterOwner; }
};

class LevelMeterListenerOwnerTest : public EventTest {
protected:
    static CObjectHandlers& tables(int which)
    {
        // Static, because Creators keeps pointers to these tables: index 0 serves the owner, 1 the
        // listener and 2 the value list. The index is used directly, so it must stay within 0 to
        // 2.
        static CObjectHandlers handlers[3];
        return handlers[which];
    }

    void SetUp() override
    {
        EventTest::SetUp();
        // With a shared tree in place, initialised objects stay writable.
        CObject* shared = new CObject;
        shared->initRoot(nullptr);
        CObject::SharedObject = shared;
        // The owner's table gets only the handlers of CObject, since CTestMeterOwner registers
        // none of its own.
        CObject::registerHandlers(tables(0));
        CLevelMeterListener::registerHandlers(tables(1));
        CValueList::registerHandlers(tables(2));
        CObject::Creators[CString("test:meter-owner")] = CObject::CObjectCreator{&CTestMeterOwner::create, &tables(0)};
        CObject::Creators[CString(CLevelMeterListener::Tag)] =
            CObject::CObjectCreator{&CLevelMeterListener::create, &tables(1)};
        CObject::Creators[CString("ui:value-list-manual")] = CObject::CObjectCreator{&CValueList::create, &tables(2)};
    }

    void TearDown() override
    {
        EventTest::TearDown();
        // SharedObject is static, so without this reset the next test would start with this test's
        // pointer.
        CObject::SharedObject = nullptr;
        // These must be the same three tags that SetUp registers; the map outlives the fixture,
        // and a tag left out here would stay creatable in later tests.
        for (const char* tag : {"test:meter-owner", CLevelMeterListener::Tag, "ui:value-list-manual"})
            CObject::Creators.erase(CString(tag));
    }

    static CObject* make(CObject* parent, const char* tag, const char* name, const Attrs& attrs = {})
    {
        // Being a map, it keeps the last value when a key is given twice.
        CObject::CAttributeMap map;
        for (const auto& [key, value] : attrs)
            map[CString(key.c_str())] = CString(value.c_str());
        CObject* out = nullptr;
        // Any error line fails the test without stopping it, so a caller may still get null back
        // and has to check where it matters.
        EXPECT_EQ(errorLines(parent->createChild(out, CString(tag), CString(name), false, nullptr, &map)), Lines())
            << name;
        return out;
    }

    CTestMeterOwner* owner(const Attrs& attrs)
    {
        // The cast gives null both when creation failed and when the tag produced another type.
        return dynamic_cast<CTestMeterOwner*>(make(ui, "test:meter-owner", "meter", attrs));
    }

    CLevelMeterListener* listener(CObject* parent, const char* name)
    {
        return dynamic_cast<CLevelMeterListener*>(make(parent, CLevelMeterListener::Tag, name, {{"viz-name", "test.meter"}}));
    }
};

TEST_F(LevelMeterListenerOwnerTest, ComboWordsAndTheirErrors)
{
    struct Case {
        const char* name;
        Attrs attrs;
        // The numbers the words stand for, the same for both attributes: sum 0, max 1, min 2, avg
        // 3, rms 4. A -1 marks a value that the case never gets to set.
        int mode, peak;
        const char* error;
    };
    const Case cases[] = {
        {"avg and min", {{"combo-mode", "avg"}, {"combo-mode-peak", "min"}}, 3, 2, ""},
        {"sum and max", {{"combo-mode", "sum"}, {"combo-mode-peak", "max"}}, 0, 1, ""},
        {"rms and rms", {{"combo-mode", "rms"}, {"combo-mode-peak", "rms"}}, 4, 4, ""},
        {"another case", {{"combo-mode", "Sum"}, {"combo-mode-peak", "max"}}, -1, -1, "Invalid combo mode."},
        {"a blank too many", {{"combo-mode", "sum "}, {"combo-mode-peak", "max"}}, -1, -1, "Invalid combo mode."},
        {"mode missing", {{"combo-mode-peak", "max"}}, -1, -1, "Invalid combo mode."},
        {"peak empty", {{"combo-mode", "min"}, {"combo-mode-peak", ""}}, 2, -1, "Invalid peak combo mode."},
        {"peak a number", {{"combo-mode", "min"}, {"combo-mode-peak", "1"}}, 2, -1, "Invalid peak combo mode."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTestMeterOwner* meter = owner(c.attrs);
        ASSERT_NE(meter, nullptr);
        CLevelMeterListener* first = listener(meter, "listener");
        // Cleared first, so that finding it true below proves the init call set it, which it does
        // even when it then fails.
        meter->isLayoutChanged = false;
        const Lines lines = errorLines(meter->initListenerOwner(meter));
        EXPECT_TRUE(meter->isLayoutChanged);
        // An empty error text marks a row that must succeed.
        if (*c.error == 0) {
            EXPECT_EQ(lines, Lines());
            EXPECT_EQ(meter->comboMode, c.mode);
            EXPECT_EQ(meter->comboModePeak, c.peak);
            EXPECT_EQ(first->listenerId, 0);
        } else {
            // A failure gives the message and then one position line. The position is matched by
            // its prefix and its object path, so the line number inside it may change freely.
            ASSERT_EQ(lines.size(), 2u);
            EXPECT_EQ(lines[0], c.error);
            EXPECT_EQ(lines[1].rfind("Sources/UI/CLevelMeterListenerOwner(", 0), 0u) << lines[1];
            EXPECT_NE(lines[1].find(" // ui.meter"), std::string::npos) << lines[1];
            // The mode read before the failing one is kept; nothing after it happens.
            EXPECT_EQ(meter->comboMode, c.mode >= 0 ? c.mode : 0);
            // Still 1, the value from before the call. In "peak empty" the mode has already become
            // 2 while the peak keeps this 1.
            EXPECT_EQ(meter->comboModePeak, 1);
            EXPECT_EQ(first->listenerId, -1);
            EXPECT_EQ(meter->listeners.getCount(), 0);
        }
        // The next row creates another "meter" under the same ui, so this one has to go first.
        meter->release();
    }
}

TEST_F(LevelMeterListenerOwnerTest, ListenerIdsFollowChildOrderPastOtherChildren)
{
    CTestMeterOwner* meter = owner({{"combo-mode", "sum"}, {"combo-mode-peak", "max"}});
    CLevelMeterListener* a = listener(meter, "a");
    // Puts a non-listener at child position 1: were ids child positions, "b" would get 2 instead
    // of the 1 expected below.
    make(meter, "test:plain", "between");
    CLevelMeterListener* b = listener(meter, "b");
    make(meter, "test:plain", "after");
    ASSERT_EQ(errorLines(meter->initListenerOwner(meter)), Lines());
    ASSERT_EQ(meter->listeners.getCount(), 2);
    EXPECT_EQ(meter->listeners[0], a);
    EXPECT_EQ(meter->listeners[1], b);
    EXPECT_EQ(a->listenerId, 0);
    EXPECT_EQ(b->listenerId, 1);
    // No routing attribute was given, so the listener is left without a list.
    EXPECT_EQ(a->audioChannelsList, nullptr);
    // Defaults of the state the listeners read.
    EXPECT_EQ(meter->acceptSingleBand, -1);
    EXPECT_FALSE(meter->getIsShowAllChannels());
    meter->isShowAllChannels = true;
    EXPECT_TRUE(meter->getIsShowAllChannels());
}

TEST_F(LevelMeterListenerOwnerTest, AnOwnerWithoutListenersInitialises)
{
    CTestMeterOwner* meter = owner({{"combo-mode", "max"}, {"combo-mode-peak", "max"}});
    make(meter, "test:plain", "not-a-listener");
    // Finding no listener is no error, but the combination words still have to be valid.
    EXPECT_EQ(errorLines(meter->initListenerOwner(meter)), Lines());
    EXPECT_EQ(meter->listeners.getCount(), 0);
    EXPECT_EQ(meter->exportValues(), 0);
}

TEST_F(LevelMeterListenerOwnerTest, ChannelRoutingList)
{
    struct Case {
        const char* name;
        // Null leaves the attribute out altogether, which is a different case from the text
        // "false".
        const char* useRouting;
        const char* path;
        bool expectList;
        const char* error;
    };
    const Case cases[] = {
        {"routing on, list found", "true", "ui.meter.channels", true, ""},
        {"routing on, no path", "true", "", false, ""},
        {"routing off, path to nothing", "false", "ui.meter.missing", false, ""},
        {"routing missing, path to nothing", nullptr, "ui.meter.missing", false, ""},
        {"routing on, path to nothing", "true", "ui.meter.missing", false,
         "Name attribute 'audio-channels-list' refers to a non-existent object 'ui.meter.missing'"},
        {"routing on, not a value list", "true", "ui.meter.plain", false,
         "Name attribute 'audio-channels-list' refers to object 'ui.meter.plain'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Attrs attrs = {{"combo-mode", "sum"}, {"combo-mode-peak", "max"}, {"audio-channels-list", c.path}};
        if (c.useRouting != nullptr)
            attrs.push_back({"use-channel-routing", c.useRouting});
        CTestMeterOwner* meter = owner(attrs);
        // Created after the owner but before the init call, which is when the path
        // "ui.meter.channels" is looked up.
        auto* channels = dynamic_cast<CValueList*>(make(meter, "ui:value-list-manual", "channels"));
        // Exists in every row so that the last one finds an object, only of the wrong type.
        make(meter, "test:plain", "plain");
        CLevelMeterListener* a = listener(meter, "a");
        const Lines lines = errorLines(meter->initListenerOwner(meter));
        if (*c.error == 0) {
            EXPECT_EQ(lines, Lines());
            EXPECT_EQ(a->listenerId, 0);
            // Compares pointers: the listener must hold this very list object, not an equal one.
            EXPECT_EQ(a->audioChannelsList, c.expectList ? channels : nullptr);
        } else {
            // At least the message, the lookup's position line and the owner's own position line.
            ASSERT_GE(lines.size(), 3u);
            EXPECT_EQ(lines[0].rfind(c.error, 0), 0u) << lines[0];
            // The lookup's position line, then this one's.
            EXPECT_EQ(lines.back().rfind("Sources/UI/CLevelMeterListenerOwner(", 0), 0u) << lines.back();
            // The list is resolved before ids are given out, so a failed lookup leaves the
            // listener at -1.
            EXPECT_EQ(a->listenerId, -1);
        }
        meter->release();
    }
}

} // namespace
} // namespace lumo::evtest
