// The declaration every node type shares: the creator rows' functions, the definitions'
// nodes, the crossfade length, the slot binding with a definition that declares fewer slots
// than its module reads, and the slot read rule.
#include "ModuleHarness.h"

#include "CModAbs.h"
#include "CModBankedConvolver.h"
#include "CModBankedConvolverDef.h"
#include "CModBypass.h"
#include "CModDenormNoise.h"
#include "CModDualMono.h"
#include "CModFilterIIR.h"
#include "CModFilterIIRDef.h"
#include "CModForceMono.h"
#include "CModGain.h"
#include "CModMeter.h"
#include "CModMeterDef.h"
#include "CModMix.h"
#include "CModMult.h"
#include "CModNode.h"
#include "CModOSReverb.h"
#include "CModOSReverbDef.h"
#include "CModOutput.h"
#include "CModREZuze.h"
#include "CModREZuzeDef.h"
#include "CModRouter.h"
#include "CModSpectrum.h"
#include "CModSpectrumDef.h"
#include "CModTransComp.h"
#include "CModTransCompDef.h"
#include "CModVizUvez.h"
#include "CModVizUvezDef.h"
#include "CObjectHandlers.h"

#include <functional>
#include <string>

namespace lumo {
namespace {

using namespace moduletest;

// One row per node type. The first test goes through the table with plain function pointers and a
// type check, so a type is covered by adding a row and needs no code of its own.
struct CRow {
    const char* tag;
    // The caller owns the returned object; the test deletes it at the end of each row.
    CObject* (*create)();
    void (*registerHandlers)(CObjectHandlers&);
    // Whether the definition's node is of the type's class; null: the node is still to come.
    std::function<bool(CAudioProcessBase*)> isOwnNode;
};

// Builds the type check for a row. The cast is dynamic, so a node of a class derived from T passes
// too, and a null node gives false.
template <class T>
std::function<bool(CAudioProcessBase*)> nodeIs()
{
    return [](CAudioProcessBase* node) { return dynamic_cast<T*>(node) != nullptr; };
}

const CRow Rows[] = {
    { "audio:modAbs", &CModAbs_create, &CModAbs_registerHandlers, nodeIs<CModAbs>() },
    { "audio:modBankedConvolver", &CModBankedConvolver_create, &CModBankedConvolver_registerHandlers,
      nodeIs<CModBankedConvolver>() },
    { "audio:modBypass", &CModBypass_create, &CModBypass_registerHandlers, nodeIs<CModBypass>() },
    { "audio:modDenormNoise", &CModDenormNoise_create, &CModDenormNoise_registerHandlers, nodeIs<CModDenormNoise>() },
    { "audio:modDualMono", &CModDualMono_create, &CModDualMono_registerHandlers, nodeIs<CModDualMono>() },
    { "audio:modFilterIIR", &CModFilterIIR_create, &CModFilterIIR_registerHandlers, nodeIs<CModFilterIIR>() },
    { "audio:modForceMono", &CModForceMono_create, &CModForceMono_registerHandlers, nodeIs<CModForceMono>() },
    { "audio:modGain", &CModGain_create, &CModGain_registerHandlers, nodeIs<CModGain>() },
    { "audio:modMeter", &CModMeter_create, &CModMeter_registerHandlers, nodeIs<CModMeter>() },
    { "audio:modMix", &CModMix_create, &CModMix_registerHandlers, nodeIs<CModMix>() },
    { "audio:modMult", &CModMult_create, &CModMult_registerHandlers, nodeIs<CModMult>() },
    { "audio:modNode", &CModNode_create, &CModNode_registerHandlers, nodeIs<CModNode>() },
    { "audio:modOSReverb", &CModOSReverb_create, &CModOSReverb_registerHandlers, nodeIs<CModOSReverb>() },
    { "audio:modOutput", &CModOutput_create, &CModOutput_registerHandlers, nodeIs<CModOutput>() },
    { "audio:modREZuze", &CModREZuze_create, &CModREZuze_registerHandlers, nodeIs<CModREZuze>() },
    { "audio:modRouter", &CModRouter_create, &CModRouter_registerHandlers, nodeIs<CModRouter>() },
    { "audio:modSpectrum", &CModSpectrum_create, &CModSpectrum_registerHandlers, nodeIs<CModSpectrum>() },
    { "audio:modTransComp", &CModTransComp_create, &CModTransComp_registerHandlers, nodeIs<CModTransComp>() },
    { "audio:modVizUvez", &CModVizUvez_create, &CModVizUvez_registerHandlers, nodeIs<CModVizUvez>() },
};

TEST(ModuleDeclaration, EveryRowRegistersOnlyTheReleaseEventAndMakesItsDefinition)
{
    // Adding or dropping a row must change this count as well, so a type can't disappear from the
    // table unnoticed.
    ASSERT_EQ(std::size(Rows), 19u);
    for (const CRow& row : Rows) {
        SCOPED_TRACE(row.tag);
        CObjectHandlers handlers;
        row.registerHandlers(handlers);
        // The count of one and the lookup by name work together: the name shows that the release
        // event is there, the count that nothing else was registered beside it.
        EXPECT_EQ(handlers.eventHandlers.getCount(), 1);
        EXPECT_NE(handlers.eventHandlers.findNode(CString("release-child-bridged")), nullptr);
        EXPECT_EQ(handlers.attrHandlers.getCount(), 0);

        CObject* object = row.create();
        auto* definition = dynamic_cast<CAudioProcessDefBase*>(object);
        // The cast also gives null when create returned an object of another class. An ASSERT
        // leaves the whole test, so the rows after a failing one are not tried.
        ASSERT_NE(definition, nullptr);
        CAudioProcessBase* node = definition->createProcessObject();
        // An empty std::function converts to false, so a row with null in this place expects
        // createProcessObject to return null.
        if (row.isOwnNode) {
            ASSERT_NE(node, nullptr);
            EXPECT_TRUE(row.isOwnNode(node));
            // These are the values of a fresh node, read before it has joined a graph or processed
            // a block.
            EXPECT_TRUE(node->hasOwnOutput);
            EXPECT_EQ(node->outputBlockCount, 0);
        } else {
            EXPECT_EQ(node, nullptr);
        }
        // Deleting null does nothing, so this line serves both branches. The node goes before the
        // definition that made it.
        delete node;
        delete object;
    }
}

class ModuleDeclarationTest : public ModuleTest {};

// The expected counts are length times rate, rounded to the nearest sample. With no length
// declared, 0.0001 s at 44100 Hz is 4.41, so 4 samples. For modGain, 661.5 samples at 44100 Hz and
// 720 at 48000 Hz both come from 0.015 s.
TEST_F(ModuleDeclarationTest, CrossfadeLengthFromTheDefinitionRoundedAtTheRate)
{
    struct Case {
        const char* def;
        double rate;
        int samples;
    };
    const Case cases[] = {
        { "modGainNoLength", 44100.0, 4 }, // 0.0001 s when absent
        { "modGain", 44100.0, 662 },       // 661.5 rounds away from zero
        { "modGain", 48000.0, 720 },
        { "modGainNoLength", 48000.0, 5 }, // 4.8
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.def) + " at " + std::to_string(c.rate));
        // Each case gets a node name of its own, plugin.x0 to plugin.x3, because all of them are
        // made within one fixture.
        const std::string name = "plugin.x" + std::to_string(n++);
        // The cast is unchecked: the definitions in the table must make nodes derived from
        // CAudioProcessTerminalBase, which crossfadeSamples is read through.
        auto* node = static_cast<CAudioProcessTerminalBase*>(makeModule(name.c_str(), c.def));
        CModuleGraph& g = graphOf(node, { descriptor(0, 0, 0) }, {}, 4, c.rate);
        const CSignals ones = { std::vector<double>(8, 1.0) };
        // The length is read only after the graph has run one sub-block of 8 samples at the case's
        // rate.
        g.step(ones, 0, 8);
        EXPECT_EQ(node->crossfadeSamples, c.samples);
    }
}

