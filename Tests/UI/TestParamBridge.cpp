// The parameter bridge against the real engine side over the in-process connectors: the value
// lookup, the order of a write (clamp, convert, gap fill, range clamp, send, echo, drain), the
// undo bracket and its names, the three reset paths, descriptions that go away, and the faults
// mended here (wide elements, huge elements, values that are not finite, an undo id taken
// twice).
#include "ParamBridgeFixture.h"

#include "CMemoryReader.h"

LUMO_SOURCE_FILE("Tests/UI/TestParamBridge")

namespace lumo::bridgetest {
namespace {

// Adds two helpers to the fixture: a recorder for the bridge's change events and a value lookup as
// text. With both, a test can compare what the bridge announces and holds with what the engine
// stores.
class ParamBridgeTest : public ParamLayerTest {
protected:
    // Records the bridge's "param-change" events as "group offset count replacing".
    void follow(CParamBridge* b)
    {
        watcher = dynamic_cast<evtest::CListener*>(addInitialised(ui, "test:listener", "watcher", {}));
        watcher->action = [this](evtest::CListener*, CObject::CAttributeMap& p) {
            // A parameter missing from the event gives an empty string, so it shows up as a gap in
            // the recorded line instead of stopping the test.
            auto text = [&p](const char* n) {
                CString t;
                if (const CAttribute* a = CObject::valueOf(p, CString(n)))
                    a->getStringConst(t, CString());
                return str(t);
            };
            changes.push_back(text("group") + " " + text("element-offset") + " " + text("element-count") + " " +
                              text("is-replacing"));
            return 0L;
        };
        watcher->listenObject(b->getFullName(), CString("param-change"), CString("on-event"));
    }

    // Reads through the bridge's lookup, not from the engine, so it shows the bridge's own copy.
    // The %g format drops trailing zeros: 8.0 becomes "8". The last argument picks the sub-value.
    static std::string real(const CParamBridge* b, int group, int element, int s = 0)
    {
        CSubDouble v;
        b->getRealValue(group, element, v);
        char text[32];
        std::snprintf(text, sizeof text, "%g", v[s]);
        return text;
    }

