// Audio-thread events and their merging, event lists, and the subscribers' flags.
#include "CAudioEventList.h"
#include "ParamRoadSupport.h"

#include <random>

namespace lumo::paramtest {
namespace {

// Follows a parameter change on its way to the audio side: a change record is copied into a
// CAudioEvent, events are merged or chained in a CAudioEventList, and an applied change raises
// flags at the subscribers it matches. The event tests compare merged events with expected runs
// and with a storage that received both changes in turn. The list tests check which events may
// merge and that the links stay usable afterwards. The subscriber tests register slots on a
// parameter with three groups and read the group bits written into them.
CAudioParamStorageInfo numeric()
{
    return CAudioParamStorageInfo{};
}

// In this shape the values are not numbers but keys into a CAudioParamData table, so a record
// needs its data pointer as well.
CAudioParamStorageInfo strings()
{
    CAudioParamStorageInfo shape;
    shape.dataType = CAudioParamStorageInfo::DataTypeString;
    return shape;
}

// The record borrows the vector's memory: with a braced list as values it is usable only until the
// end of the full expression that builds it. One value is taken as one element, which fits shapes
// of element size 1.
CAudioParamChangeData makeRecord(const CAudioParamStorageInfo& shape, int group, int offset,
                                 const std::vector<double>& values, bool replacing,
                                 const CAudioParamData* data = nullptr)
{
    CAudioParamChangeData r;
    r.group = group;
    r.elementOffset = offset;
    r.elementCount = static_cast<int>(values.size());
    r.isReplacing = replacing;
    r.storageInfo = shape;
    // data() of an empty vector need not be null, so the null is set explicitly; valuesOf relies
    // on it.
    r.values = values.empty() ? nullptr : values.data();
    r.data = data;
    return r;
}

std::vector<double> valuesOf(const CAudioParamChangeData& r)
{
    return r.values == nullptr ? std::vector<double>()
                               : std::vector<double>(r.values, r.values + r.elementCount * r.storageInfo.elementSize);
}

// A record merges when its run overlaps or touches the event's run; a gap refuses it. The record's
// values win where both have one, a replacing record also cuts everything behind its own end, and
// the result is replacing if either side was. In "from before, shorter" the event covers elements
// 2 to 5 and the record 1 to 3, so the result starts at 1 with 7, 8, 9 and keeps the event's last
// two values, 3 and 4.
TEST(AudioEvent, CombineCases)
{
    struct Side {
        int offset;
        std::vector<double> values;
        bool replacing;
    };
    struct Case {
        const char* name;
        Side event, record;
        // This and the following fields describe the event after combine. For a refused record
        // they repeat the event's own side, since a refusal must leave it unchanged.
        bool merged;
        int offset;
        std::vector<double> values;
        bool replacing;
    } cases[] = {
        { "touching after", { 0, { 1, 2 }, false }, { 2, { 3, 4 }, false }, true, 0, { 1, 2, 3, 4 }, false },
        { "gap after", { 0, { 1, 2 }, false }, { 4, { 5, 6 }, false }, false, 0, { 1, 2 }, false },
        { "touching before", { 2, { 3, 4 }, false }, { 0, { 1, 2 }, false }, true, 0, { 1, 2, 3, 4 }, false },
        { "gap before", { 4, { 3, 4 }, false }, { 0, { 1, 2 }, false }, false, 4, { 3, 4 }, false },
        { "replacing from the start cuts a longer run", { 0, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }, false },
          { 0, { 7, 8, 9 }, true }, true, 0, { 7, 8, 9 }, true },
        { "replacing inside", { 0, { 1, 2, 3, 4 }, false }, { 1, { 9 }, true }, true, 0, { 1, 9 }, true },
        { "overlapping and longer", { 0, { 1, 2 }, false }, { 1, { 7, 8, 9 }, false }, true, 0, { 1, 7, 8, 9 }, false },
        { "inside keeps the replacing event", { 0, { 1, 2, 3, 4 }, true }, { 1, { 8, 9 }, false }, true, 0,
          { 1, 8, 9, 4 }, true },
        { "from before, shorter", { 2, { 1, 2, 3, 4 }, false }, { 1, { 7, 8, 9 }, false }, true, 1,
          { 7, 8, 9, 3, 4 }, false },
        { "from before, replacing", { 2, { 1, 2, 3, 4 }, false }, { 1, { 7, 8 }, true }, true, 1, { 7, 8 }, true },
        { "from before, covering", { 2, { 1, 2 }, true }, { 0, { 7, 8, 9, 6, 5 }, false }, true, 0,
          { 7, 8, 9, 6, 5 }, true },
        { "empty replacing record at the end", { 0, { 1, 2 }, false }, { 2, {}, true }, true, 0, { 1, 2 }, true },
    };
    for (const Case& c : cases) {
        // The parameter can be null because combine receives none to compare; finding the event of
        // the right parameter is the list's work.
        CAudioEvent event(nullptr, makeRecord(numeric(), 0, c.event.offset, c.event.values, c.event.replacing));
        EXPECT_EQ(event.combine(makeRecord(numeric(), 0, c.record.offset, c.record.values, c.record.replacing)),
                  c.merged)
            << c.name;
        EXPECT_EQ(event.change.elementOffset, c.offset) << c.name;
        EXPECT_EQ(valuesOf(event.change), c.values) << c.name;
        EXPECT_EQ(event.change.isReplacing, c.replacing) << c.name;
    }
    // Another shape never merges.
    CAudioEvent event(nullptr, makeRecord(numeric(), 0, 0, { 1 }, false));
    CAudioParamStorageInfo single = numeric();
    // Offset 0 and group 0 would overlap the event, so this one flag is the sole reason for the
    // refusal.
    single.isSingleElement = true;
    EXPECT_FALSE(event.combine(makeRecord(single, 0, 0, { 2 }, false)));
    EXPECT_EQ(valuesOf(event.change), (std::vector<double>{ 1 }));
}

// Applying a merged event does what applying the event and then the record does, for numbers
// and for strings, over random runs, offsets, counts and flags.
TEST(AudioEvent, MergedEventActsAsBothInOrder)
{
    // The fixed seed repeats the same rounds on each run, so a reported round number can be
    // reproduced.
    std::mt19937 rng(21);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    CAudioParamData texts;
    for (int i = 0; i < 50; ++i)
        texts.addString(CString::itos(i));
    int merges = 0;
    for (const CAudioParamStorageInfo& shape : { numeric(), strings() }) {
        for (int round = 0; round < 1500; ++round) {
            auto randomValues = [&](int n) {
                std::vector<double> v;
                // The range 1 to 50 matches the 50 strings in texts, so the same vectors serve as
                // plain numbers and as string keys.
                for (int i = 0; i < n; ++i)
                    v.push_back(pick(1, 50));
                return v;
            };
            // twice receives the event and then the record; once receives just the merged event.
            // Equal content at the end means the merge lost nothing.
            CAudioParamStorage twice, once;
            // Offsets go up to 6 while the start may be empty, so a change can begin behind the
            // stored elements. Both storages get the same defaults to keep such cases comparable.
            const std::vector<double> defaults = randomValues(3);
            for (CAudioParamStorage* s : { &twice, &once }) {
                s->setInfo(shape);
                s->setDefElements(defaults.data(), 3, &texts);
            }
            const std::vector<double> start = randomValues(pick(0, 6));
            const std::vector<double> ev = randomValues(pick(0, 4)), rv = randomValues(pick(0, 4));
            const CAudioParamChangeData s0 = makeRecord(shape, 0, 0, start, true, &texts);
            const CAudioParamChangeData e = makeRecord(shape, 0, pick(0, 6), ev, pick(0, 1) == 1, &texts);
            const CAudioParamChangeData r = makeRecord(shape, 0, pick(0, 6), rv, pick(0, 1) == 1, &texts);
            twice.setElements(s0);
            once.setElements(s0);
            twice.setElements(e);
            twice.setElements(r);
            CAudioEvent event(nullptr, e);
            // Pairs with a gap are refused and prove nothing here, for example two values at
            // offset 0 followed by a record at offset 5.
            if (!event.combine(r))
                continue;
            ++merges;
            once.setElements(event.change);
            const auto a = storageContent(twice), b = storageContent(once);
            ASSERT_EQ(a, b) << "round " << round << " data type " << shape.dataType;
            // Every element of the merged event names an item of its own event table.
            if (shape.hasItems()) {
                // Random keys may repeat, so a string used by two elements counts as two items,
                // and elements that were overwritten or cut must leave no item behind.
                EXPECT_EQ(event.itemTable.getItemCount(), event.change.elementCount);
            }
        }
    }
    // Guards against a combine that refuses too much: without it, 3000 skipped rounds would pass
    // as well.
    EXPECT_GT(merges, 1000);
}

TEST(AudioEvent, CopiesOutliveTheRecord)
{
    CPtrKeeper<CAudioEvent*> event;
    {
        CAudioParamData table;
        // Braced initialisers are evaluated left to right, so "left" is added first and its key
        // stands at element 0.
        const std::vector<double> keys{ static_cast<double>(table.addString(CString("left"))),
                                        static_cast<double>(table.addString(CString("right"))) };
        event = new CAudioEvent(nullptr, makeRecord(strings(), 1, 0, keys, false, &table));
    }
    // The table and the keys are gone by now, so the change has to refer to the event's own table.
    EXPECT_EQ(event->change.data, &event->itemTable);
    CAudioParamStorage target;
    target.setInfo(strings());
    target.setElements(event->change);
    ASSERT_EQ(target.getElementCount(1), 2);
    // The key is read from the target and looked up in the target's own table, so the check does
    // not depend on the key numbers the event used.
    EXPECT_EQ(str(target.getData().getString(static_cast<int>(target.getGroupValues(1)[0]))), "left");
    EXPECT_EQ(str(target.getData().getString(static_cast<int>(target.getGroupValues(1)[1]))), "right");

    // An empty change holds no values.
    CAudioEvent empty(nullptr, makeRecord(numeric(), 0, 3, {}, true));
    EXPECT_EQ(empty.change.values, nullptr);
    EXPECT_EQ(empty.change.elementOffset, 3);
}

class EventListTest : public ::testing::Test {
protected:
    // Two parameters, used only as identities.
    CAudioParam p, q;

