// The editor's parameter layer on an instance the host made: the handles of a fixture editor
// against the host's parameters, the block processing and the engine's undo history, driven by
// the host's main loop with a manual clock and blocks on the test thread.
#include "HostFixture.h"
#include "bundle/EditorProbe.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace dravelhost::test {
namespace {

using namespace lumo;
using Lines = std::vector<std::string>;

class EditorBundle : public BundleTest {
protected:
    EditorBundle() : BundleTest(DRAVEL_TEST_EDITOR_BUNDLE) { }

    DravelFixtureHandleState handles(HostEffectGUI* editor)
    {
        DravelFixtureHandleState state;
        if (auto probe = fixtureEntry<DravelFixtureHandleProbeProc>(DRAVEL_FIXTURE_HANDLE_PROBE)) {
            EXPECT_TRUE(probe(editor, &state));
        }
        return state;
    }
    DravelFixtureHandleState handles(HostedInstance& instance) { return handles(instance.editor()); }
    bool write(HostedInstance& instance, std::vector<double> values, bool bracket)
    {
        auto proc = fixtureEntry<DravelFixtureHandleWriteProc>(DRAVEL_FIXTURE_HANDLE_WRITE);
        return proc != nullptr &&
               proc(instance.editor(), values.data(), static_cast<int>(values.size()), bracket ? 1 : 0);
    }
    bool setUndoPos(HostedInstance& instance, int position)
    {
        auto proc = fixtureEntry<DravelFixtureSetUndoPosProc>(DRAVEL_FIXTURE_SET_UNDO_POS);
        return proc != nullptr && proc(instance.editor(), position);
    }
    // One stereo block on the test thread.
    void block(HostedInstance& instance)
    {
        std::vector<float> left(64, 0.5f), right(64, 0.5f), outLeft(64), outRight(64);
        float* inputs[] = {left.data(), right.data()};
        float* outputs[] = {outLeft.data(), outRight.data()};
        ASSERT_TRUE(instance.process(inputs, outputs, 64)) << instance.error();
    }
    double hostDrive(HostedInstance& instance)
    {
        double value = -1.0;
        EXPECT_EQ(instance.parameters()->GetParameterNormalizedValue("Drive", &value), HostResults::Ok);
        return value;
    }
    bool groupWrite(HostedInstance& instance, std::vector<double> drive, std::vector<double> out)
    {
        auto proc = fixtureEntry<DravelFixtureGroupWriteProc>(DRAVEL_FIXTURE_GROUP_WRITE);
        return proc != nullptr && drive.size() == out.size() &&
               proc(instance.editor(), drive.data(), out.data(), static_cast<int>(drive.size()));
    }
    // The drive value the block processing reads, in real units (0 to 10).
    double audioDrive(HostedInstance& instance)
    {
        double value = -1.0;
        auto proc = fixtureEntry<DravelFixtureAudioDriveProc>(DRAVEL_FIXTURE_AUDIO_DRIVE);
        EXPECT_TRUE(proc != nullptr && proc(instance.parameters(), &value));
        return value;
    }
    // Moves the manual clock and runs what became due, then the work that ran posted (the
    // timer's tick reaches the editor's objects through the loop's queue), at the same instant.
    void elapse(int milliseconds)
    {
        clock.advanceMs(milliseconds);
        for (int pass = 0; pass < 8 && loop.pump() > 0; ++pass) {
        }
    }
    // Runs the clock to 1 ms before the editor's next frame, where its owners must not have heard
    // of the change yet, then to the frame, where both owners hold `after`. Returns the state
    // read in the frame.
    DravelFixtureHandleState expectHeardAtTheNextFrame(HostEffectGUI* editor, double before, double after)
    {
        elapse(0);
        elapse(24);
        const DravelFixtureHandleState early = handles(editor);
        EXPECT_EQ(early.ownerUpdates, 0);
        EXPECT_EQ(early.viewChanges, 0);
        EXPECT_DOUBLE_EQ(early.ownerValue, before);
        EXPECT_DOUBLE_EQ(early.viewValue, before);
        elapse(1);
        const DravelFixtureHandleState framed = handles(editor);
        EXPECT_GT(framed.ownerUpdates, 0);
        EXPECT_GT(framed.viewChanges, 0);
        EXPECT_EQ(framed.viewDisabled, 0);
        EXPECT_DOUBLE_EQ(framed.ownerValue, after);
        EXPECT_DOUBLE_EQ(framed.viewValue, after);
        return framed;
    }
    void editorFrame() { elapse(25); }
    // An instance with its editor open, a block processed and two frames run, so that the next
    // frame falls 25 ms after now; the counts of the probe start from zero.
    std::unique_ptr<HostedInstance> openedInstance()
    {
        auto instance = makeInstance(2);
        EXPECT_TRUE(instance->openEditor()) << instance->error();
        block(*instance);
        editorFrame();
        editorFrame();
        handles(*instance);
        log.clear();
        return instance;
    }
    // The lines the host recorded for its parameters since the last clear.
    Lines parameterCalls() { return log.linesStartingWith("Parameter."); }
};

// A second editor object on an instance, opened as the host opens the first in a window of its
// own.
class SecondEditor {
public:
    SecondEditor(CallLog& log, const RecordedEffect& effect, HostedInstance& instance) : view(log)
    {
        gui.reset(effect.guiFactory());
        if (gui == nullptr || gui->Initialize(&instance, instance.parameters()) != HostResults::Ok)
            return;
        initialized = true;
        HostPoint size;
        if (gui->GetViewSize(&size) == HostResults::Ok)
            view.openWindow(size);
        opened = gui->SetViewContainer(&view) == HostResults::Ok;
    }
    ~SecondEditor()
    {
        if (initialized) {
            gui->SetViewContainer(nullptr);
            gui->Uninitialize();
        }
        gui.reset();
        view.closeWindow();
    }
    SecondEditor(const SecondEditor&) = delete;
    SecondEditor& operator=(const SecondEditor&) = delete;

