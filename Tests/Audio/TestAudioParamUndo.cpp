// The undo history: steps recorded by the change road, merged, capped, dropped from the redo
// end, moved through, parked and copied, and loaded back exactly with one hand-over of events.
#include "CAudioParamUndo.h"
#include "ParamRoadSupport.h"

#include <sstream>

namespace lumo::paramtest {
namespace {

using Content = std::vector<std::vector<std::string>>;

// The fixture holds one number and one text parameter, and a history that counts its reports. A
// step is made in two moves: the edit is applied with a CAudioParamDist naming a record, which
// notes the old and new content, and addUndoData() then puts the record into the history.
class AudioParamUndoTest : public ParamRoadTest {
protected:
    void SetUp() override
    {
        ParamRoadTest::SetUp();
        // Registered before makeUndo(), which creates the history by this name through the
        // collector's parent. The map is static, so TearDown() takes the entry out again before
        // other tests run.
        CObject::Creators[CString("test:undo")] = CObject::CObjectCreator{ &CountingUndo::create, &CObject::DefHandlers };
        // Two groups of one element each: steps on groups 0 and 1 overwrite a value, while one on
        // group 2 has to create its group. A parameter records changes when it is storable or
        // persistent; num covers the first and text the second.
        describe(numInfo, 1, 0, -1000.0, 1000.0, "0;0");
        numInfo.isStorable = true;
        num = defined("plugin.num", numInfo);
        describe(textInfo, 1, 1, 0.0, CAudioParamInfo::ItemKeyMaximum, "a");
        textInfo.isPersistent = true;
        text = defined("plugin.text", textInfo);
        undo = makeUndo("undo", {});
    }
    void TearDown() override
    {
        CObject::Creators.erase(CString("test:undo"));
        ParamRoadTest::TearDown();
    }

    CountingUndo* makeUndo(const char* name, std::initializer_list<std::pair<const char*, const char*>> more)
    {
        std::vector<std::pair<const char*, const char*>> attrs{ { "param-collector", "^param-collector" } };
        attrs.insert(attrs.end(), more.begin(), more.end());
        CObject::CAttributeMap map;
        for (const auto& [key, value] : attrs)
            map[CString(key)] = CString(value);
        CObject* made = nullptr;
        EXPECT_EQ(firstLine(collector->getParent()->createChild(made, CString("test:undo"), CString(name), false,
                                                                nullptr, &map)),
                  "");
        auto* result = dynamic_cast<CountingUndo*>(made);
        EXPECT_NE(result, nullptr);
        EXPECT_EQ(result->getParamCollector(), collector);
        return result;
    }

    // One step that sets element 0 of the group of num to value.
    CAudioParamUndoData* step(const char* name, double value, int group = 0, bool combinable = false, int id = 0)
    {
        // The change reaches num right here, not in addUndoData(), which files the record. The
        // caller has to pass the record on to a history, which takes ownership, or delete it.
        auto* record = new CAudioParamUndoData;
        record->name = CString(name);
        record->isCombinable = combinable;
        record->combineId = id;
        num->setElements(change(numInfo.storageInfo, group, 0, { value }), nullptr,
                         CAudioParamDist(record, nullptr, false));
        return record;
    }

    double value(int group = 0) const { return num->getStorage().getElementValue(group, 0, -1.0); }

    // Entry 0 is "Undo history start", so position p means that the first p steps are applied and
    // entry p is the last of them.
    std::vector<std::string> history(int& position)
    {
        CStructArray<CString, 32> names;
        undo->getUndoHistory(names, position);
        std::vector<std::string> out;
        for (int i = 0; i < names.getCount(); ++i)
            out.push_back(str(names[i]));
        return out;
    }

