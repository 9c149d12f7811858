// The parameter collector: its environment, parameters by name, remaps, and the hand-over of
// events to the audio thread; and the audio environment itself.
#include "AllocationCounter.h"
#include "CAudioEventList.h"
#include "ParamRoadSupport.h"

#include <set>
#include <thread>

namespace lumo::paramtest {
namespace {

// Checks how the collector creates parameters by name, follows name remaps and carries events to
// the audio thread. A change set through a parameter is stored there at once and queued as a
// pending event. takePendingEvents() hands the queue over as a list, and distributeEvents() brings
// the audio-side copies up to date from it. Whether a new event may merge with a queued one
// depends on whether the audio thread is processing, so several tests start a SimulatedAudioThread
// first. The last two tests cover the defaults and the seeds of CAudioEnv.
class CollectorTest : public ParamRoadTest {
protected:
    void SetUp() override
    {
        ParamRoadTest::SetUp();
        describe(info, 1, 0, 0.0, 100.0, "0,0,0;0");
        param = defined("plugin.p", info);
        describe(otherInfo, 1, 0, 0.0, 100.0, "0");
        other = defined("plugin.q", otherInfo);
    }

    // Passes the whole queue to the caller through the returned keeper; a second call straight
    // after finds nothing.
    CPtrKeeper<CAudioEventList*> takePending()
    {
        CPtrKeeper<CAudioEventList*> list;
        collector->takePendingEvents(list);
        return list;
    }

    // Sends a change with no sync, no sender and no list, so it ends up in the collector's queue.
    // The shape is taken from info for both parameters; that fits because otherInfo is described
    // with the same element size and type.
    void set(CAudioParam* target, int group, int offset, std::vector<double> values, bool replacing = false)
    {
        target->setElements(change(info.storageInfo, group, offset, values, replacing), nullptr, CAudioParamDist());
    }

