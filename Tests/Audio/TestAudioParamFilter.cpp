// Parameter filters: their definitions' and init's messages, the replay on attach, the
// widening of replacing changes, the two product filters, and what stops a filtered change (an
// undefined parameter, a cycle of filters).
#include "CAudioParamFilterBypassGroupSolo.h"
#include "CAudioParamFilterBypassGroupSoloDef.h"
#include "CAudioParamFilterInvert.h"
#include "CAudioParamFilterInvertDef.h"
#include "CAudioParamInfo.h"
#include "ParamRoadSupport.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace lumo {
namespace {

using namespace paramtest;
// A vector, not an initializer list: the tables keep their cases' attributes alive.
using Attrs = std::vector<std::pair<const char*, const char*>>;

// Converts a name list to standard strings so that it can be compared with a braced list in a
// single expectation.
std::vector<std::string> names(const CStructArray<CString, 32>& list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list.getCount(); ++i)
        out.push_back(str(list[i]));
    return out;
}

// Returns one group's values as a flat vector of elements times components. A group for which the
// storage returns null becomes an empty vector, so a caller sees a size mismatch and not a crash.
std::vector<double> runFilter(const CAudioParamStorage& s, int group)
{
    const double* v = s.getGroupValues(group);
    return v != nullptr ? std::vector<double>(v, v + s.getElementCount(group) * s.getInfo().elementSize)
                        : std::vector<double>();
}

// The mirrored value goes through the automation scale and back, so it is exact only to rounding.
void expectRun(const CAudioParamStorage& storage, int group, const std::vector<double>& expected)
{
    const std::vector<double> actual = runFilter(storage, group);
    // The size is asserted first because the loop indexes both vectors by the actual size. The
    // assertion leaves just this helper, so the calling test carries on after a mismatch.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-12) << "element " << i;
}

// Fixture that adds the two filter definitions to the object tree. A test normally defines its
// parameters with number(), connects them with attach() and then drives the source with set(),
// reading the result from the destination's storage.
class AudioParamFilterTest : public ParamRoadTest {
protected:
    void SetUp() override
    {
        ParamRoadTest::SetUp();
        // The creators have to be registered before define() or addChild() asks for these tags,
        // since the definitions are made by tag. TearDown takes both entries out again because the
        // table is static and outlives the test.
        CObject::Creators[CString(InvertTag)] =
            CObject::CObjectCreator{ &CAudioParamFilterInvertDef::create, &CObject::DefHandlers };
        CObject::Creators[CString(SoloTag)] =
            CObject::CObjectCreator{ &CAudioParamFilterBypassGroupSoloDef::create, &CObject::DefHandlers };
        // The definitions hang under a folder called defs in the shared tree, which is why the
        // error position lines end in names such as defs.bad0.
        defs = addInitialised(CObject::SharedObject.get(), "test:folder", "defs", {});
    }
    void TearDown() override
    {
        // Destroying a filter detaches it from its parameters, so the filters go before the base
        // class tears down its part. The descriptions in infos stay until the fixture itself is
        // destroyed.
        filters.clear();
        CObject::Creators.erase(CString(InvertTag));
        CObject::Creators.erase(CString(SoloTag));
        ParamRoadTest::TearDown();
    }

    // Creates a definition under a fresh name and initialises it with the attributes given.
    // Returns null when nothing was made or the object is of another type; a creation error is
    // also recorded as a test failure.
    const CAudioParamFilterDef* define(const char* tag, Attrs attrs)
    {
        CObject* made = nullptr;
        // The counter is shared with the hand-made children in the message test, so names do not
        // collide within one folder.
        const std::string name = "def" + std::to_string(serial++);
        CObject::CAttributeMap map;
        for (const auto& [key, value] : attrs)
            map[CString(key)] = CString(value);
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns a pointer.
        EXPECT_EQ(firstLine(defs->createChild(made, CString(tag), CString(name.c_str()), false, nullptr, &map)), "");
        return dynamic_cast<const CAudioParamFilterDef*>(made);
    }