    CAudioParamInfo numInfo, textInfo;
    CAudioParam* num = nullptr;
    CAudioParam* text = nullptr;
    CountingUndo* undo = nullptr;
};

// Everything a history holds, as text: position, and per step its name, flags and every item.
std::string describeState(const CAudioParamUndoState* state)
{
    if (state == nullptr)
        return "none";
    std::ostringstream out;
    // 17 significant digits tell any two different doubles apart, so equal texts mean equal
    // values.
    out.precision(17);
    out << "position " << state->position << "\n";
    for (int r = 0; r < state->records.getCount(); ++r) {
        const CAudioParamUndoData& record = *state->records[r];
        out << str(record.name) << " " << record.isCombinable << " " << record.combineId << "\n";
        for (auto it = record.getParamRecords().begin(); it != record.getParamRecords().end(); ++it) {
            out << " " << str(it.key()) << " edits " << it.value().editItems.getCount() << "\n";
            for (int i = 0; i < it.value().items.getCount(); ++i) {
                const auto& item = it.value().items[i];
                // values is flat, so count elements take count * elementSize entries. Items are
                // written as texts from the item's own data, because keys mean nothing outside the
                // data they belong to.
                const auto list = [&](const CBuffer<double, 64>& values, int count) {
                    for (int e = 0; e < count * item.storageInfo.elementSize; ++e) {
                        if (item.storageInfo.hasItems())
                            out << " '" << str(item.data.getString(static_cast<int>(values[e]))) << "'";
                        else
                            out << " " << values[e];
                    }
                };
                out << "  group " << item.group << " size " << item.storageInfo.elementSize << " type "
                    << item.storageInfo.dataType << " from";
                list(item.originalValues, item.originalCount);
                out << " to";
                list(item.newValues, item.newCount);
                out << "\n";
            }
        }
    }
    return out.str();
}

TEST_F(AudioParamUndoTest, HistoryKeepsAtLeastFourSteps)
{
    struct Case {
        const char* name;
        const char* maxAttr;
        int cap;
    };
    // A missing attribute and the value 3 both give 4, the smallest size.
    const Case cases[] = { { "absent", nullptr, 4 }, { "three", "3", 4 }, { "four", "4", 4 }, { "six", "6", 6 } };
    for (const Case& c : cases) {
        CountingUndo* history = c.maxAttr != nullptr ? makeUndo(c.name, { { "undo-count-max", c.maxAttr } })
                                                     : makeUndo(c.name, {});
        EXPECT_EQ(history->getMaxCount(), c.cap) << c.name;
        std::vector<std::string> expected{ "Undo history start" };
        // One step more than fits is added. With a cap of 4, steps 1 to 5 set the values 1 to 5
        // and step 1 drops out, so position 0 gives the value 1 and position 4 the value 5. The
        // value before step 1 can no longer be reached.
        for (int i = 1; i <= c.cap + 1; ++i) {
            const std::string name = "step " + std::to_string(i);
            history->addUndoData(step(name.c_str(), i));
            if (i > 1)
                expected.push_back(name);
        }
        CStructArray<CString, 32> names;
        int position = -1;
        history->getUndoHistory(names, position);
        EXPECT_EQ(position, c.cap) << c.name;
        ASSERT_EQ(names.getCount(), c.cap + 1) << c.name;
        for (int i = 0; i < names.getCount(); ++i)
            EXPECT_EQ(str(names[i]), expected[i]) << c.name;
        EXPECT_EQ(history->reports, c.cap + 1) << c.name;
        // The oldest step left undoes to the state after the dropped one.
        history->setUndoHistoryPos(0, false);
        EXPECT_EQ(value(), 1.0) << c.name;
        history->setUndoHistoryPos(c.cap, false);
        EXPECT_EQ(value(), c.cap + 1.0) << c.name;
    }
}

TEST_F(AudioParamUndoTest, NewStepDropsTheRedoSteps)
{
    // The second letters n, w and h differ, so the value tells which step is in force; the first
    // letters would be equal for two and three.
    for (const char* name : { "one", "two", "three" })
        undo->addUndoData(step(name, name[1]));
    undo->setUndoHistoryPos(1, true);
    EXPECT_EQ(value(), 'n');
    undo->addUndoData(step("four", 4));
    int position = 0;
    EXPECT_EQ(history(position), (std::vector<std::string>{ "Undo history start", "one", "four" }));
    EXPECT_EQ(position, 2);
    // Dropping two and three leaves two steps, so 3 is out of range and the move does nothing.
    undo->setUndoHistoryPos(3, true);
    EXPECT_EQ(value(), 4.0);
}

TEST_F(AudioParamUndoTest, CombinableStepsMergeOnlyWithTheSameIdAndShape)
{
    struct Case {
        const char* name;
        bool firstCombinable, secondCombinable;
        int firstId, secondId;
        int secondGroup;
        int steps;
    };
    const Case cases[] = {
        { "same id and groups", true, true, 7, 7, 0, 1 },
        { "different id", true, true, 7, 8, 0, 2 },
        { "different group", true, true, 7, 7, 1, 2 },
        { "first not combinable", false, true, 7, 7, 0, 2 },
        { "second not combinable", true, false, 7, 7, 0, 2 },
    };
    for (const Case& c : cases) {
        CountingUndo* history = makeUndo(c.name, {});
        // These edits name no record, so they bring both groups to 1 without entering a history,
        // and each case starts from the same values.
        num->setElements(change(numInfo.storageInfo, 0, 0, { 1 }, true), nullptr, CAudioParamDist());
        num->setElements(change(numInfo.storageInfo, 1, 0, { 1 }, true), nullptr, CAudioParamDist());
        history->addUndoData(step("drag", 2, 0, c.firstCombinable, c.firstId));
        history->addUndoData(step("drag", 3, c.secondGroup, c.secondCombinable, c.secondId));
        int position = 0;
        CStructArray<CString, 32> names;
        history->getUndoHistory(names, position);
        EXPECT_EQ(position, c.steps) << c.name;
        // A merged step adds no report of its own, so the count equals the number of steps and not
        // of calls.
        EXPECT_EQ(history->reports, c.steps) << c.name;
        history->setUndoHistoryPos(0, true);
        EXPECT_EQ(value(0), 1.0) << c.name;
        EXPECT_EQ(value(1), 1.0) << c.name;
        // The merged step runs from the first original to the last value, 1 to 3; the 2 in between
        // cannot be reached.
        if (c.steps == 1) {
            history->setUndoHistoryPos(1, true);
            EXPECT_EQ(value(0), 3.0) << c.name;
        }
    }
}

TEST_F(AudioParamUndoTest, RecordWithoutChangesIsDiscardedSilently)
{
    auto* empty = new CAudioParamUndoData;
    empty->name = CString("nothing");
    // A change of a parameter that is neither storable nor persistent records nothing.
    numInfo.isStorable = false;
    // The value does become 5, but the record stays empty. addUndoData() takes over and discards
    // such a record, so it is not deleted here, and it also accepts null.
    num->setElements(change(numInfo.storageInfo, 0, 0, { 5 }), nullptr, CAudioParamDist(empty, nullptr, false));
    undo->addUndoData(empty);
    undo->addUndoData(nullptr);
    EXPECT_EQ(undo->reports, 0);
    int position = -1;
    EXPECT_EQ(history(position), std::vector<std::string>{ "Undo history start" });
    EXPECT_EQ(position, 0);
    CPtrKeeper<CAudioParamUndoState*> copy;
    undo->copyUndoData(copy);
    EXPECT_TRUE(copy.isEmpty());
}

TEST_F(AudioParamUndoTest, StepCreatingAGroupUndoesToAnEmptyRun)
{
    CAudioParamUndoData* record = step("create", 9, 2);
    const CAudioParamUndoData::CUndoData* entry = record->findParamRecord(CString("plugin.num"));
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->items.getCount(), 1);
    EXPECT_EQ(entry->items[0].group, 2);
    EXPECT_EQ(entry->items[0].originalCount, 0);
    EXPECT_EQ(entry->items[0].newCount, 1);
    undo->addUndoData(record);
    undo->setUndoHistoryPos(0, true);
    // Undoing empties the run but keeps the group, so the count stays 3.
    EXPECT_EQ(num->getStorage().getGroupCount(), 3);
    EXPECT_EQ(num->getStorage().getElementCount(2), 0);
    undo->setUndoHistoryPos(1, true);
    EXPECT_EQ(value(2), 9.0);
}

TEST_F(AudioParamUndoTest, HistoryListAndOutOfRangeMoves)
{
    // Steps two and three both set 't', yet each has its own place in the history: a step is not
    // dropped for setting an equal value.
    for (const char* name : { "one", "two", "three" })
        undo->addUndoData(step(name, name[0]));
    undo->setUndoHistoryPos(1, true);
    const int reports = undo->reports;
    int position = 0;
    EXPECT_EQ(history(position), (std::vector<std::string>{ "Undo history start", "one", "two", "three" }));
    EXPECT_EQ(position, 1);
    RecordListener listener(num);
    // -1, 4 and 100 are outside 0..3, and 1 is the present position; each is ignored without a
    // report or a change heard by the listener.
    for (int target : { -1, 4, 1, 100 })
        undo->setUndoHistoryPos(target, true);
    EXPECT_EQ(undo->reports, reports);
    EXPECT_TRUE(listener.heard.empty());
    history(position);
    EXPECT_EQ(position, 1);
    // A move without report changes the values but tells nobody.
    undo->setUndoHistoryPos(3, false);
    EXPECT_EQ(undo->reports, reports);
    EXPECT_EQ(value(), 't');
}

TEST_F(AudioParamUndoTest, StringStepKeepsItsOwnCopies)
{
    auto* record = new CAudioParamUndoData;
    record->name = CString("rename");
    text->setStringElement(0, 0, CString("b"), nullptr, nullptr, CAudioParamDist(record, nullptr, false));
    undo->addUndoData(record);
    // Edited again outside the step: the step must still restore its own texts.
    text->setStringElement(0, 0, CString("c"), nullptr, nullptr, CAudioParamDist());
    // text holds "c" now, which no step knows. Undo writes the original "a" and redo the recorded
    // "b", both from the texts in the record rather than from the parameter.
    undo->setUndoHistoryPos(0, true);
    EXPECT_EQ(storageContent(text->getStorage()), (Content{ { "a" } }));
    undo->setUndoHistoryPos(1, true);
    EXPECT_EQ(storageContent(text->getStorage()), (Content{ { "b" } }));
    SimulatedAudioThread(*collector).runBlock();
    EXPECT_EQ(storageContent(text->getAudioStorage()), (Content{ { "b" } }));
}

TEST_F(AudioParamUndoTest, SwapAndCopyRoundTripEveryRecord)
{
    auto* both = step("both", 1.25);
    text->setStringElement(0, 0, CString("x"), nullptr, nullptr, CAudioParamDist(both, nullptr, false));
    both->findParamRecord(CString("plugin.num"))->editItems[CAudioParamUndoData::editItemKey(0, 0)] = num;
    undo->addUndoData(both);
    // A third has no exact binary form, the flag and id 5 are not the defaults of step(), and
    // position 1 of 2 is neither end; a copy losing one of these would read differently. No merge
    // happens, since the first step is not combinable.
    undo->addUndoData(step("second", 1.0 / 3, 1, true, 5));
    undo->setUndoHistoryPos(1, true);

    CPtrKeeper<CAudioParamUndoState*> copy;
    undo->copyUndoData(copy);
    ASSERT_FALSE(copy.isEmpty());
    const std::string original = describeState(copy);
    EXPECT_NE(original.find("'x'"), std::string::npos) << original;
    EXPECT_NE(original.find("edits 1"), std::string::npos) << original;

    CPtrKeeper<CAudioParamUndoState*> parked, fresh;
    const int reports = undo->reports;
    // The first keeper receives the present history and the second supplies the new one. With
    // fresh empty the undo object is left without steps, and the exchange gives one report.
    undo->swapUndoData(parked, fresh);
    EXPECT_EQ(undo->reports, reports + 1);
    EXPECT_TRUE(fresh.isEmpty());
    int position = -1;
    EXPECT_EQ(history(position), std::vector<std::string>{ "Undo history start" });
    EXPECT_EQ(describeState(parked), original);
    // The copy is deep: no record is shared with the parked history.
    for (int i = 0; i < copy->records.getCount(); ++i)
        EXPECT_NE(copy->records[i].get(), parked->records[i].get());

    CPtrKeeper<CAudioParamUndoState*> none;
    // The present history has no steps, so none stays empty. The history in copy changes owner,
    // which leaves that keeper empty.
    undo->swapUndoData(none, copy);
    EXPECT_TRUE(none.isEmpty());
    EXPECT_TRUE(copy.isEmpty());
    CPtrKeeper<CAudioParamUndoState*> again;
    undo->copyUndoData(again);
    EXPECT_EQ(describeState(again), original);
    history(position);
    EXPECT_EQ(position, 1);
}

TEST_F(AudioParamUndoTest, EditItemsInNameOrder)
{
    auto* record = step("two", 2);
    text->setStringElement(0, 0, CString("x"), nullptr, nullptr, CAudioParamDist(record, nullptr, false));
    // The first argument fills the low 32 bits and the second the bits above: (3, 2) gives 2 *
    // 4294967296 + 3 = 8589934595. The pairs (256, 0) and (0, 0) would coincide if a single byte
    // held the first argument.
    EXPECT_EQ(CAudioParamUndoData::editItemKey(3, 2), 3 + (int64_t{ 2 } << 32));
    EXPECT_NE(CAudioParamUndoData::editItemKey(256, 0), CAudioParamUndoData::editItemKey(0, 0));
    record->findParamRecord(CString("plugin.text"))->editItems[CAudioParamUndoData::editItemKey(0, 1)] = text;
    CArray<CAudioParamUndoData::CEditItems*, 32> maps;
    record->getAllEditItems(maps);
    ASSERT_EQ(maps.getCount(), 2);
    EXPECT_EQ(maps[0], &record->findParamRecord(CString("plugin.num"))->editItems);
    EXPECT_EQ(maps[1]->getCount(), 1);
    // The record was not given to a history, so the test still owns it. The maps point into it and
    // end with it.
    delete record;
}

// A step over two parameters and two groups, undone and redone: control and audio copies are
// restored bit for bit, and each move hands the audio thread one list holding all of its events.
TEST_F(AudioParamUndoTest, StepRestoresBothCopiesExactlyInOneHandOver)
{
    CAudioParamInfo pairInfo;
    describe(pairInfo, 2, 0, -10.0, 10.0, "0.1 0.2;0.3 0.4");
    pairInfo.isStorable = true;
    CAudioParam* pair = defined("plugin.pair", pairInfo);
    SimulatedAudioThread audio(*collector);
    audio.runBlock();
    const Content before = storageContent(pair->getStorage());
    const Content textBefore = storageContent(text->getStorage());

    auto* record = new CAudioParamUndoData;
    record->name = CString("edit");
    const CAudioParamDist dist(record, nullptr, false);
    pair->setElements(change(pairInfo.storageInfo, 0, 1, { 1.0 / 3, 2.0 / 7 }), nullptr, dist);
    // 0.1 + 0.2 is not the double 0.3, and -1e-300 would become zero in single precision, so an
    // exact restore has to keep full doubles all the way.
    pair->setElements(change(pairInfo.storageInfo, 1, 0, { 0.1 + 0.2, -1e-300 }, true), nullptr, dist);
    // Group 0 was already changed in this step. The record has to keep the content from before the
    // first edit, so that undo gives the single element 0.1 0.2 again and not the run with the
    // appended element.
    pair->setElements(change(pairInfo.storageInfo, 0, 0, { 0.7, 0.9 }), nullptr, dist);
    text->setStringElement(0, 0, CString("edited"), nullptr, nullptr, dist);
    undo->addUndoData(record);
    audio.runBlock();
    const Content after = storageContent(pair->getStorage());

    for (const auto& [target, expected, textExpected] :
         { std::tuple{ 0, before, textBefore }, std::tuple{ 1, after, Content{ { "edited" } } } }) {
        undo->setUndoHistoryPos(1 - target, true);
        CPtrKeeper<CAudioEventList*> drained;
        // Events still waiting are taken out, so that the list fetched after the move holds
        // nothing but that move's events.
        collector->takePendingEvents(drained);
        undo->setUndoHistoryPos(target, true);
        EXPECT_EQ(storageContent(pair->getStorage()), expected) << target;
        EXPECT_EQ(storageContent(text->getStorage()), textExpected) << target;
        CPtrKeeper<CAudioEventList*> pending;
        collector->takePendingEvents(pending);
        ASSERT_FALSE(pending.isEmpty()) << target;
        // Four edits touched three runs, groups 0 and 1 of pair and group 0 of text, which gives
        // three events and not four.
        EXPECT_EQ(pending->getCount(), 3) << target;
        collector->distributeEvents(pending);
        EXPECT_EQ(storageContent(pair->getAudioStorage()), expected) << target;
        EXPECT_EQ(storageContent(text->getAudioStorage()), textExpected) << target;
    }
}

} // namespace
} // namespace lumo::paramtest