    CAudioParamInfo info, otherInfo;
    CAudioParam* param = nullptr;
    CAudioParam* other = nullptr;
};

TEST_F(CollectorTest, InitResolvesTheEnvironmentByTypedLookup)
{
    CObject* plugin = instance->findObject(CString("plugin"));
    // Three ways for the env attribute to fail: no name, a name without an object, and an object
    // of another class. The leading ^ resolves against the parent, so the messages also give the
    // full name, as in 'plugin.nowhere'.
    struct Case {
        const char* name;
        const char* env;
        const char* message;
    } cases[] = {
        { "empty", "", "Object name attribute 'env' cannot be empty." },
        { "missing", "^nowhere", "Name attribute 'env' refers to a non-existent object '^nowhere' ('plugin.nowhere')" },
        { "another class", "^param-collector",
          "Name attribute 'env' refers to object '^param-collector' ('plugin.param-collector') of incompatible type." },
    };
    for (const Case& c : cases) {
        CObject* made = nullptr;
        const long error = makeChild(made, plugin, "audio:param-collector", c.name, { { "env", c.env } });
        const std::vector<std::string> lines = streamtest::allLines(error);
        ASSERT_GE(lines.size(), 2u) << c.name;
        EXPECT_EQ(lines[0], c.message) << c.name;
        // The position entry is searched for in all lines, so the test doesn't depend on how many
        // entries the error picks up on its way.
        bool positioned = false;
        for (const std::string& line : lines)
            positioned = positioned || line.rfind("Sources/Audio/CAudioParamCollector( ", 0) == 0;
        EXPECT_TRUE(positioned) << c.name;
        // The failed object may or may not still be found under its name. If it is, it must not
        // hold an environment.
        auto* failed = dynamic_cast<CAudioParamCollector*>(plugin->findObject(CString(c.name)));
        if (failed != nullptr) {
            EXPECT_EQ(failed->getEnv(), nullptr) << c.name;
        }
    }
}

TEST_F(CollectorTest, ParametersAreCreatedOnFirstUseAndKeepTheirAddresses)
{
    CAudioParam* unknown = collector->getParam(CString("plugin.unknown"));
    EXPECT_EQ(unknown->getInfo(), nullptr);
    EXPECT_FALSE(unknown->getStorage().isDefined());
    EXPECT_EQ(unknown->getCollector(), collector);
    EXPECT_EQ(unknown->getName(), CString("plugin.unknown"));
    // Many more names later, the first parameter and its name are where they were.
    const CString* name = &unknown->getName();
    // Enough new names to make the collector's container grow. Callers hold plain CAudioParam
    // pointers and name references, so growth must not move either.
    for (int i = 0; i < 500; ++i)
        collector->getParam(CString("plugin.x") + CString::itos(i));
    EXPECT_EQ(collector->getParam(CString("plugin.unknown")), unknown);
    EXPECT_EQ(&unknown->getName(), name);
}

TEST_F(CollectorTest, RemapsFollowChainsCountUsesAndStopAtCycles)
{
    const CString p("p"), q("q"), r("r"), s("s");
    // A name remapped to itself counts as not remapped and is looked up as itself.
    collector->addParamNameRemap(s, s);
    EXPECT_FALSE(collector->isParamRemapped(s));
    EXPECT_EQ(collector->getParamRemapped(s), collector->getParam(s));

    // The latest target wins; the remap goes with its last use.
    collector->addParamNameRemap(p, q);
    // Both calls count as uses of p, though the second changes the target from q to r. One removal
    // therefore leaves p mapped to r, and the second ends the remap.
    collector->addParamNameRemap(p, r);
    EXPECT_TRUE(collector->isParamRemapped(p));
    EXPECT_EQ(collector->getParamRemapped(p), collector->getParam(r));
    collector->removeParamNameRemap(p);
    EXPECT_EQ(collector->getParamRemapped(p), collector->getParam(r));
    collector->removeParamNameRemap(p);
    EXPECT_FALSE(collector->isParamRemapped(p));
    EXPECT_EQ(collector->getParamRemapped(p), collector->getParam(p));
    collector->removeParamNameRemap(p); // not remapped: nothing

    // A chain is followed to its end, whose parameter carries the last name.
    collector->addParamNameRemap(p, q);
    collector->addParamNameRemap(q, r);
    EXPECT_EQ(collector->getParamRemapped(p)->getName(), r);

    // Cycles stop at the last new name: p -> q -> p gives q; p -> q -> r -> q gives r.
    collector->addParamNameRemap(q, p);
    EXPECT_EQ(collector->getParamRemapped(p)->getName(), q);
    // The same cycle entered at q ends at p: the result depends on the name the search starts
    // from.
    EXPECT_EQ(collector->getParamRemapped(q)->getName(), p);
    collector->addParamNameRemap(q, r);
    collector->addParamNameRemap(r, q);
    EXPECT_EQ(collector->getParamRemapped(p)->getName(), r);
}

TEST_F(CollectorTest, PendingEventsMergeOnlyWhileNotProcessing)
{
    // Built but not started, so the collector counts as not processing and may merge.
    SimulatedAudioThread audio(*collector);
    set(param, 0, 1, { 3 });
    set(param, 0, 1, { 4 });
    set(other, 0, 0, { 5 });
    set(param, 0, 2, { 6 });
    // A redefinition is always appended, and nothing later merges across it.
    set(param, CAudioParamChangeData::RedefinitionGroup, 0, { 1 }, true);
    set(param, 0, 0, { 7 });
    CPtrKeeper<CAudioEventList*> pending = takePending();
    ASSERT_FALSE(pending.isEmpty());
    // Seven changes make four events. The 4 overwrites the 3 at offset 1, and the 6 at offset 2
    // joins them, even though the event of the other parameter was queued in between. The
    // redefinition stays separate, and the 7 after it can't move ahead of it, since it would then
    // meet the old defaults.
    ASSERT_EQ(pending->getCount(), 4);
    EXPECT_EQ(pending->head->change.elementOffset, 1);
    EXPECT_EQ(std::vector<double>(pending->head->change.values, pending->head->change.values + 2),
              (std::vector<double>{ 4, 6 }));
    EXPECT_TRUE(takePending().isEmpty());

    // While processing: two events in order.
    audio.startProcessing();
    set(param, 0, 1, { 3 });
    set(param, 0, 1, { 4 });
    // The same two changes that merged above now stay apart, so the audio thread sees 3 and then
    // 4.
    pending = takePending();
    ASSERT_EQ(pending->getCount(), 2);
    EXPECT_EQ(pending->head->change.values[0], 3.0);
    EXPECT_EQ(pending->tail->change.values[0], 4.0);
}

TEST_F(CollectorTest, AttachEventListTakesWholeMergesOrAppends)
{
    // Builds a list by letting the parameter append to it, one single-element event for each value
    // at offsets 0, 1 and so on. The collector's queue isn't touched, but the parameter's own
    // storage does change.
    auto listOf = [this](std::initializer_list<double> values) {
        CPtrKeeper<CAudioEventList*> list(new CAudioEventList);
        int offset = 0;
        for (double v : values) {
            const std::vector<double> one{ v };
            param->setElements(change(info.storageInfo, 0, offset++, one), nullptr,
                               CAudioParamDist(nullptr, list.get(), false));
        }
        return list;
    };
    // Nothing pending: the list is taken over whole and the caller's keeper left empty.
    CPtrKeeper<CAudioEventList*> first = listOf({ 1, 2 });
    CAudioEventList* given = first.get();
    collector->attachEventList(first);
    EXPECT_TRUE(first.isEmpty());
    CPtrKeeper<CAudioEventList*> pending = takePending();
    // The same pointer comes back: with an empty queue the list itself changes owner and no event
    // is copied.
    EXPECT_EQ(pending.get(), given);
    EXPECT_EQ(pending->getCount(), 2);

    // Something pending, not processing: merged.
    set(param, 0, 0, { 9 });
    CPtrKeeper<CAudioEventList*> second = listOf({ 1 });
    collector->attachEventList(second);
    // When merged, the caller keeps its list object, now without events; in the case above the
    // keeper itself was emptied. Both events set group 0, offset 0, so one remains.
    EXPECT_TRUE(second->isEmpty());
    EXPECT_EQ(takePending()->getCount(), 1);

    // Processing: appended.
    SimulatedAudioThread audio(*collector);
    audio.startProcessing();
    set(param, 0, 0, { 9 });
    CPtrKeeper<CAudioEventList*> third = listOf({ 1 });
    collector->attachEventList(third);
    EXPECT_EQ(takePending()->getCount(), 2);
}

TEST_F(CollectorTest, DistributionAppliesInOrderAndLeavesTheListAlone)
{
    SimulatedAudioThread audio(*collector);
    audio.startProcessing();
    set(param, 1, 0, { 1, 2 }, true);
    set(param, 1, 1, { 3 });
    set(other, 0, 0, { 8 });
    // Because processing is on, three separate events are in the list. Their order matters: the
    // first sets group 1 to 1, 2 and the second turns it into 1, 3. Applied the other way round,
    // the group would end as 1, 2 and differ from the storage.
    CPtrKeeper<CAudioEventList*> list = takePending();
    CAudioEvent* head = list->head;
    collector->distributeEvents(list);
    // Distribution reads the list without unlinking or freeing events; the keeper still owns them
    // and frees them outside the audio step.
    EXPECT_EQ(list->head, head);
    EXPECT_EQ(list->getCount(), 3);
    EXPECT_EQ(storageContent(param->getAudioStorage()), storageContent(param->getStorage()));
    EXPECT_EQ(other->getAudioStorage().getGroupValues(0)[0], 8.0);
}

TEST_F(CollectorTest, AudioThreadIsQuietAfterWarmUp)
{
    LUMO_REQUIRE_ALLOCATION_COUNTER();
    SimulatedAudioThread audio(*collector);
    audio.startProcessing();
    bool changed = false;
    int32_t flags = 0;
    const CAudioParamStorage* audioCopy = nullptr;
    param->registerSubscriber(audioCopy, &changed, &flags, -1, -1);
    // Spreads 20 changes over groups 0 and 1 and offsets 0 to 2, two values each, so every round
    // leaves the same sizes behind.
    auto changeSome = [this] {
        for (int i = 0; i < 20; ++i)
            set(param, i % 2, i % 3, { double(i), double(i + 1) });
    };
    // The first round lets the audio-side buffers grow to their final size. The second repeats it
    // exactly, so the measured block needs no more room.
    changeSome();
    audio.runBlock();
    // Queued before the counter exists, because building events on this side may allocate; only
    // the block is measured.
    changeSome();
    testsupport::AllocationCounter counter;
    audio.runBlock();
    EXPECT_TRUE(counter.isQuiet()) << counter.describe();
    EXPECT_EQ(storageContent(param->getAudioStorage()), storageContent(param->getStorage()));
    // Bits 0 and 1 are set for groups 0 and 1, as the subscription with -1 takes in every group.
    EXPECT_EQ(flags, 3);
}

TEST_F(CollectorTest, PendingEventsGoWithTheCollectorUnapplied)
{
    set(param, 0, 0, { 1 });
    set(other, 0, 0, { 2 });
    const CAudioParamStorage& audioCopy = param->getAudioStorage();
    // The audio copy still shows the default 0, although the parameter was set to 1, since the
    // queue was never distributed.
    EXPECT_EQ(audioCopy.getGroupValues(0)[0], 0.0);
    // The events still queued are freed with the instance; the sanitizers see any leak.
    instance.reset();
    // The collector went with the instance, so the fixture's pointer is cleared; param, other and
    // audioCopy must not be used from here on either.
    collector = nullptr;
}

TEST_F(CollectorTest, NewEnvironmentReportsItsDefaults)
{
    EXPECT_EQ(env->sampleRate, 44100.0);
    EXPECT_EQ(env->latency, 0);
    EXPECT_EQ(env->vizRate, 30.0);
    EXPECT_EQ(env->requestedVizRate, 30.0);
    EXPECT_EQ(env->timePosition, 0.0);
    EXPECT_EQ(env->blockEndTime, 0.0);
    EXPECT_FALSE(env->isProcessing);
    EXPECT_FALSE(env->envLock.isLocked());
}

TEST(AudioEnvSeed, ConsecutiveOnOneThreadDistinctAcrossThreads)
{
    const int32_t a = CAudioEnv::takeSeed();
    const int32_t b = CAudioEnv::takeSeed();
    // Compared as unsigned, so that a step past the largest int32 wraps round instead of
    // overflowing a signed value.
    EXPECT_EQ(static_cast<uint32_t>(b), static_cast<uint32_t>(a) + 1u);

    std::vector<int32_t> seeds[2];
    std::thread threads[2];
    for (int t = 0; t < 2; ++t)
        threads[t] = std::thread([&seeds, t] {
            for (int i = 0; i < 1000; ++i)
                seeds[t].push_back(CAudioEnv::takeSeed());
        });
    // Both threads must have ended before their vectors are read below.
    for (std::thread& t : threads)
        t.join();
    std::set<int32_t> distinct(seeds[0].begin(), seeds[0].end());
    distinct.insert(seeds[1].begin(), seeds[1].end());
    // 2 * 1000 seeds without a repeat: one value drawn by both threads would make the set smaller.
    EXPECT_EQ(distinct.size(), 2000u);
    // Each thread still sees a rising sequence.
    for (const auto& seen : seeds)
        for (size_t i = 1; i < seen.size(); ++i)
            EXPECT_GT(static_cast<uint32_t>(seen[i]) - static_cast<uint32_t>(seen[i - 1]), 0u);
}

} // namespace
} // namespace lumo::paramtest
