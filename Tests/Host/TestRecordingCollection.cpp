// The host's recording of a description, fed in-process: what it keeps, what it refuses, and
// which recorded components an instance can be made of.
#include "HostedInstance.h"
#include "PlugInEffectParameters.h"
#include "RecordingCollection.h"

#include <gtest/gtest.h>

namespace dravelhost {
namespace {

using namespace lumo;
using Lines = std::vector<std::string>;

// The empty body leaves the buffers as they are. Both tests need it as a non-null procedure to
// register.
void passThrough(HostAlgorithmContext* const*, const void*) { }

HostEffectParameters* makePlain()
{
    // Each call makes a new heap object, so cases that share this factory never share a parameters
    // object.
    return new PlugInEffectParameters;
}

// A foreign map, not made by the collection.
class StrayMap : public HostPropertyMap {
public:
    // Success is reported though nothing is stored, and GetProperty then finds nothing and leaves
    // the caller's value untouched.
    HostResult AddProperty(HostPropertyId, HostPropertyValue) override { return 0; }
    bool GetProperty(HostPropertyId, HostPropertyValue*) const override { return false; }
};

// The steps share one effect and one component, so their order matters: the counts at the end also
// prove that the refused calls left nothing behind.
TEST(RecordingCollection, KeepsWhatIsToldAndRefusesForeignObjects)
{
    CallLog log;
    RecordingCollection collection(log);
    HostEffectDescriptor* effect = collection.NewDescriptor();
    HostComponentDescriptor* component = effect->NewComponentDescriptor();
    StrayMap stray;

    EXPECT_EQ(component->AddAudioIn(0), 0);
    // Index 0 already belongs to the audio input, so a second field there is refused. The recorded
    // component must end with one field.
    EXPECT_EQ(component->AddAudioOut(0), HostResults::Refused);
    EXPECT_EQ(component->AddPrivateData(4, 0, 0), HostResults::BadArgument);
    EXPECT_EQ(component->AddProcessProc_Native(nullptr, nullptr, nullptr, nullptr, nullptr), HostResults::BadArgument);
    // Here the procedure is valid and the map is the foreign one, unlike the call before, which
    // has no procedure at all.
    EXPECT_EQ(component->AddProcessProc_Native(passThrough, &stray, nullptr, nullptr, nullptr), HostResults::BadArgument);
    HostPropertyMap* map = component->NewPropertyMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->AddProperty(HostProperties::InputStemFormat, StemFormatMono), 0);
    // Setting the same property again succeeds and replaces the value: the map reads back stereo,
    // while the call log keeps both calls.
    EXPECT_EQ(map->AddProperty(HostProperties::InputStemFormat, StemFormatStereo), 0);
    HostPropertyValue value = 0;
    EXPECT_TRUE(map->GetProperty(HostProperties::InputStemFormat, &value));
    EXPECT_EQ(value, StemFormatStereo);
    EXPECT_FALSE(map->GetProperty(HostProperties::OutputStemFormat, &value));
    HostTypeId procId = 0;
    EXPECT_EQ(component->AddProcessProc_Native(passThrough, map, nullptr, nullptr, &procId), 0);
    // The two refused registrations used up no id, so the first accepted one gets 1.
    EXPECT_EQ(procId, 1u);
    // The component has to be recorded as it stands now. The same object is cleared and added
    // again below, yet the first entry must still show its two input channels and its field.
    EXPECT_EQ(effect->AddComponent(component), 0);
    // A cleared component without a procedure is still recorded.
    EXPECT_EQ(component->Clear(), 0);
    EXPECT_EQ(effect->AddComponent(component), 0);
    EXPECT_EQ(effect->AddComponent(nullptr), HostResults::BadArgument);
    EXPECT_EQ(effect->SetProperties(&stray), HostResults::BadArgument);
    // The same factory is refused under one id and accepted under the other, so the id decides.
    EXPECT_EQ(effect->AddProcPtr(&makePlain, ProcIdEffectGUI), HostResults::BadArgument);
    EXPECT_EQ(effect->AddProcPtr(&makePlain, ProcIdEffectParameters), 0);
    EXPECT_EQ(effect->AddName(nullptr), HostResults::BadArgument);
    // Categories accumulate as bits: 0x4 and 0x10 give the 0x14 checked below.
    EXPECT_EQ(effect->AddCategory(0x4), 0);
    EXPECT_EQ(effect->AddCategory(0x10), 0);

