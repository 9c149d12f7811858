// View commands: the registry, the actions in their fixed order, targets and their log line,
// parameter holders and forwarded parameters, conditions held back while a transition runs,
// bridged events, and runs that survive actions releasing their command or their view, or
// adding commands to the list being run.
#include "CAppDataLocal.h"
#include "CSharedAttribute.h"
#include "ViewTestSupport.h"

#include <cstdlib>
#include <filesystem>

namespace lumo::viewtest {
namespace {

using evtest::CListener;
using evtest::journal;
using evtest::textParam;

// Tests share one small tree: a window, a view with view states below it, and two listeners under
// ui. Commands are made below the view, run() triggers them by event name, and each listener
// reached leaves a line in the journal. Taking the journal or the console also empties it, so an
// expectation sees only what happened since the last take.
class ViewCommands : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        window = makeRoot("w", 300, 200);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so tests may use window
        // and view without checking them again.
        ASSERT_NE(window, nullptr);
        // The attribute gives the view the state data that holds the command table. The window is
        // made without it and serves as the view that has no commands.
        view = makeView(window, "view", {{"has-view-states", "true"}});
        ASSERT_NE(view, nullptr);
        probe = listener(ui, "probe");
        other = listener(ui, "other");
        // Drops what building the tree may have logged, so that a test comparing console lines
        // starts from an empty console.
        console.take();
    }

    // Without a parent the command goes below the fixture's view. The check is an EXPECT because
    // an ASSERT needs a void function, so a failed creation still returns null to the caller.
    CObject* command(const char* name, const Attrs& attrs, CObject* parent = nullptr)
    {
        CObject* made = makeObject(parent != nullptr ? parent : view, CViewCommand::Tag, name, attrs);
        EXPECT_NE(made, nullptr) << ::testing::PrintToString(lastError);
        return made;
    }

    // Goes through the view member, which must therefore still be alive. The result is 0 on
    // success, otherwise an error that errorLines turns into text.
    long run(const char* event, CObject::CAttributeMap* params = nullptr)
    {
        return view->runCommand(CString(event), params);
    }

    CView* window = nullptr;
    CView* view = nullptr;
    CListener* probe = nullptr;
    CListener* other = nullptr;
};

TEST_F(ViewCommands, CommandsRunInRegistrationOrderAndAFailureStopsTheRest)
{
    command("first", {{"on-event", "go"}, {"run-event", "on-event"}, {"run-event-target", "ui.probe"}});
    // Both commands answer the same event but name different listeners, so the order of the
    // journal lines is the order in which the commands ran.
    command("second", {{"on-event", "go"}, {"run-event", "on-event"}, {"run-event-target", "ui.other"}});
    ASSERT_EQ(run("go"), 0);
    EXPECT_EQ(journal().take(), (Lines{"ui.probe:on-event", "ui.other:on-event"}));

    // The failing target belongs to the first command, so a missing ui.other line proves that the
    // second was never started. The probe's own line still appears because the call itself took
    // place.
    probe->action = [](CListener*, CObject::CAttributeMap&) { return evtest::testError("refused"); };
    const Lines lines = errorLines(run("go"));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "refused");
    EXPECT_EQ(journal().take(), Lines{"ui.probe:on-event"});

    // Registering twice keeps one entry; unregistering the last drops the event.
    CObject* first = view->findObject(CString(".first"));
    view->addViewCommand(CString("go"), first);
    // The command was already registered through its on-event attribute, so a second entry would
    // make the count 3 instead of 2.
    EXPECT_EQ(view->getStateData()->commands.findNode(CString("go"))->value.getCount(), 2);
    // Releasing a command also takes it out of the table. Once both are gone the lookup gives
    // null, not an empty list, so code that reads the node has to check it first.
    view->findObject(CString(".second"))->release();
    first->release();
    EXPECT_EQ(view->getStateData()->commands.findNode(CString("go")), nullptr);
    // The probe still refuses, so a result of 0 also shows that it was not called.
    ASSERT_EQ(run("go"), 0);
    EXPECT_TRUE(journal().take().empty());
    // An event without commands, and a view without state data, do nothing.
    ASSERT_EQ(run("nothing"), 0);
    EXPECT_EQ(window->runCommand(CString("go"), nullptr), 0);
}

