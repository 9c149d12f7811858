// The fixture gain effect through the host library: its description as recorded, instances made
// through the factories, processing, parameters both ways, the state chunk and the editor.
#include "HostFixture.h"

#include <cmath>
#include <cstring>

namespace dravelhost::test {
namespace {

using namespace lumo;
using Lines = std::vector<std::string>;

// Nothing is instantiated here. The first part checks the description the collection recorded, one
// mono and one stereo component. The second part checks the log of calls that built it, because
// the finished description cannot show the order in which the effect made them.
TEST_F(FixtureBundle, DescriptionAsRecorded)
{
    const RecordedDescription& description = collection->description();
    EXPECT_EQ(description.manufacturer, "Fixture Vendor");
    EXPECT_EQ(description.packageNames, Lines{"Fixture"});
    EXPECT_EQ(description.packageVersion, 1u);
    EXPECT_EQ(effect().effectId, "com.quenlor.dravel.fixture-gain");
    EXPECT_EQ(effect().names, (Lines{"Fixture Gain", "FxGain"}));
    EXPECT_EQ(effect().categoryBits, 0x2u);
    EXPECT_NE(effect().parametersFactory, nullptr);
    EXPECT_NE(effect().guiFactory, nullptr);

    const HostStemFormat formats[] = {StemFormatMono, StemFormatStereo};
    for (int c = 0; c < 2; ++c) {
        SCOPED_TRACE(c);
        // The loop index doubles as the format: component 0 is mono and component 1 stereo, so the
        // expected channel count is c + 1 and the stem format is formats[c].
        const RecordedComponent& component = effect().components[static_cast<size_t>(c)];
        ASSERT_EQ(component.fields.size(), 5u);
        const char* kinds[] = {"audio-in", "audio-out", "buffer-length", "sample-rate", "private-data"};
        for (int f = 0; f < 5; ++f) {
            EXPECT_EQ(component.fields[static_cast<size_t>(f)].kind, kinds[f]);
            EXPECT_EQ(component.fields[static_cast<size_t>(f)].field, f);
        }
        EXPECT_EQ(component.fields[4].size, 8);
        // Properties in the order they were set, with their values.
        const std::vector<std::pair<HostPropertyId, HostPropertyValue>> properties = {
            {11, static_cast<HostPropertyValue>(hostTypeId("Fxtr"))},
            {12, static_cast<HostPropertyValue>(hostTypeId("Gain"))},
            {51, formats[c]},
            {52, formats[c]},
            {13, 0x41414141 + 257 * c}};
        // The vectors are compared whole, so a missing, extra or reordered property fails as well
        // as a wrong value. The last value depends on the component: adding 257 (0x101) raises
        // each of the two low bytes by one, giving 0x41414141 for mono and 0x41414242 for stereo.
        EXPECT_EQ(component.properties.entries, properties);
        EXPECT_EQ(component.inputChannels(), c + 1);
        EXPECT_EQ(component.outputChannels(), c + 1);
        EXPECT_NE(component.processProc, nullptr);
    }
    // The calls in order: the component is cleared after each AddComponent, the factories come
    // with their identifiers 0 and 1.
    EXPECT_EQ(log.linesStartingWith("Effect.AddProcPtr"),
              (Lines{"Effect.AddProcPtr(parameters, 0)", "Effect.AddProcPtr(gui, 1)"}));
    const Lines lines = log.lines();
    // Returns the index of the first equal line at or after from, or lines.size() when there is
    // none. A failed search passes that size on as the next start, so every later search fails too
    // and the single check on secondAdd covers all three steps.
    const auto position = [&](const std::string& line, size_t from) {
        for (size_t i = from; i < lines.size(); ++i)
            if (lines[i] == line)
                return i;
        return lines.size();
    };
    const size_t firstAdd = position("Effect.AddComponent()", 0);
    const size_t clear = position("Component.Clear()", firstAdd);
    const size_t secondAdd = position("Effect.AddComponent()", clear);
    EXPECT_LT(secondAdd, lines.size());
    // The log has to begin and end with the description's own calls, so anything logged before
    // this test reads it, such as the making of an instance, would break these two checks.
    EXPECT_EQ(lines.front(), "Collection.NewDescriptor()");
    EXPECT_EQ(lines.back(), "Collection.SetPackageVersion(1)");
}

// Makes a mono and a stereo instance at 44100 and compares the whole log, so an additional or
// reordered host call fails the test. Both must expose the same two parameters, Gain at index 0
// and the bypass at index 1.
TEST_F(FixtureBundle, InstanceCreationAsksTheHostAndReportsLatency)
{
    for (int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        // Drops the calls already logged by the description and by the previous round; the exact
        // comparison below needs only those of this instance.
        log.clear();
        auto instance = makeInstance(channels, 44100.0f);
        EXPECT_EQ(log.lines(), (Lines{"Controller.GetInputStemFormat()", "Controller.GetOutputStemFormat()",
                                      "Controller.GetSampleRate()", "Controller.SetSignalLatency(0)"}));
        EXPECT_EQ(instance->latency(), 0);
        int32_t count = 0;
        ASSERT_EQ(instance->parameters()->GetNumberOfParameters(&count), 0);
        ASSERT_EQ(count, 2);
        const HostParameterInfo* gain = instance->parameters()->GetParameterInfo(0);
        const HostParameterInfo* bypass = instance->parameters()->GetParameterInfo(1);
        ASSERT_NE(gain, nullptr);
        ASSERT_NE(bypass, nullptr);
        // Index 2 is one past the last parameter and must give null instead of an error code.
        EXPECT_EQ(instance->parameters()->GetParameterInfo(2), nullptr);
        EXPECT_STREQ(gain->Identifier(), "Gain");
        EXPECT_STREQ(gain->TaperName(), "linear 0 to 2");
        EXPECT_EQ(gain->GetNumberOfSteps(), 201);
        // On the linear 0 to 2 taper, 0.5 is a real gain of 1, so a new instance passes its input
        // at unchanged level.
        EXPECT_EQ(gain->GetNormalizedDefaultValue(), 0.5);
        EXPECT_STREQ(bypass->Identifier(), "MasterBypassID");
        EXPECT_STREQ(bypass->Name(), "Master Bypass");
        EXPECT_STREQ(bypass->TaperName(), "binary");
        EXPECT_EQ(bypass->GetNumberOfSteps(), 2);
        EXPECT_EQ(bypass->GetType(), 0);
    }
}

// The cases share one instance and build on each other, so their order matters. "half" leaves a
// gain of 0.5, the bypass hides it, and "bypass off" expects 0.5 again without setting it. "nan
// ignored" likewise expects the 2.0 left by "clamped high".
TEST_F(FixtureBundle, ProcessesWithHostValuesAndTexts)
{
    auto instance = makeInstance(2);
    HostEffectParameters* parameters = instance->parameters();
    constexpr int Frames = 37;
    std::vector<float> left(Frames), right(Frames), outLeft(Frames), outRight(Frames);
    for (int i = 0; i < Frames; ++i) {
        left[i] = static_cast<float>(std::sin(0.1 * i));
        right[i] = static_cast<float>(0.25 - 0.01 * i);
    }
    float* inputs[] = {left.data(), right.data()};
    float* outputs[] = {outLeft.data(), outRight.data()};
    // Gain normalised 0.25 is a real gain of 0.5; bypass passes the input; texts go through the
    // display delegate.
    struct Case {
        const char* name;
        const char* id;
        double value;
        const char* text;
        float gain;
    };
    const Case cases[] = {
        {"default", nullptr, 0, nullptr, 1.0f},
        {"half", "Gain", 0.25, nullptr, 0.5f},
        {"bypassed", "MasterBypassID", 1.0, nullptr, 1.0f},
        {"bypass off", "MasterBypassID", 0.2, nullptr, 0.5f},
        {"clamped high", "Gain", 7.0, nullptr, 2.0f},
        {"nan ignored", "Gain", NAN, nullptr, 2.0f},
        {"text -inf", "Gain", 0, "-inf", 0.0f},
        {"text 0 dB", "Gain", 0, "0 dB", 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.id != nullptr) {
            double value = c.value;
            // The converter overwrites value with the normalised number, which then takes the same
            // path as a host value: "0 dB" must give 0.5 for a gain of 1. That case proves the
            // write, since "-inf" expects the 0 that value already holds.
            if (c.text != nullptr) {
                ASSERT_EQ(parameters->GetParameterValueFromString(c.id, &value, c.text), 0);
            }
            // The NaN case must return 0 here as well: the value is dropped without an error, and
            // only the unchanged output shows it.
            ASSERT_EQ(parameters->UpdateParameterNormalizedValue(c.id, value, UpdateSourceAutomation), 0);
        }
        ASSERT_TRUE(instance->process(inputs, outputs, Frames));
        for (int i = 0; i < Frames; ++i) {
            // Exact float comparison works because the gains are 0, 0.5, 1 and 2, which scale
            // these samples without rounding.
            ASSERT_EQ(outLeft[i], left[i] * c.gain) << i;
            ASSERT_EQ(outRight[i], right[i] * c.gain) << i;
        }
    }
    EXPECT_EQ(parameters->UpdateParameterNormalizedValue("Nope", 0.5, UpdateSourceAutomation),
              HostResults::UnknownParameter);
    double value = 0.0;
    EXPECT_EQ(parameters->GetParameterValueFromString("Gain", &value, "loud"), HostResults::Refused);
    // A block of no frames is refused with false.
    EXPECT_FALSE(instance->process(inputs, outputs, 0));
    // Host changes are not echoed to the host.
    EXPECT_TRUE(log.linesStartingWith("Parameter.").empty());
}

// Two limits can shorten a text. With maxLength 4, "-6.02 dB" becomes "-6.0"; with capacity 4 the
// terminator takes one place and "-6." remains. A maxLength of 0 sets no limit, while a capacity
// of 0 is a bad argument.
TEST_F(FixtureBundle, ValueTexts)
{
    auto instance = makeInstance(1);
    struct Case {
        const char* id;
        double value;
        int32_t maxLength;
        int32_t capacity;
        const char* text;
    };
    const Case cases[] = {
        {"Gain", 0.5, 0, 64, "0.00 dB"},  {"Gain", 0.25, 0, 64, "-6.02 dB"}, {"Gain", 0.25, 4, 64, "-6.0"},
        {"Gain", 0.25, 0, 4, "-6."},      {"Gain", 0.0, 0, 64, "-inf dB"},   {"MasterBypassID", 0.7, 0, 64, "1"},
        {"MasterBypassID", 0.2, 0, 64, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + std::to_string(c.value));
        char text[64];
        // The filler holds no terminator, so the text matches only if the call writes its own.
        std::memset(text, 'x', sizeof text);
        ASSERT_EQ(instance->parameters()->GetParameterValueString(c.id, c.value, c.maxLength, text, c.capacity), 0);
        EXPECT_STREQ(text, c.text);
    }
    char text[8];
    EXPECT_EQ(instance->parameters()->GetParameterValueString("Gain", 0.5, 0, text, 0), HostResults::BadArgument);
    EXPECT_EQ(instance->parameters()->GetParameterValueString("None", 0.5, 0, text, 8), HostResults::UnknownParameter);
}

TEST_F(FixtureBundle, StateRoundTripsAndComparesBetweenInstances)
{
    auto first = makeInstance(2);
    auto second = makeInstance(2);
    first->parameters()->UpdateParameterNormalizedValue("Gain", 0.125, UpdateSourceAutomation);
    first->parameters()->UpdateParameterNormalizedValue("MasterBypassID", 1.0, UpdateSourceAutomation);
    std::vector<unsigned char> saved;
    ASSERT_TRUE(first->saveState(saved)) << first->error();
    // A 4-byte tag, a 4-byte count and two 8-byte values: 8 + 2 * 8 = 24.
    ASSERT_EQ(saved.size(), 24u);

    ASSERT_TRUE(second->loadState(saved)) << second->error();
    double gain = 0.0, bypass = 0.0;
    second->parameters()->GetParameterNormalizedValue("Gain", &gain);
    second->parameters()->GetParameterNormalizedValue("MasterBypassID", &bypass);
    EXPECT_EQ(gain, 0.125);
    EXPECT_EQ(bypass, 1.0);
    std::vector<unsigned char> again;
    ASSERT_TRUE(second->saveState(again));
    EXPECT_EQ(again, saved);

    // Compare with the saved chunk, before and after a change.
    HostChunk chunk;
    chunk.chunkId = 1;
    chunk.size = static_cast<int32_t>(saved.size());
    // The chunk only points into saved, so saved must stay alive and unresized while the chunk is
    // used.
    chunk.data = saved.data();
    bool equal = false;
    ASSERT_EQ(second->parameters()->CompareActiveChunk(&chunk, &equal), 0);
    EXPECT_TRUE(equal);
    second->parameters()->UpdateParameterNormalizedValue("Gain", 0.5, UpdateSourceAutomation);
    ASSERT_EQ(second->parameters()->CompareActiveChunk(&chunk, &equal), 0);
    EXPECT_FALSE(equal);
    chunk.chunkId = 2;
    EXPECT_EQ(second->parameters()->CompareActiveChunk(&chunk, &equal), HostResults::BadChunkId);

    // Starts at a value that is not 0, so the check below shows that a bad index also resets the
    // output.
    HostTypeId id = 99;
    EXPECT_EQ(second->parameters()->GetChunkIDFromIndex(1, &id), HostResults::BadChunkIndex);
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(second->parameters()->GetChunk(2, &chunk), HostResults::BadChunkId);
}

TEST_F(FixtureBundle, DamagedStateChangesNothing)
{
    auto source = makeInstance(1);
    std::vector<unsigned char> good;
    ASSERT_TRUE(source->saveState(good));
    std::vector<unsigned char> nanValue = good;
    const double nan = NAN;
    // Offset 8 is the first value, just after the tag and the count, so this chunk differs from a
    // good one in its value alone.
    std::memcpy(nanValue.data() + 8, &nan, 8);
    std::vector<unsigned char> badTag = good;
    badTag[0] = 'X';
    std::vector<unsigned char> badCount = good;
    badCount[4] = 99;
    const std::pair<const char*, std::vector<unsigned char>> cases[] = {
        {"empty", {}},
        {"truncated", std::vector<unsigned char>(good.begin(), good.end() - 1)},
        {"longer", [&] { auto v = good; v.push_back(0); return v; }()},
        {"tag", badTag},
        {"count", badCount},
        {"nan", nanValue},
    };
    auto target = makeInstance(1);
    // 0.75 differs from the default 0.5 held in the good chunk, so a load that applied a value
    // before refusing would show.
    target->parameters()->UpdateParameterNormalizedValue("Gain", 0.75, UpdateSourceAutomation);
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(target->loadState(bytes));
        EXPECT_EQ(target->error(), "SetChunk failed: -20103");
        double gain = 0.0;
        target->parameters()->GetParameterNormalizedValue("Gain", &gain);
        EXPECT_EQ(gain, 0.75);
    }
}

TEST_F(FixtureBundle, EditorGestureNotificationAndView)
{
    auto instance = makeInstance(2);
    // Moves Gain away from 0.5, so that in the first round the value read back below must come
    // from the editor's gesture.
    instance->parameters()->UpdateParameterNormalizedValue("Gain", 0.9, UpdateSourceAutomation);
    // The second round shows that an editor can be reopened after closing and makes the same calls
    // from the same starting size.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        log.clear();
        ASSERT_TRUE(instance->openEditor()) << instance->error();
        // The editor sized its view, made one gesture that reached the sink, and asked through
        // the instance's controller for a larger view, which the host handed to the editor.
        EXPECT_EQ(log.lines(), (Lines{"View.SetViewSize(320, 200)", "Parameter.Touch(Gain)",
                                      "Parameter.SetNormalizedValue(Gain, 0.5)", "Parameter.Release(Gain)",
                                      "Controller.SendNotification(0x514c7773, 8)", "View.SetViewSize(640, 400)"}));
        EXPECT_EQ(instance->view().size().horizontal, 640.0f);
        HostPoint size;
        ASSERT_EQ(instance->editor()->GetViewSize(&size), 0);
        EXPECT_EQ(size.vertical, 400.0f);
        double gain = 0.0;
        instance->parameters()->GetParameterNormalizedValue("Gain", &gain);
        EXPECT_EQ(gain, 0.5);
        // A notification of another size goes to the base, which ignores it.
        const int32_t odd[3] = {1, 2, 3};
        // Sends 12 bytes where the editor's request carried 8. The call still returns 0, so the
        // unchanged width is what shows that it was ignored.
        EXPECT_EQ(instance->SendNotification(hostTypeId("QLws"), odd, sizeof odd), 0);
        EXPECT_EQ(instance->view().size().horizontal, 640.0f);
        instance->closeEditor();
        EXPECT_EQ(instance->editor(), nullptr);
    }
}

} // namespace
} // namespace dravelhost::test
