// Which of the product graph's bypass states may switch without fading the sound: only those
// that start and stop the spectrum analyser and the meters an editor listens to. Every state of
// every container of the graph is classified here, so that a state added later is looked at.
#include "ProductCoreFixture.h"

#include "CAudioProcess.h"
#include "CAudioProcessBypassStateDef.h"
#include "CAudioProcessDef.h"

#include <set>

namespace lumo::producttest {
namespace {

class ProductAnalyserStates : public ProductApplicationTest { };

TEST_F(ProductAnalyserStates, OnlyTheAnalysersSwitchBesideTheSignalPath)
{
    const struct {
        const char* container;
        // The states that only switch analysers; every other state of the container cuts the path.
        std::set<int> analysers;
        // All the container's states.
        std::set<int> states;
    } containers[] = {
        // The meters on the output and on the difference, the spectrum; the anti-denormal node
        // and the group solo sit in the chain.
        {"audio.modMain", {0, 1, 30}, {0, 1, 11, 30, 35}},
        // Reverb, cabinet, gate and mode: all in the amplifier's signal.
        {"audio.modMain.modDravel", {}, {0, 1, 2, 3, 4, 5, 6}},
        // The gate's own meter.
        {"audio.modMain.modDravel.modGate", {50}, {50}},
    };
    for (const auto& c : containers) {
        SCOPED_TRACE(c.container);
        const auto* def = dynamic_cast<const CAudioProcessDef*>(CObject::SharedObject->findObject(CString(c.container)));
        ASSERT_NE(def, nullptr);
        std::set<int> found;
        for (int i = 0; i < def->bypassStateDefs.getCount(); ++i) {
            const int id = def->bypassStateDefs[i]->id;
            found.insert(id);
            EXPECT_EQ(bypassStateCutsSignalPath(*def, id), c.analysers.count(id) == 0) << "state " << id;
        }
        EXPECT_EQ(found, c.states);
    }
}

} // namespace
} // namespace lumo::producttest
