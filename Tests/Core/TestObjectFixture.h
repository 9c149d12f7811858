/*
 * Builds two object trees before each test and takes them down after it, so that tests can compare
 * exactly what objects did. Children are made by tag through the creator table that SetUp fills;
 * the probes write what happens to them into one journal shared by the whole process, and tests
 * compare that journal as an ordered list of strings. Flags on a probe turn single steps into
 * failures, whose error codes travel back through the code under test. SetUp has to run before any
 * child is added, and TearDown releases the root tree while the shared tree and the creators are
 * still there.
 */
#pragma once
// Instrumented object classes and a fixture with a shared tree, a root with a notify server,
// creators for the test tags and a console that keeps the log lines.
#include "CConsole.h"
#include "ErrorCodes.h"
#include "CNotifyServer.h"
#include "CObject.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumo::objtest {

using testsupport::errorLines;
using testsupport::str;

// What the instrumented classes saw, in order.
inline std::vector<std::string>& journal()
{
    // A static in an inline function is one object for the whole program, so test files that
    // include this header share the list.
    static std::vector<std::string> entries;
    return entries;
}

inline void note(const std::string& entry)
{
    journal().push_back(entry);
}

// The "@x " that begins the messages used here does not show up in the error lines: "@x No width."
// is read back as "No width.".
inline long testError(const char* message)
{
    return createErrorCode(0, CString("Tests/Core/TestObject"), 1, CString::EmptyString, CString(message));
}

// Journals its handler calls, its phases, its release and its destruction; can be told to fail.
class CProbe : public CObject {
public:
    static CObject* create() { return new CProbe; }

    // The table is a parameter, so a test can fill a second one and then replace a single handler
    // in it.
    static void registerHandlers(CObjectHandlers& handlers)
    {
        CObject::registerHandlers(handlers);
        handlers.regAttribute("width", &_attrWidth);
        handlers.regAttribute("a", &_attrA);
        handlers.regAttribute("b", &_attrB);
        handlers.regAttribute("c", &_attrC);
        handlers.regAttribute("title", &_attrTitle);
        handlers.regAttribute("ptr", &_attrPtr);
        handlers.regEvent("ping", &_onPing);
    }

    ~CProbe() override { note("delete " + str(getFullName())); }

    // The entry is written after the base call and also when that call failed, so "init" in the
    // journal does not prove success.
    long init() override
    {
        const long error = CObject::init();
        note("init " + str(getFullName()));
        return error;
    }

    // The entry comes first, so a refused child is journalled too; the refusal skips the base
    // call.
    long performAddChild(CObject* child) override
    {
        note("performAddChild " + str(child->getFullName()));
        return failAddChild ? testError("@x Child refused.") : CObject::performAddChild(child);
    }

    void releaseListeners() override
    {
        note("releaseListeners " + str(getFullName()));
        CObject::releaseListeners();
    }

    // Written before the base call, so the entry precedes whatever that call causes, such as
    // deletions.
    void performRelease() override
    {
        note("performRelease " + str(getFullName()));
        CObject::performRelease();
    }

    // The change is journalled before failFollow is looked at, and a refusal does not reach the
    // base class.
    long onSchemeAttributeChange(CObject* source, const CString& name, const CAttribute& value) override
    {
        CAttribute copy(value);
        note("follow " + str(getFullName()) + "." + str(name) + "=" + str(copy.getString()) + " from " +
             str(source->getFullName()));
        if (failFollow)
            return testError("@x Follower refused.");
        return CObject::onSchemeAttributeChange(source, name, value);
    }

    // Makes follower follow attribute from of this object under the name to (every attribute
    // under its own name when from is empty).
    void addFollower(CProbe* follower, const char* from, const char* to)
    {
        // The index operator creates the follower's entry even when no name is put into it; an
        // entry without names stands for following every attribute.
        auto& names = schemedObjects[cptr<CObject*>(follower)];
        if (from[0] != 0)
            names[CString(from)] = CString(to);
        // The link is kept on both sides: hasFollower reads the source's map, followsSomething the
        // follower's.
        follower->schemeSources[cptr<CObject*>(this)] = 0;
    }
    bool hasFollower(CObject* follower) const { return valueOf(schemedObjects, cptr<CObject*>(follower)) != nullptr; }
    bool followsSomething() const { return !schemeSources.isEmpty(); }
    bool hasPending() const { return pendingAttrs != nullptr; }