TEST_F(ViewCommands, TargetsAreTriedInOrderAndMissingOnesAreLogged)
{
    struct Case {
        const char* name;
        const char* targets;
        Lines journalled;
        Lines logged;
    };
    // A missing target neither fails the run nor keeps the next one from being tried. The doubled
    // space in the second case must not count as a further target, as the expected log is empty.
    const std::vector<Case> cases = {
        {"first missing", ".nowhere ui.probe", {"ui.probe:on-event"},
         {"Target not found: '.nowhere' (command on-event) // ui.w.view"}},
        {"both", "ui.probe  ui.other", {"ui.probe:on-event", "ui.other:on-event"}, {}},
        {"empty", "", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The command is made anew for each case and released at the end of the loop. Left alive,
        // it would answer the next "go" as well and add its own lines.
        CObject* cmd = command("cmd", {{"on-event", "go"}, {"run-event", "on-event"}, {"run-event-target", c.targets}});
        console.take();
        ASSERT_EQ(run("go"), 0);
        EXPECT_EQ(journal().take(), c.journalled);
        EXPECT_EQ(console.take(), c.logged);
        cmd->release();
    }
    // A target path far longer than a log line is cut, not overrun.
    const std::string longPath = "." + std::string(3000, 'x');
    CObject* cmd = command("long", {{"on-event", "go"}, {"run-event", "on-event"}, {"run-event-target", longPath.c_str()}});
    ASSERT_EQ(run("go"), 0);
    const Lines logged = console.take();
    ASSERT_EQ(logged.size(), 1u);
    // The bound comes to 1036 characters while the path alone has 3001, so an uncut line cannot
    // pass.
    EXPECT_LE(logged[0].size(), 1023u + 4u + 9u);
    // Searching backwards from position 0 can only match at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(logged[0].rfind("Target not found: '.xxx", 0), 0u);
    cmd->release();
}

TEST_F(ViewCommands, HolderParametersAndForwardedParametersReachTheTarget)
{
    std::map<std::string, std::string> seen;
    recordParams(probe, seen);
    CObject* cmd = command("cmd", {{"on-event", "go"}, {"run-event", "on-event"}, {"run-event-target", "ui.probe"},
                                   {"run-event-params", ".run-event-params"},
                                   {"run-event-forward-params", "x shade missing"}});
    // The holder is more than a container: its own popup-tag attribute reaches the target along
    // with the values of its children.
    CObject* holder = makeObject(cmd, "core:object", "run-event-params", {{"popup-tag", "ui:menu"}});
    ASSERT_NE(holder, nullptr);
    ASSERT_NE(makeObject(holder, "ui:param-data", "a", {{"attr", "shade"}, {"value", "1"}}), nullptr);
    // This has the same attr as the child before it. Children are applied in order, so the later
    // value "2" replaces "1".
    ASSERT_NE(makeObject(holder, "ui:param-data", "b", {{"attr", "shade"}, {"value", "2"}}), nullptr);
    ASSERT_NE(makeObject(holder, "ui:param-data", "c", {{"attr", "mode"}, {"value", "fast"}}), nullptr);

    ASSERT_EQ(run("go"), 0);
    EXPECT_EQ(seen["shade"], "2");
    EXPECT_EQ(seen["mode"], "fast");
    EXPECT_EQ(seen["popup-tag"], "ui:menu");
    // The name x is listed for forwarding, but this run brought no parameters, so it is left out
    // and not sent as an empty value.
    EXPECT_EQ(seen.count("x"), 0u);

    CObject::CAttributeMap incoming;
    // A number on purpose: the forwarded value need not be a string, and the listener's record
    // shows it as "12".
    incoming[CString("x")] = 12;
    incoming[CString("shade")] = CString("7");
    incoming[CString("unlisted")] = CString("no");
    ASSERT_EQ(run("go", &incoming), 0);
    // The holder says "2" and the caller "7". The caller wins, so forwarded parameters have to be
    // applied after those of the holder.
    EXPECT_EQ(seen["shade"], "7");
    EXPECT_EQ(seen["x"], "12");
    // Only names that are both listed and supplied get through: "unlisted" fails the first
    // condition and "missing" the second.
    EXPECT_EQ(seen.count("unlisted"), 0u);
    EXPECT_EQ(seen.count("missing"), 0u);

    // Anything but parameter data in the holder ends the run.
    ASSERT_NE(makeObject(holder, "core:object", "stray", {}), nullptr);
    // The stray child was added after two good runs, so the holder's children must be read at each
    // run and not remembered from the first.
    const Lines lines = errorLines(run("go"));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "Unexpected tag 'core:object', expected <param>.");
}

