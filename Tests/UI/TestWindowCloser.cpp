// Confirmed closing: "close-window" asks the windows inside the closing one (modal ones first,
// newest first within each group, the closing window itself among them, windows elsewhere not
// at all); when every one has confirmed, the queue ends and the renderer performs the close. A
// denial, or a "pre-close-window" handler that fails, cancels the queue at once and nothing
// closes; answers that come later for it change nothing. Queue ids grow from 1.
#include "OpenerTestSupport.h"

namespace lumo::openertest {
namespace {

// A close target that journals "perform-close-window".
class CPerformSink : public CObject {
public:
    static CObject* create() { return new CPerformSink; }
    static void registerHandlers(CObjectHandlers& handlers)
    {
        CObject::registerHandlers(handlers);
        handlers.regEvent(CString("perform-close-window"), &onPerform);
    }

private:
    static long onPerform(CObject* object)
    {
        record(object, "perform-close-window");
        return 0;
    }
};

class WindowCloser : public WindowClosingTest {
protected:
    void SetUp() override
    {
        WindowClosingTest::SetUp();
        openInputWindow();
        registerCreator("test:perform-sink", &CPerformSink::create, &CPerformSink::registerHandlers);
    }

    // The input window with a popup (under its button) and a modal dialog (under its knob)
    // opened in that order, and a popup elsewhere opened last.
    void openInnerWindows()
    {
        popup = open(view(window, "button"), "test:input-popup", "popup",
                     {{"opener", str(view(window, "button")->getFullName()).c_str()}});
        ASSERT_NE(popup, nullptr) << ::testing::PrintToString(lastError);
        dialog = open(view(window, "knob"), "test:modal-dialog", "dialog");
        ASSERT_NE(dialog, nullptr) << ::testing::PrintToString(lastError);
        elsewhere = open(ui, "test:input-popup", "elsewhere");
        ASSERT_NE(elsewhere, nullptr) << ::testing::PrintToString(lastError);
        events();
        console.take();
    }

    static std::vector<std::string> closing()
    {
        return only(events(), {"input:pre-close-window", "popup:pre-close-window", "dialog:pre-close-window",
                               "elsewhere:pre-close-window", "input:perform-close-window",
                               "sink:perform-close-window"});
    }

