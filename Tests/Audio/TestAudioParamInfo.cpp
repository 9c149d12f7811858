// The parameter description: its stream form from hand-written bytes and round trips, converter
// resolution against the shared tree, minimums and maximums in display units, and damaged
// descriptions refused.
#include "CAudioParamInfo.h"
#include "ParamTestSupport.h"

#include <vector>

namespace lumo {
namespace {

using namespace paramtest;
using streamtest::allLines;

// Serialises a description to bytes, so that whole descriptions can be compared, including fields
// a test does not name.
Bytes stored(const CAudioParamInfo& info)
{
    return written([&](COutputStream& out) { return info.store(out); });
}

// Every line of the chain with the position lines cut after their file name.
std::vector<std::string> shapeOf(long error)
{
    std::vector<std::string> lines = allLines(error);
    for (std::string& line : lines) {
        // Position lines contain source line numbers, which change with each edit, so they are cut
        // at the bracket. The check for the Sources/ prefix keeps messages that contain a bracket
        // whole.
        const size_t position = line.find("( ");
        if (position != std::string::npos && line.rfind("Sources/", 0) == 0)
            line = line.substr(0, position);
    }
    return lines;
}

// A two-component description with states, flags and two groups of defaults, field by field.
const Bytes PairDescription = ByteTable()
                                  .ints({ 1, 1, 0, 1 })
                                  .text("Band")
                                  .text("audio.params.band")
                                  .text("")
                                  .ints({ 2, 0, 1, 0 })
                                  .text(ParamModelTest::Lin)
                                  .f64(20)
                                  .f64(20000)
                                  .text(ParamModelTest::Pct)
                                  .f64(0)
                                  .f64(1)
                                  .i32(2)
                                  .text("Bell")
                                  .text("Bell")
                                  .text("High shelf")
                                  .text("HShelf")
                                  .ints({ 1, 2, 0, 2 })
                                  .i32(1)
                                  .f64(1000)
                                  .f64(0.5)
                                  .i32(0);

class AudioParamInfoTest : public ParamModelTest {};

TEST_F(AudioParamInfoTest, HandWrittenDescriptionLoadsAndWritesBackByteExact)
{
    ExactReader in(PairDescription);
    CPtrKeeper<CAudioParamInfo*> keeper;
    ASSERT_EQ(firstLine(CAudioParamInfo::createAndLoad(keeper, in.reader)), "");
    const CAudioParamInfo& info = *keeper;
    // The four leading integers are the version and the global, storable and persistent flags.
    // Storable is the one stored as 0, so a swap with a neighbour would show.
    EXPECT_TRUE(info.isGlobal);
    EXPECT_FALSE(info.isStorable);
    EXPECT_TRUE(info.isPersistent);
    EXPECT_EQ(str(info.visualName), "Band");
    EXPECT_EQ(str(info.fullName), "audio.params.band");
    // The block 2, 0, 1, 0 holds the element size, the data type and the single-group and
    // single-element flags, in that order.
    EXPECT_TRUE(info.storageInfo.isSingleGroup);
    EXPECT_FALSE(info.storageInfo.isSingleElement);
    ASSERT_EQ(info.converters.getCount(), 2);
    // Compared by address: loading stores the names and resolves them to the converter objects of
    // the shared tree.
    EXPECT_EQ(info.converters[0], converter(Lin));
    EXPECT_EQ(info.converters[1], converter(Pct));
    EXPECT_EQ(info.minValues[0], 20);
    EXPECT_EQ(info.maxValues[0], 20000);
    EXPECT_EQ(str(info.stateShortNames[1]), "HShelf");
    EXPECT_EQ(info.defaultValues.getGroupCount(), 2);
    // The count is in values and not elements: group 0 has one element of two components, 1000 and
    // 0.5. Group 1 is present but empty.
    ASSERT_EQ(info.defaultValues.getDefaultValueCount(), 2);
    EXPECT_EQ(info.defaultValues.getDefaultValues()[0], 1000) << "the defaults are group 0's run";
    EXPECT_EQ(info.defaultValues.getDefaultValues()[1], 0.5);
    EXPECT_EQ(stored(info), PairDescription);
}

TEST_F(AudioParamInfoTest, CreateAndLoadReusesTheDescriptionTheKeeperHolds)
{
    // The stale entries would survive a load that appended to the lists instead of replacing them,
    // and would then show up in the stored bytes.
    auto* kept = new CAudioParamInfo;
    kept->stateNames.add() = CString("stale");
    kept->stateShortNames.add() = CString("stale");
    kept->converterNames.add() = CString("stale");
    CPtrKeeper<CAudioParamInfo*> keeper;
    // From here on the keeper holds the object, and the raw pointer serves just to compare
    // addresses after the load.
    keeper = kept;
    ExactReader in(PairDescription);
    ASSERT_EQ(firstLine(CAudioParamInfo::createAndLoad(keeper, in.reader)), "");
    EXPECT_EQ(keeper.get(), kept);
    EXPECT_EQ(stored(*keeper), PairDescription) << "the load replaced every field of the kept description";
}

TEST_F(AudioParamInfoTest, DescriptionRoundTripsThroughItsStreamForm)
{
    CAudioParamInfo info;
    info.isStorable = true;
    info.visualName = CString("Frequency");
    info.fullName = CString("audio.params.freq");
    info.registryName = CString("plugin.registry");
    // In the defaults text a semicolon separates groups and a comma separates elements, so group 0
    // gets 440 and group 1 gets 880 and 1760.
    describe(info, 1, 0, 20, 16000, "440;880,1760");
    const Bytes bytes = stored(info);

    ExactReader in(bytes);
    CAudioParamInfo back;
    ASSERT_EQ(firstLine(back.load(in.reader)), "");
    EXPECT_TRUE(back.isStorable);
    EXPECT_FALSE(back.isGlobal);
    EXPECT_EQ(str(back.registryName), "plugin.registry");
    EXPECT_TRUE(back.storageInfo == info.storageInfo);
    EXPECT_EQ(back.getConverter(0), converter(Lin));
    // Asking for a converter beyond the element size gives null, so index 1 is allowed on a
    // description with a single component.
    EXPECT_EQ(back.getConverter(1), nullptr);
    EXPECT_EQ(back.minValues[0], 20);
    EXPECT_EQ(back.maxValues[0], 16000);
    EXPECT_EQ(back.stateNames.getCount(), 0);
    EXPECT_EQ(back.defaultValues.getElementCount(1), 2);
    // Group 1 keeps its two elements, but the default values are those of group 0, hence a count
    // of one.
    ASSERT_EQ(back.defaultValues.getDefaultValueCount(), 1);
    EXPECT_EQ(back.defaultValues.getDefaultValues()[0], 440);
    // Storing the loaded copy again covers the fields not checked one by one above.
    EXPECT_EQ(stored(back), bytes);
}

TEST_F(AudioParamInfoTest, StringDescriptionsCarryTheItemKeyBounds)
{
    CAudioParamInfo info;
    describe(info, 1, 1, 0, 0, "Clean,Crunch");
    // Neither text is a number, yet parsing succeeds: for string data the two arguments are
    // ignored and fixed bounds are set.
    ASSERT_EQ(firstLine(info.parseMinMaxValues(CString("unused"), CString("texts"))), "");
    EXPECT_EQ(info.minValues[0], 0);
    EXPECT_EQ(info.maxValues[0], 8388608);
    const Bytes bytes = stored(info);
    ExactReader in(bytes);
    CAudioParamInfo back;
    ASSERT_EQ(firstLine(back.load(in.reader)), "");
    EXPECT_EQ(back.maxValues[0], 8388608);
    // For string data a stored value is a key held as a double, so it is cast to an integer and
    // looked up in the string table. Index 1 is the second default, Crunch.
    const int key = static_cast<int>(back.defaultValues.getDefaultValues()[1]);
    EXPECT_EQ(str(back.defaultValues.getData().getString(key)), "Crunch");
}

TEST_F(AudioParamInfoTest, NonZeroFlagsReadAsTrue)
{
    Bytes bytes = PairDescription;
    // Each integer takes four bytes, so offset 4 begins the second one and offset 8 the third. The
    // flags become 7 and 255, and the load must test for non-zero rather than for 1.
    bytes[4] = 7; // isGlobal
    bytes[8] = 0xFF; // isStorable
    ExactReader in(bytes);
    CAudioParamInfo info;
    ASSERT_EQ(firstLine(info.load(in.reader)), "");
    EXPECT_TRUE(info.isGlobal);
    EXPECT_TRUE(info.isStorable);
}

TEST_F(AudioParamInfoTest, ConverterNamesResolveFromTheSharedRoot)
{
    struct Case {
        std::vector<const char*> names;
        int elementSize;
        std::string message;
    };
    // The first case mixes the path in Lin with one that has no shared:: prefix; both resolve.
    // With too few names the count is reported, as in the fifth case, where one name meets an
    // element size of two.
    const Case cases[] = {
        { { Lin, "audio.paramcvt.pct" }, 2, "" },
        { { "shared::audio.paramcvt.freq" }, 1, "Audio parameter converter 'shared::audio.paramcvt.freq' not found." },
        { { "shared::audio.paramcvt.plain" }, 1, "Audio parameter converter 'shared::audio.paramcvt.plain' not found." },
        { { "" }, 1, "Audio parameter converter '' not found." },
        { { Lin }, 2, "Not enough converters defined 1 (should be 2)." },
        { {}, 1, "Not enough converters defined 0 (should be 1)." },
    };
    for (const Case& c : cases) {
        CAudioParamInfo info;
        info.storageInfo.elementSize = c.elementSize;
        for (const char* name : c.names)
            info.converterNames.add(CString(name));
        const std::vector<std::string> lines = shapeOf(info.parseConverterNames());
        if (c.message.empty()) {
            EXPECT_TRUE(lines.empty());
            // Safe to index because the one case without a message has two components.
            EXPECT_EQ(info.converters[1], converter(Pct));
            continue;
        }
        EXPECT_EQ(lines, (std::vector<std::string>{ c.message, "Sources/Audio/CAudioParamInfo" }));
    }
    // This comes last, since the cases above need the shared tree to resolve their names.
    CObject::SharedObject = nullptr;
    CAudioParamInfo orphan;
    orphan.converterNames.add(CString(Lin));
    EXPECT_EQ(firstLine(orphan.parseConverterNames()), "Audio parameter converter '" + std::string(Lin) + "' not found.")
        << "without a shared tree no converter is found";
}

TEST_F(AudioParamInfoTest, MinimumsAndMaximumsAreReadInDisplayUnits)
{
    struct Case {
        const char* name;
        int elementSize;
        const char* converterPath;
        const char* minimums;
        const char* maximums;
        std::string message;
        std::vector<double> mins;
        std::vector<double> maxs;
    };
    // Bounds are typed as the user sees them: -50 and 150 through the percent converter become
    // -0.5 and 1.5. A minimum above the maximum is accepted, equal ones are not. In the last case
    // both lists are filled although the call fails, so the difference is checked after the values
    // are stored.
    const Case cases[] = {
        { "a falling range", 1, Lin, "10", "0", "", { 10 }, { 0 } },
        { "through the converter", 1, Pct, "-50", "150", "", { -0.5 }, { 1.5 } },
        { "extra pieces ignored", 2, Lin, " 1  2 3", "4 5 6 ", "", { 1, 2 }, { 4, 5 } },
        { "unreadable: the converter's fallback", 1, Lin, "abc", "1", "", { 0 }, { 1 } },
        { "too few maximums", 2, Lin, "0 0", "1", "Not enough maximum values defined 1 (should be 2).", {}, {} },
        { "too few minimums", 2, Lin, "0", "1 1", "Not enough minimum values defined 1 (should be 2).", {}, {} },
        { "equal bounds", 1, Lin, "5", "5", "Zero default min-max values difference detected in element 0.", {}, {} },
        { "equal bounds in component 1", 2, Lin, "0 5", "1 5",
            "Zero default min-max values difference detected in element 1.", { 0, 5 }, { 1, 5 } },
    };
    for (const Case& c : cases) {
        CAudioParamInfo info;
        // Sets up a description of the right element size; its converter names are then replaced
        // by the path of the case.
        describe(info, c.elementSize, 0, 0, 0);
        for (int j = 0; j < c.elementSize; ++j)
            info.converterNames[j] = CString(c.converterPath);
        // Converters left by describe are dropped before the new names are parsed, so the units
        // come from the path of the case alone.
        info.converters.clear();
        ASSERT_EQ(firstLine(info.parseConverterNames()), "");
        const std::vector<std::string> lines =
            shapeOf(info.parseMinMaxValues(CString(c.minimums), CString(c.maximums)));
        if (!c.message.empty())
            EXPECT_EQ(lines, (std::vector<std::string>{ c.message, "Sources/Audio/CAudioParamInfo" })) << c.name;
        else
            EXPECT_TRUE(lines.empty()) << c.name;
        // A case with no expected minimums says nothing about what a refused call leaves in the
        // lists.
        if (c.mins.empty())
            continue;
        EXPECT_EQ(std::vector<double>(info.minValues.begin(), info.minValues.end()), c.mins) << c.name;
        EXPECT_EQ(std::vector<double>(info.maxValues.begin(), info.maxValues.end()), c.maxs) << c.name;
    }
}

struct DamagedDescription {
    const char* name;
    Bytes bytes;
    std::string message;
};

TEST_F(AudioParamInfoTest, DamagedDescriptionsAreRefusedAndLeaveTheKeeperEmpty)
{
    // Builds a description up to the end of its storage layout, with the version and flags valid,
    // so each case can add its own damage behind it.
    auto head = [](int elementSize, int dataType) {
        return ByteTable().ints({ 1, 0, 0, 0 }).text("").text("p").text("").ints({ elementSize, dataType, 0, 0 });
    };
    // Counts are measured against the bytes left. Three states are claimed but the two texts that
    // follow take 10 bytes, five each, while a state needs two texts. In the last case the
    // description has one component and its defaults claim two.
    const DamagedDescription cases[] = {
        { "version 2", ByteTable().ints({ 2, 0, 0, 0 }), "Unsupported data set version 2." },
        { "element size 0", head(0, 0).i32(0), "Invalid element size 0 encountered (allowed: 1 or more)." },
        { "element size 2 for raw data", head(2, 2).i32(0), "Invalid element size 2 encountered (allowed: 1 to 1)." },
        { "components not there", head(100000, 0).text(Lin).f64(0).f64(1),
            "Invalid element size 100000 encountered (only 46 bytes remain)." },
        { "unknown converter", head(1, 0).text("shared::nowhere").f64(0).f64(1),
            "Audio parameter converter 'shared::nowhere' not found." },
        { "negative state count", head(1, 0).text(Lin).f64(0).f64(1).i32(-1),
            "Invalid state count -1 encountered (allowed: 0 or more)." },
        { "states not there", head(1, 0).text(Lin).f64(0).f64(1).i32(3).text("a").text("b"),
            "Invalid state count 3 encountered (only 10 bytes remain)." },
        { "defaults of another shape", head(1, 0).text(Lin).f64(0).f64(1).i32(0).ints({ 1, 2, 0, 0 }),
            "Unsupported storage format (esize=2, dtype=0; should be: esize=1, dtype=0)." },
    };
    for (const DamagedDescription& c : cases) {
        ExactReader in(c.bytes);
        CPtrKeeper<CAudioParamInfo*> keeper;
        // The keeper starts with an object in it, so finding it empty afterwards proves that a
        // failed load drops a description it was given to reuse.
        keeper = new CAudioParamInfo;
        expectRefusal(CAudioParamInfo::createAndLoad(keeper, in.reader), c.message, "Sources/Audio/CAudioParamInfo",
                      c.name);
        EXPECT_TRUE(keeper.isEmpty()) << c.name;
    }
}

TEST_F(AudioParamInfoTest, EveryCutOfAValidDescriptionFails)
{
    // The loop stops one byte short of the full length, which is the one prefix that loads. Length
    // 0 covers an empty stream.
    for (size_t n = 0; n < PairDescription.size(); ++n) {
        ExactReader in(Bytes(PairDescription.begin(), PairDescription.begin() + static_cast<long>(n)));
        CPtrKeeper<CAudioParamInfo*> keeper;
        // EXPECT lets the loop go on after a failure, so one run reports each length that was
        // wrongly accepted.
        EXPECT_NE(firstLine(CAudioParamInfo::createAndLoad(keeper, in.reader)), "") << n;
        EXPECT_TRUE(keeper.isEmpty());
    }
}

} // namespace
} // namespace lumo
