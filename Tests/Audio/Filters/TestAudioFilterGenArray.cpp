// Generator arrays and serial generators: the product's compiled fixture, row building, stage
// values, and the errors of resolving "fltgen".
#include "CTarget.h"
#include "FilterTestSupport.h"

namespace lumo::filtertest {
namespace {

// Exercises generators that are built from other generators: arrays that pick one by row index,
// and serial generators that run several stages into one stack. Items look up their target by the
// path in "fltgen" during their own init, and the parent then collects them in initChilds. One
// group of tests runs against the fixture tree loaded from "filters.xml", the other builds small
// trees by hand. The results are judged by comparing pointers, section counts, error lines or
// coefficients with those of a direct design.
constexpr double GenArrayFs = 48000.0;

class GenArrayTest : public FilterTreeTest {
protected:
    // The base set-up has to run first, since the objects below are added to its tree. Both
    // generators take Q from the gain, so freq and gain alone shape their sections. "gens" is a
    // plain object that serves as a target of the wrong class and as a parent that is no array.
    void SetUp() override
    {
        FilterTreeTest::SetUp();
        gens = add(shared, "core:object", "gens");
        lp = make<CAudioFilterRBJGen>("audio:fltgen-rbj", {{"type", "0"}, {"is-gain-q", "true"}});
        hp = make<CAudioFilterRBJGen>("audio:fltgen-rbj", {{"type", "1"}, {"is-gain-q", "true"}});
    }

    // Initialises the children in order, then the parent's initChilds; the errors of the
    // children's init, one per child (0 for success).
    std::vector<long> build(CObject* parent, long& parentError)
    {
        // The order matters: an item finds its generator in its own init, and the parent can only
        // use that result afterwards. Errors are returned, not asserted, so each test decides what
        // it expects.
        std::vector<long> errors;
        for (int i = 0; i < parent->getChilds().getCount(); ++i)
            errors.push_back(parent->getChilds()[i]->init());
        parentError = parent->initChilds();
        return errors;
    }

    // Turns an object's full name into the absolute form that "fltgen" expects: "gens" becomes
    // "shared::gens".
    std::string path(const CObject* gen) const { return "shared::" + str(gen->getFullName()); }