    CView* popup = nullptr;
    CView* dialog = nullptr;
    CView* elsewhere = nullptr;
};

TEST_F(WindowCloser, AWindowAloneAgreesAndClosesInsideTheRequest)
{
    const std::string name = str(window->getFullName());
    ASSERT_EQ(renderer->runEvent(CString("close-window")), 0);
    EXPECT_EQ(closing(),
              (std::vector<std::string>{"input:pre-close-window queue-id=1", "input:perform-close-window"}));
    EXPECT_TRUE(closer->getQueues().isEmpty());
    loop.pump();
    loop.pump();
    EXPECT_EQ(ui->findObject(CString(name.c_str())), nullptr);
}

TEST_F(WindowCloser, ModalWindowsInsideAreAskedFirstThenTheOthersNewestFirstAndNotWindowsElsewhere)
{
    openInnerWindows();
    ASSERT_EQ(renderer->runEvent(CString("close-window")), 0);
    EXPECT_EQ(closing(), (std::vector<std::string>{
                             "dialog:pre-close-window queue-id=1", "popup:pre-close-window queue-id=1",
                             "input:pre-close-window queue-id=1", "input:perform-close-window"}));
    EXPECT_TRUE(closer->getQueues().isEmpty());

    // Closing a window inside asks only that one.
    ASSERT_EQ(rendererOf(elsewhere)->runEvent(CString("close-window")), 0);
    EXPECT_EQ(closing(), (std::vector<std::string>{"elsewhere:pre-close-window queue-id=2"}));
}

TEST_F(WindowCloser, AnAnswerThatComesLaterCompletesTheClose)
{
    openInnerWindows();
    COpenerView::answers()["popup"] = Answer::ConfirmLater;
    ASSERT_EQ(renderer->runEvent(CString("close-window")), 0);
    EXPECT_EQ(closing(), (std::vector<std::string>{"dialog:pre-close-window queue-id=1",
                                                    "popup:pre-close-window queue-id=1",
                                                    "input:pre-close-window queue-id=1"}));
    EXPECT_EQ(closer->getQueues().getCount(), 1);
    loop.pump();
    loop.pump();
    EXPECT_EQ(closing(), std::vector<std::string>{"input:perform-close-window"});
    EXPECT_TRUE(closer->getQueues().isEmpty());
}

TEST_F(WindowCloser, ADenialOrAFailingHandlerCancelsTheQueueAtOnceAndLaterAnswersChangeNothing)
{
    struct Case {
        const char* label;
        std::vector<std::pair<const char*, Answer>> answers;
        std::vector<std::string> asked; // view names, in order
        bool refusalLogged;
    };
    const std::vector<Case> cases = {
        {"the first asked denies", {{"dialog", Answer::Deny}}, {"dialog"}, false},
        {"the second denies while the first has not answered",
         {{"dialog", Answer::ConfirmLater}, {"popup", Answer::Deny}},
         {"dialog", "popup"},
         false},
        {"the second denies while the first never answers",
         {{"dialog", Answer::Silent}, {"popup", Answer::Deny}},
         {"dialog", "popup"},
         false},
        {"the second fails", {{"popup", Answer::Fail}}, {"dialog", "popup"}, true},
        {"the last denies later", {{"input", Answer::DenyLater}}, {"dialog", "popup", "input"}, false},
        {"the first denies later while the last confirms later",
         {{"dialog", Answer::DenyLater}, {"input", Answer::ConfirmLater}},
         {"dialog", "popup", "input"},
         false},
    };
    openInnerWindows();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        COpenerView::answers().clear();
        for (const auto& [name, answer] : c.answers)
            COpenerView::answers()[name] = answer;
        ASSERT_EQ(renderer->runEvent(CString("close-window")), 0);
        for (int pass = 0; pass < 3; ++pass)
            loop.pump();
        std::vector<std::string> expected;
        const std::string id = std::to_string(closer->getNextQueueId() - 1);
        for (const std::string& name : c.asked)
            expected.push_back(name + ":pre-close-window queue-id=" + id);
        EXPECT_EQ(closing(), expected);
        EXPECT_TRUE(closer->getQueues().isEmpty());
        const Lines logged = console.take();
        EXPECT_EQ(countLines(logged, "Still saving."), c.refusalLogged ? 1 : 0) << ::testing::PrintToString(logged);
        EXPECT_EQ(countLines(logged, "Closing refused by '" + str(popup->getFullName()) + "'"),
                  c.refusalLogged ? 1 : 0);
        // A late confirmation from every window finds no queue.
        for (CView* root : {dialog, popup, window}) {
            CObject::CAttributeMap answer;
            answer[CString("queue-id")] = std::stoi(id);
            answer[CString("window")] = root->getFullName();
            EXPECT_EQ(closer->runEvent(CString("confirm-close-window"), answer), 0);
        }
        EXPECT_EQ(closing(), std::vector<std::string>{});
    }
    EXPECT_NE(ui->findObject(window->getFullName()), nullptr);
}

TEST_F(WindowCloser, QueuesKeptByHandAnswersRepeatedOrStrayAndIdsThatAreNeverReused)
{
    CObject* sink = makeObject(ui, "test:perform-sink", "sink", {});
    ASSERT_NE(sink, nullptr);
    const CString knob = view(window, "knob")->getFullName();
    const CString button = view(window, "button")->getFullName();

    // Without windows the close is performed at once.
    const int empty = closer->startNewQueue(sink->getFullName());
    EXPECT_EQ(empty, 1);
    EXPECT_EQ(closer->runQueue(empty), 0);
    EXPECT_EQ(closing(), std::vector<std::string>{"sink:perform-close-window"});

    // Answers given by hand: a repeated confirmation changes nothing, a stranger's or one for
    // another queue is ignored, the last missing one closes.
    COpenerView::answers()["knob"] = Answer::Silent;
    COpenerView::answers()["button"] = Answer::Silent;
    const int id = closer->startNewQueue(sink->getFullName());
    EXPECT_EQ(id, 2);
    closer->addWindow(id, knob);
    closer->addWindow(id, button);
    EXPECT_EQ(closer->runQueue(id), 0);
    auto answer = [&](const char* event, int queue, const CString& from) {
        CObject::CAttributeMap params;
        params[CString("queue-id")] = queue;
        params[CString("window")] = from;
        EXPECT_EQ(closer->runEvent(CString(event), params), 0);
    };
    answer("confirm-close-window", id, knob);
    answer("confirm-close-window", id, knob);
    answer("confirm-close-window", id, CString("ui.stranger"));
    answer("deny-close-window", id, CString("ui.stranger"));
    answer("deny-close-window", id + 7, button);
    EXPECT_EQ(closer->getQueues().getCount(), 1);
    answer("confirm-close-window", id, button);
    EXPECT_EQ(only(closing(), {"sink:"}), std::vector<std::string>{"sink:perform-close-window"});
    EXPECT_TRUE(closer->getQueues().isEmpty());

    // A window the closer cannot find keeps the queue and is an error naming it.
    const int lost = closer->startNewQueue(sink->getFullName());
    EXPECT_EQ(lost, 3);
    closer->addWindow(lost, CString("ui.nowhere"));
    const long error = closer->runQueue(lost);
    ASSERT_NE(error, 0);
    EXPECT_EQ(errorLines(error).front(), "Unable to find object 'ui.nowhere' ('ui.nowhere')");
    EXPECT_EQ(closer->getQueues().getCount(), 1);

    // A window added to an unknown id makes a queue without a target.
    closer->addWindow(40, knob);
    ASSERT_NE(CObject::valueOf(closer->getQueues(), 40), nullptr);
    EXPECT_TRUE(CObject::valueOf(closer->getQueues(), 40)->target.isEmpty());
    EXPECT_EQ(closer->startNewQueue(sink->getFullName()), 4);
    sink->release();
}

} // namespace
} // namespace lumo::openertest