    // A filter made, initialised and attached as the node that holds its definition does; kept
    // until the test ends.
    CAudioParamFilter* attach(const char* tag, Attrs attrs)
    {
        const CAudioParamFilterDef* def = define(tag, attrs);
        if (def == nullptr)
            return nullptr;
        std::unique_ptr<CAudioParamFilter> filter(def->createParamFilter());
        // The names come from the definition's own split lists, and init has to succeed before
        // attach, which replays the current source values into the destinations.
        EXPECT_EQ(firstLine(filter->init(def, collector, def->srcNames, def->dstNames)), "");
        filter->attach();
        // Ownership moves into the vector, so the raw pointer returned stays valid until filters
        // is cleared, by a test or by TearDown.
        filters.push_back(std::move(filter));
        return filters.back().get();
    }

    // A numeric parameter of the linear converter over lo ... hi.
    CAudioParam* number(const char* name, double lo, double hi, const char* defValues)
    {
        // Each description is allocated on its own, so its address stays the same when the vector
        // grows with later parameters.
        infos.push_back(std::make_unique<CAudioParamInfo>());
        describe(*infos.back(), 1, 0, lo, hi, defValues);
        return defined(name, *infos.back());
    }

    void set(CAudioParam* param, int group, int offset, const std::vector<double>& values, bool replacing = false)
    {
        // The change is built with the parameter's own storage layout, so the element size and
        // data type match, and goes in through setElements, the path on which attached filters are
        // run.
        param->setElements(change(param->getInfo()->storageInfo, group, offset, values, replacing), nullptr,
                           CAudioParamDist(nullptr, nullptr, true));
    }

    static constexpr const char* InvertTag = "audio:param-filter-invert";
    static constexpr const char* SoloTag = "audio:param-filter-bypass-group-solo";
    CObject* defs = nullptr;
    int serial = 0;
    std::vector<std::unique_ptr<CAudioParamInfo>> infos;
    std::vector<std::unique_ptr<CAudioParamFilter>> filters;
};

TEST_F(AudioParamFilterTest, DefinitionMessagesCarryTheFullName)
{
    // The second and fourth cases set an attribute that holds nothing but commas: it is present,
    // yet splits into no names and is refused like an absent one.
    const std::pair<Attrs, std::string> cases[] = {
        { { { "dst", "b" } }, "No source parameters defined." },
        { { { "src", ",," }, { "dst", "b" } }, "No source parameters defined." },
        { { { "src", "a" } }, "No destination parameters defined." },
        { { { "src", "a" }, { "dst", "," } }, "No destination parameters defined." },
    };
    for (const auto& [attrs, message] : cases) {
        const std::string name = "bad" + std::to_string(serial++);
        CObject* child = nullptr;
        // The child is added without being initialised, so the attributes can be set one by one
        // and init called by hand, which gives the test the whole error chain to read.
        ASSERT_EQ(firstLine(defs->addChild(child, CString(InvertTag), CString(name.c_str()), false)), "");
        for (const auto& [key, value] : attrs)
            child->setAttribute(CString(key), CString(value), false);
        const std::vector<std::string> lines = streamtest::allLines(child->init());
        ASSERT_GE(lines.size(), 2u) << name;
        EXPECT_EQ(lines[0], message) << name;
        // rfind with position 0 tests for a prefix. The line number after it is left out of the
        // comparison, so edits to the source do not break the test.
        EXPECT_EQ(lines.back().rfind("Sources/Audio/CAudioParamFilterDef( ", 0), 0u) << lines.back();
        // Compares everything from the closing bracket on, for example " ) // defs.bad0", so
        // nothing may follow the full name.
        EXPECT_EQ(lines.back().substr(lines.back().find(" ) ")), " ) // defs." + name);
    }

    // Leading, doubled and trailing commas produce no empty names: ",a,,b," gives just a and b.
    const CAudioParamFilterDef* def = define(SoloTag, { { "src", ",a,,b," }, { "dst", "c" } });
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(names(def->srcNames), (std::vector<std::string>{ "a", "b" }));
    EXPECT_EQ(names(def->dstNames), (std::vector<std::string>{ "c" }));
    std::unique_ptr<CAudioParamFilter> made(def->createParamFilter());
    EXPECT_NE(dynamic_cast<CAudioParamFilterBypassGroupSolo*>(made.get()), nullptr);
}

