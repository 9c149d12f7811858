/*
 * Builds a small object tree around a notify server and records which handlers ran, so that event
 * tests can compare call order as plain text. SetUp fills the handler tables and the creator map,
 * creates server and root, then adds the "ui" bridge by its tag, just as tests add their
 * listeners. A test connects objects with listen(), fires with send() and checks what
 * journal().take() returns. The journal is shared by the whole process and the creator map is
 * static, so TearDown empties the one and removes its tags from the other.
 */
#pragma once
// A tree with a registered notify server, the editor's event bridge "ui" on a main loop bound
// to the test thread (manual clock, driven by pump()), and listener objects that journal every
// handler call and can be given an action to run inside it.
#include "CConsole.h"
#include "CNotifyServer.h"
#include "CObject.h"
#include "CStdEventBridge.h"
#include "ErrorCodes.h"
#include "MainLoop.h"
#include "ManualLoopClock.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace lumo::evtest {

using testsupport::errorLines;
using testsupport::str;

inline bool startsWith(const std::string& s, const std::string& prefix)
{
    // compare() clamps the length to what s holds, so a shorter s is simply unequal: "ab" with
    // prefix "abc" gives false and does not throw.
    return s.compare(0, prefix.size(), prefix) == 0;
}
inline bool endsWith(const std::string& s, const std::string& suffix)
{
    // The size test must come first. With a suffix longer than s the unsigned subtraction would
    // wrap, and compare() would throw out_of_range.
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

inline std::string textParam(CObject::CAttributeMap& params, const char* key)
{
    auto* node = params.findNode(CString(key));
    return node != nullptr ? str(node->value.getString()) : std::string("<none>");
}

// What the listeners saw, in order: "full name:handler".
class Journal {
public:
    void add(const std::string& entry)
    {
        std::lock_guard<std::mutex> lock(mutex);
        entries.push_back(entry);
    }
    std::vector<std::string> take()
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::string> out;
        // Swapping under the lock returns and empties the journal in one step, so an entry added
        // from another thread lands in this batch or the next and is not lost.
        out.swap(entries);
        return out;
    }
    std::vector<std::string> peek()
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Returns a copy and leaves the entries for a later take().
        return entries;
    }

private:
    std::mutex mutex;
    std::vector<std::string> entries;
};

inline Journal& journal()
{
    // A local static of an inline function is one object for the whole program, so tests in
    // several source files share this journal.
    static Journal instance;
    return instance;
}

// Journals its handler calls; "on-event" takes the parameters, "on-plain" does not. The action,
// when set, runs inside "on-event" and its result is the handler's.
class CListener : public CObject {
public:
    static CObject* create() { return new CListener; }

    static void registerHandlers(CObjectHandlers& handlers)
    {
        // The base handlers go in first, then the listener's own are added to the same table.
        CObject::registerHandlers(handlers);
        handlers.regEvent("on-event", &_onEvent);
        handlers.regEvent("on-other", &_onOther);
        handlers.regEvent("on-plain", &_onPlain);
        handlers.regEvent("on-change", &_onChange);
        handlers.regEvent("request-view-area-updates", &_onRequestViewArea);
    }

    std::function<long(CListener*, CAttributeMap&)> action;
    // Runs inside "on-change".
    std::function<void(CListener*)> changeAction;
    // The parameters of the latest "on-event" call, as texts.
    std::string lastSender, lastEventName, lastListener, lastListenerId, lastListenerProc;
    int calls = 0;

private:
    static long _onEvent(CObject* object, CAttributeMap& params)
    {
        auto* self = static_cast<CListener*>(object);
        // The counter, the texts and the journal entry are stored before the action runs. The
        // action therefore sees calls == 1 on the first event, and events it sends itself are
        // journaled after this one.
        ++self->calls;
        self->lastSender = textParam(params, "sender");
        self->lastEventName = textParam(params, "event-name");
        self->lastListener = textParam(params, "listener");
        self->lastListenerId = textParam(params, "listener-id");
        self->lastListenerProc = textParam(params, "listener-proc");
        journal().add(str(object->getFullName()) + ":on-event");
        // A copy: the action may release this object.
        const auto act = self->action;
        // Nothing touches self after the action, because the object may be gone by then.
        return act ? act(self, params) : 0;
    }
    static long _onOther(CObject* object, CAttributeMap&)
    {
        journal().add(str(object->getFullName()) + ":on-other");
        return 0;
    }
    static long _onPlain(CObject* object)
    {
        journal().add(str(object->getFullName()) + ":on-plain");
        return 0;
    }
    static long _onChange(CObject* object)
    {
        journal().add(str(object->getFullName()) + ":on-change");
        // Copied like the action of "on-event", so that the running function survives a release of
        // its object.
        const auto act = static_cast<CListener*>(object)->changeAction;
        if (act)
            act(static_cast<CListener*>(object));
        return 0;
    }
    static long _onRequestViewArea(CObject* object)
    {
        journal().add(str(object->getFullName()) + ":request-view-area-updates");
        return 0;
    }
};

