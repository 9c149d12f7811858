// Delayed window opening: a request waits in the window opener until the object it waits for
// is gone, then its object is made under the owner view, whose window hears "popup-changed"
// before the owner hears "popup-created"; a request past its time-out is dropped; one request
// per owner and tag; a request whose object exists is never made again, whatever its
// announcement did; a creation error goes to the owner's error window when asked to. The
// polling timer exists only while requests wait. Driven by the toggle of a view and by direct
// requests; time moves with the manual clock only.
#include "OpenerTestSupport.h"
#include "PngWriter.h"
#include "SnapshotFolder.h"
#include "ViewSnapshot.h"

namespace lumo::openertest {
namespace {

class WindowOpener : public WindowClosingTest {
protected:
    void SetUp() override
    {
        WindowClosingTest::SetUp();
        openInputWindow();
        // An object that stands for a window still closing: requests wait for it.
        keeper = makeObject(ui, "test:plain", "keeper", {});
        ASSERT_NE(keeper, nullptr) << ::testing::PrintToString(lastError);
        console.take();
    }

    // A direct request for an input popup under the owner, named name, waiting for waitFor.
    long request(CView* owner, const char* name, const char* waitFor, bool showErrors = false,
                 const char* tag = "test:input-popup")
    {
        CObject::CAttributeMap attrs;
        attrs[CString("opener")] = owner->getFullName();
        attrs[CString("window-x")] = 60;
        attrs[CString("window-y")] = 50;
        return manager->openWindowDelayed(owner->getFullName(), CString(tag), CString(name), attrs, CString(waitFor),
                                          showErrors);
    }

    static CView* made(CView* owner, const char* name)
    {
        return dynamic_cast<CView*>(owner->findObject(CString(".") + CString(name)));
    }

    // What the popup machinery journalled: announcements and closes.
    static std::vector<std::string> announced()
    {
        return only(events(), {"input:popup-changed", "button:popup-created", "knob:popup-created",
                               "button:popup-closed", "knob:popup-closed"});
    }

    bool polling() const { return opener->getPollingTimer() != nullptr; }

