// The parameter storage: applying change records, reading values and defaults, copying and
// clamping a description's defaults, parsing "def-values" texts.
#include "CAudioParamStorage.h"
#include "ParamTestSupport.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace lumo {
namespace {

using namespace paramtest;

// The storage written in the "def-values" syntax: components by blanks, elements by ",",
// groups by ";"; string elements show their item's text, raw elements "#" and their size.
std::string dump(const CAudioParamStorage& storage)
{
    const CAudioParamStorageInfo& info = storage.getInfo();
    std::string out;
    for (int g = 0; g < storage.getGroupCount(); ++g) {
        if (g > 0)
            out += ";";
        // An empty group adds nothing between its semicolons: "1;;;10,5" is four groups, of which
        // 1 and 2 are empty.
        const double* run = storage.getGroupValues(g);
        for (int e = 0; e < storage.getElementCount(g); ++e) {
            if (e > 0)
                out += ",";
            for (int j = 0; j < info.elementSize; ++j) {
                // The run is flat, with element e starting at e * elementSize. With size 2 the
                // doubles 1, 2, 3, 4 are the elements (1 2) and (3 4), and component 0 of element
                // 1 is run[2].
                const double v = run[e * info.elementSize + j];
                if (j > 0)
                    out += " ";
                if (info.dataType == 1)
                    out += str(storage.getData().getString(static_cast<int>(v)));
                else if (info.dataType == 2)
                    out += "#" + std::to_string(storage.getData().getRawData(static_cast<int>(v)).getCapacity());
                else {
                    char text[32];
                    std::snprintf(text, sizeof text, "%g", v);
                    out += text;
                }
            }
        }
    }
    return out;
}

std::string defaultsOf(const CAudioParamStorage& storage)
{
    std::string out;
    for (int i = 0; i < storage.getDefaultValueCount(); ++i) {
        char text[32];
        std::snprintf(text, sizeof text, i > 0 ? " %g" : "%g", storage.getDefaultValues()[i]);
        out += text;
    }
    return out;
}

// A change record without its shape and item source, which apply() adds. offset and count are in
// elements while values holds components, so one element of size 2 has count 1 and two values.
struct Change {
    int group;
    int offset;
    int count;
    bool replacing;
    std::vector<double> values;
};

class AudioParamStorageTest : public ParamModelTest {
protected:
    // A storage holding the groups of text, with the given default elements.
    void fill(CAudioParamStorage& storage, int elementSize, const char* text, const std::vector<double>& defaults)
    {
        describe(info, elementSize, 0, -1e9, 1e9);
        storage.setInfo(info.storageInfo);
        // An empty text is a parse error, so it skips the parser and leaves a defined storage
        // without groups.
        if (text[0] != 0) {
            ASSERT_EQ(firstLine(storage.parseValues(CString(text), info)), "") << text;
        }
        // This follows the parsing, which takes group 0 as the defaults and would replace these.
        // The count is in components: { 1, 2, 3, 4 } with size 2 passes 4 for two default
        // elements.
        storage.setDefElements(defaults.data(), static_cast<int>(defaults.size()), nullptr);
    }

    // Builds a record and hands it over at once. The record just points at change.values and data,
    // so both must live until setElements() returns; a temporary Change in the call does.
    static void apply(CAudioParamStorage& storage, const Change& change, const CAudioParamStorageInfo& shape,
                      const CAudioParamData* data = nullptr)
    {
        CAudioParamChangeData record;
        record.group = change.group;
        record.elementOffset = change.offset;
        record.elementCount = change.count;
        record.isReplacing = change.replacing;
        record.storageInfo = shape;
        // data() of an empty vector need not be null, so an absent value array is spelled out as
        // nullptr.
        record.values = change.values.empty() ? nullptr : change.values.data();
        record.data = data;
        storage.setElements(record);
    }

    static CAudioParamStorageInfo shape(int elementSize, int dataType)
    {
        CAudioParamStorageInfo s;
        s.elementSize = elementSize;
        s.dataType = dataType;
        return s;
    }

