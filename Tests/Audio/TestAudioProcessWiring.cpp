// The node base's wiring: input ports, downlinks with their port data objects, child outputs and
// pass-through routes, the lists rebuilt after each change, disconnect, and the refusals where
// the fixed arrays end.
#include "ProcessTestSupport.h"

#include <vector>

namespace lumo {
namespace {

using namespace processtest;

// Checks how attach, detach and route calls change both ends of a connection: the caller's
// downlinks or routes, and the port data objects in the target's input port. The tests make these
// calls directly and then read the nodes' fields; no samples are processed. Both ends point to the
// same port data object, so many checks compare pointers. Configuration counters are compared with
// a value read just before the change, since earlier wiring raises them too. Downlinks of a
// container go to its child outputs or, while it has none, become routes from input port 0.
class WiringTest : public ProcessGraphTest {
protected:
    // A node without output of its own, as containers are made.
    CTestNode* makeContainer(const char* fullName)
    {
        CTestNode* node = makeNode(fullName);
        // Cleared before any wiring, because a new node starts with its own output and its
        // downlinks would then not be handed to child outputs or routes.
        node->hasOwnOutput = false;
        return node;
    }
};
using CInputPort = CAudioProcessBase::CInputPort;

// The port data objects listed by the node, without the terminator (which must be there).
std::vector<CAudioProcessPortData*> listed(const CAudioProcessBase& node)
{
    std::vector<CAudioProcessPortData*> out;
    // The count includes the closing null: an empty list has n = 1 and the loop copies nothing,
    // while n = 3 copies entries 0 and 1.
    const int n = node.portDataList.getCount();
    EXPECT_GT(n, 0);
    EXPECT_EQ(node.portDataList[n - 1], nullptr);
    for (int i = 0; i + 1 < n; ++i)
        out.push_back(node.portDataList[i]);
    return out;
}

// Copies the pointers, so that a list taken before a detach can be compared with what is left
// afterwards.
std::vector<CAudioProcessPortData*> objectsOf(const CInputPort* port)
{
    return std::vector<CAudioProcessPortData*>(port->portDataObjs.begin(), port->portDataObjs.end());
}

// Sets two output channels (ids 0 and 1, tag 5, latency 7) on a node with own output.
void giveOutputs(CAudioProcessBase* node, int count = 2)
{
    // Writes the fields directly and announces nothing, so it has to run before attachDownlink,
    // which publishes the configuration it finds.
    for (int i = 0; i < count; ++i) {
        node->outputBlocks[i].id = i;
        node->outputBlocks[i].tag = 5;
        node->outputBlocks[i].latency = 7;
    }
    node->outputBlockCount = count;
}

TEST_F(WiringTest, NewNodeHasPortZeroOnly)
{
    CTestNode* node = makeNode("plugin.node");
    EXPECT_EQ(node->init(), 0);
    ASSERT_EQ(node->inputPorts.getCount(), 1);
    EXPECT_EQ(node->inputPorts[0], node->mainInput);
    EXPECT_EQ(node->mainInput->index, 0);
    EXPECT_EQ(node->mainInput->changeCount, 1);
    EXPECT_EQ(node->mainInput->channelCount, 0);
    for (const CAudioBlock& channel : node->mainInput->channels)
        EXPECT_EQ(channel.id, -1);
    EXPECT_TRUE(node->hasOwnOutput);
    EXPECT_EQ(node->configChangeCount, 1);
    EXPECT_EQ(node->sampleRate, 1.0);
    EXPECT_EQ(node->outputRate, 44100.0);
    EXPECT_TRUE(listed(*node).empty());
    // The count of 1 is the terminator alone: an entry with null portData closes this list, as a
    // null pointer closes the delayers.
    ASSERT_EQ(node->routeDataObjs.getCount(), 1);
    EXPECT_EQ(node->routeDataObjs[0].portData, nullptr);
    ASSERT_EQ(node->delayers.getCount(), 1);
    EXPECT_EQ(node->delayers[0], nullptr);

    // Find or make: port 1 is made empty once, port 0 is found.
    CInputPort* port1 = node->getInputPort(1);
    EXPECT_EQ(port1->index, 1);
    EXPECT_EQ(port1->channelCount, 0);
    EXPECT_EQ(port1->changeCount, 0);
    EXPECT_EQ(port1->channels[15].id, -1);
    EXPECT_EQ(node->getInputPort(1), port1);
    EXPECT_EQ(node->getInputPort(0), node->mainInput);
    EXPECT_EQ(node->inputPorts.getCount(), 2);
    EXPECT_TRUE(listed(*node).empty());
}

TEST_F(WiringTest, DownlinkPublishesIntoTheDestinationsPort)
{
    CTestNode* a = makeNode("plugin.a");
    CTestNode* b = makeNode("plugin.b");
    giveOutputs(a);
    // Read after giveOutputs and just before the attach, so the rise of exactly 1 below covers
    // linking and announcing together.
    const int before = b->configChangeCount;
    a->attachDownlink(b, 2, 1);
    ASSERT_EQ(a->downlinks.getCount(), 1);
    CInputPort* port = b->getInputPort(2);
    // getInputPort would make a missing port, but an empty one; the object found here shows that
    // attachDownlink filled it.
    ASSERT_EQ(port->portDataObjs.getCount(), 1);
    CAudioProcessPortData* pd = port->portDataObjs[0];
    EXPECT_EQ(a->outPortData[0], pd);
    EXPECT_EQ(pd->srcPort, 1);
    // The object holds the address of b's own counter, not a copy of its value, so a change
    // signalled through the object reaches the receiver.
    EXPECT_EQ(pd->configCounter, &b->configChangeCount);
    EXPECT_EQ(listed(*b), std::vector<CAudioProcessPortData*>{ pd });
    // The present output configuration is announced at once.
    EXPECT_EQ(pd->sampleRate, 44100.0);
    EXPECT_EQ(pd->channelCount, 2);
    EXPECT_EQ(pd->channels[1].id, 1);
    EXPECT_EQ(pd->channels[1].tag, 5);
    EXPECT_EQ(pd->channels[1].latency, 7);
    EXPECT_EQ(b->configChangeCount, before + 1);
    EXPECT_FALSE(a->limitExceeded);
}

TEST_F(WiringTest, DuplicateDownlinkGivesTwoObjectsAndDetachRemovesTheFirst)
{
    CTestNode* a = makeNode("plugin.a");
    CTestNode* b = makeNode("plugin.b");
    a->attachDownlink(b, 0, 0);
    a->attachDownlink(b, 0, 0);
    ASSERT_EQ(a->downlinks.getCount(), 2);
    // Saved before the detach, which removes the first object; after it, both[1] alone is used for
    // comparison.
    const std::vector<CAudioProcessPortData*> both = objectsOf(b->mainInput);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(a->outPortData[0], both[0]);
    EXPECT_EQ(a->outPortData[1], both[1]);

    const int before = b->configChangeCount;
    a->detachDownlink(b, 0, 0);
    EXPECT_EQ(a->downlinks.getCount(), 1);
    EXPECT_EQ(objectsOf(b->mainInput), std::vector<CAudioProcessPortData*>{ both[1] });
    // outPortData runs parallel to downlinks: when entry 0 goes, entry 1 moves down and the freed
    // slot becomes null.
    EXPECT_EQ(a->outPortData[0], both[1]);
    EXPECT_EQ(a->outPortData[1], nullptr);
    EXPECT_EQ(b->configChangeCount, before + 1);
    EXPECT_EQ(listed(*b), std::vector<CAudioProcessPortData*>{ both[1] });

    // A downlink that is not there changes nothing.
    a->detachDownlink(b, 1, 0);
    // Target and target port match here, but source port 3 does not match 0; the call before
    // differs in the target port. A detach needs all three to match.
    a->detachDownlink(b, 0, 3);
    EXPECT_EQ(a->downlinks.getCount(), 1);
    EXPECT_EQ(b->configChangeCount, before + 1);
}

TEST_F(WiringTest, PassThroughRouteGivesWayToChildOutputs)
{
    CTestNode* container = makeContainer("plugin.box");
    CTestNode* child = makeNode("plugin.box.child");
    CTestNode* second = makeNode("plugin.box.second");
    CTestNode* b = makeNode("plugin.b");

    // Without child outputs, port 0 goes straight to (b, 2).
    container->attachDownlink(b, 2, 1);
    ASSERT_EQ(container->mainInput->routes.getCount(), 1);
    // Copied by value, since attaching a child below empties the routes. The copy's portData is
    // used only while the route still exists.
    const CAudioProcessBase::CInputRoute route = container->mainInput->routes[0];
    EXPECT_EQ(route.target, b);
    EXPECT_EQ(route.targetPort, 2);
    EXPECT_EQ(objectsOf(b->getInputPort(2)), std::vector<CAudioProcessPortData*>{ route.portData });
    // The downlink names source port 1, yet the route reports 0, because what it passes on is the
    // container's input port 0.
    EXPECT_EQ(route.portData->srcPort, 0);
    EXPECT_EQ(route.portData->configCounter, &b->configChangeCount);
    // One route plus the terminator.
    ASSERT_EQ(container->routeDataObjs.getCount(), 2);
    EXPECT_EQ(container->routeDataObjs[0].portData, route.portData);
    EXPECT_EQ(container->routeDataObjs[0].channelPtrs, container->mainInput->channelPtrs);

    // The first child output takes the downlink over; the route goes.
    container->attachChildOutput(child);
    EXPECT_TRUE(container->mainInput->routes.isEmpty());
    ASSERT_EQ(child->downlinks.getCount(), 1);
    // The outer parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(child->downlinks[0], (CAudioProcessBase::COutProcess{ b, 2, 1 }));
    EXPECT_EQ(objectsOf(b->getInputPort(2)), std::vector<CAudioProcessPortData*>{ child->outPortData[0] });
    ASSERT_EQ(container->routeDataObjs.getCount(), 1);

    // A second child output gets the downlink too; a later downlink reaches both.
    container->attachChildOutput(second);
    EXPECT_EQ(second->downlinks.getCount(), 1);
    container->attachDownlink(b, 0, 0);
    EXPECT_EQ(child->downlinks.getCount(), 2);
    EXPECT_EQ(second->downlinks.getCount(), 2);
    EXPECT_EQ(b->mainInput->portDataObjs.getCount(), 2);

    // Detaching the child outputs; the last one brings the routes back.
    container->detachChildOutput(child);
    EXPECT_TRUE(child->downlinks.isEmpty());
    // No route returns yet, because second is still a child output and carries the downlinks.
    EXPECT_TRUE(container->mainInput->routes.isEmpty());
    container->detachChildOutput(second);
    EXPECT_TRUE(second->downlinks.isEmpty());
    // The container kept its own two downlinks throughout, so the routes are rebuilt in the order
    // of attaching: target port 2, then 0. One object per port of b shows that those of the child
    // outputs are gone.
    ASSERT_EQ(container->mainInput->routes.getCount(), 2);
    EXPECT_EQ(container->mainInput->routes[0].targetPort, 2);
    EXPECT_EQ(container->mainInput->routes[1].targetPort, 0);
    EXPECT_EQ(b->getInputPort(2)->portDataObjs.getCount(), 1);
    EXPECT_EQ(b->mainInput->portDataObjs.getCount(), 1);
    container->detachChildOutput(second); // no longer there: nothing happens
    EXPECT_EQ(container->mainInput->routes.getCount(), 2);

    // Detaching a downlink of a node without own output removes its route.
    container->detachDownlink(b, 2, 1);
    EXPECT_EQ(container->mainInput->routes.getCount(), 1);
    EXPECT_TRUE(b->getInputPort(2)->portDataObjs.isEmpty());
}

TEST_F(WiringTest, RouteCarriesThePortsChannels)
{
    CTestNode* container = makeContainer("plugin.box");
    container->sampleRate = 48000.0;
    CInputPort* port = container->getInputPort(1);
    // Filled before the route is added, because addInputRoute publishes the port's channels as it
    // finds them.
    port->channelCount = 2;
    port->channels[0].id = 0;
    port->channels[1].id = 1;
    port->channels[1].tag = 3;
    port->channels[1].latency = 64;
    CTestNode* child = makeNode("plugin.box.child");
    container->addInputRoute(1, child, 0);
    ASSERT_EQ(child->mainInput->portDataObjs.getCount(), 1);
    const CAudioProcessPortData* pd = child->mainInput->portDataObjs[0];
    // The rate is the container's sampleRate, not its outputRate, which is 44100 on a new node.
    EXPECT_EQ(pd->sampleRate, 48000.0);
    EXPECT_EQ(pd->channelCount, 2);
    EXPECT_EQ(pd->channels[1].tag, 3);
    EXPECT_EQ(pd->channels[1].latency, 64);
    EXPECT_EQ(pd->channelTable[1], &pd->channels[1]);
    ASSERT_EQ(container->routeDataObjs.getCount(), 2);
    // The entry points to the port's own pointer table, not to a copy of it.
    EXPECT_EQ(container->routeDataObjs[0].channelPtrs, port->channelPtrs);
    EXPECT_EQ(container->routeDataObjs[0].channelCount, 2);
    EXPECT_EQ(container->routeDataObjs[1].portData, nullptr);
}

TEST_F(WiringTest, LastRouteOfAnUpperPortRaisesTheConfigCount)
{
    CTestNode* container = makeContainer("plugin.box");
    CTestNode* child = makeNode("plugin.box.child");
    container->addInputRoute(3, child, 1);
    container->addInputRoute(3, child, 1);
    container->addInputRoute(0, child, 0);
    // Both counts are read after the three routes are made; the rises in the table are running
    // totals against them, not changes per step.
    const int own = container->configChangeCount;
    const int target = child->configChangeCount;

    struct Step {
        int port, targetPort;
        int ownRise, targetRise;
    };
    // The child's count goes up with each route really removed: 1, 2, 3, then no further. The
    // container's own goes up once, when port 3 loses its second route; emptying port 0 adds
    // nothing.
    const Step steps[] = {
        { 3, 1, 0, 1 }, // one route of port 3 is left
        { 3, 1, 1, 2 }, // the last one: the port is now empty
        { 0, 0, 1, 3 }, // port 0 always stays
        { 0, 0, 1, 3 }, // no route left: nothing happens
        { 5, 0, 1, 3 }, // no such port: none is made
    };
    for (const Step& s : steps) {
        container->removeInputRoute(s.port, child, s.targetPort);
        EXPECT_EQ(container->configChangeCount, own + s.ownRise) << s.port;
        EXPECT_EQ(child->configChangeCount, target + s.targetRise) << s.port;
    }
    // These are ports 0 and 3: port 3 keeps its place after losing its routes.
    EXPECT_EQ(container->inputPorts.getCount(), 2);
    EXPECT_TRUE(listed(*child).empty());
}

TEST_F(WiringTest, DisconnectCutsTheNodesOwnConnectionsOnly)
{
    CTestNode* container = makeContainer("plugin.box");
    CTestNode* source = makeNode("plugin.box.source");
    CTestNode* child = makeNode("plugin.box.child");
    CTestNode* b = makeNode("plugin.b");
    CTestNode* upstream = makeNode("plugin.up");
    upstream->attachDownlink(container, 0, 0);
    container->attachDownlink(b, 0, 0);
    // Turns the container's route to b into a downlink of child, so disconnect must also undo a
    // connection held by another node.
    container->attachChildOutput(child);
    container->addInputRoute(1, child, 1);
    source->attachDownlink(child, 0, 0);

    container->disconnect();
    EXPECT_TRUE(container->downlinks.isEmpty());
    EXPECT_TRUE(container->childOutputs.isEmpty());
    // Losing the last child output turns remaining downlinks back into routes, as the pass-through
    // test shows, so port 0 must be checked for leftovers too.
    for (const CInputPort* port : container->inputPorts)
        EXPECT_TRUE(port->routes.isEmpty());
    // The child's downlink to b went with the container's; its sibling's link stays; the route
    // into its port 1 is gone.
    EXPECT_TRUE(child->downlinks.isEmpty());
    EXPECT_TRUE(b->mainInput->portDataObjs.isEmpty());
    EXPECT_EQ(objectsOf(child->mainInput), std::vector<CAudioProcessPortData*>{ source->outPortData[0] });
    EXPECT_TRUE(child->getInputPort(1)->portDataObjs.isEmpty());
    // What feeds the container stays until its upstream detaches.
    EXPECT_EQ(container->mainInput->portDataObjs.getCount(), 1);
    // The link is held in upstream's downlinks and is undone from there, so the container must
    // still exist at this call.
    upstream->detachDownlink(container, 0, 0);
    EXPECT_TRUE(container->mainInput->portDataObjs.isEmpty());
}

TEST_F(WiringTest, SeventeenthDownlinkIsRefused)
{
    CTestNode* a = makeNode("plugin.a");
    CTestNode* b = makeNode("plugin.b");
    // A different target port per downlink, 0 to 15, leaves port 16 free to show whether the
    // refused one left anything behind.
    for (int i = 0; i < CAudioProcessBase::MaxDownlinks; ++i)
        a->attachDownlink(b, i, 0);
    EXPECT_FALSE(a->limitExceeded);
    a->attachDownlink(b, 16, 0);
    EXPECT_TRUE(a->limitExceeded);
    EXPECT_EQ(a->downlinks.getCount(), CAudioProcessBase::MaxDownlinks);
    EXPECT_TRUE(b->getInputPort(16)->portDataObjs.isEmpty());
    EXPECT_EQ(static_cast<int>(listed(*b).size()), CAudioProcessBase::MaxDownlinks);
    // Detaching one makes room again.
    a->detachDownlink(b, 3, 0);
    // Removing the entry for port 3 moves the later ones down, so the null ends up in the last
    // slot.
    EXPECT_EQ(a->outPortData[CAudioProcessBase::MaxDownlinks - 1], nullptr);
    a->attachDownlink(b, 16, 0);
    EXPECT_EQ(a->downlinks.getCount(), CAudioProcessBase::MaxDownlinks);
    EXPECT_EQ(b->getInputPort(16)->portDataObjs.getCount(), 1);
}

TEST_F(WiringTest, OutputChannelsBeyondPortOneAreRefused)
{
    CTestNode* a = makeNode("plugin.a");
    CTestNode* b = makeNode("plugin.b");
    // The ids start as 0, 1, 2 and become 0, 32, 31. With the refused channel in the middle, the
    // test also shows that a later one is still taken.
    giveOutputs(a, 3);
    a->outputBlocks[1].id = 32; // output port 2
    a->outputBlocks[2].id = 31;
    a->attachDownlink(b, 0, 0);
    EXPECT_TRUE(a->limitExceeded);
    const CAudioProcessPortData* pd = a->outPortData[0];
    EXPECT_TRUE(pd->limitExceeded);
    // The two accepted channels close up: id 31 was third in outputBlocks but lands in slot 1.
    ASSERT_EQ(pd->channelCount, 2);
    EXPECT_EQ(pd->channels[0].id, 0);
    // Ids run 16 to a port: 31 = 1 * 16 + 15, so the channel gets id 15 and count 1, while
    // channelTable is still indexed by the full 31. By the same split, 32 = 2 * 16 + 0 lies just
    // past port 1.
    EXPECT_EQ(pd->channels[1].id, 15);
    EXPECT_EQ(pd->channels[1].count, 1);
    EXPECT_EQ(pd->channelTable[31], &pd->channels[1]);
}

} // namespace
} // namespace lumo
