// The roads of a knob turn through the real engine side, in process: an editor write reaching
// the audio copy at the next block and the host as a value; host automation reaching the owners
// at the next editor frame, not before; the host's touch and release around a bracket; undo and
// redo; and a second editor on the same instance.
#include "ParamBridgeFixture.h"

LUMO_SOURCE_FILE("Tests/UI/TestParamLayerRoads")

namespace lumo::bridgetest {
namespace {

// Host values and gestures end up in one list, provider.calls, so a test can check their order as
// well as their number. The gain parameter starts at 1 in element 0, and the numbers below show
// its scale: the normalised 0.25 is the real value 2.5, and 0.8 is 8.
class ParamLayerRoadsTest : public ParamLayerTest {
protected:
    void SetUp() override
    {
        ParamLayerTest::SetUp();
        // The provider must be set before a test opens a bracket, because "begin 0,0" and "end
        // 0,0" are journalled through it.
        base->setDataProvider(&provider);
        gainBridge = bridge("gain", Gain);
        knob = handle(owner, "value", { { "bridge", "ui.gain" } });
        ASSERT_NE(knob, nullptr);
        host = std::make_unique<HostParamStandIn>(gain, 0, 0, &hostBridge, 3);
        // Host values and gestures in one journal.
        hostBridge.onCall = [this] {
            char text[32];
            // The format drops trailing zeros, so 0.50 is journalled as "value 0.5"; expected
            // strings have to be written the same way.
            std::snprintf(text, sizeof text, "value %g", hostBridge.calls.back().value);
            provider.calls.push_back(text);
        };
        // Throws away the updates the owner heard while the handle was set up, so each test starts
        // with an empty list.
        owner->take();
    }
    void TearDown() override
    {
        host.reset();
        base->setDataProvider(nullptr);
        ParamLayerTest::TearDown();
    }

    double audioValue(int group, int element)
    {
        return gain->getAudioStorage().getElementValue(group, element, -1.0);
    }