    CObject* keeper = nullptr;
};

TEST_F(WindowOpener, AToggleWhileTheOldPopupIsClosingOpensTheNewOneAtThePollAfterItHasGone)
{
    CView* button = view(window, "button");
    CObject::CAttributeMap toggle;
    toggle[CString("popup-tag")] = CString("test:input-popup");
    toggle[CString("is-popup-toggle-always-create")] = 1;

    // Nothing to wait for: the popup exists when the toggle returns, and nothing polls.
    ASSERT_EQ(button->runEvent(CString("popup-toggle"), toggle), 0);
    CView* first = made(button, "popup-1");
    ASSERT_NE(first, nullptr);
    const std::string firstWindow = str(rendererOf(first)->getFullName());
    EXPECT_EQ(announced(), (std::vector<std::string>{
                               "input:popup-changed",
                               "button:popup-created is-local-popup=1 window=" + firstWindow +
                                   " window-tag=test:input-popup"}));
    EXPECT_EQ(manager->getPopupWindow(), rendererOf(first));
    EXPECT_EQ(opener->getQueueCount(), 0);
    EXPECT_FALSE(polling());

    // Toggled again: the first is asked to close and agrees, but goes only at the next loop
    // pass; the second waits for it.
    ASSERT_EQ(button->runEvent(CString("popup-toggle"), toggle), 0);
    EXPECT_EQ(announced(), std::vector<std::string>{"button:popup-closed"});
    ASSERT_EQ(opener->getQueueCount(), 1);
    EXPECT_EQ(str(opener->getQueueItem(0).waitObject), firstWindow);
    EXPECT_EQ(str(opener->getQueueItem(0).name), "popup-2");
    EXPECT_TRUE(polling());
    EXPECT_EQ(made(button, "popup-2"), nullptr);

    // The first goes; the next poll makes the second, its window told before its owner.
    loop.pump();
    EXPECT_EQ(made(button, "popup-1"), nullptr);
    tick();
    CView* second = made(button, "popup-2");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(announced(), (std::vector<std::string>{
                               "input:popup-changed",
                               "button:popup-created is-local-popup=1 window=" +
                                   str(rendererOf(second)->getFullName()) + " window-tag=test:input-popup"}));
    EXPECT_EQ(manager->getPopupWindow(), rendererOf(second));
    EXPECT_EQ(opener->getQueueCount(), 0);
    EXPECT_FALSE(polling());
    tick();
    EXPECT_EQ(announced(), std::vector<std::string>{});
}

TEST_F(WindowOpener, ARequestWaitsNoLongerThanItsTimeOut)
{
    struct Case {
        const char* label;
        const char* timeOut; // "" reads as 0
        bool queued;         // after the request
        uint64_t stillQueuedAt;
    };
    // "More than" the time-out: at exactly 5 s the request still waits.
    const std::vector<Case> cases = {
        {"five seconds", "5", true, 5000},
        {"zero", "0", false, 0},
        {"empty", "", false, 0},
        {"negative", "-1", false, 0},
    };
    CView* button = view(window, "button");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_EQ(opener->setAttribute(CString("wait-timeout"), CString(c.timeOut), true), 0);
        ASSERT_EQ(request(button, "late", str(keeper->getFullName()).c_str()), 0);
        EXPECT_EQ(opener->getQueueCount(), c.queued ? 1 : 0);
        EXPECT_EQ(polling(), c.queued);
        if (c.queued) {
            tick(c.stillQueuedAt - 25);
            tick();
            EXPECT_EQ(opener->getQueueCount(), 1);
            tick();
            EXPECT_EQ(opener->getQueueCount(), 0);
            EXPECT_FALSE(polling());
        }
        EXPECT_EQ(made(button, "late"), nullptr);
        EXPECT_EQ(announced(), std::vector<std::string>{});
    }
}

TEST_F(WindowOpener, ASecondRequestForTheSameOwnerAndTagReplacesTheFirstAndRestartsItsTimeOut)
{
    CView* button = view(window, "button");
    CView* knob = view(window, "knob");
    const std::string waitFor = str(keeper->getFullName());
    ASSERT_EQ(request(button, "first", waitFor.c_str()), 0);
    ASSERT_EQ(request(knob, "other-owner", waitFor.c_str()), 0);
    tick(3000);
    ASSERT_EQ(request(button, "second", waitFor.c_str()), 0);
    ASSERT_EQ(opener->getQueueCount(), 2);
    // The replaced request keeps its place at the head of the queue.
    EXPECT_EQ(str(opener->getQueueItem(0).name), "second");
    EXPECT_EQ(str(opener->getQueueItem(1).name), "other-owner");

    // At 6 s the first request's time would be over; the second's is not.
    tick(3000);
    ASSERT_EQ(opener->getQueueCount(), 1);
    EXPECT_EQ(str(opener->getQueueItem(0).name), "second");

    keeper->release();
    tick();
    EXPECT_NE(made(button, "second"), nullptr);
    EXPECT_EQ(made(button, "first"), nullptr);
    EXPECT_EQ(only(announced(), {"button:popup-created"}).size(), 1u);
    EXPECT_EQ(opener->getQueueCount(), 0);
}

TEST_F(WindowOpener, TwoOwnersWaitingForOneObjectBothOpenAtTheSamePollInQueueOrder)
{
    CView* button = view(window, "button");
    CView* knob = view(window, "knob");
    const std::string waitFor = str(keeper->getFullName());
    ASSERT_EQ(request(button, "b", waitFor.c_str()), 0);
    ASSERT_EQ(request(knob, "k", waitFor.c_str()), 0);
    tick();
    EXPECT_EQ(opener->getQueueCount(), 2);

    keeper->release();
    tick();
    EXPECT_NE(made(button, "b"), nullptr);
    EXPECT_NE(made(knob, "k"), nullptr);
    EXPECT_EQ(only(announced(), {"button:popup-created", "knob:popup-created"}).size(), 2u);
    EXPECT_EQ(opener->getQueueCount(), 0);
    EXPECT_FALSE(polling());
}

TEST_F(WindowOpener, ARequestWhoseOwnerHasGoneIsDroppedWhenItsObjectGoes)
{
    CView* owner = makeView(window, "owner", {{"placement", "overlay"}, {"width", "10"}, {"height", "10"}});
    ASSERT_NE(owner, nullptr) << ::testing::PrintToString(lastError);
    ASSERT_EQ(request(owner, "orphan", str(keeper->getFullName()).c_str()), 0);
    owner->release();
    tick();
    EXPECT_EQ(opener->getQueueCount(), 1);
    keeper->release();
    tick();
    EXPECT_EQ(opener->getQueueCount(), 0);
    EXPECT_FALSE(polling());
    EXPECT_EQ(window->findObject(CString(".orphan")), nullptr);
    EXPECT_EQ(announced(), std::vector<std::string>{});
}

TEST_F(WindowOpener, APopupWhoseAnnouncementFailedIsNeverMadeAgain)
{
    struct Case {
        const char* label;
        bool failChanged;
        bool waits; // made by a later poll, else inside the request
        const char* message;
    };
    const std::vector<Case> cases = {
        {"popup-changed fails at once", true, false, "Window refused the popup."},
        {"popup-created fails at once", false, false, "Owner refused the popup."},
        {"popup-changed fails at a poll", true, true, "Window refused the popup."},
        {"popup-created fails at a poll", false, true, "Owner refused the popup."},
    };
    CView* button = view(window, "button");
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        COpenerRenderer::failChanged().clear();
        COpenerView::failCreated().clear();
        if (c.failChanged)
            COpenerRenderer::failChanged().insert("input");
        else
            COpenerView::failCreated().insert("button");
        const std::string name = "popup-x" + std::to_string(++serial);
        CObject* waitObject = nullptr;
        if (c.waits) {
            waitObject = makeObject(ui, "test:plain", "waited", {});
            ASSERT_NE(waitObject, nullptr);
        }
        const long error = request(button, name.c_str(), c.waits ? str(waitObject->getFullName()).c_str() : "");
        if (c.waits) {
            EXPECT_EQ(error, 0);
            waitObject->release();
            tick();
            const Lines logged = console.take();
            EXPECT_EQ(countLines(logged, c.message), 1) << ::testing::PrintToString(logged);
        } else {
            ASSERT_NE(error, 0);
            EXPECT_EQ(errorLines(error).front(), c.message);
        }
        ASSERT_NE(made(button, name.c_str()), nullptr);
        EXPECT_EQ(opener->getQueueCount(), 0);
        EXPECT_FALSE(polling());
        // Later polls find nothing to make.
        for (int i = 0; i < 3; ++i)
            tick();
        EXPECT_EQ(only(announced(), {"button:popup-created"}).size(), c.failChanged ? 0u : 1u);
        int copies = 0;
        for (int i = 0; i < button->getChilds().getCount(); ++i)
            if (str(button->getChilds()[i]->getName()).rfind(name, 0) == 0)
                ++copies;
        EXPECT_EQ(copies, 1);
        made(button, name.c_str())->release();
        loop.pump();
        console.take();
    }
}