TEST_F(ViewCommands, ActionsRunInTheirOrderOnTheirTargets)
{
    // Each event adds two entries, the state and the hint as they stand at that moment. The
    // comparison comes before the second run, so it sees one pair.
    std::vector<std::string> atEvent;
    probe->action = [this, &atEvent](CListener*, CObject::CAttributeMap&) {
        atEvent.push_back(view->getIsStateSet(CString("on")) ? "set" : "unset");
        atEvent.push_back(text(view, "hint"));
        return 0L;
    };
    ASSERT_NE(makeView(view, "child", {{"has-view-states", "true"}}), nullptr);
    // The name "gone" is both set and unset and must end up unset, which fixes setting before
    // unsetting. The event must still find "on" unset and the hint empty, so it runs ahead of
    // both. The state target "." is the view itself, and set-attr without a target writes to the
    // view too.
    command("cmd", {{"on-event", "go"}, {"run-event", "on-event"}, {"run-event-target", "ui.probe"},
                    {"set-state", "on gone"}, {"unset-state", "gone"}, {"toggle-state", "flip"}, {"state-target", "."},
                    {"set-attr", "hint"}, {"set-attr-value", "written"}, {"toggle-attr", "is-flag"},
                    {"toggle-attr-target", ".child"}});
    ASSERT_EQ(run("go"), 0);
    EXPECT_EQ(atEvent, (std::vector<std::string>{"unset", ""}));
    EXPECT_TRUE(view->getIsStateSet(CString("on")));
    EXPECT_FALSE(view->getIsStateSet(CString("gone")));
    EXPECT_TRUE(view->getIsStateSet(CString("flip")));
    EXPECT_EQ(text(view, "hint"), "written");
    CObject* child = view->findObject(CString(".child"));
    EXPECT_TRUE(child->getBoolAttribute(CString("is-flag")));
    // The second run turns the toggles back, so flip and is-flag both end where they began.
    ASSERT_EQ(run("go"), 0);
    EXPECT_FALSE(child->getBoolAttribute(CString("is-flag")));
    EXPECT_FALSE(view->getIsStateSet(CString("flip")));

    // A state target that is not a view is passed over.
    CObject* odd = command("odd", {{"on-event", "odd"}, {"set-state", "x"}, {"state-target", "ui.probe"}});
    ASSERT_NE(odd, nullptr);
    // The target is a listener. The run still returns 0, and the state must not fall back to the
    // view that owns the command.
    ASSERT_EQ(run("odd"), 0);
    EXPECT_FALSE(view->getIsStateSet(CString("x")));
}

// The local store in temporary Preferences folders for one test, forgotten afterwards.
class TemporaryPreferences {
public:
    TemporaryPreferences()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "lumo-view-commands-XXXXXX").string();
        // mkdtemp writes the final name over the X characters in place, so it needs the writable
        // buffer and the folder is taken from the string only afterwards.
        EXPECT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        std::filesystem::create_directories(folder / "local");
        setenv("LUMO_PREFS_USER", (folder / "user").c_str(), 1);
        setenv("LUMO_PREFS_LOCAL", (folder / "local").c_str(), 1);
        // The variables are set before the reset, so a store opened from here on finds the
        // temporary folders in the environment.
        AppDataLocal.reset();
    }
    ~TemporaryPreferences()
    {
        // The store goes first, while its folder and the variables still exist, and the folder is
        // removed last.
        AppDataLocal.reset();
        unsetenv("LUMO_PREFS_USER");
        unsetenv("LUMO_PREFS_LOCAL");
        std::filesystem::remove_all(folder);
    }

private:
    std::filesystem::path folder;
};