    RecordingProvider provider;
    RecordingHostBridge hostBridge;
    std::unique_ptr<HostParamStandIn> host;
    CParamBridge* gainBridge = nullptr;
    CUIParam* knob = nullptr;
};

// The write is made outside a bracket, so the journal holds the value alone, with no begin or end
// around it.
TEST_F(ParamLayerRoadsTest, AWriteReachesTheAudioCopyAtTheNextBlockAndTheHostAsOneValue)
{
    SimulatedAudioThread audio(*collector);
    audio.startProcessing();
    knob->setAutomationValue(0, CSubDouble(0.25), -1);
    // The audio copy still holds the default here; the block run next is what moves it from 1 to
    // 2.5.
    EXPECT_EQ(audioValue(0, 0), 1.0);
    audio.runBlock();
    EXPECT_EQ(audioValue(0, 0), 2.5);
    EXPECT_EQ(provider.calls, (Strings{ "value 0.25" }));
    audio.finishProcessing();
}

TEST_F(ParamLayerRoadsTest, HostAutomationReachesTheOwnersAtTheNextFrameNotBefore)
{
    const std::vector<double> v{ 7.5 };
    // The value is set on the parameter itself rather than through the handle, so the handle keeps
    // its old 1 until the editor's next frame brings 7.5.
    gain->setElements(change(gainInfo.storageInfo, 0, 0, v), nullptr, CAudioParamDist(nullptr, nullptr, true));
    EXPECT_TRUE(owner->take().empty());
    EXPECT_EQ(knob->getRealValue(0, -1)[0], 1.0);
    // Pumping the loop after 24 ms is still too early: the owner hears nothing until the drain
    // below.
    clock.advanceMs(24);
    loop.pump();
    EXPECT_TRUE(owner->take().empty());
    drain();
    EXPECT_EQ(owner->take(), (Strings{ "update value 0 1" }));
    EXPECT_EQ(knob->getRealValue(0, -1)[0], 7.5);
}

// Ten writes give twelve journal entries: the begin at index 0, the values 1/20 to 10/20 at
// indexes 1 to 10, and the end at index 11. The undo history gets a single entry for the whole
// bracket.
TEST_F(ParamLayerRoadsTest, ABracketOfTenWritesTouchesOnceAndReleasesOnce)
{
    knob->startChange(false, -1, nullptr);
    for (int i = 1; i <= 10; ++i)
        knob->setAutomationValue(0, CSubDouble(i / 20.0), -1);
    knob->finishChange();
    ASSERT_EQ(provider.calls.size(), 12u);
    EXPECT_EQ(provider.calls.front(), "begin 0,0");
    EXPECT_EQ(provider.calls[1], "value 0.05");
    EXPECT_EQ(provider.calls[10], "value 0.5");
    EXPECT_EQ(provider.calls.back(), "end 0,0");
    EXPECT_EQ(history(), (Strings{ "Gain change (Main)" }));

    provider.calls.clear();
    // A bracket without a write leaves no trace: no touch, no release, and the history still has
    // its one entry.
    knob->startChange(false, -1, nullptr);
    knob->finishChange();
    EXPECT_TRUE(provider.calls.empty());
    EXPECT_EQ(history().size(), 1u);
}

TEST_F(ParamLayerRoadsTest, UndoAndRedoMoveTheHandleTheAudioCopyAndTheHost)
{
    SimulatedAudioThread audio(*collector);
    audio.startProcessing();
    knob->startChange(false, -1, nullptr);
    knob->setAutomationValue(0, CSubDouble(0.8), -1);
    knob->finishChange();
    audio.runBlock();
    ASSERT_EQ(audioValue(0, 0), 8.0);
    provider.calls.clear();
    owner->take();
    // Position 0 is the state before the bracket and position 1 the state after it. The real
    // values 1 and 8 reach the host normalised, as 0.1 and 0.8.
    struct Step {
        int position;
        double real;
        const char* host;
    } steps[] = { { 0, 1.0, "value 0.1" }, { 1, 8.0, "value 0.8" } };
    for (const Step& s : steps) {
        client->setUndoHistoryPos(s.position);
        // The drain brings the change to the editor side and the block brings it to the audio
        // copy, so both must run before the values are compared.
        drain();
        audio.runBlock();
        EXPECT_EQ(knob->getRealValue(0, -1)[0], s.real) << s.position;
        EXPECT_EQ(audioValue(0, 0), s.real) << s.position;
        // Guards the call to back() below, which is undefined on an empty vector.
        ASSERT_FALSE(provider.calls.empty());
        EXPECT_EQ(provider.calls.back(), s.host) << s.position;
        EXPECT_FALSE(owner->take().empty());
    }
    audio.finishProcessing();
}

// Both editors use the path "ui.gain", each under its own root, so the second needs its own bridge
// and owner. Element 2 is written because its starting value, 3, differs from the 6.5 sent.
TEST_F(ParamLayerRoadsTest, ASecondEditorHearsAWriteAtItsNextFrame)
{
    CObjectKeeper<CObject*> keeper;
    CAudioInterfaceClient* client2 = secondEditor(keeper);
    ASSERT_NE(client2, nullptr);
    CObject* ui2 = client2->getParent();
    addInitialised(ui2, CParamBridge::Tag, "gain", { { "interface-client", "ui.interface-client" }, { "param", Gain } });
    auto* owner2 = dynamic_cast<RecordingOwner*>(addInitialised(ui2, "test:owner", "knob", {}));
    // The handle is active only once the bridge has its parameter's description, which arrives
    // with this drain.
    drain();
    CUIParam* knob2 = handle(owner2, "value", { { "bridge", "ui.gain" } });
    ASSERT_TRUE(knob2 != nullptr && knob2->isActive());
    owner2->take();

    knob->setRealValue(2, CSubDouble(6.5), -1);
    EXPECT_TRUE(owner2->take().empty());
    EXPECT_EQ(knob2->getRealValue(2, -1)[0], 3.0);
    drain();
    EXPECT_EQ(owner2->take(), (Strings{ "update value 2 1" }));
    EXPECT_EQ(knob2->getRealValue(2, -1)[0], 6.5);
    // Lets the second editor go before the fixture tears down what both editors share.
    keeper.reset();
}

} // namespace
} // namespace lumo::bridgetest
