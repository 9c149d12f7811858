// A parameter's state moved in and out and brought back to its defaults: the state blob
// through its three import ways, resets, redefinitions that append one default element,
// definitions found under a remapped name, and damaged blobs that must change nothing.
#include "CAudioParamDef.h"
#include "CAudioParamUndoData.h"
#include "ParamRoadSupport.h"

#include <memory>
#include <tuple>

namespace lumo::paramtest {
namespace {

using Content = std::vector<std::vector<std::string>>;
using Buffer = CBuffer<unsigned char, 48>;
// Buffers cannot be copied or moved: tests hold them by pointer.
using Blob = std::unique_ptr<Buffer>;

// Gives each test two storable numeric parameters whose groups differ in length, so the result
// shows whose values arrived. Tests change the control side, listen to the notifications, and then
// let a simulated audio thread take the waiting events to compare its copy.
class AudioParamStateTest : public ParamRoadTest {
protected:
    void SetUp() override
    {
        ParamRoadTest::SetUp();
        // Semicolons part the groups and commas the elements, so this text gives { 10, 11 } { 20 }
        // { 30, 31 }. The numbers before it include the bounds 0 and 100, to which loaded values
        // are clamped.
        describe(sourceInfo, 1, 0, 0.0, 100.0, "10,11;20;30,31");
        sourceInfo.isStorable = true;
        source = defined("plugin.source", sourceInfo);
        // Groups 1 and 2 have their lengths swapped against the source: two elements and one here,
        // one and two there.
        describe(targetInfo, 1, 0, 0.0, 100.0, "10,11;20,21;30");
        targetInfo.isStorable = true;
        target = defined("plugin.target", targetInfo);
        shape = targetInfo.storageInfo;
    }

    // Group -1 exports all groups. Any other number exports that group alone, and it then stands
    // as group 0 in the blob.
    Blob exported(CAudioParam* param, int group)
    {
        Blob blob = std::make_unique<Buffer>();
        param->exportStorage(*blob, nullptr, group);
        return blob;
    }

    static Blob blobOf(const Bytes& bytes)
    {
        Blob blob = std::make_unique<Buffer>();
        blob->allocinit(static_cast<int>(bytes.size()));
        // An empty vector may return a null pointer, which memcpy must not be given even for zero
        // bytes. The shortest truncated blob takes this path.
        if (!bytes.empty())
            std::memcpy(blob->getPtr(), bytes.data(), bytes.size());
        return blob;
    }

    // Writes without an undo record or a caller's event list. With replacing left at true, the
    // group ends after the given values: setting { 7 } at offset 0 of a four-element group leaves
    // one element.
    void set(CAudioParam* param, int group, int offset, const std::vector<double>& values, bool replacing = true)
    {
        param->setElements(change(param->getInfo()->storageInfo, group, offset, values, replacing), nullptr,
                           CAudioParamDist());
    }

    // Without its trailing empty groups: an emptied group reads as one that does not exist.
    static Content trimmed(Content content)
    {
        // Empty groups between filled ones stay, because removing them would shift the numbers of
        // the groups behind them.
        while (!content.empty() && content.back().empty())
            content.pop_back();
        return content;
    }

    // The audio thread takes every waiting event; its copy must then equal the control side.
    // (The empty records of the groups an import removes leave empty groups in the copy.)
    void expectAudioCopyFollows(CAudioParam* param)
    {
        // The audio copy is separate storage and changes only when the events are taken, so the
        // block must run before the comparison.
        SimulatedAudioThread(*collector).runBlock();
        EXPECT_EQ(trimmed(storageContent(param->getAudioStorage())), trimmed(storageContent(param->getStorage())));
    }

    // The default elements, one flat run that fills gaps in any group. They are not the reset
    // values, which getDefaultStorage keeps group by group: the target has default elements 10, 11
    // but reset values 20, 21 for group 1.
    static std::vector<double> defaults(const CAudioParamStorage& s)
    {
        return std::vector<double>(s.getDefaultValues(), s.getDefaultValues() + s.getDefaultValueCount());
    }