class CaptureConsole : public CConsole {
public:
    void echo(const char* line) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(line);
    }
    std::vector<std::string> take()
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::string> out;
        out.swap(lines);
        return out;
    }

private:
    std::mutex mutex;
    std::vector<std::string> lines;
};

inline long testError(const char* message)
{
    // Only the message varies between calls, so a test recognises its own error by that text.
    return createErrorCode(0, CString("Tests/Core/TestEvents"), 1, CString::EmptyString, CString(message));
}

class EventTest : public ::testing::Test {
protected:
    static CObjectHandlers& listenerHandlers()
    {
        // The creator map stores the address of this table, so it is static and outlives the
        // fixture objects, which are made anew for each test.
        static CObjectHandlers handlers;
        return handlers;
    }
    static CObjectHandlers& bridgeHandlers()
    {
        static CObjectHandlers handlers;
        return handlers;
    }

    void SetUp() override
    {
        loop.bindToCurrentThread();
        CObject::registerHandlers(CObject::DefHandlers);
        CListener::registerHandlers(listenerHandlers());
        CStdEventBridge::registerHandlers(bridgeHandlers());
        // The tags must be in the map before add() asks for them, and the bridge below is the
        // first to do so.
        CObject::Creators[CString("test:listener")] = CObject::CObjectCreator{&CListener::create, &listenerHandlers()};
        CObject::Creators[CString("test:plain")] = CObject::CObjectCreator{&CObject::create, &CObject::DefHandlers};
        CObject::Creators[CString(CStdEventBridge::Tag)] =
            CObject::CObjectCreator{&CStdEventBridge::create, &bridgeHandlers()};
        server = CNotifyServer::createRegistered();
        root = new CObject;
        root->initRoot(server);
        // The keeper holds the tree until TearDown resets it; root, ui and server are plain
        // pointers and must not be used after that.
        rootKeeper = root;
        ui = dynamic_cast<CStdEventBridge*>(add(root, CStdEventBridge::Tag, "ui"));
        // A fatal failure here makes the framework skip the test body, while TearDown still runs.
        ASSERT_NE(ui, nullptr);
        CConsole::attachConsole(&console);
        // Drops whatever building the tree journaled, so a test starts with an empty journal.
        journal().take();
    }

    void TearDown() override
    {
        // The tree goes first, while its creators, the console and the loop still exist.
        rootKeeper.reset();
        CObject::Creators.erase(CString("test:listener"));
        CObject::Creators.erase(CString("test:plain"));
        CObject::Creators.erase(CString(CStdEventBridge::Tag));
        // The console is a member of the fixture, so it has to be detached before the fixture is
        // destroyed.
        CConsole::attachConsole(nullptr);
        journal().take();
    }

    static CObject* add(CObject* parent, const char* tag, const char* name)
    {
        CObject* child = nullptr;
        const long error = parent->addChild(child, CString(tag), CString(name), false);
        // EXPECT rather than ASSERT, since a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_EQ(error, 0);
        isError(error);
        return child;
    }
    static CListener* listener(CObject* parent, const char* name)
    {
        // Gives null when the child was not created or is of another class.
        return dynamic_cast<CListener*>(add(parent, "test:listener", name));
    }
    static void listen(CObject* who, const CObject* sender, const char* event, const char* handler = "on-event")
    {
        who->listenObject(sender->getFullName(), CString(event), CString(handler));
    }
    static void listen(CObject* who, const char* senderName, const char* event, const char* handler = "on-event")
    {
        // Takes the sender as text, so a test can also listen to a name that no object bears yet.
        who->listenObject(CString(senderName), CString(event), CString(handler));
    }
    static long send(CObject* sender, const char* event, bool force = false)
    {
        return sender->sendEvent(CString(event), force);
    }
    int listenerCount(const char* event, const CObject* sender) const
    {
        return server->getListenerCount(CString(event), sender->getFullName());
    }

    // Declared first: the loop outlives the tree and its bridge.
    ManualLoopClock clock;
    // The loop keeps to the clock passed here, so the clock is declared before it and destroyed
    // after it.
    MainLoop loop{&clock};
    CNotifyServer* server = nullptr;
    CObject* root = nullptr;
    CObjectKeeper<CObject*> rootKeeper;
    CStdEventBridge* ui = nullptr;
    CaptureConsole console;
};

} // namespace lumo::evtest