TEST_F(WindowOpener, ACreationErrorGoesToTheOwnersErrorWindowOrBackToTheCallerUntilTheTimeOut)
{
    CView* button = view(window, "button");
    // Shown: the half-made window goes, the owner's error window opens with the first line of
    // the error, and the request is done.
    ASSERT_EQ(request(button, "broken", "", true, "test:stored-broken"), 0);
    EXPECT_EQ(made(button, "broken"), nullptr);
    EXPECT_EQ(opener->getQueueCount(), 0);
    CView* shown = nullptr;
    for (int i = 0; i < button->getChilds().getCount() && shown == nullptr; ++i)
        if (button->getChilds()[i]->getStringAttribute(CString("window-tag")) == "ui:win-error-message")
            shown = dynamic_cast<CView*>(button->getChilds()[i].get());
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->getBoolAttribute(CString("is-modal-window")));
    EXPECT_FALSE(shown->getStringAttribute(CString("title-message")).isEmpty());
    EXPECT_EQ(str(shown->getStringAttribute(CString("owner-window"))), str(window->getFullName()));
    EXPECT_EQ(shown->getIntAttribute(CString("is-copy-to-clipboard-hidden")), 0);
    const std::vector<std::string> created = only(announced(), {"button:popup-created"});
    ASSERT_EQ(created.size(), 1u);
    EXPECT_NE(created[0].find("window-tag=ui:win-error-message"), std::string::npos);
    shown->release();
    loop.pump();
    console.take();

    // Not shown: the caller gets the error and the request is tried at each poll, each failure
    // logged, until its time-out is over.
    const long error = request(button, "broken", "", false, "test:stored-broken");
    ASSERT_NE(error, 0);
    const std::string reason = errorLines(error).front();
    EXPECT_EQ(opener->getQueueCount(), 1);
    EXPECT_TRUE(polling());
    EXPECT_EQ(made(button, "broken"), nullptr);
    tick();
    tick();
    EXPECT_EQ(countLines(console.take(), reason), 2);
    EXPECT_EQ(opener->getQueueCount(), 1);
    tick(5000);
    EXPECT_EQ(opener->getQueueCount(), 0);
    EXPECT_FALSE(polling());
    EXPECT_EQ(made(button, "broken"), nullptr);
    console.take();
}