    RecordingViewContainer view;
    std::unique_ptr<HostEffectGUI> gui;
    bool initialized = false;
    bool opened = false;
};

TEST_F(EditorBundle, TheHandlesAreBoundAndEnabledOnceTheEditorIsOpen)
{
    auto instance = makeInstance(2);
    ASSERT_TRUE(instance->openEditor()) << instance->error();
    const DravelFixtureHandleState opened = handles(*instance);
    ASSERT_EQ(opened.found, 1);
    // The descriptions and values are drained while the editor opens: both owners were told and
    // the view's required slot is active, so the view is enabled before any frame.
    EXPECT_GT(opened.ownerUpdates, 0);
    EXPECT_GT(opened.viewChanges, 0);
    EXPECT_EQ(opened.viewDisabled, 0);
    EXPECT_DOUBLE_EQ(opened.ownerValue, 0.5);
    EXPECT_DOUBLE_EQ(opened.viewValue, 0.5);
    instance->closeEditor();
}

TEST_F(EditorBundle, AnEditorWriteReachesTheAudioCopyAtTheNextBlockAndTheHostAsOneRecordedValue)
{
    auto instance = openedInstance();
    ASSERT_DOUBLE_EQ(audioDrive(*instance), 5.0);
    ASSERT_TRUE(write(*instance, {0.8}, false));
    EXPECT_DOUBLE_EQ(hostDrive(*instance), 0.8);
    // The block processing takes the value at its next block, not before.
    EXPECT_DOUBLE_EQ(audioDrive(*instance), 5.0);
    block(*instance);
    EXPECT_DOUBLE_EQ(audioDrive(*instance), 8.0);
    editorFrame();
    block(*instance);
    editorFrame();
    // A write outside a bracket is no gesture: a value and nothing else, once.
    EXPECT_EQ(parameterCalls(), (Lines{"Parameter.SetNormalizedValue(Drive, 0.8)"}));
    const DravelFixtureHandleState after = handles(*instance);
    EXPECT_DOUBLE_EQ(after.ownerValue, 0.8);
    // The view shares the bridge and has heard the change by the next frame.
    EXPECT_DOUBLE_EQ(after.viewValue, 0.8);
    EXPECT_GT(after.viewChanges, 0);
    instance->closeEditor();
}

// Changes the host makes, by automation or by restoring a state (a preset), reach the owners of
// the editor at its next frame and not before.
TEST_F(EditorBundle, HostChangesReachTheOwnersAtTheNextEditorFrameNotBefore)
{
    std::vector<unsigned char> preset;
    {
        auto source = makeInstance(2);
        ASSERT_EQ(source->parameters()->UpdateParameterNormalizedValue("Drive", 0.9, UpdateSourceAutomation),
                  HostResults::Ok);
        ASSERT_TRUE(source->saveState(preset)) << source->error();
    }
    struct Road {
        const char* name;
        std::function<bool(HostedInstance&)> change;
        double value;
    };
    const Road roads[] = {
        {"automation",
         [](HostedInstance& instance) {
             return instance.parameters()->UpdateParameterNormalizedValue("Drive", 0.3, UpdateSourceAutomation) ==
                    HostResults::Ok;
         },
         0.3},
        {"state restored", [&](HostedInstance& instance) { return instance.loadState(preset); }, 0.9},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        auto instance = openedInstance();
        ASSERT_TRUE(road.change(*instance)) << instance->error();
        block(*instance);
        expectHeardAtTheNextFrame(instance->editor(), 0.5, road.value);
        EXPECT_DOUBLE_EQ(audioDrive(*instance), road.value * 10.0);
        // The host's own change does not come back to it as a gesture.
        EXPECT_TRUE(log.linesStartingWith("Parameter.Touch").empty());
        instance->closeEditor();
    }
}

TEST_F(EditorBundle, ABracketOfTenWritesIsOneGestureAndOneUndoStepAnEmptyOneIsNeither)
{
    auto instance = openedInstance();
    const DravelFixtureHandleState before = handles(*instance);

    // An empty bracket: nothing reaches the host and the history keeps its length.
    ASSERT_TRUE(write(*instance, {}, true));
    block(*instance);
    editorFrame();
    EXPECT_EQ(parameterCalls(), Lines());
    EXPECT_EQ(handles(*instance).undoEntries, before.undoEntries);

    std::vector<double> values;
    Lines expected{"Parameter.Touch(Drive)"};
    for (int i = 1; i <= 10; ++i) {
        values.push_back(i / 20.0);
        char line[64];
        std::snprintf(line, sizeof line, "Parameter.SetNormalizedValue(Drive, %.9g)", i / 20.0);
        expected.push_back(line);
    }
    expected.push_back("Parameter.Release(Drive)");
    ASSERT_TRUE(write(*instance, values, true));
    block(*instance);
    editorFrame();
    EXPECT_EQ(parameterCalls(), expected);
    const DravelFixtureHandleState after = handles(*instance);
    EXPECT_EQ(after.undoEntries, before.undoEntries + 1);
    EXPECT_EQ(after.undoPosition, after.undoEntries - 1);
    EXPECT_STREQ(after.lastUndoName, "Drive change (STEREO)");
    EXPECT_DOUBLE_EQ(after.ownerValue, 0.5);
    EXPECT_DOUBLE_EQ(hostDrive(*instance), 0.5);
    instance->closeEditor();
}

TEST_F(EditorBundle, UndoAndRedoThroughTheClientMoveTheHandleTheAudioCopyAndTheHostValue)
{
    auto instance = openedInstance();
    ASSERT_TRUE(write(*instance, {0.9}, true));
    block(*instance);
    editorFrame();
    const DravelFixtureHandleState written = handles(*instance);
    ASSERT_DOUBLE_EQ(written.ownerValue, 0.9);
    const int step = written.undoPosition;
    ASSERT_GT(step, 0);

    struct Move {
        const char* name;
        int position;
        double value;
    };
    const Move moves[] = {{"undo", step - 1, 0.5}, {"redo", step, 0.9}, {"undo again", step - 1, 0.5}};
    for (const Move& move : moves) {
        SCOPED_TRACE(move.name);
        log.clear();
        ASSERT_TRUE(setUndoPos(*instance, move.position));
        block(*instance);
        editorFrame();
        const DravelFixtureHandleState moved = handles(*instance);
        EXPECT_EQ(moved.undoPosition, move.position);
        EXPECT_DOUBLE_EQ(moved.ownerValue, move.value);
        EXPECT_DOUBLE_EQ(moved.viewValue, move.value);
        EXPECT_DOUBLE_EQ(hostDrive(*instance), move.value);
        EXPECT_DOUBLE_EQ(audioDrive(*instance), move.value * 10.0);
        const Lines values = log.linesStartingWith("Parameter.SetNormalizedValue");
        ASSERT_FALSE(values.empty());
        char line[64];
        std::snprintf(line, sizeof line, "Parameter.SetNormalizedValue(Drive, %.9g)", move.value);
        EXPECT_EQ(values.back(), line);
    }
    instance->closeEditor();
}

TEST_F(EditorBundle, AGroupUndoGestureTouchesAndReleasesEachHostParameterOnce)
{
    auto instance = openedInstance();
    const DravelFixtureHandleState before = handles(*instance);
    ASSERT_TRUE(groupWrite(*instance, {0.6, 0.7, 0.8}, {0.25, 0.5, 0.75}));
    block(*instance);
    editorFrame();
    const Lines calls = parameterCalls();
    for (const char* name : {"Drive", "OGain"}) {
        SCOPED_TRACE(name);
        const std::string touch = std::string("Parameter.Touch(") + name + ")";
        const std::string release = std::string("Parameter.Release(") + name + ")";
        const std::string value = std::string("Parameter.SetNormalizedValue(") + name + ",";
        const auto first = std::find(calls.begin(), calls.end(), touch);
        const auto last = std::find(calls.begin(), calls.end(), release);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), touch), 1);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), release), 1);
        ASSERT_NE(first, calls.end());
        ASSERT_NE(last, calls.end());
        // Every value of the parameter lies inside its pair.
        int values = 0;
        for (auto it = calls.begin(); it != calls.end(); ++it)
            if (it->rfind(value, 0) == 0) {
                ++values;
                EXPECT_LT(first, it) << *it;
                EXPECT_LT(it, last) << *it;
            }
        EXPECT_EQ(values, 3);
    }
    const DravelFixtureHandleState after = handles(*instance);
    EXPECT_EQ(after.undoEntries, before.undoEntries + 1);
    EXPECT_STREQ(after.lastUndoName, "Drive change (STEREO)");
    EXPECT_DOUBLE_EQ(hostDrive(*instance), 0.8);
    instance->closeEditor();
}

TEST_F(EditorBundle, AWriteInOneEditorReachesTheOtherEditorsOwnersAtItsNextFrame)
{
    auto instance = openedInstance();
    {
        SecondEditor second(log, effect(), *instance);
        ASSERT_TRUE(second.opened);
        const DravelFixtureHandleState opened = handles(second.gui.get());
        ASSERT_EQ(opened.found, 1);
        EXPECT_DOUBLE_EQ(opened.ownerValue, 0.5);

        ASSERT_TRUE(write(*instance, {0.7}, true));
        block(*instance);
        const DravelFixtureHandleState framed = expectHeardAtTheNextFrame(second.gui.get(), 0.5, 0.7);
        // The step is the instance's: the other editor's history shows it too.
        EXPECT_STREQ(framed.lastUndoName, "Drive change (STEREO)");
        // One gesture for the host, whatever the number of editors.
        EXPECT_EQ(parameterCalls(), (Lines{"Parameter.Touch(Drive)", "Parameter.SetNormalizedValue(Drive, 0.7)",
                                           "Parameter.Release(Drive)"}));
    }
    instance->closeEditor();
}

} // namespace
} // namespace dravelhost::test
