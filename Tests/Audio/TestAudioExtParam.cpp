// Host parameters: one element of an engine parameter seen as 0 .. 1, both ways, and the
// controller table beside them.
#include "CAudioCCTable.h"
#include "CAudioExtParam.h"
#include "CAudioExtParamList.h"
#include "ParamRoadSupport.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

namespace lumo::paramtest {
namespace {

// Drives parameters that expose one element of plugin.eq to a host, checking both directions: host
// values in 0 .. 1 must land in the engine's storage, and engine changes must arrive at the
// recording bridge. SetUp registers the classes and prepares eq and the list, make and bound
// create parameters below that list, and stored reads back what the engine holds. A second fixture
// further down covers loading the controller table from bytes.
class AudioExtParamTest : public ParamRoadTest {
protected:
    // The creators have to be registered before addInitialised makes the list by its class name.
    // The defaults 2, 4, 6 and the single stored value 5 give most expected numbers below: element
    // 0 shows 5/10 = 0.5, elements 1 and 2 show 0.4 and 0.6 until something is stored for them.
    void SetUp() override
    {
        ParamRoadTest::SetUp();
        CObject::Creators[CString("audio:ext-param")] = CObject::CObjectCreator{ &CAudioExtParam::create, &CObject::DefHandlers };
        CObject::Creators[CString("audio:ext-param-list")] =
            CObject::CObjectCreator{ &CAudioExtParamList::create, &CObject::DefHandlers };
        // Three elements from 0 to 10, group 0 storing only the first.
        describe(info, 1, 0, 0.0, 10.0, "2,4,6");
        eq = defined("plugin.eq", info);
        const std::vector<double> one{ 5 };
        CAudioParamChangeData r = change(info.storageInfo, 0, 0, one, true);
        eq->setElements(r, nullptr, CAudioParamDist(nullptr, nullptr, true));
        list = dynamic_cast<CAudioExtParamList*>(addInitialised(plugin(), "audio:ext-param-list", "ext-param-list", {}));
        ASSERT_NE(list, nullptr);
    }

    // Creators is static and outlives the fixture, so the two entries are taken out again rather
    // than left for other tests of the process.
    void TearDown() override
    {
        CObject::Creators.erase(CString("audio:ext-param"));
        CObject::Creators.erase(CString("audio:ext-param-list"));
        ParamRoadTest::TearDown();
    }

    CObject* plugin() { return instance.get()->findObject(CString("plugin")); }

    // Creates a parameter on plugin.eq without a bridge and returns the init error, which callers
    // turn into text with firstLine. Numbers go in as attribute texts, as the object tree takes
    // them.
    long make(CAudioExtParam*& out, const char* extName, const char* element, const char* group = "0",
              const char* stepValues = "")
    {
        CObject* child = nullptr;
        // The object itself needs a name even when the external name under test is empty, hence
        // the substitute.
        const long error = makeChild(child, list, "audio:ext-param", extName[0] != 0 ? extName : "empty",
                                     { { "param-collector", "plugin.param-collector" },
                                       { "param-name", "plugin.eq" },
                                       { "group", group },
                                       { "element-index", element },
                                       { "ext-name", extName },
                                       { "step-values", stepValues } });
        // A dynamic_cast of null yields null, so out is null whenever makeChild leaves no child.
        out = dynamic_cast<CAudioExtParam*>(child);
        return error;
    }

    // Makes a parameter that must initialise and then connects it under the host index that
    // recorded calls carry. The bridge is set after init, so init itself can report nothing.
    CAudioExtParam* bound(const char* extName, const char* element, int index)
    {
        CAudioExtParam* p = nullptr;
        // An ASSERT cannot be used here because the function returns a value, so a failure is
        // recorded and the null check below guards the pointer.
        EXPECT_EQ(firstLine(make(p, extName, element)), "");
        if (p != nullptr)
            p->setHostBridge(&bridge, index);
        return p;
    }

    // Element texts by group, then by element: stored()[0][1] is element 1 of group 0. The texts
    // are copied out while sync is still alive.
    std::vector<std::vector<std::string>> stored()
    {
        CAudioParamSync sync(eq, nullptr);
        return storageContent(sync.getStorage());
    }