    // Each flag makes one step return a testError after its journal entry is written: adding a
    // child, following a change, or the handlers of width and a.
    bool failAddChild = false;
    bool failFollow = false;
    bool failWidth = false;
    bool failA = false;

private:
    // Gives entries such as "made.width=20"; value is what the handler received, not what was
    // asked for earlier.
    long handled(const char* attr, CAttribute& value, bool fail)
    {
        note(str(getFullName()) + "." + attr + "=" + str(value.getString()));
        return fail ? testError("@x Value refused.") : 0;
    }
    static long _attrWidth(CObject* o, CAttribute& v)
    {
        // The cast is unchecked. It holds because the creator entries pair these handlers with
        // CProbe::create.
        auto* p = static_cast<CProbe*>(o);
        return p->handled("width", v, p->failWidth);
    }
    static long _attrA(CObject* o, CAttribute& v)
    {
        auto* p = static_cast<CProbe*>(o);
        return p->handled("a", v, p->failA);
    }
    static long _attrB(CObject* o, CAttribute& v) { return static_cast<CProbe*>(o)->handled("b", v, false); }
    static long _attrC(CObject* o, CAttribute& v) { return static_cast<CProbe*>(o)->handled("c", v, false); }
    static long _attrTitle(CObject* o, CAttribute& v) { return static_cast<CProbe*>(o)->handled("title", v, false); }
    static long _attrPtr(CObject* o, CAttribute& v)
    {
        // Notes just whether the pointer is null, since an address would differ from run to run.
        note(str(o->getFullName()) + ".ptr set" + (v.getPointer() != nullptr ? "" : " to null"));
        return 0;
    }
    static long _onPing(CObject*) { return 0; }
};

// A class of its own, unrelated to CProbe.
class COther : public CObject {
public:
    static CObject* create() { return new COther; }
};

// Lines pile up until a test clears them, so a test that compares them clears the list first.
class CaptureConsole : public CConsole {
public:
    void echo(const char* line) override { lines.push_back(line); }
    std::vector<std::string> lines;
};

class ObjectTest : public ::testing::Test {
protected:
    // Creators stores the address of this table, so it has to outlive the single test; a static
    // does.
    static CObjectHandlers& probeHandlers()
    {
        static CObjectHandlers handlers;
        return handlers;
    }
    static CObjectHandlers& otherHandlers()
    {
        static CObjectHandlers handlers;
        return handlers;
    }

    void SetUp() override
    {
        CObject::registerHandlers(CObject::DefHandlers);
        CProbe::registerHandlers(probeHandlers());
        CObject::registerHandlers(otherHandlers());
        CObject::Creators[CString("test:probe")] = CObject::CObjectCreator{&CProbe::create, &probeHandlers()};
        CObject::Creators[CString("test:other")] = CObject::CObjectCreator{&COther::create, &otherHandlers()};
        // With a shared tree in place, initialised objects stay writable.
        CObject* shared = new CObject;
        shared->initRoot(nullptr);
        CObject::SharedObject = shared;
        server = new CNotifyServer;
        root = new CObject;
        root->initRoot(server);
        rootKeeper = root;
        // The console is a member of the fixture, so TearDown must detach it before the fixture is
        // destroyed.
        CConsole::attachConsole(&console);
        journal().clear();
    }

    void TearDown() override
    {
        rootKeeper.reset();
        CObject::SharedObject = nullptr;
        CObject::Creators.erase(CString("test:probe"));
        CObject::Creators.erase(CString("test:other"));
        CConsole::attachConsole(nullptr);
    }

    static CObject* add(CObject* parent, const char* tag, const char* name)
    {
        CObject* child = nullptr;
        const long error = parent->addChild(child, CString(tag), CString(name), false);
        EXPECT_EQ(error, 0);
        isError(error);
        return child;
    }
    static CProbe* probe(CObject* parent, const char* name)
    {
        return dynamic_cast<CProbe*>(add(parent, "test:probe", name));
    }
    static std::vector<std::string> childNames(const CObject* parent)
    {
        std::vector<std::string> names;
        for (int i = 0; i < parent->getChilds().getCount(); ++i)
            names.push_back(str(parent->getChilds()[i]->getName()));
        return names;
    }
    // The three stages run in this order, and the first error ends the sequence and is returned.
    static long initialise(CObject* object)
    {
        long error = object->init();
        if (error == 0)
            error = object->initAttrs();
        if (error == 0)
            error = object->initChilds();
        return error;
    }

    CNotifyServer* server = nullptr;
    CObject* root = nullptr;
    CObjectKeeper<CObject*> rootKeeper;
    CaptureConsole console;
};

} // namespace lumo::objtest
