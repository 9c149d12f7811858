// The bases of a plug-in's instance and editor objects: what they answer by themselves and the
// order in which they call the derived editor's steps.
#include "PlugInEffectGUI.h"
#include "PlugInEffectParameters.h"
#include "PlugInTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace lumo;
using Calls = std::vector<std::string>;

TEST(PlugInEffectParameters, ControllerSinkAndDefaults)
{
    // Declared before the effect, which keeps a pointer to it, and therefore destroyed after it.
    test::RecordingHost host;
    PlugInEffectParameters effect;
    EXPECT_EQ(effect.Transport(), nullptr);
    EXPECT_EQ(effect.Initialize(nullptr), HostResults::BadArgument);
    // Parameters are added before Initialize here, and the first one gets index 0.
    ASSERT_EQ(effect.Parameters().AddParameter(
                  std::make_unique<PlugInParameter>("Level", "Level", 0.5f, nullptr, nullptr, true)),
              0);
    ASSERT_EQ(effect.Initialize(&host), 0);
    EXPECT_EQ(effect.Controller(), &host);
    double tempo = 0.0;
    ASSERT_NE(effect.Transport(), nullptr);
    EXPECT_EQ(effect.Transport()->GetCurrentTempo(&tempo), 0);
    EXPECT_EQ(tempo, 120.0);
    // The touch travels from the parameter to the host, which it can reach since Initialize
    // connected them.
    effect.Parameters().GetParameter(0)->Touch();
    EXPECT_EQ(host.calls, Calls{"touch Level"});

    // Parameter calls by identifier.
    EXPECT_EQ(effect.UpdateParameterNormalizedValue("Level", 0.25, UpdateSourceAutomation), 0);
    // NaN is accepted without an error but changes nothing, so the value read below is still 0.25.
    EXPECT_EQ(effect.UpdateParameterNormalizedValue("Level", NAN, UpdateSourceAutomation), 0);
    double value = 0.0;
    EXPECT_EQ(effect.GetParameterNormalizedValue("Level", &value), 0);
    EXPECT_EQ(value, 0.25);
    EXPECT_EQ(effect.GetParameterNormalizedValue("Other", &value), HostResults::UnknownParameter);
    EXPECT_EQ(effect.GetParameterNormalizedValue("Level", nullptr), HostResults::BadArgument);
    // Room for three characters and the terminator: 0.125 is cut to "0.1" and still ends in a
    // null.
    char text[4];
    EXPECT_EQ(effect.GetParameterValueString("Level", 0.125, 0, text, sizeof text), 0);
    EXPECT_STREQ(text, "0.1");
    EXPECT_EQ(effect.GetParameterValueFromString("Level", &value, "0.75"), 0);
    EXPECT_EQ(value, 0.75);
    EXPECT_EQ(effect.GetParameterValueFromString("Level", &value, nullptr), HostResults::BadArgument);
    int32_t count = -1;
    EXPECT_EQ(effect.GetNumberOfParameters(&count), 0);
    EXPECT_EQ(count, 1);
    // Index 1 is one past the only parameter, and the answer is a null pointer.
    EXPECT_EQ(effect.GetParameterInfo(1), nullptr);

    // The private block is zeroed.
    unsigned char block[8];
    // Filled with a non-zero pattern first, so the zeros found afterwards must have been written
    // by the call.
    std::memset(block, 0xAB, sizeof block);
    EXPECT_EQ(effect.ResetFieldData(ContextFieldPrivateData, block, sizeof block), 0);
    EXPECT_EQ(block[0] | block[7], 0);
    EXPECT_EQ(effect.ResetFieldData(ContextFieldPrivateData, nullptr, 8), HostResults::BadArgument);

    // No chunks.
    HostTypeId id = 7;
    uint32_t size = 7;
    bool equal = true;
    HostChunk chunk;
    EXPECT_EQ(effect.GetNumberOfChunks(&count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(effect.GetChunkIDFromIndex(0, &id), HostResults::BadChunkIndex);
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(effect.GetChunkSize(1, &size), HostResults::BadChunkId);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(effect.GetChunk(1, &chunk), HostResults::BadChunkId);
    EXPECT_EQ(effect.SetChunk(1, &chunk), HostResults::BadChunkId);
    EXPECT_EQ(effect.CompareActiveChunk(&chunk, &equal), HostResults::BadChunkId);
    EXPECT_FALSE(equal);
    count = -1;
    EXPECT_EQ(effect.GetNumberOfChanges(&count), 0);
    EXPECT_EQ(count, 0);

    // After Uninitialize the parameters no longer report.
    host.calls.clear();
    EXPECT_EQ(effect.Uninitialize(), 0);
    // The parameter object itself lives on and takes the value, but the host must hear nothing.
    effect.Parameters().GetParameter(0)->SetNormalizedValue(1.0);
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(effect.Controller(), nullptr);
}

namespace {

// Notes each step together with the number of the view in place at that moment. This shows that a
// container is deleted while its old view is still set and created once the new one is.
class StepEditor : public PlugInEffectGUI {
public:
    Calls steps;

protected:
    // Records no number because it runs during Initialize, before there is a view to ask.
    void CreateViewContents() override { steps.push_back("contents"); }
    void CreateViewContainer() override { steps.push_back("create " + std::to_string(viewNumber())); }
    void DeleteViewContainer() override { steps.push_back("delete " + std::to_string(viewNumber())); }

private:
    // Needs a view to be set: without one GetViewContainerPtr() returns null, which can't be read
    // through.
    int viewNumber() const { return *static_cast<int*>(GetViewContainerPtr()); }
};

// Passes the address of its number off as the native view, so the editor can tell two views apart.
// The pointer is valid as long as this object lives.
class NumberedView : public HostViewContainer {
public:
    explicit NumberedView(int number) : number(number) { }
    void* GetViewContainerPtr() override { return &number; }
    HostResult SetViewSize(const HostPoint&) override { return HostResults::Ok; }

private:
    int number;
};

} // namespace

TEST(PlugInEffectGUI, StepsFollowTheViews)
{
    test::RecordingHost host;
    PlugInEffectParameters effect;
    // Both views are declared ahead of the editor so that they outlast its use of them.
    NumberedView first(1), second(2);
    StepEditor editor;
    EXPECT_EQ(editor.Initialize(nullptr, &effect), HostResults::BadArgument);
    EXPECT_EQ(editor.Initialize(&host, nullptr), HostResults::BadArgument);
    // A refused Initialize must not have started building contents.
    EXPECT_TRUE(editor.steps.empty());
    EXPECT_EQ(editor.GetViewContainerPtr(), nullptr);
    ASSERT_EQ(editor.Initialize(&host, &effect), 0);
    EXPECT_EQ(editor.GetEffectParameters(), &effect);
    EXPECT_EQ(editor.GetController(), &host);

    struct Step {
        HostViewContainer* view;
        Calls steps;
    };
    // Setting the same view again, or null twice, runs no step. Going from the first view to the
    // second deletes before it creates. The contents are never built again in the sequence, and a
    // view that was given up can return.
    const Step sequence[] = {
        {&first, {"create 1"}},
        {&first, {}},
        {&second, {"delete 1", "create 2"}},
        {nullptr, {"delete 2"}},
        {nullptr, {}},
        {&first, {"create 1"}},
    };
    editor.steps.erase(editor.steps.begin());
    for (const Step& step : sequence) {
        editor.steps.clear();
        EXPECT_EQ(editor.SetViewContainer(step.view), 0);
        EXPECT_EQ(editor.steps, step.steps);
        EXPECT_EQ(editor.GetViewContainer(), step.view);
    }
    // Starts at 5 so that the 0 read back proves the call filled it in.
    HostPoint size{5.0f, 5.0f};
    EXPECT_EQ(editor.GetViewSize(&size), 0);
    EXPECT_EQ(size.horizontal, 0.0f);
    EXPECT_EQ(editor.NotificationReceived(hostTypeId("QLws"), nullptr, 0), 0);
    editor.steps.clear();
    EXPECT_EQ(editor.Uninitialize(), 0);
    // The first view is still set from the end of the sequence, so Uninitialize has to delete its
    // container before it forgets the view and the effect.
    EXPECT_EQ(editor.steps, Calls{"delete 1"});
    EXPECT_EQ(editor.GetViewContainer(), nullptr);
    EXPECT_EQ(editor.GetEffectParameters(), nullptr);
}
