// Node parameters: allocation slots in the subscribed, remapped, unbound and missing cases,
// subscription by name, parameter filters with their names expanded, the per-block event pass
// (forced flags, internal events, flags cleared) and what the destructor undoes.
#include "ProcessTestSupport.h"

#include "AllocationCounter.h"
#include "CAudioParamSubscriber.h"

#include <string>
#include <vector>

namespace lumo {
namespace {

using namespace processtest;
using testsupport::AllocationCounter;

// Gives each test a node "plugin.main" whose global parameters already exist in the collector,
// plus one remapped name.
class NodeParamsTest : public ProcessGraphTest {
protected:
    void SetUp() override
    {
        ProcessGraphTest::SetUp();
        // The parameters are created before the node, so that slots can subscribe to them by name.
        // The 1 and 0 passed to makeNode come back below as the group and element of the node's
        // own subscriptions.
        mainDef->createParams(CString("plugin.main"), collector);
        node = makeNode("plugin.main", mainDef, 1, 0);
        node->addParamNameRemapping(CString("plugin.main.alias"), CString("plugin.shared-gain"));
    }

    // Resets the keeper but leaves its empty entry in the list. The raw pointer passed in must not
    // be used afterwards.
    void destroy(CAudioProcessBase* which)
    {
        for (auto& kept : nodes)
            if (kept.get() == which)
                kept.reset();
    }

    CAudioParam* param(const char* name) { return collector->getParam(CString(name)); }

    std::vector<std::string> paramNames(const CArray<CAudioParam*, 16>& params)
    {
        std::vector<std::string> out;
        for (CAudioParam* p : params)
            out.push_back(str(p->getName()));
        return out;
    }

    // Writes element 0 of group 0, the place that localValue reads in the derived parameter.
    void setGain(double value)
    {
        CAudioParam* gain = param("plugin.main.gain");
        gain->setElements(change(gain->getAudioStorage().getInfo(), 0, 0, { value }), nullptr,
                          CAudioParamDist(nullptr, nullptr, true));
    }
    // The fallback of -1 cannot be mistaken for a derived value, as those expected here are 2.5
    // and 4.
    double localValue() { return param("plugin.main.local")->getAudioStorage().getElementValue(0, 0, -1.0); }