    // Null until follow has run.
    evtest::CListener* watcher = nullptr;
    Strings changes;
};

TEST_F(ParamBridgeTest, ListensAndMirrorsTheDescriptionAndEveryGroup)
{
    CParamBridge* b = bridge("gain", Gain);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->hasParamInfo());
    EXPECT_EQ(str(b->getVisualName()), "Gain");
    EXPECT_NE(b->getListenerId(), -1);
    for (int g = 0; g < 3; ++g)
        EXPECT_EQ(b->getElementCount(g), 3) << g;
    // A group below 0 has no elements, although the value lookup still answers for it with the
    // defaults.
    EXPECT_EQ(b->getElementCount(-1), 0);
    EXPECT_EQ(real(b, 1, 2), "6");
    // Gain runs from 0 to 10, so 0.5 becomes 5 and, the other way, 2.5 becomes 0.25.
    EXPECT_EQ(b->convertAutomationToRealValue(0.5, 0), 5.0);
    EXPECT_EQ(b->convertRealToAutomationValue(2.5, 0), 0.25);
    EXPECT_EQ(str(b->convertRealToStringValue(2.5, 0, -3)), "2.500");
    // Starts as true so that the check below proves the bridge wrote it. The returned 0 alone
    // could not be told from a parsed zero.
    bool ok = true;
    EXPECT_EQ(b->convertStringToRealValue(CString("x"), 0, &ok), 0.0);
    EXPECT_FALSE(ok);
}

TEST_F(ParamBridgeTest, ValueLookupTable)
{
    CParamBridge* g = bridge("gain", Gain);
    CParamBridge* m = bridge("mode", Mode);
    ASSERT_TRUE(g->hasParamInfo() && m->hasParamInfo());
    // Moves mode off its default of 2, so the single-group rows show that the stored value is read
    // and not the default.
    m->setRealValue(0, 0, CSubDouble(3.0));
    // Gain starts with the groups 1 2 3, 4 5 6 and 7 8 9, and its defaults are 1, 2, 3. Group 2,
    // element 1 is therefore 8, while group 4, which does not exist, falls back to the default of
    // the same element index.
    struct Case {
        const char* name;
        CParamBridge* bridge;
        int group, element;
        const char* expected;
    } cases[] = {
        { "stored element", g, 2, 1, "8" },
        { "group below 0 takes the defaults", g, -1, 1, "2" },
        { "element beyond its group takes that index's default", g, 4, 2, "3" },
        { "beyond the defaults the first default", g, 0, 7, "1" },
        { "negative element reads 0", g, 0, -1, "0" },
        { "single group reads group 0 from any group", m, 2, 0, "3" },
        { "single group with a group below 0 reads group 0", m, -1, 0, "3" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(real(c.bridge, c.group, c.element), c.expected) << c.name;
}

TEST_F(ParamBridgeTest, AWriteFillsTheGapWithDefaultsAndClampsToTheRange)
{
    CParamBridge* b = bridge("gain", Gain);
    RecordListener& heard = listen(gain);
    follow(b);
    // The group holds elements 0 to 2, so writing element 5 has to create 3 and 4 as well. All of
    // it travels as one message with offset 3 and count 3, so the engine never sees a group with a
    // hole.
    b->setRealValue(1, 5, CSubDouble(7.0));
    ASSERT_EQ(heard.heard.size(), 1u);
    EXPECT_EQ(heard.heard[0].group, 1);
    EXPECT_EQ(heard.heard[0].offset, 3);
    EXPECT_EQ(heard.heard[0].count, 3);
    // Indexes 3 and 4 lie beyond the defaults: both take the first default.
    EXPECT_EQ(heard.heard[0].values, (std::vector<double>{ 1, 1, 7 }));
    EXPECT_EQ(stored(gain, 1), (Values{ "4", "5", "6", "1", "1", "7" }));
    // The local echo, then the engine's update of the same change drained inside the write.
    EXPECT_EQ(changes, (Strings{ "1 3 3 false", "1 3 3 false" }));
    EXPECT_EQ(b->getElementCount(1), 6);

    struct Case {
        const char* name;
        double automation;
        const char* expected;
    } cases[] = { { "above 1 sends the real value of 1", 1.7, "10" },
                  { "below 0 sends the real value of 0", -0.3, "0" },
                  { "inside", 0.25, "2.5" } };
    // The normalised value is clamped to 0..1 before it is converted: 1.7 becomes 1 and then 10,
    // and -0.3 becomes 0.
    for (const Case& c : cases) {
        b->setAutomationValue(0, 0, CSubDouble(c.automation));
        EXPECT_EQ(stored(gain, 0)[0], c.expected) << c.name;
    }
    // A real value skips the normalised clamp, so the parameter's own range has to stop it: 12
    // becomes 10.
    b->setRealValue(0, 1, CSubDouble(12.0));
    EXPECT_EQ(stored(gain, 0)[1], "10");
}

TEST_F(ParamBridgeTest, AReversedRangeClampsBetweenTheSmallerAndTheLargerBound)
{
    // This range runs from 1 down to 0. Clamping with the bounds taken as they come would have its
    // low end above its high end, so the bridge has to order them first: 2 becomes 1, -1 becomes 0
    // and 0.5 passes.
    CParamBridge* b = bridge("rev", Rev);
    struct Case {
        double real;
        const char* expected;
    } cases[] = { { 2.0, "1" }, { -1.0, "0" }, { 0.5, "0.5" } };
    for (const Case& c : cases) {
        b->setRealValue(0, 0, CSubDouble(c.real));
        EXPECT_EQ(stored(rev, 0)[0], c.expected) << c.real;
    }
}

TEST_F(ParamBridgeTest, TwoSubValuesAreClampedEachByItsOwnRange)
{
    CParamBridge* b = bridge("pan", Pan);
    CSubDouble v;
    v[0] = -4.0;
    v[1] = 0.25;
    v[2] = 99.0; // beyond the element size: not sent
    b->setRealValue(0, 1, v);
    // Sub-values lie side by side, two to an element, so element 1 fills places 2 and 3. Its first
    // value goes from -4 to the bound -1, while 0.25 is within range and stays.
    EXPECT_EQ(stored(pan, 0), (Values{ "0", "0.5", "-1", "0.25" }));
    CString text;
    b->getStringValue(0, 1, 1, text, 2);
    EXPECT_EQ(str(text), "0.250");
    // The text still holds "0.250" from the call before, so the empty result shows that a
    // sub-value out of range clears it.
    b->getStringValue(0, 1, 2, text, 2);
    EXPECT_EQ(str(text), "");
    EXPECT_EQ(b->getDefRealValue(0, 1), 0.5);
    EXPECT_EQ(b->getDefRealValue(0, 4), 0.0);
    // Writing one sub-value as text must carry the other along unchanged: 0.25 stays beside the
    // new 0.75.
    b->setStringValue(0, 1, 0, CString("0.75"));
    EXPECT_EQ(stored(pan, 0), (Values{ "0", "0.5", "0.75", "0.25" }));
    // Text that cannot be parsed sends nothing and does not fall back to 0, so the element keeps
    // both values.
    b->setStringValue(0, 1, 0, CString("not a number"));
    EXPECT_EQ(stored(pan, 0), (Values{ "0", "0.5", "0.75", "0.25" }));
}

TEST_F(ParamBridgeTest, StringAndRawDataWrites)
{
    CParamBridge* t = bridge("title", Title);
    t->setStringValue(0, 0, 0, CString("Lead"));
    EXPECT_EQ(stored(title, 0), (Values{ "Lead" }));
    CString text;
    t->getStringValue(0, 0, 0, text, 0);
    EXPECT_EQ(str(text), "Lead");
    t->setStringValue(0, 2, 0, CString("Solo")); // the gap takes copies of the default text
    EXPECT_EQ(stored(title, 0), (Values{ "Lead", "init", "Solo" }));

    CParamBridge* r = bridge("theme", Theme);
    CBuffer<unsigned char, 48> bytes;
    bytes.allocinit(3);
    bytes.getPtr()[0] = 7;
    bytes.getPtr()[1] = 8;
    bytes.getPtr()[2] = 9;
    // The bridge takes the contents over, which leaves the caller's buffer empty, as the capacity
    // of 0 shows.
    r->moveRawDataValue(0, 0, 0, bytes);
    EXPECT_EQ(bytes.getCapacity(), 0);
    const CBuffer<unsigned char, 48>& back = r->getRawDataValue(0, 0, 0);
    ASSERT_EQ(back.getCapacity(), 3);
    EXPECT_EQ(back.getPtr()[2], 9);
    // Each miss returns a reference to the same shared empty buffer, so callers always get a valid
    // object. The three cases are a sub-value out of range, a negative element and a parameter
    // that is not raw data.
    EXPECT_EQ(&r->getRawDataValue(0, 0, 1), &CParamBridge::EmptyRawData);
    EXPECT_EQ(&r->getRawDataValue(0, -1, 0), &CParamBridge::EmptyRawData);
    EXPECT_EQ(&t->getRawDataValue(0, 0, 0), &CParamBridge::EmptyRawData);
    // Raw data takes no text, strings no raw data.
    RecordListener& heard = listen(theme);
    r->setStringValue(0, 0, 0, CString("x"));
    CBuffer<unsigned char, 48> more;
    more.allocinit(1);
    t->moveRawDataValue(0, 0, 0, more);
    EXPECT_TRUE(heard.heard.empty());
    // A refused move must leave the buffer with its owner. As the listener hears only theme, this
    // capacity is also the check made on the write to title.
    EXPECT_EQ(more.getCapacity(), 1);
}

TEST_F(ParamBridgeTest, UndoBracketNamesTable)
{
    CParamBridge* g = bridge("gain", Gain);
    CParamBridge* m = bridge("mode", Mode);
    CArray<int> two;
    two.add(0);
    two.add(2);
    CArray<int> none;
    // The list of groups, when it has entries, decides the names and the single group number is
    // ignored. A null or empty list falls back to that number, and a single-group parameter shows
    // no group name at all.
    struct Case {
        const char* name;
        CParamBridge* bridge;
        int group;
        const CArray<int>* groups;
        const char* expected;
    } cases[] = {
        { "single group", m, 1, &two, "Mode change" },
        { "list of groups", g, 1, &two, "Gain change (Main, Side)" },
        { "no list", g, 1, nullptr, "Gain change (Aux)" },
        { "empty list", g, 2, &none, "Gain change (Side)" },
    };
    for (const Case& c : cases) {
        c.bridge->startParamChange(c.group, false, -1, c.groups);
        EXPECT_NE(c.bridge->getUndoDataId(), -1) << c.name;
        // Opening the bracket is not a change yet. Only the write that follows turns the flag on.
        EXPECT_FALSE(c.bridge->isChanged());
        c.bridge->setRealValue(c.group, 0, CSubDouble(1.5));
        EXPECT_TRUE(c.bridge->isChanged());
        // Finishing hands the record over to the history and gives up the id, so the next row
        // starts without an open record.
        c.bridge->finishParamChange();
        EXPECT_EQ(c.bridge->getUndoDataId(), -1);
        ASSERT_FALSE(history().empty());
        EXPECT_EQ(history().back(), c.expected) << c.name;
    }
    EXPECT_EQ(history().size(), 4u);
}

TEST_F(ParamBridgeTest, ASecondStartDiscardsTheFirstRecord)
{
    CParamBridge* b = bridge("gain", Gain);
    b->startParamChange(0, false, -1, nullptr);
    // The id must be kept here, since the second start replaces it in the bridge.
    const int first = b->getUndoDataId();
    b->setRealValue(0, 0, CSubDouble(6.0));
    b->startParamChange(1, false, -1, nullptr);
    const int second = b->getUndoDataId();
    EXPECT_NE(first, second);
    b->setRealValue(1, 0, CSubDouble(9.0));
    b->finishParamChange();
    // The first record was removed: submitting it now finds nothing.
    client->submitUndoData(first, CString());
    EXPECT_EQ(history(), (Strings{ "Gain change (Aux)" }));
}

TEST_F(ParamBridgeTest, SetUndoDataIdTakesOverAndForgets)
{
    CParamBridge* b = bridge("gain", Gain);
    CParamBridge* c = bridge("gain2", Gain);
    // The record is created outside the bridges and lent to both, so their writes gather in one
    // undo step.
    const int shared = client->createUndoData(CString("Both"), false, -1);
    b->setUndoDataId(shared);
    c->setUndoDataId(shared);
    // Taking the id already held changes nothing (it used to discard the shared record).
    c->setUndoDataId(shared);
    b->setRealValue(0, 0, CSubDouble(5.0));
    c->setRealValue(1, 0, CSubDouble(5.0));
    EXPECT_EQ(c->getUndoDataId(), shared);
    // Setting -1 only lets go of the id. The record stays open at the client, so its creator can
    // still submit it with the writes of both bridges.
    b->setUndoDataId(-1);
    c->setUndoDataId(-1);
    EXPECT_EQ(b->getUndoDataId(), -1);
    EXPECT_TRUE(history().empty()); // forgetting tells the engine nothing
    client->submitUndoData(shared, CString());
    EXPECT_EQ(history(), (Strings{ "Both" }));
    // Going back to position 0 undoes the one entry, which restores 1 in group 0 and 4 in group 1
    // together.
    client->setUndoHistoryPos(0);
    // The bridges learn of the undo through the engine's updates, so these must be drained before
    // a bridge is read. Here b sees group 1 restored although c wrote it.
    drain();
    EXPECT_EQ(stored(gain, 0)[0], "1");
    EXPECT_EQ(stored(gain, 1)[0], "4");
    EXPECT_EQ(real(b, 1, 0), "4");
}

TEST_F(ParamBridgeTest, ResetPathsTable)
{
    CParamBridge* b = bridge("gain", Gain);
    // Moves the first element of every group to 9.5, so that each reset below has something to
    // restore. The writes are made with no record open and leave no history entry.
    auto scramble = [&] {
        for (int g = 0; g < 3; ++g)
            b->setRealValue(g, 0, CSubDouble(9.5));
    };
    // Given undo id or no undo: the request alone.
    scramble();
    b->resetParam(1, 0, -1, false, false);
    // Group 1 goes back to its own 4, not to the 1 of group 0, and the other groups are left
    // alone.
    EXPECT_EQ(stored(gain, 1)[0], "4");
    EXPECT_EQ(stored(gain, 0)[0], "9.5");
    EXPECT_TRUE(history().empty());

    // Own record over every group.
    scramble();
    // With -1 for both group and element the whole parameter is reset, and the entry's name then
    // lists no groups. The bridge's own record is closed again by the time the call returns.
    b->resetParam(-1, -1, -1, true, false);
    EXPECT_EQ(history(), (Strings{ "Gain reset" }));
    EXPECT_EQ(stored(gain, 0)[0], "1");
    EXPECT_EQ(stored(gain, 2)[0], "7");
    EXPECT_EQ(b->getUndoDataId(), -1);

    // Own record of one group.
    scramble();
    b->resetParam(2, -1, -1, true, false);
    EXPECT_EQ(history().back(), "Gain reset (Side)");

    // Into the open record: the bridge counts as changed and keeps its id.
    b->startParamChange(0, false, -1, nullptr);
    const int open = b->getUndoDataId();
    // Undo is requested here too, but an open record takes precedence: the reset goes into it
    // instead of making a "Gain reset" entry.
    b->resetParam(0, 0, -1, true, false);
    EXPECT_TRUE(b->isChanged());
    EXPECT_EQ(b->getUndoDataId(), open);
    // The open record is already listed before finishParamChange runs. Finishing adds no second
    // entry, so the total is three: two resets and this change.
    EXPECT_EQ(history().back(), "Gain change (Main)");
    b->finishParamChange();
    EXPECT_EQ(history().size(), 3u);

    // A single-group parameter resets group 0 under its plain name.
    CParamBridge* m = bridge("mode", Mode);
    m->setRealValue(0, 0, CSubDouble(0.0));
    // Group 2 is asked for, but mode has only group 0, which goes from 0 back to its default of 2.
    m->resetParam(2, 0, -1, true, false);
    EXPECT_EQ(history().back(), "Mode reset");
    EXPECT_EQ(stored(mode, 0)[0], "2");
}

TEST_F(ParamBridgeTest, ResetEventReadsItsUndoIdAsText)
{
    CParamBridge* b = bridge("gain", Gain);
    b->setRealValue(1, 1, CSubDouble(0.5));
    // Event parameters may arrive as text. An undo id that is no integer counts as absent, so the
    // bridge makes a record of its own, as do-create-undo asks.
    struct Case {
        const char* name;
        const char* undoId; // null: absent
        const char* expectedLast;
    } cases[] = { { "a word is no id", "word", "Gain reset (Aux)" }, { "absent", nullptr, "Gain reset (Aux)" } };
    for (const Case& c : cases) {
        // Written anew in every round, because the reset of the round before has already put the
        // element back to 5.
        b->setRealValue(1, 1, CSubDouble(0.5));
        CObject::CAttributeMap params;
        params[CString("group")] = 1;
        params[CString("element")] = 1;
        if (c.undoId != nullptr)
            params[CString("undo-id")] = CString(c.undoId);
        params[CString("do-create-undo")].assignBool(true);
        EXPECT_EQ(firstLine(b->runEvent(CString("reset"), params)), "") << c.name;
        EXPECT_EQ(stored(gain, 1)[1], "5") << c.name;
        EXPECT_EQ(history().back(), c.expectedLast) << c.name;
    }
    EXPECT_EQ(history().size(), 2u);
    // An integer id goes with the request and opens nothing of the bridge's own.
    const int id = client->createUndoData(CString("Outside"), false, -1);
    b->setRealValue(1, 1, CSubDouble(0.5));
    CObject::CAttributeMap params;
    params[CString("group")] = 1;
    params[CString("element")] = 1;
    params[CString("undo-id")] = CString(std::to_string(id).c_str());
    // Asks for an own record as well, to show that a valid id wins: the history stays at two
    // entries until the outside record is submitted.
    params[CString("do-create-undo")].assignBool(true);
    EXPECT_EQ(firstLine(b->runEvent(CString("reset"), params)), "");
    EXPECT_EQ(history().size(), 2u);
    client->submitUndoData(id, CString());
    EXPECT_EQ(history().back(), "Outside");
}

TEST_F(ParamBridgeTest, ADescriptionOfZeroDropsEverythingWithoutAnEvent)
{
    CParamBridge* b = bridge("gain", Gain);
    follow(b);
    // A description that is nothing but a zero integer tells the bridge that the parameter is
    // gone.
    const unsigned char none[4] = { 0, 0, 0, 0 };
    CMemoryReader reader(none, 4);
    EXPECT_EQ(firstLine(b->onParamInfoChange(reader)), "");
    EXPECT_FALSE(b->hasParamInfo());
    EXPECT_EQ(b->getElementCount(0), 0);
    EXPECT_TRUE(changes.empty());
    // Without a description: conversions 0, defaults 0 and 0.5, writes and brackets nothing.
    EXPECT_EQ(b->convertAutomationToRealValue(0.5, 0), 0.0);
    EXPECT_EQ(str(b->convertRealToStringValue(1.0, 0, 2)), "");
    EXPECT_EQ(b->getDefRealValue(0, 0), 0.0);
    EXPECT_EQ(b->getDefAutomationValue(0, 0), 0.5);
    // The engine still has the parameter, so this listener would hear anything the bridge sent
    // despite having no description.
    RecordListener& heard = listen(gain);
    b->startParamChange(0, false, -1, nullptr);
    EXPECT_EQ(b->getUndoDataId(), -1);
    b->setRealValue(0, 0, CSubDouble(3.0));
    b->resetParam(0, 0, -1, true, false);
    CObject::CAttributeMap params;
    EXPECT_EQ(firstLine(b->runEvent(CString("reset"), params)), "");
    EXPECT_TRUE(heard.heard.empty());
    EXPECT_TRUE(history().empty());
}

TEST_F(ParamBridgeTest, AChangeOfAnotherShapeIsDroppedSilently)
{
    CParamBridge* b = bridge("gain", Gain);
    follow(b);
    CAudioParamStorageInfo shape = gainInfo.storageInfo;
    // Claims two sub-values per element where gain has one. Values laid out for another shape
    // would land in the wrong places, so the whole change has to be dropped and not cut to fit.
    shape.elementSize = 2;
    const std::vector<double> values{ 9, 9 };
    b->onParamChange(change(shape, 0, 0, values));
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(real(b, 0, 0), "1");
    EXPECT_TRUE(console.take().empty());
}

TEST_F(ParamBridgeTest, CopyGroupToGroupIsOneReplacingChangeWithoutEcho)
{
    CParamBridge* b = bridge("gain", Gain);
    // Element 3 is filled with the first default, so group 0 becomes 1, 2, 3, 1, 3.5. The copy
    // then has to make group 2 longer, not just overwrite it.
    b->setRealValue(0, 4, CSubDouble(3.5)); // group 0 now holds five elements
    RecordListener& heard = listen(gain);
    follow(b);
    const int id = client->createUndoData(CString("Copy"), false, -1);
    b->copyGroupToGroup(0, 2, id);
    ASSERT_EQ(heard.heard.size(), 1u);
    // The change replaces the target group instead of writing over part of it, so its former
    // contents and length do not matter.
    EXPECT_TRUE(heard.heard[0].replacing);
    EXPECT_EQ(heard.heard[0].offset, 0);
    EXPECT_EQ(heard.heard[0].count, 5);
    EXPECT_EQ(stored(gain, 2), (Values{ "1", "2", "3", "1", "3.5" }));
    EXPECT_TRUE(changes.empty()); // no local echo; the engine's update waits for the drain
    EXPECT_EQ(b->getElementCount(2), 3);
    drain();
    EXPECT_EQ(b->getElementCount(2), 5);
    client->submitUndoData(id, CString());
    EXPECT_EQ(history(), (Strings{ "Copy" }));

    CParamBridge* m = bridge("mode", Mode);
    RecordListener& modeHeard = listen(mode);
    // Mode has a single group, so there is nothing to copy to and no message may go out.
    m->copyGroupToGroup(0, 1, -1);
    EXPECT_TRUE(modeHeard.heard.empty());
}

TEST_F(ParamBridgeTest, ReleaseUnlistensAndDiscardsTheOpenRecord)
{
    CParamBridge* b = bridge("gain", Gain);
    b->startParamChange(0, false, -1, nullptr);
    const int open = b->getUndoDataId();
    b->setRealValue(0, 0, CSubDouble(8.0));
    // Both ids are read before the release, because the bridge must not be used afterwards. The
    // first lookup proves that the listener was registered, so that its absence later means
    // something.
    const int listener = b->getListenerId();
    EXPECT_NE(client->getParamListeners().findNode(listener), nullptr);
    b->release();
    EXPECT_EQ(client->getParamListeners().findNode(listener), nullptr);
    // Submitting the old id finds nothing, so the unfinished change leaves no history entry
    // behind.
    client->submitUndoData(open, CString());
    EXPECT_TRUE(history().empty());
}

TEST_F(ParamBridgeTest, RebindingParamDropsTheDescription)
{
    CParamBridge* b = bridge("gain", Gain);
    const int before = b->getListenerId();
    // Binding to another parameter takes a new listener id at once, but the new description
    // arrives only with the drain. In between, the bridge has none and must not go on using the
    // one of gain.
    EXPECT_EQ(firstLine(b->setAttribute(CString("param"), CString(Rev), true)), "");
    EXPECT_NE(b->getListenerId(), before);
    EXPECT_FALSE(b->hasParamInfo());
    drain();
    ASSERT_TRUE(b->hasParamInfo());
    EXPECT_EQ(str(b->getVisualName()), "Rev");
    // An empty name ends the listening altogether, which the id of -1 shows.
    EXPECT_EQ(firstLine(b->setAttribute(CString("param"), CString(""), true)), "");
    EXPECT_EQ(b->getListenerId(), -1);
}

TEST_F(ParamBridgeTest, DiscreteConvertersAreReported)
{
    CParamBridge* m = bridge("mode", Mode);
    CParamBridge* g = bridge("gain", Gain);
    EXPECT_TRUE(m->isDiscrete(0));
    EXPECT_FALSE(m->isDiscrete(1));
    EXPECT_FALSE(g->isDiscrete(0));
}

// ---- Mended faults ----

TEST_F(ParamBridgeTest, AWideElementIsTreatedAsAbsentWithOneLogLine)
{
    // Wide has five sub-values, while the editor's value type serves four. The bridge therefore
    // keeps no description at all instead of showing part of an element.
    CParamBridge* b = bridge("wide", Wide);
    EXPECT_FALSE(b->hasParamInfo());
    const Strings lines = console.take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Parameter plugin.modMain.wide has 5 sub-values, more than the editor serves (4) // ui.wide");
    RecordListener& heard = listen(wide);
    CSubDouble v(0.5);
    // Both ways of writing are tried, since either must stop at the missing description.
    b->setRealValue(0, 0, v);
    b->setAutomationValue(0, 0, v);
    EXPECT_TRUE(heard.heard.empty());
    EXPECT_EQ(b->getElementCount(0), 0);
}

TEST_F(ParamBridgeTest, HugeElementsAndValuesThatAreNotFiniteSendNothing)
{
    CParamBridge* b = bridge("gain", Gain);
    RecordListener& heard = listen(gain);
    const double nan = std::nan("");
    // Every write here must be refused as a whole. Because a write fills the gap before it,
    // element 70000 in a group of three would otherwise send 69,998 elements. NaN compares false
    // with both bounds, so a plain clamp could let it through, and infinity is refused too instead
    // of being clamped to 10.
    struct Case {
        const char* name;
        std::function<void()> write;
    } cases[] = {
        { "element 70000", [&] { b->setRealValue(0, 70000, CSubDouble(1.0)); } },
        { "element 65536", [&] { b->setAutomationValue(0, 65536, CSubDouble(0.5)); } },
        { "negative element", [&] { b->setRealValue(0, -2, CSubDouble(1.0)); } },
        { "reset of element 70000", [&] { b->resetParam(0, 70000, -1, true, false); } },
        { "real NaN", [&] { b->setRealValue(0, 0, CSubDouble(nan)); } },
        { "normalised NaN", [&] { b->setAutomationValue(0, 0, CSubDouble(nan)); } },
        { "infinity", [&] { b->setRealValue(0, 0, CSubDouble(INFINITY)); } },
        { "group below 0", [&] { b->setRealValue(-1, 0, CSubDouble(1.0)); } },
    };
    for (const Case& c : cases) {
        c.write();
        // The listener keeps its messages across the rows, so after one failing row the later ones
        // fail as well. The first name reported is the one to look at.
        EXPECT_TRUE(heard.heard.empty()) << c.name;
    }
    EXPECT_EQ(stored(gain, 0), (Values{ "1", "2", "3" }));
    // The refused reset had asked for an undo record, so an empty history shows that the check
    // comes before any record is submitted.
    EXPECT_TRUE(history().empty());
    EXPECT_FALSE(b->isChanged());
}

} // namespace
} // namespace lumo::bridgetest