    CObject* gens = nullptr;
    CAudioFilterRBJGen* lp = nullptr;
    CAudioFilterRBJGen* hp = nullptr;
};

// ---- The product's fixture ----

using FixtureTest = ProductFiltersTest;

// Loads the fixture tree and walks it by name, by row and by design, so a misspelt reference or a
// wrong attribute in the data shows up here.
TEST_F(FixtureTest, LoadsWithoutALogLineAndResolvesEveryRow)
{
    // The loader reports its time; nothing else is written.
    for (const std::string& line : console.lines)
        EXPECT_EQ(line.rfind("loadXMLData \"filters.xml\" init time:", 0), 0u) << line;
    const char* names[] = {"bypass",     "lp1",        "hp1g",         "lp2_rbj",           "hp2_rbj",
                           "ls_rbj",     "ls_rbj2",    "hs_rbj",       "hs_rbj2",           "lp2_rbj_gq",
                           "hp2_rbj_gq", "peak_magnusB", "bp2_magnusB", "peak_magnusB_fixed", "bp2_magnusB_fixed",
                           "lp4_lr_gq",  "hp4_lr_gq"};
    for (const char* name : names)
        EXPECT_NE(generator(("audio.flt." + std::string(name)).c_str()), nullptr) << name;
    // Spot checks that the flags and types written in the data arrive in the generator objects.
    EXPECT_TRUE(find<CAudioFilterRBJGen>("audio.flt.hs_rbj2")->isType2);
    EXPECT_TRUE(find<CAudioFilterRBJGen>("audio.flt.hp2_rbj_gq")->isGainQ);
    EXPECT_EQ(find<CAudioFilterMagnusGen>("audio.flt.bp2_magnusB")->type, 4);

    const auto* stdArray = find<CAudioFilterGenArray>("audio.fltarray.std");
    ASSERT_NE(stdArray, nullptr);
    // The order is part of the check, because users address these filters by row number.
    const char* stdRows[] = {"bypass", "peak_magnusB", "ls_rbj", "hs_rbj", "lp2_rbj", "hp2_rbj"};
    ASSERT_EQ(stdArray->getRowCount(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(stdArray->getFilterGenerator(i), generator(("audio.flt." + std::string(stdRows[i])).c_str())) << i;

    // Each "drvfilters" row designs its number of sections (the 24 dB rows two).
    const auto* drv = find<CAudioFilterGenArray>("audio.drvfilters");
    ASSERT_NE(drv, nullptr);
    // Row 0 adds nothing, and rows 8 and 9 are the cascades of two sections.
    const int sections[] = {0, 1, 1, 1, 1, 1, 1, 1, 2, 2, 1};
    ASSERT_EQ(drv->getRowCount(), 11);
    // All three values are supplied, so no row can come out empty for lack of one.
    Values v{{"freq", 1000.0}, {"gain", 0.5}, {"bw", 1.0}};
    // Without a context the sections would carry no descriptor, and the check for non-null below
    // would fail.
    CDCDAWContext context;
    for (int i = 0; i < 11; ++i) {
        const CAudioFilterGen* gen = drv->getFilterGenerator(i);
        ASSERT_NE(gen, nullptr) << i;
        CAudioFilterStack stack;
        gen->generate(stack, GenArrayFs, v.params, &context);
        EXPECT_EQ(stack.getCount(), sections[i]) << "row " << i;
        for (int s = 0; s < stack.getCount(); ++s)
            EXPECT_NE(stack[s].filterDescr, nullptr);
    }
    // An index on either side of the rows gives null, not an error.
    EXPECT_EQ(drv->getFilterGenerator(-1), nullptr);
    EXPECT_EQ(drv->getFilterGenerator(11), nullptr);
}

TEST_F(FixtureTest, LinkwitzRileyRowsUseTheSquareRootOfTheGainAsQ)
{
    // The cascade gets 0.5 and each of its stages designs with sqrt(0.5) = 0.70711, the gain that
    // the single filter is given directly.
    Values v{{"freq", 1000.0}, {"gain", 0.5}, {"bw", 1.0}};
    Values butterworth{{"freq", 1000.0}, {"gain", 0.7071067811865476}, {"bw", 1.0}};
    for (const char* pair : {"lp", "hp"}) {
        CAudioFilterStack cascade, single;
        generator(("audio.flt." + std::string(pair) + "4_lr_gq").c_str())->generate(cascade, GenArrayFs, v.params, nullptr);
        generator(("audio.flt." + std::string(pair) + "2_rbj_gq").c_str())->generate(single, GenArrayFs, butterworth.params, nullptr);
        ASSERT_EQ(cascade.getCount(), 2);
        ASSERT_EQ(single.getCount(), 1);
        // Both stages must equal the single filter bit for bit, which also shows that the second
        // stage does not take the root of an already rooted gain.
        for (int s = 0; s < 2; ++s) {
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(cascade[s].numCoeffs[k], single[0].numCoeffs[k]) << pair;
            for (int k = 0; k < 2; ++k)
                EXPECT_EQ(cascade[s].denCoeffs[k], single[0].denCoeffs[k]) << pair;
        }
    }
    // The low-pass and the high-pass of one frequency sum to unit magnitude.
    CAudioFilterStack low, high;
    generator("audio.flt.lp4_lr_gq")->generate(low, GenArrayFs, v.params, nullptr);
    generator("audio.flt.hp4_lr_gq")->generate(high, GenArrayFs, v.params, nullptr);
    // The complex responses are added before the magnitude is taken, because the phases of the two
    // halves decide whether they add up to 1.
    for (double f : logFrequencies(GenArrayFs))
        EXPECT_NEAR(std::abs(response(low, f, GenArrayFs) + response(high, f, GenArrayFs)), 1.0, 1e-9) << f;
    // Two stages of -3.01 dB each give -6.02 dB at the crossover frequency.
    EXPECT_NEAR(responseDB(low, 1000.0, GenArrayFs), -6.0206, 1e-3);
}

TEST_F(FixtureTest, FixedPeakingNarrowsTheBandwidth)
{
    Values v{{"freq", 2000.0}, {"gain", 2.0}, {"bw", 1.2}};
    // The expected width is 1.2 * 0.924825 = 1.10979 octaves, passed straight to the plain
    // generator; the fixed one has to apply the factor on its own.
    Values narrowed{{"freq", 2000.0}, {"gain", 2.0}, {"bw", 1.2 * 0.924825}};
    for (const char* name : {"peak_magnusB", "bp2_magnusB"}) {
        CAudioFilterStack fixed, direct;
        generator(("audio.flt." + std::string(name) + "_fixed").c_str())->generate(fixed, GenArrayFs, v.params, nullptr);
        generator(("audio.flt." + std::string(name)).c_str())->generate(direct, GenArrayFs, narrowed.params, nullptr);
        ASSERT_EQ(fixed.getCount(), 1);
        ASSERT_EQ(direct.getCount(), 1);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(fixed[0].numCoeffs[k], direct[0].numCoeffs[k]) << name;
    }
}

// Generators append to the stack they are given and leave earlier sections alone. One stack is
// therefore passed through three generators in turn.
TEST_F(FixtureTest, BypassAppendsNothingAfterExistingSections)
{
    Values v{{"freq", 1000.0}, {"gain", 2.0}, {"bw", 1.0}};
    CAudioFilterStack stack;
    generator("audio.flt.ls_rbj")->generate(stack, GenArrayFs, v.params, nullptr);
    ASSERT_EQ(stack.getCount(), 1);
    // Kept to show that the later calls do not modify the first section.
    const double first = stack[0].numCoeffs[0];
    generator("audio.flt.bypass")->generate(stack, GenArrayFs, v.params, nullptr);
    EXPECT_EQ(stack.getCount(), 1);
    generator("audio.flt.hp1g")->generate(stack, GenArrayFs, v.params, nullptr);
    ASSERT_EQ(stack.getCount(), 2);
    EXPECT_EQ(stack[0].numCoeffs[0], first);
    // Two numerator coefficients mark the new section as first order; a biquad has three.
    EXPECT_EQ(stack[1].numCoeffs.getCount(), 2);

    // No "freq": no designer of the fixture appends anything.
    Values noFreq{{"gain", 2.0}, {"bw", 1.0}};
    const auto* drv = find<CAudioFilterGenArray>("audio.drvfilters");
    // A missing frequency has to silence each row, including the cascades that adjust the values
    // before passing them on.
    for (int i = 0; i < drv->getRowCount(); ++i) {
        CAudioFilterStack none;
        drv->getFilterGenerator(i)->generate(none, GenArrayFs, noFreq.params, nullptr);
        EXPECT_EQ(none.getCount(), 0) << i;
    }
}

TEST_F(FixtureTest, UsersBindToAnArrayByName)
{
    // A display-like holder: "gen-array" warns when nothing is found, "gen-array-points" not.
    CObject* holder = add(shared, "core:object", "display",
                          {{"gen-array", "shared::audio.drvfilters"}, {"gen-array-points", "shared::audio.flt.lp1"}});
    CTarget<CAudioFilterGenArray*> genArray, points;
    // Both targets read their path from an attribute of the holder. They differ in what happens
    // when the lookup fails: bindRequired writes a warning, bind stays quiet.
    genArray.bindRequired(holder, CString(), CString(), nullptr, CString("gen-array"));
    points.bind(holder, CString(), CString(), nullptr, CString("gen-array-points"));
    // Cleared so that only lines written by the lookups below are counted.
    console.lines.clear();
    EXPECT_EQ(genArray.get(), find<CAudioFilterGenArray>("audio.drvfilters"));
    EXPECT_EQ(points.get(), nullptr); // a generator, not an array
    EXPECT_TRUE(console.lines.empty());

    // Changing the attribute after a successful lookup must take effect, so the binding may not
    // hold on to the object it found before.
    holder->setAttribute(CString("gen-array"), CString("shared::audio.none"), true);
    EXPECT_EQ(genArray.get(), nullptr);
    // The warning takes two lines, the first naming the path and the attribute, the second the
    // owner.
    ASSERT_EQ(console.lines.size(), 2u);
    EXPECT_NE(console.lines[0].find("Target object not found: shared::audio.none (attr: gen-array)"), std::string::npos)
        << console.lines[0];
    EXPECT_NE(console.lines[1].find("Owner: display"), std::string::npos) << console.lines[1];
}

// ---- Rows ----

TEST_F(GenArrayTest, RowsByIndexTheLaterDuplicateWinning)
{
    // The items cover a gap, a duplicate, a negative index and a child of another class. None of
    // them is an error; they only affect which rows exist.
    auto* array = add<CAudioFilterGenArray>(shared, "audio:fltgen-array", "array");
    add(array, "audio:fltgen-array-item", "a", {{"index", "1"}, {"fltgen", path(lp).c_str()}});
    add(array, "audio:fltgen-array-item", "b", {{"index", "3"}, {"fltgen", path(lp).c_str()}});
    // Same index as "a" but with the other generator, so row 1 reveals which of the two was kept.
    add(array, "audio:fltgen-array-item", "c", {{"index", "1"}, {"fltgen", path(hp).c_str()}});
    add(array, "audio:fltgen-array-item", "d", {{"index", "-2"}, {"fltgen", path(hp).c_str()}});
    // Its index of 0 must not create a row, because the object is not an array item.
    add(array, "core:object", "other", {{"index", "0"}});
    long parentError = 0;
    for (long e : build(array, parentError))
        EXPECT_EQ(e, 0);
    EXPECT_EQ(parentError, 0);
    // The count is the highest index plus one, 3 + 1 = 4, not the number of items.
    ASSERT_EQ(array->getRowCount(), 4);
    EXPECT_EQ(array->getFilterGenerator(1), hp);
    EXPECT_EQ(array->getFilterGenerator(3), lp);
    EXPECT_EQ(array->getFilterGenerator(0), nullptr);
    EXPECT_EQ(array->getFilterGenerator(2), nullptr); // between two declared rows
    EXPECT_EQ(array->getFilterGenerator(4), nullptr);
    EXPECT_EQ(array->getFilterGenerator(-1), nullptr);
}

TEST_F(GenArrayTest, ResolvingFltgenFails)
{
    auto* array = add<CAudioFilterGenArray>(shared, "audio:fltgen-array", "array");
    auto* serial = add<CAudioFilterSerialGen>(shared, "audio:fltgen-serial", "serial");
    struct Case {
        const char* what;
        const char* value;
        std::string message;
    };
    const std::string target = "shared::gens";
    const Case cases[] = {
        {"empty", "", "Object name attribute 'fltgen' cannot be empty."},
        {"missing", "shared::gens.none", "Name attribute 'fltgen' refers to a non-existent object 'shared::gens.none' ('gens.none')"},
        {"wrong class", "shared::gens", "Name attribute 'fltgen' refers to object 'shared::gens' ('gens') of incompatible type."},
    };
    for (const Case& c : cases) {
        // Array items and serial stages go through the same cases, since both resolve "fltgen" and
        // should report the same message.
        for (CObject* parent : {static_cast<CObject*>(array), static_cast<CObject*>(serial)}) {
            const bool inArray = parent == array;
            const char* tag = inArray ? "audio:fltgen-array-item" : "audio:fltgen-serial-item";
            // One attribute list serves both classes: "index" matters to the array item and
            // "adjust" to the serial stage. Both are set so the checks below can tell that they
            // were not read.
            CObject* item = add(parent, tag, "item", {{"index", "2"}, {"fltgen", c.value}, {"adjust", "2"}});
            const std::vector<std::string> lines = testsupport::positionless(errorLines(item->init()));
            // The lines are the message, the position in CObject where the lookup failed, and the
            // position in the item's class with the item's full name.
            ASSERT_EQ(lines.size(), 3u) << c.what;
            EXPECT_EQ(lines[0], c.message) << c.what;
            EXPECT_EQ(lines[1].rfind("Sources/Core/CObject( n )", 0), 0u) << lines[1];
            const std::string file = inArray ? "CAudioFilterGenArray" : "CAudioFilterSerialGen";
            EXPECT_EQ(lines[2], "Sources/Audio/Filters/" + file + "( n ) // " + str(item->getFullName()));
            if (inArray) {
                EXPECT_EQ(dynamic_cast<CAudioFilterGenArrayItem*>(item)->generator, nullptr);
                EXPECT_EQ(dynamic_cast<CAudioFilterGenArrayItem*>(item)->index, 0); // not read
            } else {
                // The list is still empty although "adjust" was given, so the stage stopped before
                // parsing it.
                EXPECT_EQ(dynamic_cast<CAudioFilterSerialGenItem*>(item)->adjust.getCount(), 0);
            }
            item->release();
        }
    }

    // An array item needs an array parent; a serial stage does not check its parent.
    CObject* loose = add(gens, "audio:fltgen-array-item", "loose", {{"fltgen", path(lp).c_str()}});
    // The path is valid here, so the failure comes from the parent alone. There are only two
    // lines, as no CObject position is involved.
    const std::vector<std::string> lines = testsupport::positionless(errorLines(loose->init()));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "CAudioFilterGenArray class parent expected.");
    EXPECT_EQ(lines[1], "Sources/Audio/Filters/CAudioFilterGenArray( n ) // " + str(loose->getFullName()));
    auto* stage = add<CAudioFilterSerialGenItem>(gens, "audio:fltgen-serial-item", "stage", {{"fltgen", path(lp).c_str()}});
    EXPECT_EQ(stage->init(), 0);
    EXPECT_EQ(stage->generator, lp);
}

// ---- Serial stages ----

TEST_F(GenArrayTest, StageListsSkipEmptyPiecesAndCountNonNumbersAsOne)
{
    auto* serial = add<CAudioFilterSerialGen>(shared, "audio:fltgen-serial", "serial");
    struct Case {
        const char* adjust;
        std::vector<double> expected;
    };
    // Skipped pieces close the gap: in "1.0,,0.5" the 0.5 becomes the second entry and so applies
    // to the second value, not the third. "x" still takes a place, as a neutral 1.
    const Case cases[] = {
        {"", {}},
        {"1.0,,0.5", {1.0, 0.5}},
        {"x,2,", {1.0, 2.0}},
        {",0.25", {0.25}},
    };
    for (const Case& c : cases) {
        // Both attributes get the same text, so the two lists must come out equally long.
        auto* stage = add<CAudioFilterSerialGenItem>(serial, "audio:fltgen-serial-item", "stage",
                                                     {{"fltgen", path(lp).c_str()}, {"adjust", c.adjust}, {"adjust-pow", c.adjust}});
        ASSERT_EQ(stage->init(), 0) << c.adjust;
        ASSERT_EQ(stage->adjust.getCount(), static_cast<int>(c.expected.size())) << c.adjust;
        ASSERT_EQ(stage->adjustPow.getCount(), static_cast<int>(c.expected.size())) << c.adjust;
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(stage->adjust[static_cast<int>(i)], c.expected[i]) << c.adjust;
        stage->release();
    }
}

TEST_F(GenArrayTest, EveryStageStartsFromTheCallersValues)
{
    auto* serial = add<CAudioFilterSerialGen>(shared, "audio:fltgen-serial", "serial");
    // Stage 1 doubles the frequency; stage 2 takes the caller's frequency times 3 (not 6);
    // stage 3 moves it above half the rate and adds nothing; stage 4 squares the gain.
    add(serial, "audio:fltgen-serial-item", "s1", {{"fltgen", path(lp).c_str()}, {"adjust", "2"}});
    add(serial, "audio:fltgen-serial-item", "s2", {{"fltgen", path(lp).c_str()}, {"adjust", "3"}});
    add(serial, "audio:fltgen-serial-item", "s3", {{"fltgen", path(lp).c_str()}, {"adjust", "100"}});
    // Exponents go by position as well: the frequency is raised to 1 and stays as it is, the gain
    // is raised to 2.
    add(serial, "audio:fltgen-serial-item", "s4", {{"fltgen", path(hp).c_str()}, {"adjust-pow", "1,2"}});
    add(serial, "core:object", "note");
    long parentError = 0;
    for (long e : build(serial, parentError))
        EXPECT_EQ(e, 0);
    EXPECT_EQ(parentError, 0);
    // The plain "note" object is a child too but does not count as a stage.
    EXPECT_EQ(serial->items.getCount(), 4);

    // Seven values, more than the inline room, with extra names the designers ignore.
    Values v{{"freq", 1000.0}, {"gain", 0.8}, {"bw", 1.0}, {"x", 1.0}, {"y", 2.0}, {"z", 3.0}, {"w", 4.0}};
    CAudioFilterStack stack;
    serial->generate(stack, GenArrayFs, v.params, nullptr);
    // Four stages give three sections: the third asks for 100 kHz, far above the limit of 24 kHz,
    // and the fourth still runs after it.
    ASSERT_EQ(stack.getCount(), 3);
    // Designs one filter directly and returns its first numerator coefficient, which depends on
    // both frequency and gain and is therefore enough to identify the design.
    auto single = [&](const CAudioFilterGen* gen, double freq, double gain) {
        Values s{{"freq", freq}, {"gain", gain}, {"bw", 1.0}};
        CAudioFilterStack out;
        gen->generate(out, GenArrayFs, s.params, nullptr);
        return out[0].numCoeffs[0];
    };
    EXPECT_EQ(stack[0].numCoeffs[0], single(lp, 2000.0, 0.8));
    EXPECT_EQ(stack[1].numCoeffs[0], single(lp, 3000.0, 0.8));
    // The expected gain is computed with std::pow and not written as 0.64, because the comparison
    // is exact and the power of the double 0.8 need not round to that literal.
    EXPECT_EQ(stack[2].numCoeffs[0], single(hp, 1000.0, std::pow(0.8, 2.0)));
}

} // namespace
} // namespace lumo::filtertest