TEST_F(ViewCommands, ResetSharedAttrPutsTheSettingBackToItsDefault)
{
    // Comes before the shared attribute is made, because that attribute uses local storage and
    // must land in the temporary folder.
    TemporaryPreferences preferences;
    registerCreator("core:shared-attribute", &CSharedAttribute::create, &CSharedAttribute::registerHandlers);
    CObject* settings = makeObject(ui, "core:object", "global-data", {});
    ASSERT_NE(settings, nullptr);
    auto* labels = dynamic_cast<CSharedAttribute*>(
        makeObject(settings, "core:shared-attribute", "show-knob-labels",
                   {{"storage-type", "local"}, {"attribute", "value"}, {"def-value", "1"}}));
    ASSERT_NE(labels, nullptr) << ::testing::PrintToString(lastError);
    // Moves the value away from its default "1", as a reset would otherwise change nothing that
    // can be seen.
    ASSERT_EQ(labels->setValue(CString("0")), 0);
    loop.pump();
    ASSERT_EQ(text(labels, "value"), "0");

    // Runs last, after an attribute set on the setting itself in the same command.
    command("reset", {{"on-event", "go"}, {"set-attr", "value"}, {"set-attr-target", "ui.global-data.show-knob-labels"},
                      {"set-attr-value", "7"}, {"reset-shared-attr", "ui.global-data.show-knob-labels"}});
    // The value goes from 0 to 7 by set-attr and then to 1 by the reset. A final 7 would mean that
    // the reset ran first or not at all, and a 0 that neither took effect.
    ASSERT_EQ(run("go"), 0);
    loop.pump();
    EXPECT_EQ(text(labels, "value"), "1");

    // A path to anything but a shared attribute, or to nothing, does nothing.
    for (const char* path : {"ui.global-data", ".nowhere"}) {
        SCOPED_TRACE(path);
        // Back to "0" for each path, so that a reset reaching the setting by mistake would show as
        // "1". The earlier command is still alive but listens to "go", not "odd".
        ASSERT_EQ(labels->setValue(CString("0")), 0);
        loop.pump();
        CObject* odd = command("odd", {{"on-event", "odd"}, {"reset-shared-attr", path}});
        ASSERT_EQ(run("odd"), 0);
        loop.pump();
        EXPECT_EQ(text(labels, "value"), "0");
        // Unlike a missing event target, a missing path here leaves no log line.
        EXPECT_TRUE(console.take().empty());
        odd->release();
    }
}

TEST_F(ViewCommands, ConditionsWaitUntilNoTransitionRuns)
{
    // This view is brought up step by step instead of through makeView, so that its state and
    // commands are already in place when initChilds runs.
    CObject* made = add(window, CView::Tag, "fading");
    auto* fading = dynamic_cast<CView*>(made);
    ASSERT_NE(fading, nullptr);
    ASSERT_EQ(fading->init(), 0);
    ASSERT_EQ(fading->initAttrs(), 0);
    ASSERT_NE(makeObject(fading, CViewState::Tag, "hover",
                         {{"state-name", "hover"}, {"state-attrs", "opacity"}, {"opacity", "1"}, {"duration", "0.5"}}),
              nullptr);
    ASSERT_NE(command("when-set", {{"on-event", "go"}, {"condition-state-set", "hover"}, {"run-event", "on-event"},
                                   {"run-event-target", "ui.probe"}},
                      fading),
              nullptr);
    ASSERT_NE(command("when-unset", {{"on-event", "go"}, {"condition-state-unset", "hover"}, {"run-event", "on-event"},
                                     {"run-event-target", "ui.other"}},
                      fading),
              nullptr);
    ASSERT_EQ(fading->initChilds(), 0);
    // Gives anything started by initChilds a full second to end before the first run, because a
    // running transition would hold the conditions back.
    advanceClock(1.0);
    ASSERT_EQ(fading->onTimer(), 0);
    ASSERT_EQ(fading->runCommand(CString("go"), nullptr), 0);
    EXPECT_EQ(journal().take(), Lines{"ui.other:on-event"});

    ASSERT_EQ(fading->setState(CString("hover"), false), 0);
    ASSERT_TRUE(fading->getIsTransitionRunning());
    // While the transition runs, neither the set nor the unset condition counts as met, so both
    // commands are passed over.
    ASSERT_EQ(fading->runCommand(CString("go"), nullptr), 0);
    EXPECT_TRUE(journal().take().empty());
    // 0.6 seconds is past the state's duration of 0.5. The timer call then ends the transition.
    advanceClock(0.6);
    ASSERT_EQ(fading->onTimer(), 0);
    ASSERT_FALSE(fading->getIsTransitionRunning());
    ASSERT_EQ(fading->runCommand(CString("go"), nullptr), 0);
    // One line only: the commands passed over during the transition were not queued for later.
    EXPECT_EQ(journal().take(), Lines{"ui.probe:on-event"});
}