    // The values vector dies when this returns, so the lists work on the copy that the event made.
    static void add(CAudioEventList& list, CAudioParam* param, int group, int offset, std::vector<double> values)
    {
        list.append(new CAudioEvent(param, makeRecord(numeric(), group, offset, values, false)));
    }
    // Writes one text per event in list order: parameter, group, "@", offset, ":" and the values
    // run together. "p0@2:34" is p, group 0, with 3 and 4 at elements 2 and 3. Values must stay
    // single digits to remain readable.
    static std::vector<std::string> describe(const CAudioEventList& list, const CAudioParam* p)
    {
        std::vector<std::string> out;
        for (const CAudioEvent* e = list.head; e != nullptr; e = e->next) {
            std::string text = std::string(e->param == p ? "p" : "q") + std::to_string(e->change.group) + "@" +
                std::to_string(e->change.elementOffset) + ":";
            for (double v : valuesOf(e->change))
                text += std::to_string(static_cast<int>(v));
            out.push_back(text);
        }
        return out;
    }
};

TEST_F(EventListTest, CombineEventFindsTheLastEventAfterTheLastRedefinition)
{
    CAudioEventList list;
    add(list, &p, 0, 0, { 1, 2 });
    add(list, &q, 0, 0, { 5 });
    add(list, &p, 1, 0, { 3 });
    // Another parameter or group in between does not stop the merge.
    EXPECT_TRUE(list.combineEvent(&p, makeRecord(numeric(), 0, 2, { 3 }, false)));
    // A redefinition is never merged.
    EXPECT_FALSE(list.combineEvent(&p, makeRecord(numeric(), CAudioParamChangeData::RedefinitionGroup, 0, { 9 }, true)));
    // The merged value went into the earlier event, which kept its place ahead of q0 and p1, and
    // the refused redefinition left no trace in the list.
    EXPECT_EQ(describe(list, &p), (std::vector<std::string>{ "p0@0:123", "q0@0:5", "p1@0:3" }));
    // After a redefinition of p the earlier event of group 0 is no candidate.
    add(list, &p, CAudioParamChangeData::RedefinitionGroup, 0, { 7 });
    // Offset 3 touches the end of "p0@0:123", so without the redefinition in between this would
    // merge. Merging backwards across it would apply the change too early.
    EXPECT_FALSE(list.combineEvent(&p, makeRecord(numeric(), 0, 3, { 4 }, false)));
    // The redefinition belongs to p, so q's event from before it is still a candidate.
    EXPECT_TRUE(list.combineEvent(&q, makeRecord(numeric(), 0, 1, { 6 }, false)));
    EXPECT_EQ(list.getCount(), 4);
}

// The source is taken event by event in order. p0@2:34 extends p0@0:12, p1@0:8 finds no partner
// and is appended, and the later p1@1:9 then joins it to give p1@0:89. q0@1:6 touches q0@0:5, but
// q's redefinition now lies between them.
TEST_F(EventListTest, CombineAndMoveMergesByParameterAndGroup)
{
    CAudioEventList list, other;
    add(list, &p, 0, 0, { 1, 2 });
    add(list, &q, 0, 0, { 5 });
    add(other, &p, 0, 2, { 3, 4 });
    add(other, &p, 1, 0, { 8 });
    add(other, &q, CAudioParamChangeData::RedefinitionGroup, 0, { 0 });
    add(other, &q, 0, 1, { 6 });
    add(other, &p, 1, 1, { 9 });
    list.combineAndMoveToTailFrom(other);
    EXPECT_TRUE(other.isEmpty());
    // p's group 0 merges; q's change after its redefinition stays apart; the appended p1 event
    // takes the later p1 change.
    EXPECT_EQ(describe(list, &p),
              (std::vector<std::string>{ "p0@0:1234", "q0@0:5", "p1@0:89", "q9999@0:0", "q0@1:6" }));
    // The last source event was merged away instead of appended, so the tail must be the last one
    // really appended, q0@1:6, and must end the chain.
    EXPECT_EQ(list.tail->change.group, 0);
    EXPECT_EQ(list.tail->next, nullptr);

    // Into an empty list the chain moves whole, unmerged.
    CAudioEventList empty, more;
    add(more, &p, 0, 0, { 1 });
    add(more, &p, 0, 1, { 2 });
    CAudioEvent* first = more.head;
    empty.combineAndMoveToTailFrom(more);
    // The same pointer shows that the event objects themselves move and are not copied. The two
    // events touch, yet the count stays 2.
    EXPECT_EQ(empty.head, first);
    EXPECT_EQ(empty.getCount(), 2);
    EXPECT_TRUE(more.isEmpty());
}

TEST_F(EventListTest, AppendAndMoveSplicesWithoutMerging)
{
    CAudioEventList list, other, empty;
    add(list, &p, 0, 0, { 1 });
    add(other, &p, 0, 1, { 2 });
    add(other, &q, 0, 0, { 3 });
    list.appendAndMoveToTailFrom(other);
    // An empty source must leave the head and tail as they were.
    list.appendAndMoveToTailFrom(empty);
    EXPECT_TRUE(other.isEmpty());
    EXPECT_EQ(describe(list, &p), (std::vector<std::string>{ "p0@0:1", "p0@1:2", "q0@0:3" }));
    // Appending once more shows that the tail moved to the last spliced event; a stale tail would
    // cut off or lose part of the chain.
    add(list, &q, 0, 1, { 4 });
    EXPECT_EQ(list.getCount(), 4);
}

class SubscriberTest : public ParamRoadTest {
protected:
    void SetUp() override
    {
        ParamRoadTest::SetUp();
        describe(info, 1, 0, 0.0, 100.0, "1,1,1;2;3");
        param = defined("plugin.sub", info);
        // The expected flags below count on exactly the groups 0, 1 and 2, which the semicolons in
        // the default text separate.
        ASSERT_EQ(param->getAudioStorage().getGroupCount(), 3);
    }

