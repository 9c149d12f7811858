// The error window: a fixture view's showError opens it through the window manager's opener,
// its copy button, clicked through the window system, puts the UTF-8 message on the clipboard;
// with copying not allowed the button is hidden and the event sent directly still copies; empty
// and template messages; a second error replaces the first once it has gone. Time moves with
// the manual clock only. A picture of the window goes to the snapshot folder for a person to
// look at.
#include "CWindowCloser.h"
#include "CWindowOpener.h"
#include "ClipboardStore.h"
#include "EditorHelpersFixture.h"
#include "ViewSnapshot.h"

namespace lumo::helperstest {
namespace {

// "Fehler: Datei „ä.wav“ fehlt" in UTF-8.
const char* const Message = "Fehler: Datei \xE2\x80\x9E\xC3\xA4.wav\xE2\x80\x9C fehlt";

class WinErrorMessageTest : public EditorHelpersTest {
protected:
    void SetUp() override
    {
        EditorHelpersTest::SetUp();
        // The window manager as the product has it: a closer and an opener that polls while a
        // request waits.
        registerCreator(CWindowCloser::Tag, &CWindowCloser::create, &CWindowCloser::registerHandlers);
        registerCreator(CWindowOpener::Tag, &CWindowOpener::create, &CWindowOpener::registerHandlers);
        ASSERT_NE(makeObject(manager, CWindowCloser::Tag, "window-closer", {}), nullptr)
            << ::testing::PrintToString(lastError);
        opener = dynamic_cast<CWindowOpener*>(makeObject(manager, CWindowOpener::Tag, "window-opener",
                                                         {{"interval-timer-tag", "ui:interval-timer"},
                                                          {"update-interval", "0.2"},
                                                          {"wait-timeout", "5"}}));
        ASSERT_NE(opener, nullptr) << ::testing::PrintToString(lastError);
        input = openInput();
        ASSERT_NE(input, nullptr);
        ClipboardStore::shared().clear();
    }

    void TearDown() override
    {
        ClipboardStore::shared().clear();
        EditorHelpersTest::TearDown();
    }

    // The error windows the owner holds, oldest first.
    static std::vector<CWinErrorMessage*> errorWindows(CView* owner)
    {
        std::vector<CWinErrorMessage*> out;
        for (int i = 0; i < owner->getChilds().getCount(); ++i)
            if (owner->getChilds()[i]->getStringAttribute(CString("window-tag")) == "ui:win-error-message")
                if (auto* window = dynamic_cast<CWinErrorMessage*>(owner->getChilds()[i].get()))
                    out.push_back(window);
        return out;
    }

    // The input window's button shows the error; with nothing to wait for, the manager's opener
    // makes the window inside the request, and the loop passes that follow show it.
    CWinErrorMessage* showError(const CString& message, bool allowCopy)
    {
        CView* owner = view(input, "button");
        owner->showError(message, CString(" Saving "), allowCopy);
        EXPECT_EQ(opener->getQueueCount(), 0);
        const std::vector<CWinErrorMessage*> shown = errorWindows(owner);
        EXPECT_EQ(shown.size(), 1u);
        if (shown.size() != 1u)
            return nullptr;
        CWinErrorMessage* window = shown.front();
        EXPECT_EQ(str(window->getStringAttribute(CString("owner-window"))), str(input->getFullName()));
        EXPECT_EQ(str(window->getStringAttribute(CString("opener"))), str(owner->getFullName()));
        givePalette(window);
        tick();
        EXPECT_TRUE(rendererOf(window)->getIsWindowCreated());
        return window;
    }

    // Clicks the middle of a view of the window through the window system.
    void clickOn(CWinErrorMessage* window, CView* target)
    {
        const NativeRect frame = rendererOf(window)->getOwnWindow()->frame();
        const double left = frame.x, top = system.flipY(frame.y + frame.height);
        const CRectangle& r = target->getLayoutRect();
        inject.click(left + r.x + r.width / 2.0, top + r.y + r.height / 2.0);
        tick();
    }

    static std::string clipboard(ClipboardFlavor* flavorOut = nullptr)
    {
        std::string bytes;
        ClipboardFlavor flavor = ClipboardFlavor::PlainText;
        if (!ClipboardStore::shared().getText(bytes, flavor))
            return "<empty clipboard>";
        if (flavorOut != nullptr)
            *flavorOut = flavor;
        return bytes;
    }

    static CString utf8(const char* text)
    {
        CString out;
        out.assignUTF8(reinterpret_cast<const unsigned char*>(text));
        return out;
    }

