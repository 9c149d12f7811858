// The registry of notify servers by id, sending from outside a tree, and the teardown of a
// server.
#include "TestEventFixture.h"

#include "CSyncKeeper.h"

#include <cstdlib>

namespace lumo::evtest {
namespace {

using Lines = std::vector<std::string>;

// Ids come from process-wide counters, so exact numbers can only be checked in a process of its
// own; the other id tests compare ids with each other instead.
TEST(NotifyServerIdsDeathTest, TheFirstServersOfAProcessAreNumberedOneTwoThree)
{
    // A fresh process: no other test has taken ids there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement runs in a child process, which reports only through its exit code. The id of a
    // is read before a is deleted. The third server still gets 3, although 1 is free again by
    // then.
    EXPECT_EXIT(
        {
            CNotifyServer* a = CNotifyServer::createRegistered();
            CNotifyServer* b = CNotifyServer::createRegistered();
            const int firstId = a->getId();
            delete a;
            CNotifyServer* c = CNotifyServer::createRegistered();
            const bool ok = firstId == 1 && b->getId() == 2 && c->getId() == 3 && CNotifyServer::LastId == 3;
            delete b;
            delete c;
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(NotifyServerIds, IdsFollowEachOtherAndAreNotReused)
{
    CNotifyServer* a = CNotifyServer::createRegistered();
    CNotifyServer* b = CNotifyServer::createRegistered();
    EXPECT_EQ(b->getId(), a->getId() + 1);
    // Kept before the delete, because b cannot be asked afterwards. If a has id n, b has n + 1 and
    // c must get n + 2, even with n + 1 free.
    const int goneId = b->getId();
    delete b;
    CNotifyServer* c = CNotifyServer::createRegistered();
    EXPECT_EQ(c->getId(), goneId + 1);
    // LastId holds the id handed out last, not the next one.
    EXPECT_EQ(CNotifyServer::LastId, c->getId());
    delete a;
    delete c;
}

TEST(NotifyServerIds, AReleasedRootsServerIsGoneAndTheOthersStay)
{
    CObjectKeeper<CObject*> first(new CObject);
    CObjectKeeper<CObject*> second(new CObject);
    first->initRoot(CNotifyServer::createRegistered());
    second->initRoot(CNotifyServer::createRegistered());
    // Both ids are read while the roots live; after the reset the first root can no longer be
    // asked for its own.
    const int firstId = first->getNotifyServerId();
    const int secondId = second->getNotifyServerId();
    EXPECT_NE(firstId, secondId);
    EXPECT_TRUE(CNotifyServer::isServerRegistered(firstId));
    EXPECT_TRUE(CNotifyServer::isServerRegistered(secondId));

    first.reset();
    EXPECT_FALSE(CNotifyServer::isServerRegistered(firstId));
    EXPECT_TRUE(CNotifyServer::isServerRegistered(secondId));
    {
        // The map is read directly here, so IdSync is held. The inner block ends that hold before
        // the second root is torn down at the end of the test.
        CSyncKeeper keeper(CNotifyServer::IdSync);
        EXPECT_EQ(CNotifyServer::NotifyServers.findNode(firstId), nullptr);
        ASSERT_NE(CNotifyServer::NotifyServers.findNode(secondId), nullptr);
        EXPECT_EQ(CNotifyServer::NotifyServers.findNode(secondId)->value, second->getNotifyServer());
    }
}

TEST(NotifyServerIds, AnUnregisteredServerIsDestroyedWithoutTouchingTheRegistry)
{
    CNotifyServer* registered = CNotifyServer::createRegistered();
    auto* loose = new CNotifyServer;
    // Id 0 marks a server that was made with plain new and never entered the registry.
    EXPECT_EQ(loose->getId(), 0);
    // The lambda limits the lock to the count, so IdSync is free again before the server is
    // deleted.
    const int count = [] {
        CSyncKeeper keeper(CNotifyServer::IdSync);
        return CNotifyServer::NotifyServers.getCount();
    }();
    delete loose;
    // A server whose id was taken out of the registry already goes just as well.
    {
        CSyncKeeper keeper(CNotifyServer::IdSync);
        EXPECT_EQ(CNotifyServer::NotifyServers.getCount(), count);
        // Taking the entry out by hand leaves the destructor with an id that the registry no
        // longer holds.
        CNotifyServer::NotifyServers.erase(registered->getId());
    }
    delete registered;
}

TEST_F(EventTest, DestroyingAServerWithListenersCallsNobody)
{
    CObject* sender = add(ui, "test:plain", "knob");
    CListener* a = listener(ui, "a");
    listen(a, sender, "changed");
    listen(a, sender, "moved", "on-other");
    // Read first, since the reset destroys the whole tree, and root, sender and a must not be used
    // after it.
    const int id = root->getNotifyServerId();
    rootKeeper.reset();
    EXPECT_FALSE(CNotifyServer::isServerRegistered(id));
    // A result of 0 shows that the teardown left no event waiting in the loop.
    EXPECT_EQ(loop.pump(), 0);
    EXPECT_TRUE(journal().take().empty());
}

TEST_F(EventTest, RegistrationCreatesEntriesAndUnregistrationRemovesSenders)
{
    CObject* sender = add(ui, "test:plain", "knob");
    CListener* a = listener(ui, "a");
    CListener* b = listener(ui, "b");
    EXPECT_FALSE(server->hasEventEntry(CString("changed")));
    listen(a, sender, "changed");
    listen(b, sender, "changed");
    EXPECT_TRUE(server->hasEventEntry(CString("changed")));
    EXPECT_EQ(listenerCount("changed", sender), 2);

    // Registering again replaces the record of that listener.
    CObjectHandlers::EventHandlerMap::CNodeData* plain = listenerHandlers().eventHandlers.findNode(CString("on-plain"));
    ASSERT_NE(plain, nullptr);
    // Same listener, sender and event as the first listen, so the count stays at 2 instead of
    // rising to 3.
    server->registerListener(a, plain->value, CString("on-plain"), sender->getFullName(), CString("changed"));
    EXPECT_EQ(listenerCount("changed", sender), 2);
    b->unlistenObject(sender->getFullName(), CString("changed"));
    ASSERT_EQ(send(sender, "changed"), 0);
    // One line only: a second record for a would have made its handler run twice.
    EXPECT_EQ(journal().take(), Lines{"ui.a:on-plain"});

    a->unlistenObject(sender->getFullName(), CString("changed"));
    EXPECT_EQ(listenerCount("changed", sender), 0);
    // The event entry stays for the server's life.
    EXPECT_TRUE(server->hasEventEntry(CString("changed")));
    CObject::CAttributeMap params;
    // With nobody listening the send still succeeds and still writes the event name into the
    // caller's params.
    ASSERT_EQ(sender->sendEvent(CString("changed"), params, false), 0);
    EXPECT_EQ(textParam(params, "event-name"), "changed");
}

TEST_F(EventTest, ReleaseWithdrawsTheListenings)
{
    CObject* sender = add(ui, "test:plain", "knob");
    CListener* a = listener(ui, "a");
    listen(a, sender, "changed");
    a->unlistenAll();
    EXPECT_EQ(listenerCount("changed", sender), 0);
    CListener* b = listener(ui, "b");
    listen(b, sender, "changed");
    // No unlisten call precedes this: the release itself has to take b out of the server's lists,
    // or the send below would reach a released listener.
    b->release();
    EXPECT_EQ(listenerCount("changed", sender), 0);
    ASSERT_EQ(send(sender, "changed"), 0);
    EXPECT_TRUE(journal().take().empty());
}

} // namespace
} // namespace lumo::evtest