    CAudioParamInfo info;
};

TEST_F(AudioParamStorageTest, SetElementsAppliesRecordsStepByStep)
{
    struct Case {
        const char* name;
        int elementSize;
        const char* before;
        Change change;
        const char* after;
    };
    // In the first gap case the run holds two elements and the offset is 4, so elements 2 and 3
    // are filled: default 2 is 30, and element 3 lies past the three defaults and takes default 0,
    // which is 10. In "1;;;10,5" the gap in group 3 is element 0. In the last case the one default
    // pair (10 20) also serves element 1.
    const Case cases[] = {
        { "replacing cuts the run", 1, "1,2,3,4,5", { 0, 0, 2, true, { 7, 8 } }, "7,8" },
        { "not replacing keeps the tail", 1, "1,2,3,4,5", { 0, 0, 2, false, { 7, 8 } }, "7,8,3,4,5" },
        { "replacing inside the run", 1, "1,2,3,4,5", { 0, 1, 1, true, { 9 } }, "1,9" },
        { "growing past the end", 1, "1,2", { 0, 1, 3, false, { 7, 8, 9 } }, "1,7,8,9" },
        { "empty replacing record cuts", 1, "1,2,3,4", { 0, 2, 0, true, {} }, "1,2" },
        { "gap filled from the defaults", 1, "1,2", { 0, 4, 1, false, { 9 } }, "1,2,30,10,9" },
        { "new groups are empty, the gap filled", 1, "1", { 3, 1, 1, false, { 5 } }, "1;;;10,5" },
        { "group 9998 is the last one", 1, "", { 9998, 0, 0, false, {} }, "" },
        { "element size 2", 2, "1 2,3 4", { 0, 1, 1, false, { 7, 8 } }, "1 2,7 8" },
        { "element size 2 gap", 2, "1 2", { 0, 2, 1, false, { 7, 8 } }, "1 2,10 20,7 8" },
    };
    for (const Case& c : cases) {
        CAudioParamStorage storage;
        if (c.elementSize == 1)
            fill(storage, 1, c.before, { 10, 20, 30 });
        else
            fill(storage, 2, c.before, { 10, 20 });
        apply(storage, c.change, shape(c.elementSize, 0));
        std::string result = dump(storage);
        // Group 9999 stands for a redefinition, so 9998 is the highest real group and gives 9999
        // groups. Their dump would be 9998 semicolons, so the count is compared instead and the
        // text is emptied.
        if (c.change.group == 9998) {
            EXPECT_EQ(storage.getGroupCount(), 9999) << c.name;
            result = "";
        }
        EXPECT_EQ(result, c.after) << c.name;
    }
}

TEST_F(AudioParamStorageTest, RecordsOfAnotherShapeOrOutsideTheLimitsAreIgnored)
{
    CAudioParamStorageInfo singleGroup = shape(1, 0);
    singleGroup.isSingleGroup = true;
    struct Case {
        const char* name;
        Change change;
        CAudioParamStorageInfo shape;
    };
    // Offset 65536 with count 1 ends at 65537 elements, one too many. The redefinition at 65536
    // with count 0 keeps to the element limit, but its gap would be 65536 * 2^20 doubles. The next
    // one brings a full element of 2^17 values, yet offset 8 plus that element makes 9 * 131072 =
    // 1179648 doubles.
    const Case cases[] = {
        { "element size differs", { 0, 0, 1, true, { 7, 7 } }, shape(2, 0) },
        { "data type differs", { 0, 0, 1, true, { 7 } }, shape(1, 1) },
        { "a flag differs", { 0, 0, 1, true, { 7 } }, singleGroup },
        { "negative group", { -1, 0, 1, true, { 7 } }, shape(1, 0) },
        { "group above the redefinition", { 10000, 0, 1, true, { 7 } }, shape(1, 0) },
        { "negative offset", { 0, -1, 1, true, { 7 } }, shape(1, 0) },
        { "negative count", { 0, 0, -1, true, { 7 } }, shape(1, 0) },
        { "beyond 65536 elements", { 0, 65536, 1, true, { 7 } }, shape(1, 0) },
        { "redefinition whose gap would pass the run limit", { 9999, 65536, 0, true, {} }, shape(1 << 20, 0) },
        { "redefinition whose run would pass the run limit", { 9999, 8, 1, true, std::vector<double>(1 << 17, 1.0) },
            shape(1 << 17, 0) },
        { "no values", { 0, 0, 1, true, {} }, shape(1, 0) },
        { "redefinition of element size 0", { 9999, 0, 0, true, {} }, shape(0, 0) },
        { "redefinition of strings of size 2", { 9999, 0, 0, true, {} }, shape(2, 1) },
    };
    for (const Case& c : cases) {
        CAudioParamStorage storage;
        fill(storage, 1, "1,2;3", { 10 });
        apply(storage, c.change, c.shape);
        EXPECT_EQ(dump(storage), "1,2;3") << c.name;
        EXPECT_EQ(defaultsOf(storage), "10") << c.name;
    }
    CAudioParamStorage undefined;
    // The record carries the storage's own info, so it is the undefined shape that stops it and
    // not a mismatch.
    apply(undefined, { 0, 0, 1, true, { 7 } }, undefined.getInfo());
    EXPECT_EQ(undefined.getGroupCount(), 0) << "a storage that is not defined ignores changes";
}

TEST_F(AudioParamStorageTest, RedefinitionAdoptsTheShapeAndLeavesOneGroup)
{
    CAudioParamStorage storage;
    fill(storage, 1, "1,2;3;4", { 10 });
    // The record switches from size 1 to 2, so its four values are two elements. Groups 1 and 2
    // disappear, and the new elements also become the defaults, replacing the 10.
    apply(storage, { 9999, 0, 2, false, { 5, 6, 7, 8 } }, shape(2, 0));
    EXPECT_EQ(storage.getInfo().elementSize, 2);
    EXPECT_EQ(dump(storage), "5 6,7 8");
    EXPECT_EQ(defaultsOf(storage), "5 6 7 8");
    // The defaults are replaced by (1 2) before the gap is filled, so element 0 reads "1 2" and
    // not the former "5 6".
    apply(storage, { 9999, 1, 1, false, { 1, 2 } }, shape(2, 0));
    EXPECT_EQ(dump(storage), "1 2,1 2") << "the gap before the offset takes the new defaults";
}

TEST_F(AudioParamStorageTest, AGapWithoutDefaultsIsFilledWithZerosOrEmptyItems)
{
    CAudioParamStorage numbers;
    numbers.setInfo(shape(2, 0));
    apply(numbers, { 0, 2, 1, false, { 7, 8 } }, shape(2, 0));
    EXPECT_EQ(dump(numbers), "0 0,0 0,7 8");
    CAudioParamStorage strings;
    strings.setInfo(shape(1, 1));
    CAudioParamData source;
    const double key = source.addString(CString("x"));
    apply(strings, { 0, 2, 1, false, { key } }, shape(1, 1), &source);
    EXPECT_EQ(dump(strings), ",,x");
    EXPECT_EQ(strings.getData().getItemCount(), 3) << "each filled element has an item of its own";
}

// The gap before a record's offset comes from the defaults, not from the record: a record of a
// few bytes must not make megabytes of elements or copies. A gap up to the bounds is filled; one
// past them leaves the storage as it was, redefinitions included.
TEST_F(AudioParamStorageTest, AGapPastItsBoundsIsIgnored)
{
    CAudioParamData source;
    const double longText = source.addString(CString(std::string(1000, 'x').c_str()));
    // 1000 characters and the item's own cost.
    const long long longItem = 1000 * static_cast<long long>(sizeof(wchar_t)) + CAudioParamStorage::ItemCost;
    // Integer division rounds down: longItems copies fit the bound and one more passes it. The
    // same holds for emptyItems, where an item costs ItemCost alone, and for wide, where an
    // element costs 16 doubles.
    const int longItems = static_cast<int>(CAudioParamStorage::MaxGapItemBytes / longItem);
    const int emptyItems = static_cast<int>(CAudioParamStorage::MaxGapItemBytes / CAudioParamStorage::ItemCost);
    const int wide = static_cast<int>(CAudioParamStorage::MaxGapValues / 16);
    struct Case {
        const char* name;
        CAudioParamStorageInfo shape;
        bool withDefault; // the long text as the default element
        // After the one element group 0 holds: the gap is the offset less that one, or the
        // whole offset for a redefinition, which empties the storage first.
        Change change;
        int filled; // elements of group 0 afterwards; -1: the storage is untouched
    };
    // A record with count 0 adds nothing but the gap. With one element present, offset 1 + wide
    // leaves a gap of wide elements and 2 + wide one of wide + 1; a redefinition starts from
    // nothing, so offset wide + 1 is already too far. In the last case the record's own long text
    // becomes the default and would be copied longItems + 1 times.
    const Case cases[] = {
        { "wide elements up to the bound", shape(16, 0), false, { 0, 1 + wide, 0, false, {} }, 1 + wide },
        { "one wide element more", shape(16, 0), false, { 0, 2 + wide, 0, false, {} }, -1 },
        { "a redefinition's wide gap", shape(16, 0), false, { 9999, wide + 1, 0, false, {} }, -1 },
        { "empty items up to the bound", shape(1, 1), false, { 0, 1 + emptyItems, 0, false, {} }, 1 + emptyItems },
        { "one empty item more", shape(1, 1), false, { 0, 2 + emptyItems, 0, false, {} }, -1 },
        { "copies of a long default up to the bound", shape(1, 1), true, { 0, 1 + longItems, 0, false, {} },
          1 + longItems },
        { "one copy more", shape(1, 1), true, { 0, 2 + longItems, 0, false, {} }, -1 },
        { "a redefinition copying its own long item", shape(1, 1), false,
          { 9999, longItems + 1, 1, false, { longText } }, -1 },
    };
    for (const Case& c : cases) {
        CAudioParamStorage storage;
        storage.setInfo(c.shape);
        if (c.withDefault)
            storage.setDefElements(&longText, 1, &source);
        const Change start{ 0, 0, 1, false, std::vector<double>(static_cast<size_t>(c.shape.elementSize), 0.0) };
        apply(storage, c.shape.hasItems() ? Change{ 0, 0, 1, false, { longText } } : start, c.shape, &source);
        ASSERT_EQ(storage.getElementCount(0), 1) << c.name;
        // Taken before the tested change: a refused gap must leave no items behind, which the
        // element count alone would not show.
        const int items = storage.getData().getItemCount();
        apply(storage, c.change, c.shape, &source);
        if (c.filled < 0) {
            EXPECT_EQ(storage.getElementCount(0), 1) << c.name;
            EXPECT_EQ(storage.getInfo(), c.shape) << c.name;
            EXPECT_EQ(storage.getData().getItemCount(), items) << c.name;
        } else
            EXPECT_EQ(storage.getElementCount(0), c.filled) << c.name;
    }
}

TEST_F(AudioParamStorageTest, StringElementsOwnTheirItems)
{
    CAudioParamData source;
    const double keys[] = { static_cast<double>(source.addString(CString("a"))),
        static_cast<double>(source.addString(CString("b"))), static_cast<double>(source.addString(CString("c"))) };
    CAudioParamStorage storage;
    storage.setInfo(shape(1, 1));
    storage.setDefElements(keys, 1, &source);
    apply(storage, { 0, 0, 3, false, { keys[0], keys[1], keys[2] } }, shape(1, 1), &source);
    EXPECT_EQ(dump(storage), "a,b,c");
    EXPECT_EQ(storage.getData().getItemCount(), 4) << "one item per element and one per default";

    apply(storage, { 0, 1, 1, true, { keys[0] } }, shape(1, 1), &source);
    EXPECT_EQ(dump(storage), "a,a");
    EXPECT_EQ(storage.getData().getItemCount(), 3) << "the overwritten and the cut items are destroyed";

    // The run has two elements, so the gap is elements 2 and 3. Key 42 is not in source, yet
    // element 4 still gets an item of its own, an empty one: five elements and one default make 6.
    apply(storage, { 0, 4, 1, false, { 42 } }, shape(1, 1), &source);
    EXPECT_EQ(dump(storage), "a,a,a,a,") << "gap filled with copies of the default; an absent key gives ''";
    EXPECT_EQ(storage.getData().getItemCount(), 6);

    storage.setGroupCount(0);
    EXPECT_EQ(storage.getData().getItemCount(), 1) << "dropping a group destroys its items";
    storage.clear();
    EXPECT_EQ(storage.getData().getItemCount(), 0);
    EXPECT_EQ(storage.getData().getLastKey(), 0);
    EXPECT_TRUE(storage.isDefined()) << "clear keeps the shape";
}

TEST_F(AudioParamStorageTest, ElementValuesAreIndexedByElementWithoutFolding)
{
    CAudioParamStorage storage;
    fill(storage, 1, "1,2,3;4", { 10, 20 });
    struct Case {
        int group;
        int element;
        double value;
    };
    // A missing element is read from the defaults at the same index, whatever the group: 1/1 and
    // -1/1 both give default 1, which is 20. Indexes 5 and -1 have no default and fall back to
    // default 0, which is 10.
    const Case cases[] = {
        { 0, 1, 2 }, { 1, 0, 4 }, { 1, 1, 20 }, { 1, 5, 10 }, { 5, 0, 10 }, { -1, 1, 20 }, { 0, -1, 10 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(storage.getElementValue(c.group, c.element, -7), c.value) << c.group << "/" << c.element;
    EXPECT_TRUE(storage.isElementExists(0, 2));
    EXPECT_FALSE(storage.isElementExists(0, 3));
    EXPECT_FALSE(storage.isElementExists(2, 0));

    // Element size 2: element 1 reads double 1 of the run, as the rule says.
    CAudioParamStorage pairs;
    fill(pairs, 2, "1 2,3 4", { 10, 20 });
    EXPECT_EQ(pairs.getElementValue(0, 1, -7), 2);
    // A single-group storage is not folded to group 0 here.
    CAudioParamStorageInfo single = info.storageInfo;
    single.isSingleGroup = true;
    single.elementSize = 1;
    CAudioParamStorage folded;
    folded.setInfo(single);
    const double def = 10;
    folded.setDefElements(&def, 1, nullptr);
    apply(folded, { 0, 0, 1, false, { 5 } }, single);
    EXPECT_EQ(folded.getElementValue(1, 0, -7), 10);

    CAudioParamStorage undefined;
    EXPECT_EQ(undefined.getElementValue(0, 0, -7), -7);
    CAudioParamStorage noDefaults;
    noDefaults.setInfo(shape(1, 0));
    EXPECT_EQ(noDefaults.getElementValue(0, 0, -7), -7) << "no default to read: the fallback";
}

TEST_F(AudioParamStorageTest, DefaultElementsBeyondTheDefaultsAreElementZero)
{
    CAudioParamStorage storage;
    fill(storage, 2, "", { 1, 2, 3, 4 });
    // The four numbers are the elements (1 2) and (3 4). Index 2 is past them and gives element 0,
    // as a negative index does. Without defaults the result is null, so callers have to check
    // before reading.
    EXPECT_EQ(storage.getDefElement(1)[0], 3);
    EXPECT_EQ(storage.getDefElement(2)[1], 2);
    EXPECT_EQ(storage.getDefElement(-1)[0], 1);
    CAudioParamStorage empty;
    empty.setInfo(shape(1, 0));
    EXPECT_EQ(empty.getDefElement(0), nullptr);
}

TEST_F(AudioParamStorageTest, CopyParamInfoCopiesTheDescriptionsDefaults)
{
    describe(info, 1, 0, -100, 100, "1,2,3;4,5;6");
    struct Case {
        int group;
        int lastElement;
        const char* result;
    };
    // -1 stands for all groups or all elements. A single group keeps its number, with empty groups
    // before it and none after: group 1 gives ";4,5". A last element past the run copies what
    // there is, as 5 does for group 2, and group 3 does not exist, so nothing is copied.
    const Case cases[] = {
        { -1, -1, "1,2,3;4,5;6" }, { 1, -1, ";4,5" }, { -1, 0, "1;4;6" }, { -1, 1, "1,2;4,5;6" }, { 2, 5, ";;6" },
        { 0, 1, "1,2" }, { 3, -1, "" },
    };
    for (const Case& c : cases) {
        CAudioParamStorage storage;
        storage.setInfo(shape(2, 0));
        const double old[] = { 9, 9 };
        storage.setDefElements(old, 2, nullptr);
        storage.copyParamInfo(info, c.group, c.lastElement);
        EXPECT_EQ(dump(storage), c.result) << c.group << "/" << c.lastElement;
        // The defaults are the whole group 0 of the description, whichever group and last element
        // were asked for.
        EXPECT_EQ(defaultsOf(storage), "1 2 3") << c.group << "/" << c.lastElement;
        EXPECT_TRUE(storage.getInfo() == info.storageInfo);
    }
}

TEST_F(AudioParamStorageTest, CopyParamInfoGivesStringsItemsOfTheirOwn)
{
    describe(info, 1, 1, 0, 8388608, "amp,cab;room");
    CAudioParamStorage storage;
    storage.copyParamInfo(info, -1, -1);
    EXPECT_EQ(dump(storage), "amp,cab;room");
    // The description's defaults name the items of its group 0, so it gets by with three items.
    // The copy gives its defaults items of their own: three plus two.
    EXPECT_EQ(storage.getData().getItemCount(), 5) << "three elements and two defaults";
    EXPECT_EQ(info.defaultValues.getData().getItemCount(), 3) << "the description is untouched";
}

TEST_F(AudioParamStorageTest, ClampValuesKeepsEveryComponentInItsRange)
{
    // The range is wide while the text is parsed, since the converter clamps too. It is narrowed
    // afterwards, so the values are still out of range when clampValues() runs.
    describe(info, 2, 0, -100, 100);
    CAudioParamStorage storage;
    storage.setInfo(info.storageInfo);
    ASSERT_EQ(firstLine(storage.parseValues(CString("2 20,-1 -20,0.5 5;0 10"), info)), "");
    info.minValues[0] = 0;
    info.maxValues[0] = 1;
    info.minValues[1] = 10;
    info.maxValues[1] = -10; // a falling range
    const double nan = std::nan("");
    apply(storage, { 1, 1, 1, false, { nan, 3 } }, info.storageInfo);
    storage.clampValues(info);
    // Component 0 is held to 0..1, so 2 becomes 1 and -1 becomes 0. Component 1 runs from 10 down
    // to -10 and is clamped as -10..10, so 20 becomes 10 and -20 becomes -10. The NaN passes
    // through.
    EXPECT_EQ(dump(storage), "1 10,0 -10,0.5 5;0 10,nan 3");
    EXPECT_EQ(defaultsOf(storage), "2 20 -1 -20 0.5 5") << "defaults are not clamped";
}

struct ParseCase {
    const char* name;
    int elementSize;
    int dataType;
    const char* converter;
    const char* text;
    std::string error; // the whole error chain, "" for success
    const char* result;
    const char* defaults;
};

TEST_F(AudioParamStorageTest, ParseValuesReadsDefValuesTexts)
{
    const std::string parseError = "Default values parsing error.\nSources/Audio/CAudioParamStorage";
    // Positions count characters from 0: "1 2,3" ends at 5, where the second component is missing,
    // and in "1;2 3" the ";" at 1 comes too early. A blank separates components when an element
    // has several; in a number of size 1 it is an error, and in a string it belongs to the text.
    const ParseCase cases[] = {
        { "one value", 1, 0, Lin, "0.5", "", "0.5", "0.5" },
        { "groups of pairs", 2, 0, Lin, "1 2,3 4;5 6", "", "1 2,3 4;5 6", "1 2 3 4" },
        { "through the converter", 1, 0, Pct, "50,25", "", "0.5,0.25", "0.5 0.25" },
        { "missing component", 2, 0, Lin, "1 2,3", "Not enough default elements at pos 5.\nSources/Audio/CAudioParamStorage",
            "", "" },
        { "missing component before a group", 2, 0, Lin, "1;2 3",
            "Not enough default elements at pos 1.\nSources/Audio/CAudioParamStorage", "", "" },
        { "two commas", 1, 0, Lin, "1,,2", parseError, "", "" },
        { "empty text", 1, 0, Lin, "", parseError, "", "" },
        { "trailing comma", 1, 0, Lin, "1,", parseError, "", "" },
        { "trailing semicolon", 1, 0, Lin, "1;", parseError, "", "" },
        { "blank beside a separator", 2, 0, Lin, "1 ,2", parseError, "", "" },
        { "blank inside a token of size 1", 1, 0, Lin, "1 2", parseError, "", "" },
        { "too many components", 2, 0, Lin, "1 2 3", parseError, "", "" },
        { "not a number", 1, 0, Lin, "abc", parseError, "", "" },
        { "strings keep blanks", 1, 1, Lin, "a b,c;d", "", "a b,c;d", "" },
        { "raw items are empty", 1, 2, Lin, "x,yz", "", "#0,#0", "" },
    };
    for (const ParseCase& c : cases) {
        describe(info, c.elementSize, c.dataType, -1e9, 1e9);
        // This compares addresses, so the table has to use the constant Pct itself. The converters
        // are built from the names, hence the list is emptied and parsed again once the name has
        // changed.
        if (c.converter == Pct) {
            info.converterNames[0] = CString(Pct);
            info.converters.clear();
            ASSERT_EQ(firstLine(info.parseConverterNames()), "");
        }
        CAudioParamStorage storage;
        const std::vector<std::string> lines = streamtest::allLines(storage.parseValues(CString(c.text), info));
        std::string chain;
        for (const std::string& line : lines)
            chain += (chain.empty() ? "" : "\n") + line;
        // Position lines carry a line number and no object name.
        const size_t number = chain.find("( ");
        // The number in the position line changes with the source, so the chain is cut before "( "
        // after checking that it ends in " )".
        if (number != std::string::npos) {
            EXPECT_EQ(chain.substr(chain.size() - 2), " )") << c.name;
            chain = chain.substr(0, number);
        }
        EXPECT_EQ(chain, c.error) << c.name;
        // setInfo() was not called, so the shape comes from parseValues(), which adopts it even
        // when the text then fails.
        EXPECT_TRUE(storage.isDefined()) << c.name;
        if (!c.error.empty())
            continue;
        EXPECT_EQ(dump(storage), c.result) << c.name;
        // Item defaults are not copies: they hold the same keys as group 0, so keys are compared
        // instead of texts. One index serves both because the item rows have size 1.
        if (c.dataType == 0) {
            EXPECT_EQ(defaultsOf(storage), c.defaults) << c.name;
        } else
            for (int e = 0; e < storage.getElementCount(0); ++e)
                EXPECT_EQ(storage.getDefaultValues()[e], storage.getGroupValues(0)[e])
                    << c.name << ": the defaults name group 0's items";
    }
}

TEST_F(AudioParamStorageTest, PushValueGrowsByOneGroupOrElementAtATime)
{
    describe(info, 2, 0, -10, 10);
    CAudioParamStorage storage;
    storage.setInfo(info.storageInfo);
    // The arguments after the text are group, element and component. Setting component 1 of a new
    // element leaves component 0 at 0, giving "0 1"; in group 1 the 20 is clamped to 10.
    EXPECT_TRUE(storage.pushValue(CString("1"), 0, 0, 1, info));
    EXPECT_TRUE(storage.pushValue(CString("20"), 1, 0, 0, info));
    EXPECT_EQ(dump(storage), "0 1;10 0") << "new components start at 0; the converter clamps";
    // Two groups exist, so 2 would be the next and 3 skips one. Likewise element 2 skips one in
    // group 0, and component 2 is outside size 2. The "x" goes to a valid place but is no number,
    // and it must not leave a half-made element.
    EXPECT_FALSE(storage.pushValue(CString("1"), 3, 0, 0, info));
    EXPECT_FALSE(storage.pushValue(CString("1"), 0, 2, 0, info));
    EXPECT_FALSE(storage.pushValue(CString("1"), 0, 0, 2, info));
    EXPECT_FALSE(storage.pushValue(CString("x"), 0, 1, 0, info));
    EXPECT_EQ(dump(storage), "0 1;10 0");
}

} // namespace
} // namespace lumo