    CWindowOpener* opener = nullptr;
    CView* input = nullptr;
};

TEST_F(WinErrorMessageTest, TheCopyButtonPutsTheUTF8MessageOnTheClipboard)
{
    CWinErrorMessage* window = showError(utf8(Message), true);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(attr(window, "title"), "Saving");
    EXPECT_TRUE(window->getStringAttribute(CString("title-message")) == utf8(Message));
    EXPECT_TRUE(window->getBoolAttribute(CString("is-modal-window")));
    auto* button = dynamic_cast<CView*>(window->findObject(CString(".content.buttons.copy-to-clipboard")));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->getIsCumulativeVisible());

    CWindowRenderer* renderer = rendererOf(window);
    renderPass(renderer);
    paint(renderer);
    std::string error;
    EXPECT_TRUE(writeViewSnapshot(*renderer->getContentView(),
                                  testsupport::snapshotPath("ErrorWindow", "error-window.png"), &error))
        << error;

    EXPECT_EQ(clipboard(), "<empty clipboard>");
    clickOn(window, button);
    ClipboardFlavor flavor = ClipboardFlavor::PlainText;
    EXPECT_EQ(clipboard(&flavor), Message);
    EXPECT_EQ(flavor, ClipboardFlavor::Utf8PlainText);
}

TEST_F(WinErrorMessageTest, WithCopyingNotAllowedTheButtonIsHiddenAndTheEventStillCopies)
{
    CWinErrorMessage* window = showError(utf8(Message), false);
    ASSERT_NE(window, nullptr);
    auto* button = dynamic_cast<CView*>(window->findObject(CString(".content.buttons.copy-to-clipboard")));
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->getIsCumulativeVisible());
    clickOn(window, button);
    EXPECT_EQ(clipboard(), "<empty clipboard>");

    EXPECT_EQ(window->runEvent(CString("copy-to-clipboard")), 0);
    EXPECT_EQ(clipboard(), Message);
}

TEST_F(WinErrorMessageTest, AnEmptyMessageCopiesAnEmptyTextAndTheTemplatesOwnCopiesItsDots)
{
    CWinErrorMessage* window = showError(CString("  \n"), true);
    ASSERT_NE(window, nullptr);
    ClipboardStore::shared().setText("before");
    EXPECT_EQ(window->runEvent(CString("copy-to-clipboard")), 0);
    EXPECT_EQ(clipboard(), "");

    CWinErrorMessage* plain = nullptr;
    ASSERT_EQ(ui->createChild(plain, CString(CWinErrorMessage::Tag), CString("plain"), true, nullptr, nullptr), 0);
    EXPECT_EQ(plain->runEvent(CString("copy-to-clipboard")), 0);
    EXPECT_EQ(clipboard(), "...");

    // A window whose message attribute is gone copies the empty text.
    CWinErrorMessage bare;
    ClipboardStore::shared().setText("before");
    EXPECT_EQ(bare.onCopyToClipboard(), 0);
    EXPECT_EQ(clipboard(), "");
}

TEST_F(WinErrorMessageTest, ASecondErrorReplacesTheFirstAtThePollAfterItHasGoneAndItsCloseButtonClosesIt)
{
    CWinErrorMessage* first = showError(CString("Disk full."), true);
    ASSERT_NE(first, nullptr);
    const std::string firstWindow = str(rendererOf(first)->getFullName());
    CView* owner = view(input, "button");

    // The first is asked to close and goes at the next loop pass; the second waits for it.
    owner->showError(utf8(Message), CString("Loading"), true);
    ASSERT_EQ(opener->getQueueCount(), 1);
    EXPECT_EQ(str(opener->getQueueItem(0).waitObject), firstWindow);
    EXPECT_NE(opener->getPollingTimer(), nullptr);
    EXPECT_EQ(errorWindows(owner), std::vector<CWinErrorMessage*>{first});
    loop.pump();
    EXPECT_EQ(errorWindows(owner), std::vector<CWinErrorMessage*>{});

    // The next poll makes the second.
    tick();
    const std::vector<CWinErrorMessage*> shown = errorWindows(owner);
    ASSERT_EQ(shown.size(), 1u);
    CWinErrorMessage* second = shown.front();
    EXPECT_EQ(opener->getQueueCount(), 0);
    EXPECT_EQ(opener->getPollingTimer(), nullptr);
    EXPECT_EQ(attr(second, "title"), "Loading");
    givePalette(second);
    tick();
    auto* copy = dynamic_cast<CView*>(second->findObject(CString(".content.buttons.copy-to-clipboard")));
    ASSERT_NE(copy, nullptr);
    clickOn(second, copy);
    EXPECT_EQ(clipboard(), Message);

    auto* close = dynamic_cast<CView*>(second->findObject(CString(".content.buttons.close")));
    ASSERT_NE(close, nullptr);
    clickOn(second, close);
    tick();
    EXPECT_EQ(errorWindows(owner), std::vector<CWinErrorMessage*>{});
}

} // namespace
} // namespace lumo::helperstest
