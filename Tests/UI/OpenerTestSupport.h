#pragma once
// What the opener, closer and popup tests share: the input window fixture whose window manager
// has the children "window-closer" and "window-opener" as the product describes them
// ("interval-timer-tag" "ui:interval-timer", "update-interval" "0.2", "wait-timeout" "5"), with
// the templates of "opener.xml" loaded. Views of the input window journal "pre-close-window",
// "popup-created" and "popup-closed" and answer or fail as a test sets by view name; renderers
// journal "popup-changed" and "perform-close-window" under their root view's name.
#include "CWindowCloser.h"
#include "CWindowOpener.h"
#include "InputTestSupport.h"

#include <map>
#include <set>
#include <string>

extern "C" const unsigned char lumo_test_description_opener[];
extern "C" const size_t lumo_test_description_opener_size;

namespace lumo::openertest {

using inputtest::CInputView;
using inputtest::CRecordingRenderer;
using inputtest::record;
using testsupport::errorLines;
using testsupport::str;
using wmtest::Lines;

// How a view answers "pre-close-window".
enum class Answer {
    Confirm,     // at once (the default view behaviour)
    ConfirmLater, // through the event bridge, at a later loop pass
    Deny,
    DenyLater,
    Fail,        // the handler returns an error
    Silent,      // never answers
};

class COpenerView : public CInputView {
public:
    static CObject* create() { return new COpenerView; }

    // By view name; views not named confirm at once.
    static std::map<std::string, Answer>& answers()
    {
        static std::map<std::string, Answer> byName;
        return byName;
    }
    // Names of views whose "popup-created" fails.
    static std::set<std::string>& failCreated()
    {
        static std::set<std::string> names;
        return names;
    }

    long onPreCloseWindow(CAttributeMap& params) override
    {
        CAttributeMap shown;
        shown[CString("queue-id")] = params[CString("queue-id")];
        record(this, "pre-close-window", &shown);
        const auto found = answers().find(str(getName()));
        switch (found != answers().end() ? found->second : Answer::Confirm) {
        case Answer::Confirm:
            return CView::onPreCloseWindow(params);
        case Answer::ConfirmLater:
            return confirmCloseWindow(params, true, true);
        case Answer::Deny:
            return confirmCloseWindow(params, false, false);
        case Answer::DenyLater:
            return confirmCloseWindow(params, false, true);
        case Answer::Fail:
            return createErrorCode(0, CString("Tests/UI/OpenerTestSupport"), 1, getFullName(),
                                   CString("@test_busy Still saving."));
        case Answer::Silent:
            break;
        }
        return 0;
    }
    long onPopupCreated(CAttributeMap& params) override
    {
        record(this, "popup-created", &params);
        if (failCreated().count(str(getName())) != 0)
            return createErrorCode(0, CString("Tests/UI/OpenerTestSupport"), 2, getFullName(),
                                   CString("@test_created Owner refused the popup."));
        return CView::onPopupCreated(params);
    }
    long onPopupClosed() override
    {
        record(this, "popup-closed");
        return CView::onPopupClosed();
    }
};

class COpenerRenderer : public CRecordingRenderer {
public:
    static CObject* create() { return new COpenerRenderer; }

    // Root view names whose renderer fails "popup-changed".
    static std::set<std::string>& failChanged()
    {
        static std::set<std::string> names;
        return names;
    }

    long onPopupChanged(CAttributeMap& params) override
    {
        const std::string owner = rootName();
        evtest::journal().add(owner + ":popup-changed");
        if (failChanged().count(owner) != 0)
            return createErrorCode(0, CString("Tests/UI/OpenerTestSupport"), 3, getFullName(),
                                   CString("@test_changed Window refused the popup."));
        return CRecordingRenderer::onPopupChanged(params);
    }
    long onPerformCloseWindow() override
    {
        evtest::journal().add(rootName() + ":perform-close-window");
        return CRecordingRenderer::onPerformCloseWindow();
    }

private:
    std::string rootName() const
    {
        const CObject* root = getRootViewObject();
        return root != nullptr ? str(root->getName()) : std::string("?");
    }
};

class WindowClosingTest : public inputtest::InputTest {
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        CObject::Creators[CString("test:input-view")] =
            CObject::CObjectCreator{&COpenerView::create, &handlers("opener-view", &CView::registerHandlers)};
        CObject::Creators[CString(CWindowRenderer::Tag)] = CObject::CObjectCreator{
            &COpenerRenderer::create, &handlers("opener-renderer", &CWindowRenderer::registerHandlers)};
        registerCreator(CWindowCloser::Tag, &CWindowCloser::create, &CWindowCloser::registerHandlers);
        registerCreator(CWindowOpener::Tag, &CWindowOpener::create, &CWindowOpener::registerHandlers);
        CResourceReader::addMemoryResource(CString("opener.xml"), lumo_test_description_opener,
                                           static_cast<int>(lumo_test_description_opener_size));
        const long error = ui->loadXMLData(CString("opener.xml"), true);
        ASSERT_EQ(error, 0) << ::testing::PrintToString(errorLines(error));
        closer = dynamic_cast<CWindowCloser*>(makeObject(manager, CWindowCloser::Tag, "window-closer", {}));
        ASSERT_NE(closer, nullptr) << ::testing::PrintToString(lastError);
        opener = dynamic_cast<CWindowOpener*>(makeObject(manager, CWindowOpener::Tag, "window-opener",
                                                         {{"interval-timer-tag", "ui:interval-timer"},
                                                          {"update-interval", "0.2"},
                                                          {"wait-timeout", "5"}}));
        ASSERT_NE(opener, nullptr) << ::testing::PrintToString(lastError);
        COpenerView::answers().clear();
        COpenerView::failCreated().clear();
        COpenerRenderer::failChanged().clear();
    }

    // The input window at (0, 0), at the normal level, with the journal emptied.
    void openInputWindow()
    {
        window = openInput();
        ASSERT_NE(window, nullptr);
        renderer = rendererOf(window);
        renderer->getOwnWindow()->setLevel(WindowLevel::Normal);
        events();
    }

    void TearDown() override
    {
        COpenerView::answers().clear();
        COpenerView::failCreated().clear();
        COpenerRenderer::failChanged().clear();
        CResourceReader::MemoryResList.erase(CString("opener.xml"));
        InputTest::TearDown();
    }

    CWindowCloser* closer = nullptr;
    CWindowOpener* opener = nullptr;
    CView* window = nullptr;
    CWindowRenderer* renderer = nullptr;
};

} // namespace lumo::openertest