TEST_F(WindowOpener, APollingTimerThatCannotBeMadeIsReportedAndTheRequestStaysForTheNext)
{
    ASSERT_EQ(opener->setAttribute(CString("interval-timer-tag"), CString("test:plain"), true), 0);
    CView* button = view(window, "button");
    const long error = request(button, "waiting", str(keeper->getFullName()).c_str());
    ASSERT_NE(error, 0);
    const Lines lines = errorLines(error);
    EXPECT_EQ(lines.front(), "Object of invalid class created (child tag 'test:plain', child name 'update-timer').");
    EXPECT_EQ(opener->getQueueCount(), 1);
    EXPECT_FALSE(polling());

    // The next request makes it.
    ASSERT_EQ(opener->setAttribute(CString("interval-timer-tag"), CString("ui:interval-timer"), true), 0);
    ASSERT_EQ(request(view(window, "knob"), "waiting", str(keeper->getFullName()).c_str()), 0);
    EXPECT_TRUE(polling());
    EXPECT_EQ(opener->getPollingTimer()->getInterval(), 0.0);
    keeper->release();
    tick();
    EXPECT_NE(made(button, "waiting"), nullptr);
    EXPECT_EQ(opener->getQueueCount(), 0);
}

TEST_F(WindowOpener, APopupOpenedByAToggleGoesWhenDeactivatedOrWhenItsAnchorMoves)
{
    enum class Way { Deactivated, AnchorMoved };
    CView* button = view(window, "button");
    CObject::CAttributeMap toggle;
    toggle[CString("popup-tag")] = CString("test:input-popup");
    int serial = 0;
    for (const Way way : {Way::Deactivated, Way::AnchorMoved}) {
        SCOPED_TRACE(way == Way::Deactivated ? "deactivated" : "anchor moved");
        ASSERT_EQ(button->runEvent(CString("popup-toggle"), toggle), 0);
        const std::string name = "popup-" + std::to_string(++serial);
        CView* popup = made(button, name.c_str());
        ASSERT_NE(popup, nullptr);
        CWindowRenderer* popupRenderer = rendererOf(popup);
        tick();
        tick();
        ASSERT_NE(made(button, name.c_str()), nullptr);
        events();
        if (way == Way::Deactivated) {
            ASSERT_EQ(popupRenderer->runEvent(CString("deactivate-window")), 0);
        } else {
            NativeRect frame = renderer->getOwnWindow()->frame();
            frame.x += 1.0;
            renderer->getOwnWindow()->setFrame(frame, false);
        }
        tick();
        tick();
        EXPECT_EQ(made(button, name.c_str()), nullptr);
        EXPECT_EQ(manager->getPopupWindow(), nullptr);
        EXPECT_EQ(only(events(), {"button:popup-closed"}), std::vector<std::string>{"button:popup-closed"});
        // The button's record stays until its next toggle, which finds the window gone and
        // opens the next popup.
    }
}

TEST_F(WindowOpener, APictureOfTheMainWindowWithAnOpenPopupAndAnErrorWindow)
{
    CView* button = view(window, "button");
    CObject::CAttributeMap toggle;
    toggle[CString("popup-tag")] = CString("test:input-popup");
    ASSERT_EQ(button->runEvent(CString("popup-toggle"), toggle), 0);
    CView* popup = made(button, "popup-1");
    ASSERT_NE(popup, nullptr);
    // From a view lower down, so that the error window leaves the popup partly in sight.
    CView* other = view(window, "other");
    const long error = createErrorCode(0, CString("Tests/UI/TestWindowOpener"), 1, CString(), CString("Disk full."));
    EXPECT_TRUE(other->showError(error, CString("Saving"), false));
    CView* shown = made(other, "popup-2");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(str(shown->getStringAttribute(CString("title-message"))), "Disk full.");
    EXPECT_EQ(str(shown->getStringAttribute(CString("title"))), "Saving");
    // The error window is no popup: the popup stays.
    EXPECT_EQ(manager->getPopupWindow(), rendererOf(popup));

    for (CView* root : {window, popup, shown}) {
        renderPass(rendererOf(root));
        paint(rendererOf(root));
    }
    const std::string file = testsupport::snapshotPath("WindowOpener", "popup-and-error.png");
    std::string failure;
    ASSERT_TRUE(writeDisplaySnapshot(system, file, &failure)) << failure;
    PngImage image;
    ASSERT_TRUE(readPng(file, image, &failure)) << failure;
    EXPECT_GT(image.width, 0);
    console.take();
}

} // namespace
} // namespace lumo::openertest
