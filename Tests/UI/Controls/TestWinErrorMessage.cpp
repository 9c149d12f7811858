// The error window: opened with what a view's showError asks for, its copy button puts the
// UTF-8 message on the clipboard; with copying not allowed the button is hidden and the event
// sent directly still copies; empty and template messages. A picture of the window goes to the
// snapshot folder for a person to look at.
#include "ClipboardStore.h"
#include "EditorHelpersFixture.h"
#include "ViewSnapshot.h"

namespace lumo::helperstest {
namespace {

// An input view that keeps the parameters of every "popup-toggle" it runs.
class CErrorOpenerView : public inputtest::CInputView {
public:
    static CObject* create() { return new CErrorOpenerView; }
    static std::vector<CAttributeMap>& toggles()
    {
        static std::vector<CAttributeMap> list;
        return list;
    }
    long onPopupToggle(CAttributeMap& params) override
    {
        toggles().push_back(params);
        return CInputView::onPopupToggle(params);
    }
};

// "Fehler: Datei „ä.wav“ fehlt" in UTF-8.
const char* const Message = "Fehler: Datei \xE2\x80\x9E\xC3\xA4.wav\xE2\x80\x9C fehlt";

class WinErrorMessageTest : public EditorHelpersTest {
protected:
    void SetUp() override
    {
        EditorHelpersTest::SetUp();
        CObject::Creators[CString("test:input-view")] =
            CObject::CObjectCreator{&CErrorOpenerView::create, &handlers("error-opener-view", &CView::registerHandlers)};
        CErrorOpenerView::toggles().clear();
        input = openInput();
        ASSERT_NE(input, nullptr);
        ClipboardStore::shared().clear();
    }

    void TearDown() override
    {
        CErrorOpenerView::toggles().clear();
        ClipboardStore::shared().clear();
        EditorHelpersTest::TearDown();
    }

    // The error window the view's showError asks for: the template named by the request, made
    // with the window attributes it passes.
    CWinErrorMessage* showError(const CString& message, bool allowCopy, const char* name)
    {
        view(input, "button")->showError(message, CString(" Saving "), allowCopy);
        EXPECT_EQ(CErrorOpenerView::toggles().size(), 1u);
        if (CErrorOpenerView::toggles().empty())
            return nullptr;
        CObject::CAttributeMap request = CErrorOpenerView::toggles().back();
        CErrorOpenerView::toggles().clear();
        const CString tag = request[CString("popup-tag")].getString();
        CObject::CAttributeMap attrs;
        for (const char* key : {"title", "title-message", "is-copy-to-clipboard-hidden", "owner-window"})
            if (request.findNode(CString(key)) != nullptr)
                attrs[CString(key)] = request[CString(key)];
        CWinErrorMessage* window = nullptr;
        const long error = ui->createChild(window, tag, CString(name), true, &attrs, nullptr);
        EXPECT_EQ(error, 0) << ::testing::PrintToString(errorLines(error));
        if (window != nullptr)
            givePalette(window);
        tick();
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

    CView* input = nullptr;
};

TEST_F(WinErrorMessageTest, TheCopyButtonPutsTheUTF8MessageOnTheClipboard)
{
    CWinErrorMessage* window = showError(utf8(Message), true, "error");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(attr(window, "title"), "Saving");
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
    CWinErrorMessage* window = showError(utf8(Message), false, "error");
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
    CWinErrorMessage* window = showError(CString("  \n"), true, "empty");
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

} // namespace
} // namespace lumo::helperstest