    CAudioParamInfo info;
    CAudioParam* eq = nullptr;
    CAudioExtParamList* list = nullptr;
    // Parameters receive its address, so it is a member that lasts through TearDown rather than a
    // local of one test.
    RecordingHostBridge bridge;
};

// The length limits are 1 and 7 characters inclusive. An empty name is refused with the same "too
// long" message as one of eight characters.
TEST_F(AudioExtParamTest, ExtNamesOfOneToSevenCharactersPass)
{
    struct Case {
        const char* name;
        const char* extName;
        const char* message;
    } cases[] = {
        { "one character", "B", "" },
        { "seven characters", "PrEQMid", "" },
        { "eight characters", "PrEQMidd", "Externalized parameter name 'PrEQMidd' is too long" },
        { "empty", "", "Externalized parameter name '' is too long" },
    };
    for (const Case& c : cases) {
        CAudioExtParam* p = nullptr;
        const long error = make(p, c.extName, "0");
        EXPECT_EQ(firstLine(error), c.message) << c.name;
    }
}

TEST_F(AudioExtParamTest, TakesTheStoredValueOrTheElementsDefaultAtInit)
{
    CAudioExtParam* lo = bound("Lo", "0", 0);
    CAudioExtParam* hi = bound("Hi", "2", 1);
    EXPECT_DOUBLE_EQ(lo->getAutomationValue(), 0.5);
    // Not stored: the element's default.
    EXPECT_DOUBLE_EQ(hi->getAutomationValue(), 0.6);
    // No bridge at init, so nothing reached the host.
    EXPECT_TRUE(bridge.calls.empty());
    // The list counts parameters as they are created and keeps them in creation order.
    EXPECT_EQ(list->getCount(), 2);
    EXPECT_EQ((*list)[0], lo);
    EXPECT_EQ((*list)[1], hi);
}

TEST_F(AudioExtParamTest, AHostValueBeyondTheStoredElementsFillsTheGapWithDefaultsInOneChange)
{
    CAudioExtParam* hi = bound("PrEQHi", "2", 3);
    RecordListener heard(eq);
    hi->setAutomationValueFromHost(0.9);
    ASSERT_EQ(heard.heard.size(), 1u);
    EXPECT_EQ(heard.heard[0].offset, 1);
    EXPECT_EQ(heard.heard[0].count, 2);
    EXPECT_FALSE(heard.heard[0].replacing);
    EXPECT_EQ(heard.heard[0].values, (std::vector<double>{ 4, 9 }));
    EXPECT_EQ(stored()[0], (std::vector<std::string>{ "5", "4", "9" }));
    // The host's own change does not come back to it.
    EXPECT_TRUE(bridge.calls.empty());

    // The same value again changes nothing.
    hi->setAutomationValueFromHost(0.9);
    EXPECT_EQ(heard.heard.size(), 1u);
}

// Infinity is dropped like NaN and not clamped to an end. Finite values are clamped: 7.0 becomes 1
// and stores 10, -1.0 becomes 0 and stores 0, which makes exactly two changes.
TEST_F(AudioExtParamTest, HostValuesThatAreNoNumberAreIgnoredAndOthersClamped)
{
    CAudioExtParam* lo = bound("Lo", "0", 0);
    RecordListener heard(eq);
    lo->setAutomationValueFromHost(std::numeric_limits<double>::quiet_NaN());
    lo->setAutomationValueFromHost(std::numeric_limits<double>::infinity());
    EXPECT_TRUE(heard.heard.empty());
    EXPECT_DOUBLE_EQ(lo->getAutomationValue(), 0.5);
    lo->setAutomationValueFromHost(7.0);
    EXPECT_EQ(stored()[0], (std::vector<std::string>{ "10" }));
    lo->setAutomationValueFromHost(-1.0);
    EXPECT_EQ(stored()[0], (std::vector<std::string>{ "0" }));
    EXPECT_EQ(heard.heard.size(), 2u);
}

// The host must be called after the parameter's lock is given up, otherwise a host that calls back
// from another thread could block. The callback checks this at the moment of the call.
TEST_F(AudioExtParamTest, EngineChangesOfItsElementReachTheHostOnceAfterTheUnlock)
{
    CAudioExtParam* lo = bound("Lo", "0", 4);
    CAudioExtParam* mid = bound("Mid", "1", 5);
    bool lockFree = false;
    // The lock is recursive: its freedom shows only from a second thread.
    bridge.onCall = [&] {
        std::thread other([&] {
            lockFree = eq->getLock().tryAcquire();
            if (lockFree)
                eq->getLock().release();
        });
        // Joining before the callback returns means lockFree describes the lock during the host
        // call, and is written before the test reads it.
        other.join();
    };
    const std::vector<double> v{ 8 };
    // The change covers element 0 alone, so 8 reaches the host as 0.8 on index 4, while mid on
    // element 1 stays at its default and causes no call.
    eq->setElements(change(info.storageInfo, 0, 0, v), nullptr, CAudioParamDist());
    EXPECT_EQ(bridge.calls, (std::vector<RecordingHostBridge::Call>{ { 4, 0.8 } }));
    EXPECT_TRUE(lockFree);
    EXPECT_DOUBLE_EQ(lo->getAutomationValue(), 0.8);
    EXPECT_DOUBLE_EQ(mid->getAutomationValue(), 0.4);

    // Another group, another element, or the same value: nothing for the host.
    bridge.calls.clear();
    // The callback refers to the local lockFree, while the bridge outlives this test body, so it
    // is removed once it has done its work.
    bridge.onCall = nullptr;
    const std::vector<double> w{ 1 };
    eq->setElements(change(info.storageInfo, 1, 0, w), nullptr, CAudioParamDist());
    eq->setElements(change(info.storageInfo, 0, 2, w), nullptr, CAudioParamDist());
    // Element 0 already holds 8 from the first change, so this one alters nothing.
    eq->setElements(change(info.storageInfo, 0, 0, v), nullptr, CAudioParamDist());
    EXPECT_TRUE(bridge.calls.empty());

    // A change covering both elements reports both, in whatever order the notifier keeps.
    const std::vector<double> both{ 0, 10 };
    eq->setElements(change(info.storageInfo, 0, 0, both), nullptr, CAudioParamDist());
    std::vector<RecordingHostBridge::Call> calls = bridge.calls;
    std::sort(calls.begin(), calls.end(), [](const auto& a, const auto& b) { return a.index < b.index; });
    EXPECT_EQ(calls, (std::vector<RecordingHostBridge::Call>{ { 4, 0.0 }, { 5, 1.0 } }));
}

// Texts are in engine units, not host units: 0.25 of the range 0 .. 10 reads "2.500", and "7.5"
// comes back as 0.75. The flag pointer is optional.
TEST_F(AudioExtParamTest, TextsGoThroughTheFirstConverter)
{
    CAudioExtParam* mid = bound("Mid", "1", 0);
    EXPECT_EQ(str(mid->getParameterReadoutVal(0.25)), "2.500");
    EXPECT_EQ(str(mid->getParameterReadout()), "4.000");
    EXPECT_DOUBLE_EQ(mid->getAutomationValueFromString(CString("7.5")), 0.75);
    bool parsed = false;
    EXPECT_DOUBLE_EQ(mid->getAutomationValueFromString(CString("7.5"), &parsed), 0.75);
    EXPECT_TRUE(parsed);
    // A text that does not read gives the element's default, and says so.
    EXPECT_DOUBLE_EQ(mid->getAutomationValueFromString(CString("loud")), 0.4);
    EXPECT_DOUBLE_EQ(mid->getAutomationValueFromString(CString("loud"), &parsed), 0.4);
    EXPECT_FALSE(parsed);
    EXPECT_DOUBLE_EQ(mid->getDefAutomationValue(), 0.4);
}

// Four host steps at 0, 1/3, 2/3 and 1 play the values 0, 1, 3 and 8 of the range 0 .. 10; the
// steps reach the host as floats.
TEST_F(AudioExtParamTest, StepValuesAreTheHostsRangeBothWays)
{
    // A third rounded to float and widened again differs from the double 1.0 / 3.0 by far more
    // than EXPECT_DOUBLE_EQ tolerates, so the expected values take the same rounding.
    const double third = static_cast<float>(1.0 / 3.0), twoThirds = static_cast<float>(2.0 / 3.0);
    CAudioExtParam* p = nullptr;
    // The blank after the first comma is deliberate: spaces around a step must not make the list
    // unusable.
    ASSERT_EQ(firstLine(make(p, "Steps", "1", "0", "0, 1,3,8")), "");
    p->setHostBridge(&bridge, 0);
    ASSERT_EQ(p->getStepValues().getCount(), 4);
    // With four steps the host value times 3 picks the step: 0.3 gives 0.9 and so step 1, 0.9
    // gives 2.7 and so step 3. The midpoint 0.5 gives 1.5 and goes up to step 2, which plays 3.
    const struct {
        double host;
        double engine;
        double shown;  // the step the host reads back
    } cases[] = {
        {0.0, 0, 0.0},       {1.0 / 3.0, 1, third}, {0.3, 1, third}, {0.5, 3, twoThirds},
        {2.0 / 3.0, 3, twoThirds}, {0.9, 8, 1.0},   {1.0, 8, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        p->setAutomationValueFromHost(c.host);
        EXPECT_EQ(stored()[0][1], std::to_string(static_cast<int>(c.engine)));
        const std::string text = std::to_string(static_cast<int>(c.engine)) + ".000";
        EXPECT_EQ(str(p->getParameterReadoutVal(c.host)), text);
        // Reading the text back gives the step's own position, not the host value that was
        // written: 0.3 shows "1.000", which returns as a third.
        EXPECT_DOUBLE_EQ(p->getAutomationValueFromString(CString(text.c_str())), c.shown);
    }
    // Engine values between steps show the nearest step, the lower of two as near.
    const struct {
        double engine;
        double shown;
    } between[] = {{2, third}, {2.5, twoThirds}, {5.5, twoThirds}, {6, 1.0}, {10, 1.0}};
    for (const auto& b : between) {
        SCOPED_TRACE(b.engine);
        const std::vector<double> values{5, b.engine};
        CAudioParamChangeData r = change(info.storageInfo, 0, 0, values, true);
        eq->setElements(r, nullptr, CAudioParamDist(nullptr, nullptr, true));
        EXPECT_DOUBLE_EQ(p->getAutomationValue(), b.shown);
    }
    EXPECT_DOUBLE_EQ(p->getDefAutomationValue(), twoThirds);  // the default 4 lies nearest 3
}

// A text that reads as a value none of the steps holds, or one past the range's ends, is refused:
// the value it would give is a neighbour of the one asked for (the nearest step, the clamped end).
// A text that does not read gives the default's step, refused as well.
TEST_F(AudioExtParamTest, ATextWithoutAStepOrPastAnEndIsRefused)
{
    const double third = static_cast<float>(1.0 / 3.0), twoThirds = static_cast<float>(2.0 / 3.0);
    CAudioExtParam* p = nullptr;
    ASSERT_EQ(firstLine(make(p, "Steps", "1", "0", "0,1,3,8")), "");
    // "2" is as near to 1 as to 3 and gives the lower step. "10" is inside the range but no step
    // holds it, so it is refused although "8" shows the same 1.0. "11" is clamped to 10 first and
    // then takes the nearest step, 8.
    const struct {
        const char* text;
        double given;  // the neighbour a host that ignores the refusal would set
        bool taken;
    } cases[] = {
        {"0", 0.0, true},       {"1", third, true},      {"3.0", twoThirds, true}, {"8", 1.0, true},
        {"2", third, false},    {"2.9", twoThirds, false}, {"5", twoThirds, false}, {"10", 1.0, false},
        {"11", 1.0, false},     {"-1", 0.0, false},      {"nan", 0.0, false},      {"loud", twoThirds, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Starting from the opposite of the expected answer makes the check fail if the call
        // leaves the flag untouched.
        bool parsed = !c.taken;
        const double given = p->getAutomationValueFromString(CString(c.text), &parsed);
        // For "nan" just the refusal is required; the value in its row is not compared.
        if (std::string(c.text) != "nan") {
            EXPECT_DOUBLE_EQ(given, c.given);
        }
        EXPECT_EQ(parsed, c.taken);
    }
    // Without steps, the range's ends are taken and what lies past them is not.
    CAudioExtParam* mid = bound("Mid", "1", 0);
    const struct {
        const char* text;
        bool taken;
    } ends[] = {{"0", true}, {"10", true}, {"10.000", true}, {"7.5", true}, {"-0.5", false}, {"10.5", false}, {"1e300", false}};
    for (const auto& e : ends) {
        SCOPED_TRACE(e.text);
        bool parsed = !e.taken;
        mid->getAutomationValueFromString(CString(e.text), &parsed);
        EXPECT_EQ(parsed, e.taken);
    }
}

// An engine value between steps (set elsewhere, as the editor sets an impulse the host has no
// step for) shows as its nearest step; the host writing that step back, exactly or rounded as a
// printed value, keeps the engine's value, and another step replaces it.
TEST_F(AudioExtParamTest, WritingBackTheShownStepKeepsAValueBetweenSteps)
{
    const double third = static_cast<float>(1.0 / 3.0);
    CAudioExtParam* p = nullptr;
    ASSERT_EQ(firstLine(make(p, "Steps", "1", "0", "0,1,3,8")), "");
    p->setHostBridge(&bridge, 0);
    // Element 1 gets 2, midway between the steps 1 and 3, so the host is shown the lower one, a
    // third.
    const std::vector<double> values{5, 2};
    eq->setElements(change(info.storageInfo, 0, 0, values, true), nullptr, CAudioParamDist(nullptr, nullptr, true));
    ASSERT_EQ(stored()[0][1], "2");
    ASSERT_DOUBLE_EQ(p->getAutomationValue(), third);
    // Times 3 these lie between 0.9 and 1.3, so they all round to step 1, the step already shown,
    // and the stored 2 must survive.
    for (const double written : {third, 0.333333, 0.3, 1.0 / 3.0 + 0.1}) {
        SCOPED_TRACE(written);
        p->setAutomationValueFromHost(written);
        EXPECT_EQ(stored()[0][1], "2");
        EXPECT_DOUBLE_EQ(p->getAutomationValue(), third);
    }
    p->setAutomationValueFromHost(static_cast<float>(2.0 / 3.0));
    EXPECT_EQ(stored()[0][1], "3");
    // The same write that kept 2 above now stores 1, because the shown step has meanwhile moved to
    // two thirds. The earlier value between steps is not remembered.
    p->setAutomationValueFromHost(third);
    EXPECT_EQ(stored()[0][1], "1");
}

// A list needs at least two steps, and each piece between commas must be a number: a lone value, a
// word, an empty piece in the middle and one after a trailing comma all stop the init.
TEST_F(AudioExtParamTest, UnusableStepValuesFailTheInit)
{
    const char* const cases[] = {"5", "1,x,3", "1,,3", "1,2,"};
    for (const char* steps : cases) {
        CAudioExtParam* p = nullptr;
        EXPECT_EQ(firstLine(make(p, "Steps", "0", "0", steps)),
                  "Externalized parameter 'Steps' has unusable step values")
            << steps;
    }
}

// Without a description there is no range or converter to map through. Init still succeeds, texts
// read as empty, and the default and any parsed text give the middle, 0.5. A value from the host
// is nevertheless kept and returned as it came.
TEST_F(AudioExtParamTest, AParameterWithoutDescriptionAnswersNeutrally)
{
    CObject* child = nullptr;
    // Calls makeChild directly because make ties its parameters to plugin.eq, which has a
    // description.
    ASSERT_EQ(firstLine(makeChild(child, list, "audio:ext-param", "bare",
                                  { { "param-collector", "plugin.param-collector" },
                                    { "param-name", "plugin.undescribed" },
                                    { "ext-name", "Bare" } })),
              "");
    auto* bare = dynamic_cast<CAudioExtParam*>(child);
    bare->setHostBridge(&bridge, 0);
    EXPECT_EQ(str(bare->getParameterReadoutVal(0.3)), "");
    EXPECT_DOUBLE_EQ(bare->getAutomationValueFromString(CString("1")), 0.5);
    EXPECT_DOUBLE_EQ(bare->getDefAutomationValue(), 0.5);
    bare->setAutomationValueFromHost(0.3);
    EXPECT_DOUBLE_EQ(bare->getAutomationValue(), 0.3);
    EXPECT_TRUE(bridge.calls.empty());
}

TEST_F(AudioExtParamTest, TheListForgetsARemovedParameterAndListsNoOtherChildren)
{
    CAudioExtParam* a = bound("A", "0", 0);
    // A child of another class placed between the two parameters must neither count nor shift the
    // index of b.
    addInitialised(list, "test:folder", "other", {});
    CAudioExtParam* b = bound("B", "1", 1);
    ASSERT_EQ(list->getCount(), 2);
    // Releasing a must take it out of the list at once, and b moves down to index 0. The pointer a
    // is not used afterwards.
    a->release();
    ASSERT_EQ(list->getCount(), 1);
    EXPECT_EQ((*list)[0], b);
}

// ---- The controller table ----

class AudioCCTableTest : public ParamModelTest {
protected:
    void SetUp() override
    {
        ParamModelTest::SetUp();
        root = new CObject;
        root->initRoot(nullptr);
        table = new CAudioCCTable;
    }
    // Undoes SetUp in reverse order: the table, then the root object, then the base fixture. The
    // table is a plain pointer, so it is deleted by hand.
    void TearDown() override
    {
        delete table;
        root.reset();
        ParamModelTest::TearDown();
    }

    CObjectKeeper<CObject*> root;
    CAudioCCTable* table = nullptr;
};

// The bytes hold an entry count, then for each entry a controller number and a path with its
// length in front. Numbers outside 0 to 127 are skipped and logged while the load goes on; an
// impossible count or a path cut short fails it. No bytes at all count as an empty table.
TEST_F(AudioCCTableTest, ReadsEntriesAndRefusesDamagedMaps)
{
    struct Case {
        const char* name;
        Bytes bytes;
        const char* error;
        int skipped;
        std::vector<std::string> log;
    } cases[] = {
        { "empty", {}, "", 0, {} },
        { "no entries", ByteTable().i32(0), "", 0, {} },
        { "two entries", ByteTable().i32(2).i32(7).text("plugin.gain").i32(127).text("x"), "", 0, {} },
        { "numbers outside the table", ByteTable().i32(3).i32(-1).text("a").i32(128).text("b").i32(5).text("c"), "", 2,
          { "Controller number -1 outside 0 to 127 skipped", "Controller number 128 outside 0 to 127 skipped" } },
        { "negative count", ByteTable().i32(-1), "Invalid controller entry count -1.", 0, {} },
        { "count beyond the bytes", ByteTable().i32(1000).i32(1).text("a"), "Invalid controller entry count 1000.", 0, {} },
        { "truncated path", ByteTable().i32(1).i32(1).i32(50).raw({ 'a', 'b' }), "", 0, {} },
    };
    // One table serves all cases, so every load must start afresh: the case after the two skipped
    // entries expects a skipped count of 0 although its own load fails.
    for (Case& c : cases) {
        LogLines log;
        ExactReader exact(c.bytes);
        const long error = table->loadTableFrom(exact.copy.data(), static_cast<int>(exact.copy.size()));
        if (std::string(c.name) == "truncated path") {
            // The stream's own message; what matters is that the read fails.
            EXPECT_NE(firstLine(error), "") << c.name;
        } else {
            EXPECT_EQ(firstLine(error), c.error) << c.name;
        }
        EXPECT_EQ(table->getSkippedCount(), c.skipped) << c.name;
        // This has to be an ASSERT, since the loop below indexes log.lines by the expected count.
        ASSERT_EQ(log.lines.size(), c.log.size()) << c.name;
        for (size_t i = 0; i < c.log.size(); ++i)
            EXPECT_NE(log.lines[i].find(c.log[i]), std::string::npos) << c.name << ": " << log.lines[i];
        // Engine parameters are no objects of the tree: every entry stays empty.
        for (int n = 0; n < CAudioCCTable::ControllerCount; ++n)
            EXPECT_EQ(table->getEntry(n), nullptr) << c.name;
    }
    // -1 and 128 are the first numbers beyond either end; asking for them must give null rather
    // than read outside the table.
    EXPECT_EQ(table->getEntry(-1), nullptr);
    EXPECT_EQ(table->getEntry(128), nullptr);
}

} // namespace
} // namespace lumo::paramtest