    // registerSubscriber receives the addresses of changed and flags and the parameter writes to
    // them later, so a slot must stay in place while it is registered.
    struct Slot {
        bool changed = false;
        int32_t flags = 0;
        CAudioParamSubscriber* record = nullptr;
    };

    // A group or element of -1 subscribes to all of them. The parameter hands back its audio
    // storage through the reference argument.
    void subscribe(Slot& slot, CAudioParam* target, int group, int element)
    {
        const CAudioParamStorage* audioCopy = nullptr;
        slot.record = target->registerSubscriber(audioCopy, &slot.changed, &slot.flags, group, element);
        ASSERT_NE(slot.record, nullptr);
        EXPECT_EQ(audioCopy, &target->getAudioStorage());
    }

    CAudioParamInfo info;
    CAudioParam* param = nullptr;
};

// Bit n stands for group n: all three groups give 1 + 2 + 4 = 7, group 1 gives 2 and group 2 gives
// 4. Groups 3 and 4 do not exist yet and give 0.
TEST_F(SubscriberTest, FirstFlagsAreTheGroupsTheAudioCopyHolds)
{
    struct Case {
        int group;
        int32_t flags;
    } cases[] = { { -1, 7 }, { 4, 0 }, { 1, 2 }, { 2, 4 }, { 3, 0 } };
    for (const Case& c : cases) {
        Slot slot;
        // A leftover value that no case expects shows that registering writes the flags even when
        // the result is 0.
        slot.flags = 99;
        subscribe(slot, param, c.group, -1);
        EXPECT_EQ(slot.flags, c.flags) << c.group;
        EXPECT_FALSE(slot.changed);
        // The slot ends with this round, so its record must leave the parameter's list first.
        param->unregisterSubscriber(slot.record);
    }
    // An undefined parameter gives 0; over 32 groups or more, and from group 32 on, all bits.
    Slot none;
    subscribe(none, collector->getParam(CString("plugin.undefined")), -1, -1);
    EXPECT_EQ(none.flags, 0);
    const std::vector<double> v{ 1 };
    // Writing to group 39 takes the storage beyond the 32 groups that the flag bits can name.
    param->setElements(change(info.storageInfo, 39, 0, v), nullptr, CAudioParamDist(nullptr, nullptr, true));
    Slot all, high;
    subscribe(all, param, -1, -1);
    subscribe(high, param, 35, -1);
    EXPECT_EQ(all.flags, -1);
    EXPECT_EQ(high.flags, -1);
}

// A subscriber is marked when both its group and its element match, -1 matching anything. A
// replacing record reaches every element from its offset on, so element 5 is marked and element 0
// is not. A single-group shape ignores the subscriber's group, and a single-element shape ignores
// its element if the offset is 0.
TEST_F(SubscriberTest, MatchRule)
{
    struct Sub {
        int group, element;
    };
    const Sub subs[] = { { 2, 1 }, { -1, -1 }, { 2, 0 }, { 1, 1 }, { 2, 5 }, { 3, 7 } };
    struct Case {
        const char* name;
        int group, offset, count;
        bool replacing, singleGroup, singleElement;
        // In the order of subs.
        std::vector<bool> marked;
    } cases[] = {
        { "one element", 2, 1, 1, false, false, false, { true, true, false, false, false, false } },
        { "replacing reaches the run's end", 2, 1, 1, true, false, false, { true, true, false, false, true, false } },
        { "single group at group 0", 0, 1, 1, false, true, false, { true, true, false, true, false, false } },
        { "single element at offset 0", 3, 0, 1, false, false, true, { false, true, false, false, false, true } },
        { "single element elsewhere", 2, 2, 1, false, false, true, { false, true, false, false, false, false } },
        { "redefinition", CAudioParamChangeData::RedefinitionGroup, 0, 1, true, false, false,
          { true, true, true, true, true, true } },
    };
    // Sized before the first registration, because a growing vector would move the slots whose
    // addresses the parameter holds.
    std::vector<Slot> slots(std::size(subs));
    for (size_t i = 0; i < slots.size(); ++i)
        subscribe(slots[i], param, subs[i].group, subs[i].element);
    const std::vector<double> values{ 5 };
    for (const Case& c : cases) {
        // Clears the results of the previous case but keeps the record, so the registrations stay
        // valid.
        for (Slot& slot : slots)
            slot = Slot{ false, 0, slot.record };
        CAudioParamStorageInfo shape = info.storageInfo;
        shape.isSingleGroup = c.singleGroup;
        shape.isSingleElement = c.singleElement;
        CAudioParamChangeData r = change(shape, c.group, c.offset, values, c.replacing);
        r.elementCount = c.count;
        // Raises the flags without storing any values, so a case can name group 3, which the
        // storage does not hold.
        param->setSubsUpdateFlags(r);
        for (size_t i = 0; i < slots.size(); ++i) {
            EXPECT_EQ(slots[i].changed, c.marked[i]) << c.name << " subscriber " << i;
            // The bit names the group written, not the one subscribed to: in the single-group case
            // the subscriber to group 2 gets bit 0. The redefinition is tested first, as its group
            // number is far too large for a shift.
            const int32_t expected = !c.marked[i] ? 0
                : c.group == CAudioParamChangeData::RedefinitionGroup ? -1
                                                                        : static_cast<int32_t>(1u << c.group);
            EXPECT_EQ(slots[i].flags, expected) << c.name << " subscriber " << i;
        }
    }
}

TEST_F(SubscriberTest, FlagsOfOneBlockAccumulate)
{
    SimulatedAudioThread audio(*collector);
    audio.startProcessing();
    Slot all, one;
    subscribe(all, param, -1, -1);
    subscribe(one, param, 1, 0);
    // Registering has already set the first flags, 7 and 2, which would hide what the block adds.
    all.flags = one.flags = 0;
    const std::vector<double> a{ 4 }, b{ 5 };
    param->setElements(change(info.storageInfo, 0, 0, a), nullptr, CAudioParamDist());
    param->setElements(change(info.storageInfo, 1, 0, b), nullptr, CAudioParamDist());
    audio.runBlock();
    // Both groups reach the module of the block: bits 0 and 1.
    EXPECT_EQ(all.flags, 3);
    // This slot watches group 1 alone, so the change to group 0 adds no bit.
    EXPECT_EQ(one.flags, 2);
    // A group without a bit of its own sets them all, and all stay set.
    param->setElements(change(info.storageInfo, 33, 0, a), nullptr, CAudioParamDist());
    // Comes after group 33 on purpose: its bit must be added to the full set and not replace it.
    param->setElements(change(info.storageInfo, 2, 0, b), nullptr, CAudioParamDist());
    audio.runBlock();
    EXPECT_EQ(all.flags, -1);
    EXPECT_EQ(param->getAudioStorage().getGroupValues(1)[0], 5.0);
}

TEST_F(SubscriberTest, UnregisteringKeepsTheListLinkedAndReusesRecords)
{
    Slot a, b, c;
    subscribe(a, param, -1, -1);
    subscribe(b, param, -1, -1);
    subscribe(c, param, -1, -1);
    CAudioParamSubscriber* middle = b.record;
    param->unregisterSubscriber(middle);
    // New records go to the end of the list, so removing the middle one must join a and c in both
    // directions.
    EXPECT_EQ(param->getFirstSubscriber(), a.record);
    EXPECT_EQ(a.record->next, c.record);
    EXPECT_EQ(c.record->prev, a.record);
    param->setSubsUpdateFlags(change(info.storageInfo, 0, 0, { 1 }));
    EXPECT_TRUE(a.changed);
    EXPECT_FALSE(b.changed);
    EXPECT_TRUE(c.changed);
    Slot d;
    subscribe(d, param, 0, 0);
    // The record that b gave up is handed out again, now linked at the end behind c.
    EXPECT_EQ(d.record, middle);
    EXPECT_EQ(c.record->next, d.record);
    param->unregisterSubscriber(a.record);
    param->unregisterSubscriber(d.record);
    // With the first and the last record removed, c is both ends of the list and has no
    // neighbours.
    EXPECT_EQ(param->getFirstSubscriber(), c.record);
    EXPECT_EQ(c.record->prev, nullptr);
    EXPECT_EQ(c.record->next, nullptr);
}

} // namespace
} // namespace lumo::paramtest
