// The main window's "Bypass" button and the host's "MasterBypassID" are one value, kept in the
// host's state: a click where the button is drawn moves the host parameter in one gesture, a
// state saved then comes back bypassed (the host parameter on, the button lit, the render the
// input itself once the bypass's 15 ms switch-over is done), host automation lights and darkens
// the button, and a state saved before the bypass was kept loads as not bypassed.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "ProductControlsTest.h"

#include "CAppDataLocal.h"
#include "CAudioParamRegistry.h"
#include "CAudioPreset.h"
#include "CMemoryReader.h"
#include "CWriteSeqBuffer.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace dravelhost::test {
namespace {

using namespace lumo;

constexpr const char* BypassId = "MasterBypassID";
constexpr int BypassBlockFrames = 480;
constexpr int BypassBlocks = 20; // 0.2 s at 48 kHz

// Plucked harmonics of 98 Hz, a new note every 0.05 s; the channels differ in phase.
float bypassInput(int channel, long long t)
{
    const double since = static_cast<double>(t % 2400) / 48000.0;
    double x = 0.0;
    for (int h = 1; h <= 5; ++h)
        x += std::sin(2.0 * 3.141592653589793 * 98.0 * h * static_cast<double>(t) / 48000.0 + 0.7 * channel) / h;
    return static_cast<float>(0.4 * std::exp(-20.0 * since) * x);
}

class EditorBypassState : public ProductControlsTest {
protected:
    EditorBypassState() : ProductControlsTest("dravel-bypass-state") { }

    // Reopens the editor on a new instance made from the state bytes.
    void reopen(const std::vector<unsigned char>& state)
    {
        session->close();
        session = std::make_unique<EditorSession>(log, effect(), loop, &clock, printed);
        ASSERT_TRUE(session->open(&state)) << session->error();
        session->advanceFrames(4);
    }

    // The first sample at or after `from` where the render of the session's instance (both
    // channels, fed from its first sample on) differs from its input; -1 when none does.
    long long firstDifference(long long from = 0)
    {
        std::vector<float> left(BypassBlockFrames), right(BypassBlockFrames), outLeft(BypassBlockFrames),
            outRight(BypassBlockFrames);
        float* inputs[] = {left.data(), right.data()};
        float* outputs[] = {outLeft.data(), outRight.data()};
        const long long latency = session->instance()->latency();
        EXPECT_GE(latency, 0);
        std::vector<float> sent[2];
        for (int b = 0; b < BypassBlocks; ++b) {
            for (int i = 0; i < BypassBlockFrames; ++i) {
                const long long t = static_cast<long long>(b) * BypassBlockFrames + i;
                left[i] = bypassInput(0, t);
                right[i] = bypassInput(1, t);
                sent[0].push_back(left[i]);
                sent[1].push_back(right[i]);
            }
            EXPECT_TRUE(session->instance()->process(inputs, outputs, BypassBlockFrames));
            for (int i = 0; i < BypassBlockFrames; ++i) {
                const long long t = static_cast<long long>(b) * BypassBlockFrames + i;
                const float in[2] = {t >= latency ? sent[0][t - latency] : 0.0f, t >= latency ? sent[1][t - latency] : 0.0f};
                if (t >= from && (outLeft[i] != in[0] || outRight[i] != in[1]))
                    return t;
            }
        }
        return -1;
    }

    // The preset a state holds, and its form.
    static CAudioPreset presetOf(const std::vector<unsigned char>& state)
    {
        CMemoryReader reader(state.data(), static_cast<int>(state.size()));
        CBuffer<unsigned char, 48> content;
        EXPECT_EQ(reader.readCompressedData(content, CAudioPreset::FileTag), 0);
        CMemoryReader contentReader(content);
        CAudioPreset preset;
        EXPECT_EQ(preset.importData(contentReader), 0);
        return preset;
    }
    static void formOf(const CAudioPreset& preset, CBuffer<unsigned char, 48>& form)
    {
        CWriteSeqBuffer writer(4096);
        EXPECT_EQ(preset.exportData(writer), 0);
        writer.moveToBuffer(form);
    }

