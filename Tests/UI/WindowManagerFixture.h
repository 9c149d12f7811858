#pragma once
// A tree "ui" (the event bridge on a main loop bound to the test thread and made the main loop,
// with a manual clock) holding the window manager "ui.window-shared-data", and helpers to make
// update timers, interval timers, stub views and stub window renderers in it. Time moves only
// when a test moves the clock; pump() runs what is due.
//
// The product's description gives the group its "timer-tag" through the run-time template
// "ui:update-timer-group"; the fixture's group class starts with that value instead.
#include "CIntervalTimer.h"
#include "CTimer.h"
#include "CUpdateTimer.h"
#include "CUpdateTimerGroup.h"
#include "CViewInterface.h"
#include "CWindowRenderer.h"
#include "CWindowSharedData.h"
#include "TestEventFixture.h"

#include <map>
#include <string>
#include <vector>

namespace lumo::wmtest {

using evtest::CListener;
using evtest::journal;
using testsupport::errorLines;
using testsupport::str;
using Lines = std::vector<std::string>;

class CTestTimerGroup : public CUpdateTimerGroup {
public:
    static CObject* create() { return new CTestTimerGroup; }
    CTestTimerGroup() { attributes[CString("timer-tag")] = CString("core:timer"); }
};

// A view as the sector map and the window manager read it; every field set by the test.
class CStubView : public CObject, public CViewInterface {
public:
    static CObject* create() { return new CStubView; }

    CObject* getViewObject() override { return this; }
    CViewInterface* getParentView() const override { return parentView; }
    int32_t getZIndex() const override { return z; }
    bool getIsDynamic() const override { return dynamic; }
    bool getIsDecorative() const override { return decorative; }
    bool getIsCumulativeVisible() const override { return visible; }
    const CRectangle& getClipRect() const override { return clip; }
    const CRectangle& getLayoutRect() const override { return layout; }
    void getInnerBorders(double& b, double& l, double& r, double& t) const override
    {
        b = borderBottom;
        l = borderLeft;
        r = borderRight;
        t = borderTop;
    }
    CString getHint() const override { return hint; }
    CString getRedirectGetViewAt() const override { return redirect; }

    CViewInterface* parentView = nullptr;
    int32_t z = 0;
    bool dynamic = false;
    bool decorative = false;
    bool visible = true;
    CRectangle clip;
    CRectangle layout;
    double borderBottom = 0.0, borderLeft = 0.0, borderRight = 0.0, borderTop = 0.0;
    CString hint;
    CString redirect;
};

class WindowManagerTest : public evtest::EventTest {
protected:
    static CObjectHandlers& handlersOf(const char* tag)
    {
        // Map nodes keep their address: the creator table points at them for the whole run.
        static std::map<std::string, CObjectHandlers> tables;
        return tables[tag];
    }

    void registerCreator(const char* tag, CObject* (*create)(), void (*fill)(CObjectHandlers&))
    {
        CObjectHandlers& handlers = handlersOf(tag);
        fill(handlers);
        CObject::Creators[CString(tag)] = CObject::CObjectCreator{create, &handlers};
        tags.push_back(tag);
    }

    void SetUp() override
    {
        EventTest::SetUp();
        loop.makeMain();
        // With a shared tree in place, initialised objects stay writable.
        shared = new CObject;
        shared->initRoot(nullptr);
        CObject::SharedObject = shared;
        registerCreator("core:timer", &CTimer::create, &CTimer::registerHandlers);
        registerCreator(CUpdateTimer::Tag, &CUpdateTimer::create, &CUpdateTimer::registerHandlers);
        registerCreator(CUpdateTimerGroup::Tag, &CTestTimerGroup::create,
                                           &CUpdateTimerGroup::registerHandlers);
        registerCreator(CIntervalTimer::Tag, &CIntervalTimer::create, &CIntervalTimer::registerHandlers);
        registerCreator(CWindowSharedData::Tag, &CWindowSharedData::create, &CObject::registerHandlers);
        registerCreator(CWindowRenderer::Tag, &CWindowRenderer::create, &CObject::registerHandlers);
        registerCreator("test:view", &CStubView::create, &CObject::registerHandlers);
        ASSERT_EQ(ui->createChild(manager, CString(CWindowSharedData::Tag), CString("window-shared-data"), false,
                                  nullptr, nullptr),
                  0);
        ASSERT_EQ(str(manager->getFullName()), "ui.window-shared-data");
        console.take();
    }

    void TearDown() override
    {
        EventTest::TearDown();
        CObject::SharedObject = nullptr;
        for (const char* tag : tags)
            CObject::Creators.erase(CString(tag));
        tags.clear();
    }

    // Moves the clock on and runs what is due, then the ticks the bridge posted.
    void advanceMs(uint64_t ms)
    {
        clock.advanceMs(ms);
        loop.pump();
        loop.pump();
    }

    // An update timer under parent, created with the given attributes (handlers after init).
    CUpdateTimer* makeTimer(CObject* parent, const char* name, std::vector<std::pair<const char*, const char*>> attrs)
    {
        CObject::CAttributeMap map;
        for (const auto& a : attrs)
            map[CString(a.first)] = CString(a.second);
        CUpdateTimer* timer = nullptr;
        const long error = parent->createChild(timer, CString(CUpdateTimer::Tag), CString(name), false, nullptr, &map);
        EXPECT_EQ(error, 0) << ::testing::PrintToString(errorLines(error));
        return timer;
    }

    // A listener that journals the timer's ticks as "<listener name>:on-event".
    CListener* tickListener(CObject* timer, const char* name)
    {
        CListener* l = listener(ui, name);
        listen(l, timer, "tick");
        return l;
    }

    CUpdateTimerGroup* group(int interval) const { return manager->findGroup(interval); }

    // The timers of the group, by name, in tick order.
    std::vector<std::string> groupOrder(int interval) const
    {
        std::vector<std::string> names;
        if (CUpdateTimerGroup* g = group(interval))
            for (int i = 0; i < g->getTimerCount(); ++i)
                names.push_back(str(g->getTimer(i)->getName()));
        return names;
    }

    CObject* shared = nullptr;
    CWindowSharedData* manager = nullptr;
    std::vector<const char*> tags;
};

} // namespace lumo::wmtest