TEST_F(AudioParamFilterTest, InitChecksCountsInOrderWithoutAName)
{
    const std::string ten = "s0,s1,s2,s3,s4,s5,s6,s7,s8,s9";
    const std::string nine = "s0,s1,s2,s3,s4,s5,s6,s7,s8";
    struct Case {
        std::string src, dst, message;
    };
    // The first case has both a surplus of sources and no destinations, and the source message
    // wins, so sources are checked first. Nine names on each side is the largest count accepted;
    // ten is refused.
    const Case cases[] = {
        { ten, "", "Too many source parameters 10 defined in the param filter." },
        { "a", "", "Not enough destination parameters 0 defined in the param filter (required 1)." },
        { "a", ten, "Too many destination parameters 10 defined in the param filter." },
        { nine, nine, "" },
    };
    // One definition serves each case, because init counts the lists passed to it and not the
    // names in the definition.
    const CAudioParamFilterDef* def = define(InvertTag, { { "src", "x" }, { "dst", "y" } });
    for (const Case& c : cases) {
        CStructArray<CString, 32> src, dst;
        CString(c.src.c_str()).split(src, ',', true, true);
        CString(c.dst.c_str()).split(dst, ',', true, true);
        CAudioParamFilterInvert filter;
        const long error = filter.init(def, collector, src, dst);
        if (c.message.empty()) {
            EXPECT_EQ(firstLine(error), "");
            EXPECT_EQ(filter.getSrcParams().getCount(), 9);
            // The last of the nine is compared by address: init must have stored the very
            // parameter the collector returns for that name, in list order.
            EXPECT_EQ(filter.getSrcParams()[8], collector->getParam(CString("s8")));
            continue;
        }
        const std::vector<std::string> lines = streamtest::allLines(error);
        ASSERT_GE(lines.size(), 2u) << c.message;
        EXPECT_EQ(lines[0], c.message);
        // The subclass adds its own position line; neither names an object.
        EXPECT_EQ(lines[1].rfind("Sources/Audio/CAudioParamFilter( ", 0), 0u) << lines[1];
        EXPECT_EQ(lines.back().rfind("Sources/Audio/ParamFilters/CAudioParamFilterInvert( ", 0), 0u) << lines.back();
        // Name suffixes start with " // ", so their absence in each line shows that init reports
        // its position without naming an object.
        for (const std::string& line : lines)
            EXPECT_EQ(line.find(" // "), std::string::npos) << line;
    }
    // A source count below the requirement, through a filter that needs more than it is given.
    CAudioParamFilterBypassGroupSolo solo;
    // Both lists are empty here, and again it is the source count that gets reported.
    EXPECT_EQ(firstLine(solo.init(def, collector, CStructArray<CString, 32>(), CStructArray<CString, 32>())),
              "Not enough source parameters 0 defined in the param filter (required 1).");
}

TEST_F(AudioParamFilterTest, InitResolvesNamesThroughRemaps)
{
    // The remap has to be in place before init, since init is where names are turned into
    // parameters.
    collector->addParamNameRemap(CString("plugin.node.gain"), CString("plugin.eq.gain"));
    const CAudioParamFilterDef* def = define(InvertTag, { { "src", "plugin.node.gain" }, { "dst", "plugin.inv" } });
    CAudioParamFilterInvert filter;
    ASSERT_EQ(firstLine(filter.init(def, collector, def->srcNames, def->dstNames)), "");
    // Addresses are compared, so the filter must hold the remapped parameter itself. The
    // destination has no remap and resolves under its own name.
    EXPECT_EQ(filter.getSrcParams()[0], collector->getParam(CString("plugin.eq.gain")));
    EXPECT_EQ(filter.getDstParams()[0], collector->getParam(CString("plugin.inv")));
    // Without the is-division attribute the filter mirrors instead of dividing.
    EXPECT_FALSE(filter.isDivision);
}