    // Members and not locals, because the parameters go on using these descriptions: a flag
    // changed here later takes effect on the parameter.
    CAudioParamInfo sourceInfo, targetInfo;
    CAudioParam* source = nullptr;
    CAudioParam* target = nullptr;
    CAudioParamStorageInfo shape;
};

TEST_F(AudioParamStateTest, BlobIsTheFullNameThenTheDataSet)
{
    for (int group : { -1, 2 }) {
        // The data set is stored on its own first, so the blob can be compared byte for byte
        // without this test knowing the data set's layout.
        streamtest::RecordingStream dataSet;
        ASSERT_EQ(firstLine(source->getStorage().store(dataSet, group)), "");
        const Bytes expected = ByteTable().text("plugin.source").raw(dataSet.bytes);
        const Blob blob = exported(source, group);
        EXPECT_EQ(Bytes(blob->getPtr(), blob->getPtr() + blob->getCapacity()), expected) << group;
    }
}

TEST_F(AudioParamStateTest, AllGroupsImportKeepsTheBlobsGroupsAndAnnouncesEveryFormerGroup)
{
    set(target, 4, 0, { 40 });
    // Takes the events of the setup now, so that the later check concerns the import alone.
    expectAudioCopyFollows(target);
    const Content before = storageContent(target->getStorage());
    // Groups 0 to 2 come from the description and group 4 was just set, which leaves group 3
    // existing but empty.
    ASSERT_EQ(before.size(), 5u);
    set(source, 1, 0, { 21, 22 });
    const Blob blob = exported(source, -1);

    RecordListener listener(target);
    CAudioParamUndoData undo;
    // Element and replacing are not used by the all-groups way.
    EXPECT_EQ(firstLine(target->importStorage(*blob, nullptr, false, CAudioParamDist(&undo, nullptr, false), -1, 7,
                                              false)),
              "");
    EXPECT_EQ(storageContent(target->getStorage()), (Content{ { "10", "11" }, { "21", "22" }, { "30", "31" } }));
    // Five records for three imported groups: groups 3 and 4 are announced with no elements, so
    // that listeners learn that they are gone.
    ASSERT_EQ(listener.heard.size(), 5u);
    for (int g = 0; g < 5; ++g) {
        EXPECT_EQ(listener.heard[g].group, g);
        EXPECT_EQ(listener.heard[g].offset, 0);
        EXPECT_TRUE(listener.heard[g].replacing);
        EXPECT_EQ(listener.heard[g].sender, target);
    }
    EXPECT_EQ(listener.heard[2].values, (std::vector<double>{ 30, 31 }));
    EXPECT_EQ(listener.heard[3].count, 0);
    EXPECT_EQ(listener.heard[4].count, 0);
    expectAudioCopyFollows(target);

    // The undo record holds every group that was and is: undoing brings back all five.
    EXPECT_EQ(undo.getItemCount(), 5);
    // The undo object works on the collector and finds the parameter again by itself; the test
    // then checks both copies.
    undo.loadOriginalState(collector);
    EXPECT_EQ(storageContent(target->getStorage()), before);
    expectAudioCopyFollows(target);
    undo.loadNewState(collector);
    // Trimmed, because redoing may leave groups 3 and 4 behind as empty ones, where the import
    // itself left just three groups.
    EXPECT_EQ(trimmed(storageContent(target->getStorage())), (Content{ { "10", "11" }, { "21", "22" }, { "30", "31" } }));
}

// A blob of one group carries it as group 0, whatever its number was in the source, and the group
// argument alone says where it goes.
TEST_F(AudioParamStateTest, OneGroupImportTakesGroupZeroOfTheBlob)
{
    struct Case {
        const char* name;
        int exportGroup, group, element;
        bool replacing;
        Content expected;
    };
    // Element -1 takes the whole run; any other element takes just the blob's first value. With
    // replacing, the elements after it are cut, so { 20, 21 } becomes { 30 }. In the last row
    // element 2 goes into { 30 }: the gap at element 1 is filled with default element 1, which is
    // 11, and the blob's 10 follows.
    const Case cases[] = {
        { "group 2 into group 0, whole run", 2, 0, -1, true, { { "30", "31" }, { "20", "21" }, { "30" } } },
        { "group 2 into element 1 of group 1", 2, 1, 1, false, { { "10", "11" }, { "20", "30" }, { "30" } } },
        { "one element, replacing", 2, 1, 0, true, { { "10", "11" }, { "30" }, { "30" } } },
        { "one element beyond the run", 0, 2, 2, false, { { "10", "11" }, { "20", "21" }, { "30", "11", "10" } } },
    };
    for (const Case& c : cases) {
        // Brings back { 10, 11 } { 20, 21 } { 30 } before each row. The listener is made
        // afterwards, so it hears the import alone.
        target->resetElement(-1, -1, nullptr, CAudioParamDist(), false);
        RecordListener listener(target);
        EXPECT_EQ(firstLine(target->importStorage(*exported(source, c.exportGroup), nullptr, false, CAudioParamDist(),
                                                  c.group, c.element, c.replacing)),
                  "")
            << c.name;
        EXPECT_EQ(storageContent(target->getStorage()), c.expected) << c.name;
        EXPECT_FALSE(listener.heard.empty()) << c.name;
        expectAudioCopyFollows(target);
    }
}

TEST_F(AudioParamStateTest, EmptyDataSetResetsTheGroupInstead)
{
    set(target, 0, 0, { 1, 2, 3 });
    set(target, 1, 0, { 50, 51 });
    // The name in the blob is not compared with the parameter's own, so a blob named "anything" is
    // accepted like one exported from another parameter.
    const Blob empty = blobOf(ByteTable().text("anything").ints({ 1, 1, 0, 0 }));
    ASSERT_EQ(firstLine(target->importStorage(*empty, nullptr, false, CAudioParamDist(), 1, -1, true)), "");
    ASSERT_EQ(firstLine(target->importStorage(*empty, nullptr, false, CAudioParamDist(), 0, -1, true)), "");
    // Group 0 takes the default elements; any other group is emptied and falls back to them.
    EXPECT_EQ(storageContent(target->getStorage()), (Content{ { "10", "11" }, {}, { "30" } }));
    expectAudioCopyFollows(target);
}

// Group 9999 asks for a redefinition: the values become the default elements, and group 0 with the
// same run is all that remains. A positive element must equal the present count of default
// elements, because exactly one can be appended.
TEST_F(AudioParamStateTest, RedefinitionWithAnElementAppendsExactlyOneDefault)
{
    set(source, 0, 0, { 77 });
    const Blob blob = exported(source, 0);
    {
        // Captures the log inside this block alone. A wrong element is no error to the caller: the
        // import returns success, logs one line and notifies nobody.
        LogLines log;
        RecordListener listener(target);
        EXPECT_EQ(firstLine(target->importStorage(*blob, nullptr, false, CAudioParamDist(), 9999, 5, true)), "");
        EXPECT_EQ(log.lines, std::vector<std::string>{ "Unexpected LoadElement 5 (expected 2). // plugin.target" });
        EXPECT_TRUE(listener.heard.empty());
        EXPECT_EQ(defaults(target->getStorage()), (std::vector<double>{ 10, 11 }));
    }
    // There are two default elements, so element 2 is the next free place and the blob's 77
    // becomes the third. Groups 1 and 2 disappear with the redefinition.
    ASSERT_EQ(firstLine(target->importStorage(*blob, nullptr, false, CAudioParamDist(), 9999, 2, true)), "");
    EXPECT_EQ(defaults(target->getStorage()), (std::vector<double>{ 10, 11, 77 }));
    EXPECT_EQ(storageContent(target->getStorage()), (Content{ { "10", "11", "77" } }));
    expectAudioCopyFollows(target);
    // Element 0 redefines with the blob's first element alone.
    ASSERT_EQ(firstLine(target->importStorage(*blob, nullptr, false, CAudioParamDist(), 9999, 0, true)), "");
    // Element 0 is taken whatever the count is, so the run of three shrinks to one.
    EXPECT_EQ(defaults(target->getStorage()), (std::vector<double>{ 77 }));
}

// String elements are keys into a table of items, so a redefinition that keeps "a" and "b" has to
// carry their texts along with the new one.
TEST_F(AudioParamStateTest, StringRedefinitionCopiesTheItemsItKeeps)
{
    CAudioParamInfo textInfo;
    describe(textInfo, 1, 1, 0.0, CAudioParamInfo::ItemKeyMaximum, "a,b");
    CAudioParam* text = defined("plugin.text", textInfo);
    CAudioParamInfo otherInfo;
    describe(otherInfo, 1, 1, 0.0, CAudioParamInfo::ItemKeyMaximum, "z");
    CAudioParam* other = defined("plugin.other", otherInfo);
    ASSERT_EQ(firstLine(text->importStorage(*exported(other, 0), nullptr, false, CAudioParamDist(), 9999, 2, true)), "");
    EXPECT_EQ(storageContent(text->getStorage()), (Content{ { "a", "b", "z" } }));
    // The import raised the count to three, so 3 is now the element that appends.
    text->resetToDefaults(9999, 3, true, nullptr, CAudioParamDist());
    // Element 3 lies beyond the description's run: its element 0 is appended.
    EXPECT_EQ(storageContent(text->getStorage()), (Content{ { "a", "b", "z", "a" } }));
    expectAudioCopyFollows(text);
}

// This reset draws on the default elements. Group 0 takes them as its content, while any other
// group is emptied and falls back to them; resetElement brings back each group's own reset values
// instead.
TEST_F(AudioParamStateTest, ResetToDefaults)
{
    struct Case {
        const char* name;
        int group, element;
        bool replacing;
        Content expected;
        std::vector<double> defaults;
    };
    // The target starts from { 1, 2 } { 5 } { 30 } { 8 } with defaults 10, 11.
    const Case cases[] = {
        { "element 3 of group 1 takes default 0", 1, 3, false, { { "1", "2" }, { "5", "11", "10", "10" }, { "30" }, { "8" } },
          { 10, 11 } },
        { "element 0 of group 1, replacing", 1, 0, true, { { "1", "2" }, { "10" }, { "30" }, { "8" } }, { 10, 11 } },
        { "whole group 0", 0, -1, false, { { "10", "11" }, { "5" }, { "30" }, { "8" } }, { 10, 11 } },
        { "whole group 3 emptied", 3, -1, false, { { "1", "2" }, { "5" }, { "30" }, {} }, { 10, 11 } },
        { "every group", -1, 0, false, { { "10", "11" }, {}, {}, {} }, { 10, 11 } },
        { "every group, any negative", -7, 0, false, { { "10", "11" }, {}, {}, {} }, { 10, 11 } },
        { "redefinition with the described run", 9999, -1, false, { { "10", "11" } }, { 10, 11 } },
        { "redefinition with element 2 appends", 9999, 2, false, { { "10", "11", "10" } }, { 10, 11, 10 } },
        { "redefinition with element 0", 9999, 0, false, { { "10" } }, { 10 } },
        { "element below -1 changes nothing", 1, -2, true, { { "1", "2" }, { "5" }, { "30" }, { "8" } }, { 10, 11 } },
    };
    for (const Case& c : cases) {
        // Undoes what the row before left: a redefinition with element -1 restores the defaults
        // 10, 11 from the description and drops the other groups. Without it a row that ended with
        // one or three default elements would spoil the next.
        target->resetToDefaults(9999, -1, true, nullptr, CAudioParamDist());
        set(target, 0, 0, { 1, 2 });
        set(target, 1, 0, { 5 });
        set(target, 2, 0, { 30 });
        set(target, 3, 0, { 8 });
        target->resetToDefaults(c.group, c.element, c.replacing, nullptr, CAudioParamDist());
        EXPECT_EQ(storageContent(target->getStorage()), c.expected) << c.name;
        EXPECT_EQ(defaults(target->getStorage()), c.defaults) << c.name;
        expectAudioCopyFollows(target);
    }
}

TEST_F(AudioParamStateTest, RedefinitionElementOtherThanTheCountIsLoggedAndIgnored)
{
    LogLines log;
    RecordListener listener(target);
    target->resetToDefaults(9999, 5, true, nullptr, CAudioParamDist());
    // The wording differs from the one an import logs for the same mistake, which speaks of
    // "LoadElement".
    EXPECT_EQ(log.lines,
              std::vector<std::string>{ "Unexpected Element 5 (expected 2), param 'plugin.target'. // plugin.target" });
    EXPECT_TRUE(listener.heard.empty());
}

TEST_F(AudioParamStateTest, ResetElementRestoresTheResetValues)
{
    // The last field counts the notifications expected, so a row also shows whether the work was
    // done in one change or two.
    struct Case {
        const char* name;
        int group, element;
        bool firstDefault;
        Content expected;
        int records;
    };
    // The target starts from { 1, 2 } { 5, 6 } { 7 }; its reset values are 10, 11 / 20, 21 / 30.
    const Case cases[] = {
        { "every group", -1, 0, false, { { "10", "11" }, { "20", "21" }, { "30" } }, 3 },
        { "one whole group", 1, -1, false, { { "1", "2" }, { "20", "21" }, { "7" } }, 1 },
        { "one element", 1, 1, false, { { "1", "2" }, { "5", "21" }, { "7" } }, 1 },
        { "one element from the first default", 1, 1, true, { { "1", "2" }, { "5", "10" }, { "7" } }, 1 },
        // Elements 1 and 2 are filled from the default elements first, in one change.
        { "beyond the run", 2, 3, false, { { "1", "2" }, { "5", "6" }, { "7", "11", "10", "10" } }, 2 },
        { "a group that does not exist", 3, -1, false, { { "1", "2" }, { "5", "6" }, { "7" } }, 0 },
        { "an element below -1", 1, -2, false, { { "1", "2" }, { "5", "6" }, { "7" } }, 0 },
    };
    // Setting the three groups anew is enough to start over, because replacing cuts what a row
    // appended and the rows neither add nor remove groups.
    for (const Case& c : cases) {
        set(target, 0, 0, { 1, 2 });
        set(target, 1, 0, { 5, 6 });
        set(target, 2, 0, { 7 });
        RecordListener listener(target);
        target->resetElement(c.group, c.element, nullptr, CAudioParamDist(), c.firstDefault);
        EXPECT_EQ(storageContent(target->getStorage()), c.expected) << c.name;
        EXPECT_EQ(static_cast<int>(listener.heard.size()), c.records) << c.name;
        for (const auto& heard : listener.heard)
            EXPECT_EQ(heard.sender, target) << c.name;
        expectAudioCopyFollows(target);
    }
}

TEST_F(AudioParamStateTest, ResetElementFarBeyondTheRunFillsTheGapFromTheDefaultElements)
{
    struct Case {
        const char* name;
        int element;
        int filledTo; // elements the group holds afterwards
        bool last;    // the reset element itself was set
    };
    // Elements run from 0, so the last one a group may hold is this number less one. The rows test
    // that place itself and one beyond it.
    const int max = CAudioParamStorage::MaxElementCount;
    // Resetting element 40000 leaves 40001 elements, the gap and the element. Past the limit the
    // group is filled right up to it, but the element has no place and is not set, so the second
    // notification is missing.
    const Case cases[] = {
        { "a large gap", 40000, 40001, true },
        { "up to the last element a group may hold", max - 1, max, true },
        { "past it: the gap up to the limit, not the element", max + 100, max, false },
    };
    for (const Case& c : cases) {
        set(target, 2, 0, { 7 });
        CAudioParamUndoData undo;
        RecordListener listener(target);
        target->resetElement(2, c.element, nullptr, CAudioParamDist(&undo, nullptr, false), false);
        const CAudioParamStorage& s = target->getStorage();
        ASSERT_EQ(s.getElementCount(2), c.filledTo) << c.name;
        const double* run = s.getGroupValues(2);
        EXPECT_EQ(run[0], 7.0) << c.name;
        EXPECT_EQ(run[1], 11.0) << c.name; // default element 1
        // Wrong values are counted and checked once, so a fault in a gap this long gives one
        // failure and not thousands.
        int wrong = 0;
        for (int e = 2; e < c.filledTo; ++e)
            wrong += run[e] != 10.0; // beyond the default elements: element 0's
        EXPECT_EQ(wrong, 0) << c.name;
        ASSERT_GE(listener.heard.size(), 1u) << c.name;
        // The fill starts at 1, right after the single element the group had, and leaves the 7
        // untouched.
        EXPECT_EQ(listener.heard[0].offset, 1) << c.name;
        EXPECT_EQ(listener.heard.size(), c.last ? 2u : 1u) << c.name;
        expectAudioCopyFollows(target);
        // One undo takes back the fill and the element together, down to the original { 7 }.
        undo.loadOriginalState(collector);
        EXPECT_EQ(storageContent(target->getStorage())[2], (std::vector<std::string>{ "7" })) << c.name;
        expectAudioCopyFollows(target);
    }
}

TEST_F(AudioParamStateTest, AssignParamInfoSendsGroupZeroAsRedefinitionAndMirrorsTheDefaults)
{
    CAudioParamInfo info;
    describe(info, 1, 0, 0.0, 100.0, "1,2;3");
    info.fullName = CString("plugin.fresh");
    // The collector hands out a parameter for a name that has no description yet; assigning one
    // below is what defines it.
    CAudioParam* fresh = collector->getParam(info.fullName);
    RecordListener listener(fresh);
    CAudioEventList events;
    fresh->assignParamInfo(info, nullptr, CAudioParamDist(nullptr, &events, false));
    ASSERT_EQ(listener.heard.size(), 2u);
    // The first group travels as a redefinition, so that listeners and the audio side receive the
    // default elements together with it. The other group follows as an ordinary change.
    EXPECT_EQ(listener.heard[0].group, 9999);
    EXPECT_EQ(listener.heard[1].group, 1);
    // The events go to the caller's list, one for each notification.
    EXPECT_EQ(events.getCount(), 2);
    EXPECT_EQ(fresh->getEnumRegistry(), nullptr);
    // The reset values must start out equal to the live ones, with the same default elements.
    for (const CAudioParamStorage* s : { &fresh->getStorage(), &fresh->getDefaultStorage() }) {
        EXPECT_EQ(storageContent(*s), (Content{ { "1", "2" }, { "3" } }));
        EXPECT_EQ(defaults(*s), (std::vector<double>{ 1, 2 }));
    }
    // Assigning again to a parameter that is already defined does nothing: both counts stay at
    // two.
    fresh->assignParamInfo(info, nullptr, CAudioParamDist(nullptr, &events, false));
    EXPECT_EQ(listener.heard.size(), 2u);
    EXPECT_EQ(events.getCount(), 2);
}

TEST_F(AudioParamStateTest, ForceDefinedLooksUpTheRemappedName)
{
    // This tag is needed here alone, so it is registered by the test itself and erased at its end.
    CObject::Creators[CString("audio:param")] = CObject::CObjectCreator{ &CAudioParamDef::create, &CObject::DefHandlers };
    CObject* x = addInitialised(CObject::SharedObject.get(), "test:folder", "x", {});
    auto* def = dynamic_cast<CAudioParamDef*>(
        addInitialised(x, "audio:param", "c", { { "element-size", "1" }, { "converter", Lin }, { "min-values", "0" }, { "max-values", "10" }, { "def-values", "5" } }));
    ASSERT_NE(def, nullptr);

    // The pairs are tried in order against the front of "a.b.c". "a.b.x" does not match; "a.b"
    // first gives "nowhere.c", which has no definition, and the search must go on to the next
    // pair, which gives "x.c".
    CAudioParam::CNameRemapPairs pairs;
    pairs.add(CPair<CString, CString>(CString("a.b.x"), CString("y")));
    pairs.add(CPair<CString, CString>(CString("a.b"), CString("nowhere")));
    pairs.add(CPair<CString, CString>(CString("a.b"), CString("x")));
    CAudioParam* named = collector->getParam(CString("a.b.c"));
    CAudioParam* unmatched = collector->getParam(CString("a.b.d"));
    {
        // The call needs a sync object on the same parameter. The inner block ends it before the
        // storage is read.
        CAudioParamSync sync(named, nullptr);
        EXPECT_TRUE(named->forceDefined(pairs, sync, CAudioParamDist()));
    }
    // The parameter points to the definition's own description and holds no copy of it.
    EXPECT_EQ(named->getInfo(), &def->info);
    EXPECT_EQ(storageContent(named->getStorage()), (Content{ { "5" } }));
    {
        CAudioParamSync sync(unmatched, nullptr);
        // The same pairs lead to "x.d", which does not exist, so the parameter stays without a
        // description.
        EXPECT_FALSE(unmatched->forceDefined(pairs, sync, CAudioParamDist()));
    }
    EXPECT_EQ(unmatched->getInfo(), nullptr);
    {
        // A defined parameter answers at once.
        CAudioParamSync sync(target, nullptr);
        EXPECT_TRUE(target->forceDefined(CAudioParam::CNameRemapPairs(), sync, CAudioParamDist()));
    }
    CObject::Creators.erase(CString("audio:param"));
}

TEST_F(AudioParamStateTest, ParameterWithoutDescriptionHasNoState)
{
    CAudioParam* bare = collector->getParam(CString("plugin.bare"));
    EXPECT_FALSE(bare->isStorableOrPersistent());
    // The blob is filled first, so a capacity of 0 afterwards shows that the export cleared it and
    // did not just leave it alone.
    Blob blob = exported(source, -1);
    bare->exportStorage(*blob, nullptr, -1);
    EXPECT_EQ(blob->getCapacity(), 0);
    RecordListener listener(bare);
    CAudioParamUndoData undo;
    const CAudioParamDist dist(&undo, nullptr, false);
    // Without a description there is nothing to load into, and importing is then no error: all
    // three ways return success and leave no trace.
    EXPECT_EQ(firstLine(bare->importStorage(*exported(source, -1), nullptr, false, dist, -1, -1, true)), "");
    EXPECT_EQ(firstLine(bare->importStorage(*exported(source, 0), nullptr, false, dist, 0, -1, true)), "");
    EXPECT_EQ(firstLine(bare->importStorage(*exported(source, -1), nullptr, true, dist, -1, -1, true)), "");
    // The shape is borrowed from the target, because this parameter has no description to take one
    // from.
    bare->setElements(change(shape, 0, 0, { 1 }, true), nullptr, dist);
    bare->resetElement(-1, -1, nullptr, dist, false);
    bare->resetToDefaults(-1, -1, true, nullptr, dist);
    EXPECT_EQ(undo.getItemCount(), 0);
    EXPECT_FALSE(bare->getStorage().isDefined());
    EXPECT_EQ(bare->getDefaultStorage().getGroupCount(), 0);
}

TEST_F(AudioParamStateTest, StorableOrPersistentRecordsUndo)
{
    for (const auto& [storable, persistent, items] : { std::tuple{ false, false, 0 }, std::tuple{ true, false, 1 },
                                                       std::tuple{ false, true, 1 } }) {
        // The flags are changed on the description already in use, and the parameter must read
        // them at the time of the change. Either one alone is enough for an undo record.
        targetInfo.isStorable = storable;
        targetInfo.isPersistent = persistent;
        CAudioParamUndoData undo;
        target->setElements(change(shape, 1, 0, { 3 }, true), nullptr, CAudioParamDist(&undo, nullptr, false));
        EXPECT_EQ(undo.getItemCount(), items) << storable << persistent;
    }
}

TEST_F(AudioParamStateTest, IntoDefaultsLoadsTheResetValuesOnly)
{
    set(source, 0, 0, { 500 });
    RecordListener listener(target);
    CAudioParamUndoData undo;
    const Content values = storageContent(target->getStorage());
    // Group 1 and element 0 are passed, yet all groups are loaded: this way ignores both. The 500
    // set in the source ends up as 100.
    ASSERT_EQ(firstLine(target->importStorage(*exported(source, -1), nullptr, true, CAudioParamDist(&undo, nullptr, false),
                                              1, 0, false)),
              "");
    // Clamped to the description's bounds; no undo, no event, no notification.
    EXPECT_EQ(storageContent(target->getDefaultStorage()), (Content{ { "100" }, { "20" }, { "30", "31" } }));
    EXPECT_EQ(storageContent(target->getStorage()), values);
    EXPECT_TRUE(listener.heard.empty());
    EXPECT_EQ(undo.getItemCount(), 0);
    // The live values were untouched until now. A full reset brings in the new reset values, with
    // their group lengths: group 1 shrinks to one element and group 2 grows to two.
    target->resetElement(-1, -1, nullptr, CAudioParamDist(), false);
    EXPECT_EQ(storageContent(target->getStorage()), (Content{ { "100" }, { "20" }, { "30", "31" } }));
}

TEST_F(AudioParamStateTest, ImportElementBelowMinusOneChangesNothing)
{
    RecordListener listener(target);
    const Content values = storageContent(target->getStorage());
    // Element -1 means the whole run, but -2 means nothing at all, and the call still returns
    // success.
    EXPECT_EQ(firstLine(target->importStorage(*exported(source, 0), nullptr, false, CAudioParamDist(), 1, -2, true)), "");
    EXPECT_EQ(storageContent(target->getStorage()), values);
    EXPECT_TRUE(listener.heard.empty());
}

// Every way of importing, given every truncation of a string parameter's blob and a blob of
// another version: the error comes back and nothing changes anywhere.
TEST_F(AudioParamStateTest, DamagedBlobChangesNothing)
{
    CAudioParamInfo textInfo;
    describe(textInfo, 1, 1, 0.0, CAudioParamInfo::ItemKeyMaximum, "a,b;c");
    textInfo.isStorable = true;
    CAudioParam* text = defined("plugin.text", textInfo);
    CAudioParamInfo otherInfo;
    describe(otherInfo, 1, 1, 0.0, CAudioParamInfo::ItemKeyMaximum, "x;y,z;w");
    CAudioParam* other = defined("plugin.other", otherInfo);
    const Blob whole = exported(other, -1);
    const Bytes bytes(whole->getPtr(), whole->getPtr() + whole->getCapacity());

    std::vector<Bytes> damaged;
    // Stops before the full length, so the list begins with no bytes at all and ends one byte
    // short of the whole blob.
    for (size_t n = 0; n < bytes.size(); ++n)
        damaged.emplace_back(bytes.begin(), bytes.begin() + static_cast<long>(n));
    damaged.push_back(ByteTable().text("plugin.other").ints({ 2, 1, 1, 0 }));
    // A key naming no item of the data set's table.
    damaged.push_back(ByteTable().text("plugin.other").ints({ 1, 1, 1, 1, 1, 1, 1 }).text("q").ints({ 1, 9 }));

    // The group and element decide which way an import takes, unless the values go into the
    // defaults.
    struct Way {
        const char* name;
        bool intoDefaults;
        int group, element;
    };
    // The last way uses element 2 because the parameter has two default elements. With another
    // count the import would end at the logged mismatch and return success without an error to
    // check.
    const Way ways[] = { { "all groups", false, -1, -1 }, { "one group", false, 0, -1 }, { "one element", false, 1, 0 },
                         { "into defaults", true, -1, -1 }, { "default element", false, 9999, 2 } };
    // Brings the audio copy level with the control side first, so both can be compared with the
    // same values below.
    SimulatedAudioThread(*collector).runBlock();
    const Content values = storageContent(text->getStorage());
    const Content resets = storageContent(text->getDefaultStorage());
    RecordListener listener(text);
    for (const Way& way : ways)
        for (size_t i = 0; i < damaged.size(); ++i) {
            // New for each attempt, so whatever an import leaves in them belongs to that blob.
            CAudioParamUndoData undo;
            CAudioEventList events;
            const long error = text->importStorage(*blobOf(damaged[i]), nullptr, way.intoDefaults,
                                                   CAudioParamDist(&undo, &events, false), way.group, way.element, true);
            const std::vector<std::string> lines = streamtest::allLines(error);
            ASSERT_FALSE(lines.empty()) << way.name << " " << i;
            EXPECT_NE(lines[0], "") << way.name << " " << i;
            // The outermost line names the parameter that imports, "plugin.text", and not the
            // "plugin.other" written in the blob.
            EXPECT_EQ(lines.back().rfind("Sources/Audio/CAudioParam( ", 0), 0u) << lines.back();
            EXPECT_NE(lines.back().find(" // plugin.text"), std::string::npos) << lines.back();
            EXPECT_EQ(storageContent(text->getStorage()), values) << way.name << " " << i;
            EXPECT_EQ(storageContent(text->getDefaultStorage()), resets) << way.name << " " << i;
            // No block is run in between, so this shows that a failed import does not touch the
            // audio copy directly; the empty event list shows that nothing is on its way there
            // either.
            EXPECT_EQ(storageContent(text->getAudioStorage()), values) << way.name << " " << i;
            EXPECT_EQ(undo.getItemCount(), 0) << way.name << " " << i;
            EXPECT_TRUE(events.isEmpty()) << way.name << " " << i;
        }
    EXPECT_TRUE(listener.heard.empty());
    // The whole blob goes in.
    ASSERT_EQ(firstLine(text->importStorage(*whole, nullptr, false, CAudioParamDist(), -1, -1, true)), "");
    EXPECT_EQ(storageContent(text->getStorage()), (Content{ { "x" }, { "y", "z" }, { "w" } }));
}

TEST_F(AudioParamStateTest, PresetNameBecomesUserOnce)
{
    CAudioParamInfo nameInfo;
    describe(nameInfo, 1, 1, 0.0, CAudioParamInfo::ItemKeyMaximum, "Factory 1");
    CAudioParam* presetName = defined("plugin.preset-name", nameInfo);
    RecordListener listener(presetName);
    CAudioParamUndoData undo;
    // The first call changes "Factory 1" to "User". The second finds "User" already there and does
    // nothing, which is why one notification is expected.
    presetName->markUserPresetName(0, target, &undo);
    presetName->markUserPresetName(0, target, &undo);
    EXPECT_EQ(storageContent(presetName->getStorage()), (Content{ { "User" } }));
    ASSERT_EQ(listener.heard.size(), 1u);
    EXPECT_EQ(listener.heard[0].sender, target);
    // "user" is not "User": case counts.
    presetName->setStringElement(0, 0, CString("user"), nullptr, nullptr, CAudioParamDist());
    presetName->markUserPresetName(0, target, nullptr);
    EXPECT_EQ(storageContent(presetName->getStorage()), (Content{ { "User" } }));
    // One so far, one for setting "user" and one for marking it again.
    EXPECT_EQ(listener.heard.size(), 3u);
    // A numeric parameter is no preset name.
    RecordListener numeric(target);
    target->markUserPresetName(0, source, nullptr);
    EXPECT_TRUE(numeric.heard.empty());
}

} // namespace
} // namespace lumo::paramtest