TEST_F(ModuleDeclarationTest, SlotsTheDefinitionLacksAreLoggedAndReadTheirFallbacks)
{
    // Created before the node, so that lines logged while the node is made or run are collected
    // too.
    LogLines log;
    auto* node = makeModule("plugin.part", "modGainPartial");
    CModuleGraph& g = graphOf(node, { descriptor(0, 0, 0), descriptor(1, 0, 0) });
    const CSignals in = testSignals(CSignalKind::Noise, 2, 64);
    g.run(in, 64);

    // One module per channel, each binding its three slots: the two missing ones log.
    ASSERT_EQ(log.lines.size(), 4u);
    // Four lines are two channels times two missing slots. The first two name slots 1 and 2 in
    // that order, both with the node's name; slot 0 is declared and logs nothing.
    EXPECT_EQ(log.lines[0], "regModuleParam error 1 // plugin.part");
    EXPECT_EQ(log.lines[1], "regModuleParam error 2 // plugin.part");
    auto* module = moduleOf<CModGainModule>(node, 0);
    // The table has an entry for every slot the module binds, each at the module's own flag.
    ASSERT_EQ(module->slotChangeFlags.getCount(), 3);
    // Addresses are compared, not values: an entry pointing at another module's flag would fail
    // even if both flags were equal.
    for (int s = 0; s < 3; ++s)
        EXPECT_EQ(module->slotChangeFlags[s], &module->slots[s].changed) << s;
    // Gain 0.5 from the bound slot; mute and phase-invert read 0.
    EXPECT_FALSE(module->muted);
    // Exact comparison works because 0.5 has an exact binary form. The positive sign also shows
    // that phase-invert was read as 0.
    EXPECT_EQ(module->factor, 0.5);
    // The module inspected above is that of channel 0; the samples are checked on channel 1, so
    // both modules are covered.
    const auto out = g.captured().signal(1);
    ASSERT_EQ(out.size(), 64u);
    for (int t = 0; t < 64; ++t)
        ASSERT_EQ(out[t], in[1][t] * 0.5) << t;
}