    // The state with the bypass's item taken out: what a build that did not keep the bypass
    // saved.
    static std::vector<unsigned char> withoutBypass(const std::vector<unsigned char>& state)
    {
        CAudioPreset preset = presetOf(state);
        EXPECT_NE(preset.items.findNode(CString("bypass-enable")), nullptr);
        preset.items.erase(CString("bypass-enable"));
        CBuffer<unsigned char, 48> plain;
        formOf(preset, plain);
        CWriteSeqBuffer writer(4096);
        EXPECT_EQ(writer.writeCompressedData(plain, CAudioPreset::FileTag), 0);
        CBuffer<unsigned char, 48> block;
        writer.moveToBuffer(block);
        return std::vector<unsigned char>(block.getPtr(), block.getPtr() + block.getCapacity());
    }

    // The output gain at 0.8, Bypass pressed and the state saved.
    void saveBypassedWithGain(std::vector<unsigned char>& state)
    {
        ASSERT_EQ(session->instance()->parameters()->UpdateParameterNormalizedValue("OGain", 0.8, UpdateSourceAutomation),
                  HostResults::Ok);
        click(mainwindow::BypassSwitch);
        ASSERT_EQ(normalized(BypassId), 1.0);
        ASSERT_TRUE(session->instance()->saveState(state)) << session->instance()->error();
    }
    void automate(double value)
    {
        ASSERT_EQ(session->instance()->parameters()->UpdateParameterNormalizedValue(BypassId, value,
                                                                                    UpdateSourceAutomation),
                  HostResults::Ok);
        session->advanceFrames(4);
    }
};

TEST_F(EditorBypassState, TheBypassClickedInTheEditorComesBackWithTheState)
{
    const PixelSurface off = picture();
    ASSERT_GE(firstDifference(), 0) << "the plug-in changes the sound while active";
    log.clear();
    click(mainwindow::BypassSwitch);
    EXPECT_EQ(normalized(BypassId), 1.0);
    expectOneGesture(BypassId, "1");
    const PixelSurface lit = picture();
    ASSERT_GT(changedPixels(off, lit, mainwindow::BypassSwitch, scale), 0) << "the button lights";
    std::vector<unsigned char> state;
    ASSERT_TRUE(session->instance()->saveState(state)) << session->instance()->error();

    ASSERT_NO_FATAL_FAILURE(reopen(state));
    EXPECT_EQ(normalized(BypassId), 1.0);
    EXPECT_EQ(shown(session->instance()->parameters(), BypassId), "On");
    const PixelSurface reopened = picture();
    EXPECT_EQ(changedPixels(lit, reopened, mainwindow::BypassSwitch, scale), 0) << "lit as it was saved";
    // From the first sample: nothing the instance played before the state came was heard, so
    // the switch does not fade in from the processed sound.
    EXPECT_EQ(firstDifference(), -1) << "the render is the input";

    // A click there again takes the bypass off, and that too is what the next state holds.
    log.clear();
    click(mainwindow::BypassSwitch);
    expectOneGesture(BypassId, "0");
    ASSERT_TRUE(session->instance()->saveState(state)) << session->instance()->error();
    ASSERT_NO_FATAL_FAILURE(reopen(state));
    EXPECT_EQ(normalized(BypassId), 0.0);
    EXPECT_EQ(changedPixels(off, picture(), mainwindow::BypassSwitch, scale), 0);
}

// The host's automation moves the button both ways and is not sent back to the host; the
// button's own click goes to the host as a gesture.
TEST_F(EditorBypassState, HostAutomationLightsTheButtonAndAClickMovesTheHostParameter)
{
    const PixelSurface off = picture();
    click(mainwindow::BypassSwitch);
    const PixelSurface lit = picture();
    click(mainwindow::BypassSwitch);
    ASSERT_EQ(normalized(BypassId), 0.0);

    const struct {
        const char* name;
        double value;
        const PixelSurface* looks;
    } steps[] = {{"on", 1.0, &lit}, {"off", 0.0, &off}, {"on again", 1.0, &lit}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        log.clear();
        ASSERT_NO_FATAL_FAILURE(automate(step.value));
        EXPECT_EQ(normalized(BypassId), step.value);
        EXPECT_EQ(changedPixels(*step.looks, picture(), mainwindow::BypassSwitch, scale), 0);
        EXPECT_EQ(log.linesStartingWith("Parameter."), Lines()) << "nothing goes back to the host";
    }
    log.clear();
    click(mainwindow::BypassSwitch);
    expectOneGesture(BypassId, "0");
    EXPECT_EQ(changedPixels(off, picture(), mainwindow::BypassSwitch, scale), 0);
}

// A state without the bypass (saved before it was kept) loads as not bypassed, whatever the
// instance was, and keeps every other value it holds.
TEST_F(EditorBypassState, AStateSavedWithoutTheBypassLoadsActive)
{
    std::vector<unsigned char> state;
    ASSERT_NO_FATAL_FAILURE(saveBypassedWithGain(state));
    const std::vector<unsigned char> older = withoutBypass(state);
    ASSERT_FALSE(older.empty());

    // Into this bypassed instance, and into a new one.
    ASSERT_TRUE(session->instance()->loadState(older)) << session->instance()->error();
    session->advanceFrames(4);
    EXPECT_EQ(normalized(BypassId), 0.0);
    EXPECT_NEAR(normalized("OGain"), 0.8, 1e-6);
    ASSERT_NO_FATAL_FAILURE(reopen(older));
    EXPECT_EQ(normalized(BypassId), 0.0);
    EXPECT_NEAR(normalized("OGain"), 0.8, 1e-6);
    EXPECT_GE(firstDifference(), 0) << "the plug-in is active";
}

// A preset saved while bypassed and made the user's default preset gives a new instance its
// values but not the bypass: only a state brings that back.
TEST_F(EditorBypassState, ADefaultPresetSavedWhileBypassedStartsNewInstancesActive)
{
    std::vector<unsigned char> state;
    ASSERT_NO_FATAL_FAILURE(saveBypassedWithGain(state));
    const CAudioPreset saved = presetOf(state);
    ASSERT_NE(saved.items.findNode(CString("bypass-enable")), nullptr) << "the capture holds the bypass";
    // Stored where the preset manager's "Set as Default" stores it, in this test's folders.
    CBuffer<unsigned char, 48> form;
    formOf(saved, form);
    AppDataLocal.reset();
    AppDataLocal.setData(CString(CAudioParamRegistry::DefPresetItemName), form, nullptr, CAudioPreset::FileTag);

    std::unique_ptr<HostedInstance> fresh = makeInstance(2);
    ASSERT_TRUE(fresh != nullptr && fresh->error().empty());
    double bypass = -1.0, gain = -1.0;
    ASSERT_EQ(fresh->parameters()->GetParameterNormalizedValue(BypassId, &bypass), HostResults::Ok);
    ASSERT_EQ(fresh->parameters()->GetParameterNormalizedValue("OGain", &gain), HostResults::Ok);
    EXPECT_EQ(bypass, 0.0);
    EXPECT_NEAR(gain, 0.8, 1e-6) << "the default preset's values are there";
    ASSERT_TRUE(fresh->loadState(state)) << fresh->error();
    ASSERT_EQ(fresh->parameters()->GetParameterNormalizedValue(BypassId, &bypass), HostResults::Ok);
    EXPECT_EQ(bypass, 1.0);
    fresh.reset();
    AppDataLocal.reset();
}

} // namespace
} // namespace dravelhost::test
