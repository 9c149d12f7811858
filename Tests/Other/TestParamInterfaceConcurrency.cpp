// Requests on the editor thread while another thread (the host) changes parameters, so that
// listener notifications queue updates from both threads at once. Bounded, without sleeps; part
// of the ThreadSanitizer run (suite ParamInterfaceConcurrency).
#include "ParamInterfaceFixture.h"

#include <thread>

namespace lumo::msgtest {
namespace {

// Without the registry: the threads here meet only in the messaging and the parameters.
class ParamInterfaceConcurrency : public ParamInterfaceTest {
protected:
    ParamInterfaceConcurrency() { withRegistry = false; }
};

TEST_F(ParamInterfaceConcurrency, RequestsAndHostChangesNeverWaitOnEachOther)
{
    RecParamListener knob;
    const int id = client->listenParam(CString("plugin.modMain.gain"), &knob);
    ASSERT_EQ(id, 1);
    drain();
    constexpr int Rounds = 2000;
    std::thread host([&] {
        for (int i = 0; i < Rounds; ++i)
            setElement(gain, 2, i % 6, static_cast<double>(i % 100));
    });
    const std::vector<double> one{ 0 };
    for (int i = 0; i < Rounds; ++i) {
        const int undoId = client->createUndoData(CString("Gain"), true, 1);
        const std::vector<double> v{ static_cast<double>(i % 100) };
        CAudioParamChangeData r;
        r.group = 1;
        r.elementOffset = i % 6;
        r.elementCount = 1;
        r.storageInfo = gainInfo.storageInfo;
        r.values = v.data();
        client->changeParam(id, r, undoId);
        client->submitUndoData(undoId, CString(""));
        if (i % 10 == 0) {
            client->setUndoHistoryPos(0);
            client->requestUndoHistory();
        }
        if (i % 50 == 0) {
            const int other = client->listenParam(CString("plugin.modMain.gain"), &knob);
            client->unlistenParam(other);
        }
        connector->retrieveAndProcessBaseData();
    }
    host.join();
    connector->retrieveAndProcessBaseData();
    EXPECT_EQ(baseConnector->getQueuedCount(0), 0);
    // The last thing the knob heard of group 1 is what the engine holds.
    std::string last;
    for (const std::string& h : knob.heard)
        if (h.rfind("change 1 ", 0) == 0)
            last = h;
    EXPECT_EQ(last, "change 1 " + std::to_string((Rounds - 1) % 6) + " 1: " + std::to_string((Rounds - 1) % 100));
    int hostHeard = 0;
    for (const std::string& h : knob.heard)
        hostHeard += h.rfind("change 2 ", 0) == 0 ? 1 : 0;
    // Every host change, after the group's run that answered the listening.
    EXPECT_EQ(hostHeard, Rounds + 1);
    EXPECT_EQ(console.take(), Strings());
}

} // namespace
} // namespace lumo::msgtest
