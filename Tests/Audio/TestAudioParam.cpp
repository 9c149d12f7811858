// The change road of one parameter: gap filling, the caller's event list, refused records, the
// single-element and item setters, and host automation reported after the unlock.
#include "CAudioEventList.h"
#include "ParamRoadSupport.h"

#include <thread>

namespace lumo::paramtest {
namespace {

// Sends changes through the setters of CAudioParam and checks each place they can arrive: the
// parameter's storage, its listeners, a caller's CAudioEventList, the collector's pending events,
// the audio-side copy and the host bridge. The fixture defines one numeric parameter with defaults
// 10, 11, 12 and one string parameter with defaults a, b, c. The CAudioParamDist argument picks
// the road: built without arguments it leaves the change to the collector, with a list it appends
// the event there, and with its last flag true it writes the audio copy at once. Host automation
// takes a further road, collected in the outermost CAudioParamSync and delivered when that sync
// ends.
class AudioParamTest : public ParamRoadTest {
protected:
    void SetUp() override
    {
        ParamRoadTest::SetUp();
        describe(numInfo, 1, 0, 0.0, 100.0, "10,11,12");
        num = defined("plugin.num", numInfo);
        describe(textInfo, 1, 1, 0.0, 0.0, "a,b,c");
        text = defined("plugin.text", textInfo);
    }

    // Flattens one group into a vector for whole comparison. The length is elements times doubles
    // per element, so one element of size 2 gives two values, as the pair parameter further down
    // shows.
    std::vector<double> run(const CAudioParamStorage& s, int group)
    {
        const double* v = s.getGroupValues(group);
        return std::vector<double>(v, v + s.getElementCount(group) * s.getInfo().elementSize);
    }