    CTestNode* node = nullptr;
};

// Runs each slot against the same node, so subscriptions and unbound flags pile up from case to
// case. Every check therefore compares with what was there just before the call.
TEST_F(NodeParamsTest, AllocationSlotsBindByCase)
{
    const auto* localDef = childDef<CAudioParamDef>("local");
    ASSERT_NE(localDef, nullptr);
    // An address that allocateParam has no reason to return. The slot that does not exist must
    // leave it in place.
    const CAudioParamStorage* const untouched = storageOf({});
    struct Case {
        const char* name;
        int index;
        const char* subscribedTo; // null: no subscription
        int group, element;
        const CAudioParamStorage* storage;
    };
    // The storages are compared by address: a bound slot reads the parameter's live storage, not a
    // copy. The slot whose definition is not global gets the defaults held in that definition, and
    // the one without a definition gets the common empty storage.
    const Case cases[] = {
        { "global definition", 0, "plugin.main.gain", 1, 0, &param("plugin.main.gain")->getAudioStorage() },
        { "all groups and elements", 2, "plugin.main.gain", -1, -1, &param("plugin.main.gain")->getAudioStorage() },
        { "remapped without a definition", 4, "plugin.shared-gain", 1, 0, &param("plugin.shared-gain")->getAudioStorage() },
        { "definition not global", 1, nullptr, 0, 0, &localDef->info.defaultValues },
        { "no definition", 3, nullptr, 0, 0, &CAudioParamInfo::DefEmptyStorage },
        { "no such slot", 9, nullptr, 0, 0, untouched },
    };
    for (const Case& c : cases) {
        const CAudioParamStorage* storage = untouched;
        // 12345 is a marker: a subscription overwrites it with a first value, while an unbound or
        // missing slot leaves it alone.
        int32_t flag = 12345;
        const CAudioParamSubscriber* before = node->subscriptions;
        const int unbound = node->unboundParamFlags.getCount();
        node->allocateParam(c.index, storage, &flag);
        EXPECT_EQ(storage, c.storage) << c.name;
        if (c.subscribedTo != nullptr) {
            const CAudioParamSubscriber* s = node->subscriptions;
            ASSERT_NE(s, before) << c.name;
            // New subscriptions go to the head of the node's list, so a next pointer equal to the
            // old head proves that exactly one was added.
            EXPECT_EQ(s->ownerNext, before) << c.name;
            EXPECT_EQ(str(s->param->getName()), c.subscribedTo) << c.name;
            EXPECT_EQ(s->group, c.group) << c.name;
            EXPECT_EQ(s->element, c.element) << c.name;
            EXPECT_EQ(s->updateFlag, &flag) << c.name;
            // All subscriptions of a node share this one flag beside their own, which lets the
            // event pass see that something changed without looking at each slot.
            EXPECT_EQ(s->changedFlag, &node->paramsChanged) << c.name;
            EXPECT_NE(flag, 12345) << c.name; // the subscription gave it its first value
            EXPECT_EQ(node->unboundParamFlags.getCount(), unbound) << c.name;
        } else {
            EXPECT_EQ(node->subscriptions, before) << c.name;
            EXPECT_EQ(flag, 12345) << c.name;
            // An unbound slot has no subscription to raise its flag, so the node records the flag
            // itself and a forced update can still reach it. Index 9 has no slot and records
            // nothing.
            const bool slotExists = c.index != 9;
            EXPECT_EQ(node->unboundParamFlags.getCount(), unbound + (slotExists ? 1 : 0)) << c.name;
        }
    }
}

TEST_F(NodeParamsTest, AttachByNameUsesTheNameAsGiven)
{
    const CAudioParamStorage* storage = nullptr;
    int32_t flag = 0;
    // The full name is given and no prefix is put before it, yet the remap still applies, so the
    // alias ends at the shared gain. With false and true as the last arguments the subscription
    // has the node's group 1 and all elements (-1).
    node->attachParamByName(CString("plugin.main.alias"), storage, &flag, false, true);
    ASSERT_NE(node->subscriptions, nullptr);
    EXPECT_EQ(node->subscriptions->param, param("plugin.shared-gain"));
    EXPECT_EQ(node->subscriptions->group, 1);
    EXPECT_EQ(node->subscriptions->element, -1);
    EXPECT_EQ(storage, &param("plugin.shared-gain")->getAudioStorage());
}

TEST_F(NodeParamsTest, UpdateSeesChangedAndForcedFlagsThenTheyAreCleared)
{
    const CAudioParamStorage* storages[3] = {};
    int32_t slots[3] = {};
    node->allocateParam(0, storages[0], &slots[0]); // gain, group 1
    node->allocateParam(2, storages[1], &slots[1]); // gain, every group
    node->allocateParam(1, storages[2], &slots[2]); // unbound
    // The node copies the watched flags into seen during its update. They have to be read there,
    // because the pass clears the slots before it returns.
    node->watched = { &slots[0], &slots[1], &slots[2] };
    // This first pass uses up the values that subscribing put into the flags, so the checks below
    // start from zero.
    node->processEvents();
    EXPECT_EQ(slots[0] | slots[1] | slots[2], 0);
    EXPECT_FALSE(node->paramsChanged);

    // A change of group 1 reaches both subscriptions (bit 1), not the unbound slot.
    CAudioParam* gain = param("plugin.main.gain");
    const CAudioParamStorageInfo shape = gain->getAudioStorage().getInfo();
    gain->applyAudioChange(change(shape, 1, 0, { 0.75 }));
    EXPECT_TRUE(node->paramsChanged);
    node->processEvents();
    // A flag holds one bit per group, 1 << group: group 1 gives 2, and group 0 gives 1 in the next
    // step. The slot bound to group 1 alone stays 0 there.
    EXPECT_EQ(node->seen, (std::vector<int32_t>{ 2, 2, 0 }));
    EXPECT_EQ(storages[0]->getElementValue(1, 0, 0.0), 0.75);
    // A change of group 0 only the all-groups one.
    gain->applyAudioChange(change(shape, 0, 0, { 0.25 }));
    node->processEvents();
    EXPECT_EQ(node->seen, (std::vector<int32_t>{ 0, 1, 0 }));

    // A forced update marks every slot, the unbound one too, and clears them all afterwards.
    node->forceFullUpdate = true;
    node->inputConfigChanged = true;
    node->processEvents();
    // -1 has every bit set, so a slot sees a change of whichever group it reads.
    EXPECT_EQ(node->seen, (std::vector<int32_t>{ -1, -1, -1 }));
    EXPECT_EQ(slots[0] | slots[1] | slots[2], 0);
    EXPECT_FALSE(node->forceFullUpdate);
    EXPECT_FALSE(node->inputConfigChanged);
    EXPECT_FALSE(node->paramsChanged);
    // Four passes and four updates, the first pass and the forced one included.
    EXPECT_EQ(node->updates, 4);
}

TEST_F(NodeParamsTest, InternalEventsFireWhenTheirTimeIsUsedUp)
{
    // 48 kHz, 512-sample sub-blocks: 10.67 ms per pass.
    node->sampleRate = 48000.0;
    node->blockLength = 512;
    struct Case {
        double seconds;
        int firesAtPass;
    };
    // An event fires in the first pass that starts with its time used up, and each pass then takes
    // 10.67 ms off. For 0.0107 s a sliver is left after one pass, so it fires in the third; 0.05 s
    // outlasts four passes (42.7 ms) but not five (53.3 ms) and fires in the sixth. Zero and
    // negative times fire at once.
    const Case cases[] = { { 0.0, 1 }, { -1.0, 1 }, { 0.01, 2 }, { 0.0107, 3 }, { 0.02, 3 }, { 0.05, 6 } };
    bool fired[6] = {};
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(node->addInternalEvent(cases[i].seconds, &fired[i]));
    for (int pass = 1; pass <= 6; ++pass) {
        // A waiting event keeps paramsChanged raised, otherwise the next pass would have no reason
        // to run and count the time down.
        EXPECT_TRUE(node->paramsChanged) << pass;
        node->processEvents();
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(fired[i], cases[i].firesAtPass <= pass) << cases[i].seconds << " at pass " << pass;
    }
    EXPECT_FALSE(node->paramsChanged);
    EXPECT_FALSE(node->hasIntEvents());
    EXPECT_EQ(node->updates, 6);
}

TEST_F(NodeParamsTest, FiltersExpandTheirNamesWithTheGroupAppended)
{
    // Each entry pairs a filter definition with a group name, and the count is fixed first because
    // both entries are indexed below.
    ASSERT_EQ(mainDef->paramFilters.getCount(), 2);
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(firstLine(node->createParamFilter(mainDef->paramFilters[i].first, mainDef->paramFilters[i].second)),
                  "");
    ASSERT_EQ(node->paramFilters.getCount(), 2);
    const CAudioParamFilter* top = node->paramFilters[0];
    EXPECT_TRUE(top->isAttached());
    EXPECT_EQ(paramNames(top->getSrcParams()), (std::vector<std::string>{ "plugin.main.gain", "plugin.main.stored" }));
    EXPECT_EQ(paramNames(top->getDstParams()), (std::vector<std::string>{ "plugin.main.local" }));
    const CAudioParamFilter* eq = node->paramFilters[1];
    // Mode and band lie under the group, while gain still comes from the node's own level, so one
    // filter can join both.
    EXPECT_EQ(paramNames(eq->getSrcParams()), (std::vector<std::string>{ "plugin.main.eq-params.mode", "plugin.main.gain" }));
    EXPECT_EQ(paramNames(eq->getDstParams()), (std::vector<std::string>{ "plugin.main.eq-params.band" }));
    // The group name is appended as it is, no dot inserted.
    ASSERT_EQ(firstLine(node->createParamFilter(mainDef->paramFilters[1].first, CString("-x"))), "");
    EXPECT_EQ(str(node->paramFilters[2]->getDstParams()[0]->getName()), "plugin.main-x.band");
}

TEST_F(NodeParamsTest, FilterThatFailsIsNotKept)
{
    // The definition itself is valid and its creation must succeed. It fails only when the node
    // sets up the filter, which wants two sources and finds one.
    CObject* folder = CObject::SharedObject->findObject(CString("graph"));
    CObject* made = nullptr;
    ASSERT_EQ(firstLine(makeChild(made, folder, "test:filter", "short", { { "src", "one" }, { "dst", "two" } })), "");
    const std::vector<std::string> lines =
        streamtest::allLines(node->createParamFilter(dynamic_cast<CAudioParamFilterDef*>(made), CString()));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Not enough source parameters 1 defined in the param filter (required 2).");
    // The node adds its own position after the filter's message, so it is the last line, and its
    // path names the node and not the definition.
    EXPECT_EQ(lines.back().rfind("Sources/Audio/CAudioProcessBase( ", 0), 0u) << lines.back();
    EXPECT_NE(lines.back().find(" // plugin.main"), std::string::npos) << lines.back();
    EXPECT_TRUE(node->paramFilters.isEmpty());
}

TEST_F(NodeParamsTest, DestructorUnsubscribesAndDropsItsRemaps)
{
    const CAudioParamStorage* storage = nullptr;
    int32_t flags[2] = {};
    node->allocateParam(0, storage, &flags[0]);
    node->allocateParam(4, storage, &flags[1]);
    param("plugin.main.local")->assignParamInfo(childDef<CAudioParamDef>("local")->info, nullptr,
                                                CAudioParamDist(nullptr, nullptr, true));
    ASSERT_EQ(firstLine(node->createParamFilter(mainDef->paramFilters[0].first, CString())), "");
    // While the node lives its filter derives local = gain + stored.
    EXPECT_EQ(localValue(), 2.5);
    setGain(2.0);
    EXPECT_EQ(localValue(), 4.0);
    EXPECT_TRUE(collector->isParamRemapped(CString("plugin.main.alias")));
    ASSERT_NE(param("plugin.main.gain")->getFirstSubscriber(), nullptr);

    // A second node remapping the same name keeps it while it lives.
    CTestNode* other = makeNode("plugin.other");
    // Both nodes hold the same remap. It must outlast the first node and go with the second, so
    // the order of the two destroy calls is the point of the test.
    other->addParamNameRemapping(CString("plugin.main.alias"), CString("plugin.shared-gain"));
    destroy(node);
    // Nothing else subscribes to these two parameters, so an empty list shows that the destructor
    // undid both allocations.
    EXPECT_EQ(param("plugin.main.gain")->getFirstSubscriber(), nullptr);
    EXPECT_EQ(param("plugin.shared-gain")->getFirstSubscriber(), nullptr);
    EXPECT_TRUE(collector->isParamRemapped(CString("plugin.main.alias")));
    destroy(other);
    EXPECT_FALSE(collector->isParamRemapped(CString("plugin.main.alias")));
    // The filter went with its node: a change of its source no longer reaches the destination.
    EXPECT_EQ(localValue(), 4.0);
    // A filter still attached would make this 5.0 + 2.0 = 7.0.
    setGain(5.0);
    EXPECT_EQ(localValue(), 4.0);
}

TEST_F(NodeParamsTest, IdleEventPassIsQuiet)
{
    LUMO_REQUIRE_ALLOCATION_COUNTER();
    const CAudioParamStorage* storage = nullptr;
    int32_t flags[3] = {};
    node->allocateParam(0, storage, &flags[0]);
    node->allocateParam(1, storage, &flags[1]);
    node->allocateParam(2, storage, &flags[2]);
    node->sampleRate = 48000.0;
    node->blockLength = 512;
    bool fired = false;
    node->addInternalEvent(0.0, &fired);
    node->forceFullUpdate = true;
    // A warm-up pass outside the count: it fires the event and does whatever first use needs. The
    // counter starts after it and sees one forced and one idle pass.
    node->processEvents();
    AllocationCounter counter;
    node->forceFullUpdate = true;
    node->processEvents();
    node->processEvents();
    // The result is taken before the assertion, whose message may allocate by itself.
    const bool quiet = counter.isQuiet();
    EXPECT_TRUE(quiet) << counter.describe();
}

} // namespace
} // namespace lumo