TEST_F(AudioParamFilterTest, InvertMirrorsWithinTheSourceRange)
{
    // With bounds of -15 and 15 mirroring is a change of sign. For 12 the linear scale gives (12 +
    // 15) / 30 = 0.9, mirrored 0.1, and -15 + 0.1 * 30 = -12.
    CAudioParam* gain = number("plugin.gain", -15, 15, "6");
    CAudioParam* inv = number("plugin.inv", -15, 15, "0");
    attach(InvertTag, { { "src", "plugin.gain" }, { "dst", "plugin.inv" } });
    // Attaching sets the destination at once, audio copy included.
    expectRun(inv->getStorage(), 0, { -6 });
    expectRun(inv->getAudioStorage(), 0, { -6 });
    set(gain, 0, 0, { 12, -3 });
    // The source run grew from one element to two, and the destination run grew with it.
    expectRun(inv->getStorage(), 0, { -12, 3 });
    set(gain, 1, 0, { 15 });
    expectRun(inv->getStorage(), 1, { -15 });
    // The change to group 1 was filtered into group 1 alone; group 0 still holds its earlier
    // result.
    expectRun(inv->getStorage(), 0, { -12, 3 });
}

TEST_F(AudioParamFilterTest, DivisionLeavesTheOldValueWhereTheReciprocalIsNotFinite)
{
    CAudioParam* ratio = number("plugin.ratio", -10, 10, "4");
    // The wide range leaves room for large reciprocals, so what holds a value back in the steps
    // below is that it is not finite.
    CAudioParam* inv = number("plugin.inv", -1e300, 1e300, "0");
    CAudioParamFilter* filter =
        attach(InvertTag, { { "src", "plugin.ratio" }, { "dst", "plugin.inv" }, { "is-division", "true" } });
    ASSERT_TRUE(dynamic_cast<CAudioParamFilterInvert*>(filter)->isDivision);
    expectRun(inv->getStorage(), 0, { 0.25 });
    // The order matters, since the first three steps expect the 0.25 left by the default 4. 1e-310
    // is not zero, but its reciprocal, 1e310, exceeds the largest double and becomes infinite;
    // -0.0 gives minus infinity. The last two steps show that division resumes.
    const std::pair<double, double> steps[] = { { 0.0, 0.25 }, { 1e-310, 0.25 }, { -0.0, 0.25 }, { 2.0, 0.5 },
                                                { -8.0, -0.125 } };
    for (const auto& [value, expected] : steps) {
        set(ratio, 0, 0, { value });
        {
        SCOPED_TRACE(::testing::Message() << value);
        expectRun(inv->getStorage(), 0, { expected });
        }
    }
}