    // A parameter keeps the address of its description, not a copy: getInfo() is compared with
    // &numInfo below. That is why these are members and not locals of SetUp().
    CAudioParamInfo numInfo, textInfo;
    CAudioParam* num = nullptr;
    CAudioParam* text = nullptr;
};

TEST_F(AudioParamTest, DefinitionGivesEveryCopyTheDefaults)
{
    EXPECT_EQ(num->getInfo(), &numInfo);
    EXPECT_EQ(num->getName(), CString("plugin.num"));
    // All three copies are compared, the audio-side one too, although the test itself hands no
    // events to an audio thread: a definition reaches that copy without a distributed list.
    for (const CAudioParamStorage* s : { &num->getStorage(), &num->getDefaultStorage(), &num->getAudioStorage() }) {
        EXPECT_EQ(run(*s, 0), (std::vector<double>{ 10, 11, 12 }));
        EXPECT_EQ(s->getDefaultValueCount(), 3);
    }
    // The same description again changes nothing: no record reaches a listener.
    RecordListener listener(num);
    num->assignParamInfo(numInfo, nullptr, CAudioParamDist());
    EXPECT_TRUE(listener.heard.empty());
}

TEST_F(AudioParamTest, GapBeforeTheOffsetArrivesFilledFromTheDefaults)
{
    const CAudioParamStorageInfo shape = numInfo.storageInfo;
    const std::vector<double> one{ 7 };
    // Replacing with a single value cuts group 0 from three elements to one. Without this step
    // offset 3 would directly follow the defaults and there would be no gap to fill.
    num->setElements(change(shape, 0, 0, one, true), nullptr, CAudioParamDist());
    ASSERT_EQ(num->getStorage().getElementCount(0), 1);

    RecordListener listener(num);
    CAudioEventList events;
    const std::vector<double> two{ 5, 6 };
    num->setElements(change(shape, 0, 3, two), nullptr, CAudioParamDist(nullptr, &events, false));

    // Offset 3 on one element: offset 1, count 2 + 2, default elements 1 and 2 first.
    const std::vector<double> expected{ 11, 12, 5, 6 };
    // One widened record must arrive, not a filler record followed by the change; listener and
    // event list have to see the same offset, count and values.
    ASSERT_EQ(listener.heard.size(), 1u);
    EXPECT_EQ(listener.heard[0].offset, 1);
    EXPECT_EQ(listener.heard[0].count, 4);
    EXPECT_EQ(listener.heard[0].values, expected);
    ASSERT_EQ(events.getCount(), 1);
    EXPECT_EQ(events.head->change.elementOffset, 1);
    EXPECT_EQ(std::vector<double>(events.head->change.values, events.head->change.values + 4), expected);
    // The element already present stays as it was: 7 at index 0, the fillers 11 and 12 at 1 and 2,
    // the values sent at 3 and 4.
    EXPECT_EQ(run(num->getStorage(), 0), (std::vector<double>{ 7, 11, 12, 5, 6 }));

    // Beyond the defaults the gap takes default element 0; a new group starts from nothing.
    listener.heard.clear();
    // Group 2 has no elements, so the gap covers indices 0 to 3. Indices 0 to 2 take 10, 11, 12,
    // index 3 has no default and takes 10 again, and the 7 lands at index 4.
    num->setElements(change(shape, 2, 4, one), nullptr, CAudioParamDist());
    ASSERT_EQ(listener.heard.size(), 1u);
    EXPECT_EQ(listener.heard[0].offset, 0);
    EXPECT_EQ(listener.heard[0].values, (std::vector<double>{ 10, 11, 12, 10, 7 }));
}

TEST_F(AudioParamTest, GapOfAStringParameterGetsItemsOfItsOwn)
{
    // A replacing record without values empties group 0, so the string set at offset 2 leaves
    // elements 0 and 1 to be filled.
    text->setElements(change(textInfo.storageInfo, 0, 0, {}, true), nullptr, CAudioParamDist());
    text->setStringElement(0, 2, CString("z"), nullptr, nullptr, CAudioParamDist());
    CAudioParamSync sync(text, nullptr);
    const char* expected[] = { "a", "b", "z" };
    for (int e = 0; e < 3; ++e)
        EXPECT_EQ(str(text->getStringElement(0, e, sync)), expected[e]) << e;
    // Each element names an item of its own, also the defaults' copies.
    const double* keys = text->getStorage().getGroupValues(0);
    // The doubles of a string parameter are keys into its item table, so unequal values here mean
    // two separate items.
    EXPECT_NE(keys[0], keys[1]);
    EXPECT_EQ(text->getStorage().getData().getItemCount(), 3 + 3); // three defaults, three elements
}

TEST_F(AudioParamTest, RedefinitionIsNeverExtended)
{
    RecordListener listener(num);
    const std::vector<double> values{ 1, 2 };
    // RedefinitionGroup addresses the defaults themselves. An ordinary empty group would turn
    // offset 3 with two values into offset 0 and count 5; here the record must arrive exactly as
    // sent.
    CAudioParamChangeData r = change(numInfo.storageInfo, CAudioParamChangeData::RedefinitionGroup, 3, values, true);
    num->setElements(r, nullptr, CAudioParamDist());
    ASSERT_EQ(listener.heard.size(), 1u);
    EXPECT_EQ(listener.heard[0].offset, 3);
    EXPECT_EQ(listener.heard[0].count, 2);
    // Two values make two defaults: the three earlier ones are gone and the offset adds none.
    EXPECT_EQ(num->getStorage().getDefaultValueCount(), 2);
}

TEST_F(AudioParamTest, CallerListTakesOneEventPerChangeAndNothingIsPending)
{
    SimulatedAudioThread audio(*collector);
    audio.startProcessing();
    CAudioEventList events;
    const std::vector<double> a{ 1 }, b{ 2 };
    num->setElements(change(numInfo.storageInfo, 0, 0, a), nullptr, CAudioParamDist(nullptr, &events, false));
    num->setElements(change(numInfo.storageInfo, 0, 0, b), nullptr, CAudioParamDist(nullptr, &events, false));
    // Not merged, though the two would merge: the caller's list is only appended.
    EXPECT_EQ(events.getCount(), 2);
    // takePendingEvents() fills the keeper with the collector's queue; it stays empty when nothing
    // was queued, which is how the tests tell that a change took another road.
    CPtrKeeper<CAudioEventList*> pending;
    collector->takePendingEvents(pending);
    EXPECT_TRUE(pending.isEmpty());
    // The audio-side copy waits for the list.
    EXPECT_EQ(num->getAudioStorage().getGroupValues(0)[0], 10.0);
}

TEST_F(AudioParamTest, RecordsOutsideTheLimitsGoNowhere)
{
    // Each case breaks one limit and keeps the other fields acceptable, so a record that gets
    // through points to the check concerned. In the last case even a single element at offset
    // MaxElementCount would end one past the limit.
    struct Case {
        const char* name;
        int group, offset, count;
    } cases[] = {
        { "negative group", -1, 0, 1 },
        { "negative offset", 0, -2, 1 },
        { "negative count", 0, 0, -1 },
        { "group past the last", CAudioParamStorage::MaxGroupCount + 2, 0, 1 },
        { "offset past the limit", 0, CAudioParamStorage::MaxElementCount, 1 },
    };
    RecordListener listener(num);
    CAudioEventList events;
    const double values[] = { 5, 5 };
    for (const Case& c : cases) {
        // Count and value pointer are set by hand after change(), because a count such as -1
        // cannot come from the length of a vector.
        CAudioParamChangeData r = change(numInfo.storageInfo, c.group, c.offset, {});
        r.elementCount = c.count;
        r.values = values;
        // Each record is sent twice, once to the caller's list and once towards the collector,
        // since both roads must refuse it. The collector's queue is looked at once after the loop,
        // where a leak from any case would still be found.
        num->setElements(r, nullptr, CAudioParamDist(nullptr, &events, false));
        num->setElements(r, nullptr, CAudioParamDist());
        EXPECT_TRUE(listener.heard.empty()) << c.name;
        EXPECT_TRUE(events.isEmpty()) << c.name;
        EXPECT_EQ(run(num->getStorage(), 0), (std::vector<double>{ 10, 11, 12 })) << c.name;
    }
    CPtrKeeper<CAudioEventList*> pending;
    collector->takePendingEvents(pending);
    EXPECT_TRUE(pending.isEmpty());
}

TEST_F(AudioParamTest, ARecordOfAnotherShapeTravelsTheRoadWithoutChangingTheValues)
{
    RecordListener listener(num);
    CAudioParamStorageInfo other = numInfo.storageInfo;
    // The parameter stores one double per element, so a size of 2 makes the shapes differ. The
    // record is still announced and queued, but the storage must not take its values.
    other.elementSize = 2;
    CAudioEventList events;
    const std::vector<double> values{ 1, 2 };
    // Offset 5 on three elements: no defaults of another element size are read into it.
    num->setElements(change(other, 0, 5, values), nullptr, CAudioParamDist(nullptr, &events, false));
    ASSERT_EQ(listener.heard.size(), 1u);
    // With a matching shape this would have been widened to offset 3, with fillers for elements 3
    // and 4. The offset staying at 5 shows that no filling took place.
    EXPECT_EQ(listener.heard[0].offset, 5);
    EXPECT_EQ(events.getCount(), 1);
    EXPECT_EQ(run(num->getStorage(), 0), (std::vector<double>{ 10, 11, 12 }));
}

TEST_F(AudioParamTest, SingleElementSetsGroupZeroOfNumericParametersOnly)
{
    RecordListener listener(num);
    num->setSingleElement(42.0, nullptr, nullptr);
    ASSERT_EQ(listener.heard.size(), 1u);
    // A null sender is replaced by the parameter itself, so a listener can still tell where the
    // change came from.
    EXPECT_EQ(listener.heard[0].sender, num);
    EXPECT_TRUE(listener.heard[0].replacing);
    // The record replaces the group: the three defaults shrink to the one value 42, instead of
    // element 0 alone being overwritten.
    EXPECT_EQ(run(num->getStorage(), 0), (std::vector<double>{ 42 }));
    // Its address serves purely as an identity; a sender is compared, and its content plays no
    // part here.
    const int sender = 0;
    num->setSingleElement(43.0, &sender, nullptr);
    EXPECT_EQ(listener.heard.back().sender, &sender);

    // A string parameter, an element of two doubles and an undefined parameter keep their values.
    RecordListener textListener(text);
    text->setSingleElement(1.0, nullptr, nullptr);
    EXPECT_TRUE(textListener.heard.empty());
    CAudioParamInfo pairInfo;
    describe(pairInfo, 2, 0, 0.0, 100.0, "1 2");
    CAudioParam* pair = defined("plugin.pair", pairInfo);
    pair->setSingleElement(9.0, nullptr, nullptr);
    EXPECT_EQ(run(pair->getStorage(), 0), (std::vector<double>{ 1, 2 }));
    // Asking the collector for an unused name creates a parameter without a description, which
    // gives the undefined case.
    CAudioParam* undefinedParam = collector->getParam(CString("plugin.none"));
    RecordListener noneListener(undefinedParam);
    undefinedParam->setSingleElement(1.0, nullptr, nullptr);
    EXPECT_TRUE(noneListener.heard.empty());
}

TEST_F(AudioParamTest, StringAndRawElements)
{
    RecordListener listener(text);
    text->setStringElement(1, 0, CString("first"), nullptr, nullptr, CAudioParamDist());
    ASSERT_EQ(listener.heard.size(), 1u);
    EXPECT_FALSE(listener.heard[0].replacing);
    EXPECT_EQ(listener.heard[0].sender, text);
    {
        CAudioParamSync sync(text, nullptr);
        EXPECT_EQ(str(text->getStringElement(1, 0, sync)), "first");
        // Past the run: the default element of that index.
        EXPECT_EQ(str(text->getStringElement(1, 2, sync)), "c");
        // A numeric parameter has no strings.
        CAudioParamSync numSync(num, nullptr);
        EXPECT_EQ(str(num->getStringElement(0, 0, numSync)), "");
    }
    // A string on a numeric parameter changes nothing.
    RecordListener numListener(num);
    num->setStringElement(0, 0, CString("x"), nullptr, nullptr, CAudioParamDist());
    EXPECT_TRUE(numListener.heard.empty());

    // Raw data: the bytes are taken over, also when nothing is set.
    CAudioParamInfo rawInfo;
    describe(rawInfo, 1, 2, 0.0, 0.0, "x");
    CAudioParam* raw = defined("plugin.raw", rawInfo);
    CBuffer<unsigned char, 48> bytes;
    bytes.allocinit(100);
    std::memset(bytes.getPtr(), 0xA5, 100);
    raw->moveRawDataElement(0, 0, bytes, nullptr, nullptr, CAudioParamDist());
    EXPECT_EQ(bytes.getCapacity(), 0);
    int key = 0;
    // The stored double is the key of the raw item and has to be rounded to an int before the item
    // table can be asked for it.
    CAttribute::roundToInt(raw->getStorage().getGroupValues(0)[0], key);
    const CBuffer<unsigned char, 48>& stored = raw->getStorage().getData().getRawData(key);
    ASSERT_EQ(stored.getCapacity(), 100);
    // The last of the 100 bytes is checked, so a shortened copy would be noticed.
    EXPECT_EQ(stored.getPtr()[99], 0xA5);
    // The same call on a string parameter sets nothing, yet it must empty the buffer, so a caller
    // can't count on still having the bytes after a refusal. The listener's count stays at 1, from
    // the string set at the start.
    bytes.allocinit(10);
    text->moveRawDataElement(0, 0, bytes, nullptr, nullptr, CAudioParamDist());
    EXPECT_EQ(bytes.getCapacity(), 0);
    EXPECT_EQ(listener.heard.size(), 1u);
}

TEST_F(AudioParamTest, ApplyDirectWritesTheAudioCopyAtOnce)
{
    bool changed = false;
    int32_t flags = 0;
    const CAudioParamStorage* audioCopy = nullptr;
    num->registerSubscriber(audioCopy, &changed, &flags, 0, -1);
    // Cleared after registering, so that the value checked below stems from the change alone.
    flags = 0;
    const std::vector<double> v{ 55 };
    num->setElements(change(numInfo.storageInfo, 0, 1, v), nullptr, CAudioParamDist(nullptr, nullptr, true));
    EXPECT_EQ(audioCopy->getGroupValues(0)[1], 55.0);
    EXPECT_TRUE(changed);
    // Each group has its own bit: a change in group 0 gives 1. The collector's test that changes
    // groups 0 and 1 expects 3.
    EXPECT_EQ(flags, 1);
    CPtrKeeper<CAudioEventList*> pending;
    collector->takePendingEvents(pending);
    // The value is already in the audio copy, so no event may be left over to apply it a second
    // time.
    EXPECT_TRUE(pending.isEmpty());
}

TEST_F(AudioParamTest, HostParametersReportOnceEachAfterTheUnlock)
{
    CAudioParamInfo info;
    describe(info, 1, 0, 0.0, 10.0, "0,0");
    CAudioParam* gain = defined("plugin.gain", info);
    RecordingHostBridge bridge;
    HostParamStandIn first(gain, 0, 0, &bridge, 3);
    HostParamStandIn second(gain, 0, 1, &bridge, 4);
    std::vector<bool> lockFree;
    bridge.onCall = [&] {
        // The host answers from another thread: the parameter's lock must be free.
        bool acquired = false;
        std::thread host([&] {
            // Tried on a fresh thread, because this thread is the one that held the lock. The
            // result is recorded and checked at the end, once for each of the two reports.
            acquired = gain->getLock().tryAcquire();
            if (acquired)
                gain->getLock().release();
        });
        host.join();
        lockFree.push_back(acquired);
    };
    {
        // Handing this sync to the setters makes it the outermost one, so the reports wait until
        // it is destroyed at the closing brace.
        CAudioParamSync nest(gain, nullptr);
        const std::vector<double> a{ 2 }, b{ 4 }, c{ 5 };
        gain->setElements(change(info.storageInfo, 0, 0, a), &nest, CAudioParamDist());
        gain->setElements(change(info.storageInfo, 0, 1, c), &nest, CAudioParamDist());
        gain->setElements(change(info.storageInfo, 0, 0, b), &nest, CAudioParamDist());
        EXPECT_TRUE(bridge.calls.empty());
    }
    // In the order first collected, each with its last value.
    EXPECT_EQ(bridge.calls, (std::vector<RecordingHostBridge::Call>{ { 3, 0.4 }, { 4, 0.5 } }));
    EXPECT_EQ(lockFree, (std::vector<bool>{ true, true }));

    // A change the host parameter sent itself is not reported back; a change outside its element
    // is not reported at all.
    bridge.calls.clear();
    const std::vector<double> d{ 8 }, e{ 9 };
    CAudioParamChangeData own = change(info.storageInfo, 0, 0, d);
    own.sender = &first;
    gain->setElements(own, nullptr, CAudioParamDist());
    gain->setElements(change(info.storageInfo, 1, 0, e), nullptr, CAudioParamDist());
    EXPECT_TRUE(bridge.calls.empty());
}

TEST(AudioParamSync, NestedSyncsNameTheOutermostAndLockOnce)
{
    CAudioParam param;
    RecordingHostBridge bridge;
    {
        CAudioParamSync outer(&param, nullptr);
        {
            CAudioParamSync middle(&param, &outer);
            // Built empty and assigned afterwards, this sync must nest just like one that got its
            // parent in the constructor.
            CAudioParamSync inner;
            inner.assign(&param, &middle);
            EXPECT_TRUE(outer.isOutermost());
            EXPECT_FALSE(inner.isOutermost());
            // Items are told apart by bridge and number: the later 0.75 for number 1 overwrites
            // 0.25 but keeps its place before number 2. All three pass through nested syncs and
            // end up in the outermost.
            inner.addAutomationItem(&bridge, 1, 0.25);
            middle.addAutomationItem(&bridge, 2, 0.5);
            inner.addAutomationItem(&bridge, 1, 0.75);
        }
        // The nested syncs are gone and delivered nothing; only the outermost holds the lock.
        EXPECT_TRUE(bridge.calls.empty());
        // Starts as true, so the check passes only if the other thread really tried the lock and
        // failed to get it.
        bool acquired = true;
        std::thread other([&] { acquired = param.getLock().tryAcquire(); });
        other.join();
        EXPECT_FALSE(acquired);
    }
    EXPECT_EQ(bridge.calls, (std::vector<RecordingHostBridge::Call>{ { 1, 0.75 }, { 2, 0.5 } }));
}

} // namespace
} // namespace lumo::paramtest