    EXPECT_EQ(collection.AddEffect("", effect), HostResults::BadArgument);
    EXPECT_EQ(collection.AddEffect("a.b", nullptr), HostResults::BadArgument);
    // The refused null effect did not claim the name, so this call succeeds; the next one fails
    // because the name is now taken.
    EXPECT_EQ(collection.AddEffect("a.b", effect), 0);
    EXPECT_EQ(collection.AddEffect("a.b", effect), HostResults::Refused);

    const RecordedDescription& description = collection.description();
    ASSERT_EQ(description.effects.size(), 1u);
    const RecordedEffect& recorded = description.effects[0];
    EXPECT_EQ(recorded.categoryBits, 0x14u);
    ASSERT_EQ(recorded.components.size(), 2u);
    EXPECT_EQ(recorded.components[0].inputChannels(), 2);
    // No output format was set in the map, which counts as zero channels.
    EXPECT_EQ(recorded.components[0].outputChannels(), 0);
    EXPECT_EQ(recorded.components[0].fields.size(), 1u);
    EXPECT_EQ(recorded.components[1].processProc, nullptr);
    EXPECT_EQ(log.linesStartingWith("PropertyMap."),
              (Lines{"PropertyMap.AddProperty(51, 0x00000001)", "PropertyMap.AddProperty(51, 0x00010002)"}));
}

// Components that cannot run here: the instance says why and makes nothing.
TEST(HostedInstance, RefusesComponentsItCannotRun)
{
    CallLog log;
    RecordedEffect effect;
    effect.parametersFactory = &makePlain;
    // The fields come by value, so moving them leaves the caller's list intact for later cases.
    // One format serves input and output, and 0 stands for none.
    const auto component = [](std::vector<RecordedField> fields, bool withProc, HostStemFormat format) {
        RecordedComponent made;
        made.fields = std::move(fields);
        made.processProc = withProc ? passThrough : nullptr;
        made.properties.set(HostProperties::InputStemFormat, format);
        made.properties.set(HostProperties::OutputStemFormat, format);
        return made;
    };
    const std::vector<RecordedField> standard = {{"audio-in", 0, 0}, {"audio-out", 1, 0}, {"buffer-length", 2, 0}};
    struct Case {
        const char* name;
        RecordedComponent component;
        bool withFactory;
        // An empty message marks the case that must run; any other text is the exact error
        // expected.
        std::string message;
    };
    const Case cases[] = {
        {"no factory", component(standard, true, StemFormatMono), false, "the effect registered no instance factory"},
        {"no procedure", component(standard, false, StemFormatMono), true, "the component has no process procedure"},
        {"field elsewhere", component({{"audio-in", 1, 0}, {"audio-out", 0, 0}, {"buffer-length", 2, 0}}, true,
                                      StemFormatMono),
         true, "the component puts its audio-in field at index 1, where this host's context has another"},
        {"no length field", component({{"audio-in", 0, 0}, {"audio-out", 1, 0}}, true, StemFormatMono), true,
         "the component declares no buffer-length field"},
        {"no format", component(standard, true, 0), true, "the component has no input or output format"},
        {"runs", component(standard, true, StemFormatStereo), true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy for each case keeps a removed factory from carrying over into the next one.
        RecordedEffect described = effect;
        if (!c.withFactory)
            described.parametersFactory = nullptr;
        HostedInstance instance(log, described, c.component, 48000.0f);
        EXPECT_EQ(instance.create(), c.message.empty());
        EXPECT_EQ(instance.error(), c.message);
        EXPECT_EQ(instance.parameters() != nullptr, c.message.empty());
        float left[4] = {}, right[4] = {};
        // Input and output are the same two arrays, so the block is processed in place, with four
        // samples in each channel.
        float* buffers[] = {left, right};
        EXPECT_EQ(instance.process(buffers, buffers, 4), c.message.empty());
        std::vector<unsigned char> state;
        if (c.message.empty()) {
            // Even the running instance has no state chunk and no editor. Each error is read right
            // after its call, because the next failure replaces the text.
            EXPECT_FALSE(instance.saveState(state));
            EXPECT_EQ(instance.error(), "the instance has no state chunk");
            EXPECT_FALSE(instance.openEditor());
            EXPECT_EQ(instance.error(), "the effect registered no editor factory");
        }
    }
}

} // namespace
} // namespace dravelhost