TEST_F(ModuleDeclarationTest, SlotReadRuleFoldsSingleGroupAndElementAndFallsBackWithoutStorage)
{
    struct Case {
        const char* name;
        const CAudioParamStorage* storage;
        int group;
        int element;
        double fallback;
        double expected;
    };
    // The outer list is by group and the inner one by element; the second argument holds the
    // defaults by element. Group 1, element 1 is therefore 4.0. The two optional flags mark
    // single-group and single-element storage, which turn the same request into 2.0 and 3.0.
    const CAudioParamStorage* perGroup = storageOf({ { 1.0, 2.0 }, { 3.0, 4.0 } }, { 9.0 });
    const CAudioParamStorage* singleGroup = storageOf({ { 1.0, 2.0 }, { 3.0, 4.0 } }, { 9.0 }, true);
    const CAudioParamStorage* singleElement = storageOf({ { 1.0, 2.0 }, { 3.0, 4.0 } }, { 9.0 }, false, true);
    const CAudioParamStorage* defaultsOnly = storageOf({}, { 5.0, 6.0 });
    const Case cases[] = {
        { "group and element", perGroup, 1, 1, -1.0, 4.0 },
        { "single group reads group 0", singleGroup, 1, 1, -1.0, 2.0 },
        { "single element reads element 0", singleElement, 1, 1, -1.0, 3.0 },
        { "missing group reads the default", perGroup, 5, 0, -1.0, 9.0 },
        { "default of the element", defaultsOnly, 0, 1, -1.0, 6.0 },
        { "empty storage", &CAudioParamInfo::DefEmptyStorage, 0, 0, 0.25, 0.25 },
        { "no storage", nullptr, 0, 0, 0.75, 0.75 },
    };
    // The fallback of -1.0 occurs in none of the storages, so a read that wrongly fell back would
    // show. Stored values come first, then the element's default, then the fallback.
    for (const Case& c : cases)
        EXPECT_EQ(readParamSlot(c.storage, c.group, c.element, c.fallback), c.expected) << c.name;
}

} // namespace
} // namespace lumo