TEST_F(ViewCommands, BridgedEventsArriveOnTheNextPump)
{
    command("cmd", {{"on-event", "go"}, {"run-event", "on-event"}, {"run-event-target", "ui.probe"},
                    {"is-run-event-bridged", "true"}});
    // The run reports success before the listener has seen anything, since the event waits for the
    // loop.
    ASSERT_EQ(run("go"), 0);
    EXPECT_TRUE(journal().take().empty());
    loop.pump();
    EXPECT_EQ(journal().take(), Lines{"ui.probe:on-event"});
    // A bridged event's errors never come back.
    probe->action = [](CListener*, CObject::CAttributeMap&) { return evtest::testError("late"); };
    // The probe fails only during the pump below, when this call has already returned its 0.
    EXPECT_EQ(run("go"), 0);
    loop.pump();
}

TEST_F(ViewCommands, ARunSurvivesActionsThatReleaseOrAddCommands)
{
    // An action adds a command to the list being run: it runs in the same pass.
    bool added = false;
    probe->action = [this, &added](CListener*, CObject::CAttributeMap&) {
        // Keeps it to one addition however often the probe is called.
        if (!added) {
            added = true;
            // The new entry joins the list while that list is being walked, so the walk must cope
            // with growth and pick up entries behind the current one.
            command("late", {{"on-event", "go"}, {"run-event", "on-event"}, {"run-event-target", "ui.other"}});
        }
        return 0L;
    };
    command("first", {{"on-event", "go"}, {"run-event", "on-event"}, {"run-event-target", "ui.probe"}});
    ASSERT_EQ(run("go"), 0);
    EXPECT_EQ(journal().take(), (Lines{"ui.probe:on-event", "ui.other:on-event"}));
    // Takes the extra command away so that the next part starts with only its own.
    view->findObject(CString(".late"))->release();

    // An action releases its own command: the rest of that command does not run.
    probe->action = [this](CListener*, CObject::CAttributeMap&) {
        // The command disappears while its target list is half done. The caller must notice this
        // before it reads the next target or any further attribute.
        view->findObject(CString(".first"))->release();
        return 0L;
    };
    // The old command has to go before the new one takes its name, or ".first" in the action could
    // find the wrong one.
    view->findObject(CString(".first"))->release();
    command("first", {{"on-event", "go"}, {"run-event", "on-event"}, {"run-event-target", "ui.probe ui.other"},
                      {"set-attr", "hint"}, {"set-attr-value", "after"}});
    ASSERT_EQ(run("go"), 0);
    EXPECT_EQ(journal().take(), Lines{"ui.probe:on-event"});
    // Neither the second target nor the attribute step was reached, so the check has to cover the
    // later actions as well as the target list.
    EXPECT_EQ(text(view, "hint"), "");

    // An action releases the view: the run stops without touching it again.
    CView* held = view;
    // Captures the pointer by value, because the view member is null by the time the action runs.
    probe->action = [held](CListener*, CObject::CAttributeMap&) {
        held->release();
        return 0L;
    };
    command("gone", {{"on-event", "go"}, {"run-event", "on-event"}, {"run-event-target", "ui.probe ui.other"}});
    // This command also names ui.other, so the journal would show either kind of continuation: the
    // next target of "gone" or the next command in the list.
    command("after", {{"on-event", "go"}, {"run-event", "on-event"}, {"run-event-target", "ui.other"}});
    // The view does not outlive the run below, so the fixture's pointer is cleared beforehand and
    // the call goes through the local copy.
    view = nullptr;
    // Losing the view midway ends the run early but is not an error, so the result is still 0.
    EXPECT_EQ(held->runCommand(CString("go"), nullptr), 0);
    EXPECT_EQ(journal().take(), Lines{"ui.probe:on-event"});
    EXPECT_EQ(window->findObject(CString(".view")), nullptr);
}

} // namespace
} // namespace lumo::viewtest