TEST_F(AudioParamFilterTest, ReplacingChangeIsWidenedToTheLongestSourceRun)
{
    CAudioParam* gain = number("plugin.gain", -15, 15, "1,2,3,4,5");
    CAudioParam* inv = number("plugin.inv", -15, 15, "0");
    CAudioParamFilter* filter = attach(InvertTag, { { "src", "plugin.gain" }, { "dst", "plugin.inv" } });
    expectRun(inv->getStorage(), 0, { -1, -2, -3, -4, -5 });

    // The listener is created after attach, so the replay is not among the changes it records.
    RecordListener heard(inv);
    const std::vector<double> one{ 1 };
    struct Case {
        int offset;
        bool replacing;
        // What the destination hears: beyond its runFilter, the gap before the offset is filled.
        int heardOffset, count;
    };
    // The source run has five elements. A replacing change of one value at offset 0 is heard as
    // five, and at offset 2 as 5 - 2 = 3; a plain change stays at one. Offset 7 lies past the run,
    // so elements 5 and 6 are filled as well and three are heard from 5.
    for (const Case& c : { Case{ 0, true, 0, 5 }, Case{ 2, true, 2, 3 }, Case{ 0, false, 0, 1 }, Case{ 7, true, 5, 3 } }) {
        heard.heard.clear();
        CAudioParamSync sync(gain, nullptr);
        // filterChange is called directly, so the source storage itself is not altered. The change
        // says which elements to work out, while their values are read from the source.
        filter->filterChange(sync, change(gain->getInfo()->storageInfo, 0, c.offset, one, c.replacing),
                             CAudioParamDist());
        ASSERT_EQ(heard.heard.size(), 1u) << c.offset;
        EXPECT_EQ(heard.heard[0].offset, c.heardOffset);
        EXPECT_EQ(heard.heard[0].count, c.count) << c.offset;
        EXPECT_EQ(heard.heard[0].replacing, c.replacing);
    }
    // Element 2 is still -3 although the change at offset 2 carried a 1, which shows that values
    // come from the source storage. Elements 5 to 7 have no source element and take the source's
    // first default 1, mirrored to -1.
    expectRun(inv->getStorage(), 0, { -1, -2, -3, -4, -5, -1, -1, -1 });
}

TEST_F(AudioParamFilterTest, FurtherDestinationsKeepTheirValues)
{
    CAudioParam* gain = number("plugin.gain", -15, 15, "3");
    CAudioParam* first = number("plugin.first", -15, 15, "0");
    CAudioParam* second = number("plugin.second", -15, 15, "7,8");
    attach(InvertTag, { { "src", "plugin.gain" }, { "dst", "plugin.first,plugin.second" } });
    // The replayed redefinition gave the second destination its own first value as defaults.
    expectRun(second->getStorage(), 0, { 7 });
    EXPECT_EQ(second->getStorage().getDefaultValueCount(), 1);
    set(second, 0, 0, { 9, 8 }, true);
    set(gain, 0, 0, { 5, 6, 4 }, true);
    // The first destination takes the mirrored source values; the check after it covers the
    // second, which has two elements of its own for a run of three.
    expectRun(first->getStorage(), 0, { -5, -6, -4 });
    // Its elements where it has them, else its first default.
    expectRun(second->getStorage(), 0, { 9, 8, 7 });
}

TEST_F(AudioParamFilterTest, BypassFollowsTheFirstSoloValueOfEveryGroup)
{
    CAudioParam* solo = number("plugin.solo", 0, 1, "0");
    CAudioParam* bypass = number("plugin.bypass", 0, 1, "0");
    attach(SoloTag, { { "src", "plugin.solo" }, { "dst", "plugin.bypass" } });
    // Attaching alone turns the bypass on, since no group is soloed yet.
    expectRun(bypass->getStorage(), 0, { 1 });
    expectRun(bypass->getAudioStorage(), 0, { 1 });
    struct Case {
        std::vector<double> groups;
        double bypassed;
    };
    // One soloed group is enough to lift the bypass, whichever group it is. A value of 0.5 already
    // counts as soloed and 0.49 does not.
    const Case cases[] = { { { 0, 0, 0 }, 1.0 }, { { 0, 1, 0 }, 0.0 }, { { 0, 0, 0.5 }, 0.0 },
                           { { 0.49, 0, 0 }, 1.0 }, { { 1, 1, 1 }, 0.0 } };
    for (const Case& c : cases) {
        // The groups are set one after another, so the filter runs three times per case and passes
        // through mixtures of old and new values. The result is read after the last one.
        for (int g = 0; g < 3; ++g)
            set(solo, g, 0, { c.groups[g] }, true);
        SCOPED_TRACE(::testing::Message() << c.groups[0] << " " << c.groups[1] << " " << c.groups[2]);
        expectRun(bypass->getStorage(), 0, { c.bypassed });
    }
    // Only the first element of a runFilter counts.
    set(solo, 0, 0, { 0, 1 }, true);
    set(solo, 1, 0, { 0 }, true);
    set(solo, 2, 0, { 0 }, true);
    // Group 0 holds 0 and 1, but its second element is ignored, so the bypass is on.
    expectRun(bypass->getStorage(), 0, { 1 });
}

TEST_F(AudioParamFilterTest, UndefinedParametersLeaveTheDestinationsAlone)
{
    CAudioParam* inv = number("plugin.inv", -15, 15, "2");
    // The source has not been defined at this point, so the replay on attach changes nothing and
    // the destination keeps its 2.
    attach(InvertTag, { { "src", "plugin.gain" }, { "dst", "plugin.inv" } });
    expectRun(inv->getStorage(), 0, { 2 });
    // Defining the source later is a change of its own, filtered like any other.
    CAudioParam* gain = number("plugin.gain", -15, 15, "6");
    expectRun(inv->getStorage(), 0, { -6 });
    set(gain, 0, 0, { 3 });
    expectRun(inv->getStorage(), 0, { -3 });

    // An undefined destination stops the change too.
    CAudioParam* gain2 = number("plugin.gain2", -15, 15, "4");
    attach(InvertTag, { { "src", "plugin.gain2" }, { "dst", "plugin.nothing" } });
    set(gain2, 0, 0, { 5 });
    // getParam returns an object even for a name that no one has defined, so isDefined is what
    // tells whether the filter wrote to it.
    EXPECT_FALSE(collector->getParam(CString("plugin.nothing"))->getStorage().isDefined());
    // The source keeps its new value: stopping the filter does not undo the change that triggered
    // it.
    expectRun(gain2->getStorage(), 0, { 5 });
}

TEST_F(AudioParamFilterTest, DestinationKeepsItsValueWhenTheFilterGoes)
{
    CAudioParam* gain = number("plugin.gain", -15, 15, "1");
    CAudioParam* inv = number("plugin.inv", -15, 15, "0");
    {
        CAudioParamFilter* filter = attach(InvertTag, { { "src", "plugin.gain" }, { "dst", "plugin.inv" } });
        EXPECT_TRUE(filter->isAttached());
        // Listening starts after attach, so the single change expected below is the one made by
        // set and not the replay.
        RecordListener heard(inv);
        set(gain, 0, 0, { 2 });
        ASSERT_EQ(heard.heard.size(), 1u);
        EXPECT_EQ(heard.heard[0].values, (std::vector<double>{ -2 }));
        // Clearing the vector destroys the filter, so the pointer above must not be used after
        // this line.
        filters.clear();
    }
    // Destroyed: detached from the source, the destination keeps its last value.
    set(gain, 0, 0, { 9 });
    // The source moved to 9, which would have given -9 through a live filter.
    expectRun(inv->getStorage(), 0, { -2 });
}

TEST_F(AudioParamFilterTest, CycleOfFiltersEnds)
{
    CAudioParam* a = number("plugin.a", -15, 15, "1");
    CAudioParam* b = number("plugin.b", -15, 15, "0");
    attach(InvertTag, { { "src", "plugin.a" }, { "dst", "plugin.b" } });
    // This second attach closes the loop. The replays leave a at 1 and b at -1, so both filters
    // agree before the change below.
    attach(InvertTag, { { "src", "plugin.b" }, { "dst", "plugin.a" } });
    set(a, 0, 0, { 4 });
    // a sets b to -4, which mirrors back into a as 4; the first filter is not runFilter again.
    expectRun(b->getStorage(), 0, { -4 });
    expectRun(a->getStorage(), 0, { 4 });
    // A filter onto its own source ends too: the value it set is not filtered again.
    CAudioParam* self = number("plugin.self", -15, 15, "3");
    attach(InvertTag, { { "src", "plugin.self" }, { "dst", "plugin.self" } });
    set(self, 0, 0, { 5 });
    // One pass turns 5 into -5; a second pass would have turned it back into 5.
    expectRun(self->getStorage(), 0, { -5 });
}

} // namespace
} // namespace lumo
