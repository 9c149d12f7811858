// The host wrapper seen from a host: the fixture bundle's description, instances running a
// pass-through graph, the host parameters both ways and the state chunk.
#include "HostFixture.h"

#include <cmath>

namespace dravelhost::test {
namespace {

using namespace lumo;

// One instance takes four block sizes in a row, so a change of size between calls is covered too.
// The outputs start at 9.0, which a sine within -1 to 1 cannot produce, so a sample that was not
// written shows. The right channel is -0.5 times the left, so swapped or doubled channels fail as
// well. The comparison has no tolerance: the graph must hand the samples on unchanged.
TEST_F(WrapperBundle, AStereoInstancePassesItsInputThroughInHostSizedBlocks)
{
    auto instance = makeInstance(2);
    // The block of one frame holds only sin(0), so both channels are zero there: it proves that
    // the sample is written, while the longer blocks prove that the channels are kept apart.
    for (int frames : {1300, 512, 1, 0 + 37}) {
        std::vector<float> left(frames), right(frames), outLeft(frames, 9.0f), outRight(frames, 9.0f);
        for (int i = 0; i < frames; ++i) {
            left[i] = std::sin(0.01f * i);
            right[i] = -0.5f * left[i];
        }
        float* inputs[] = {left.data(), right.data()};
        float* outputs[] = {outLeft.data(), outRight.data()};
        ASSERT_TRUE(instance->process(inputs, outputs, frames));
        EXPECT_EQ(outLeft, left) << frames;
        EXPECT_EQ(outRight, right) << frames;
    }
}

} // namespace
} // namespace dravelhost::test

namespace dravelhost::test {
namespace {

using namespace lumo;

// What the host should read back for one parameter. The position in the table is the host's index,
// so reordering rows changes what is tested.
struct ParamRow {
    const char* identifier;
    const char* name;
    int steps;
    int type;
    const char* taper;
    // Normalised to 0 to 1, not in the engine's units.
    double defaultValue;
};

// Compares by index, so the order is checked along with the contents: the bypass is at index 0
// with two steps and a binary taper, and the 18 parameters after it share 55 steps and a linear
// taper.
TEST_F(WrapperBundle, TheHostParametersFollowTheListWithTheBypassFirst)
{
    auto instance = makeInstance(2);
    // Defaults are the engine values at initialisation through each parameter's range.
    const ParamRow rows[] = {
        {"MasterBypassID", "Master Bypass", 2, 0, "binary", 0.0},
        {"PrEQLo", "PrEQLo", 55, 1, "linear 0 to 1", 0.5},
        {"PrEQMid", "PrEQMid", 55, 1, "linear 0 to 1", 0.5},
        {"PrEQHi", "PrEQHi", 55, 1, "linear 0 to 1", 0.5},
        {"Drive", "Drive", 55, 1, "linear 0 to 1", 0.5},
        {"SDryMix", "SDryMix", 55, 1, "linear 0 to 1", 0.0},
        {"CabEnab", "CabEnab", 55, 1, "linear 0 to 1", 1.0},
        {"CDryMix", "CDryMix", 55, 1, "linear 0 to 1", 0.0},
        {"CabIndx", "CabIndx", 55, 1, "linear 0 to 1", 0.0},
        {"RevEnab", "RevEnab", 55, 1, "linear 0 to 1", 0.0},
        {"RevPreD", "RevPreD", 55, 1, "linear 0 to 1", 0.05},
        {"RevSpac", "RevSpac", 55, 1, "linear 0 to 1", 0.5},
        {"RevTime", "RevTime", 55, 1, "linear 0 to 1", 1.4 / 9.9},
        {"RevWidt", "RevWidt", 55, 1, "linear 0 to 1", 1.0},
        {"RevGain", "RevGain", 55, 1, "linear 0 to 1", 0.6},
        {"OGain", "OGain", 55, 1, "linear 0 to 1", 0.5},
        {"GatEnab", "GatEnab", 55, 1, "linear 0 to 1", 0.0},
        {"GatThrs", "GatThrs", 55, 1, "linear 0 to 1", 1.0 / 3.0},
        {"Mode", "Mode", 55, 1, "linear 0 to 1", 0.0},
    };
    HostEffectParameters* effect = instance->parameters();
    int32_t count = 0;
    ASSERT_EQ(effect->GetNumberOfParameters(&count), HostResults::Ok);
    // Stops the test on a mismatch, because the loop runs to the host's count and a larger one
    // would read past the end of the table.
    ASSERT_EQ(count, static_cast<int32_t>(std::size(rows)));
    for (int i = 0; i < count; ++i) {
        const ParamRow& row = rows[i];
        const HostParameterInfo* info = effect->GetParameterInfo(i);
        ASSERT_NE(info, nullptr) << i;
        EXPECT_STREQ(info->Identifier(), row.identifier) << i;
        EXPECT_STREQ(info->Name(), row.name) << i;
        EXPECT_EQ(info->GetNumberOfSteps(), row.steps) << row.identifier;
        EXPECT_EQ(info->GetType(), row.type) << row.identifier;
        EXPECT_STREQ(info->TaperName(), row.taper) << row.identifier;
        // The tolerance leaves room for rounding on the way through the range: 1.4 / 9.9 is
        // 0.141414..., which has no exact binary form.
        EXPECT_NEAR(info->GetNormalizedDefaultValue(), row.defaultValue, 1e-6) << row.identifier;
        EXPECT_TRUE(info->Automatable()) << row.identifier;
    }
}

// The texts are in the engine's units while the host's values are normalised. Drive shows the
// factor of ten both ways: 0.25 reads "2.50", and "7.5" comes back as 0.75. The top of RevGain
// reads "6.0".
TEST_F(WrapperBundle, TextsGoThroughTheEngineParametersConverters)
{
    auto instance = makeInstance(2);
    HostEffectParameters* effect = instance->parameters();
    char text[64];
    ASSERT_EQ(effect->GetParameterValueString("Drive", 0.25, 0, text, sizeof text), HostResults::Ok);
    EXPECT_STREQ(text, "2.50");
    ASSERT_EQ(effect->GetParameterValueString("RevGain", 1.0, 3, text, sizeof text), HostResults::Ok);
    EXPECT_STREQ(text, "6.0");
    double value = -1.0;
    ASSERT_EQ(effect->GetParameterValueFromString("Drive", &value, "7.5"), HostResults::Ok);
    EXPECT_NEAR(value, 0.75, 1e-6);
    // A text the converter cannot read is refused, not taken for the default.
    for (const char* text : {"loud", "", "7.5 volts"}) {
        // The whole text has to be readable: "7.5 volts" is refused although it starts with a
        // number, and so is an empty text.
        EXPECT_EQ(effect->GetParameterValueFromString("Drive", &value, text), HostResults::Refused) << text;
    }
}

// Two instances, so both directions are seen apart: the host writes to the first, which must not
// echo the change, and a restored state changes the second from within, which must tell its host.
TEST_F(WrapperBundle, HostValuesReachTheEngineAndEngineChangesReachTheHostOnce)
{
    auto a = makeInstance(2);
    auto b = makeInstance(2);
    HostEffectParameters* first = a->parameters();
    ASSERT_EQ(first->UpdateParameterNormalizedValue("Drive", 0.8, UpdateSourceAutomation), HostResults::Ok);
    ASSERT_EQ(first->UpdateParameterNormalizedValue("PrEQHi", 0.25, UpdateSourceAutomation), HostResults::Ok);
    // Values that are no number are ignored.
    first->UpdateParameterNormalizedValue("Mode", std::nan(""), UpdateSourceAutomation);
    double readBack = -1.0;
    // On the instance that was written to, the value returns as the host gave it. The second
    // instance gets it through the state, which is why the check at the end allows 1e-6.
    ASSERT_EQ(first->GetParameterNormalizedValue("Drive", &readBack), HostResults::Ok);
    EXPECT_DOUBLE_EQ(readBack, 0.8);
    // The host's own change does not come back to it.
    EXPECT_TRUE(log.linesStartingWith("Parameter.SetNormalizedValue").empty());

    // The state of the first, restored into the second, reaches the second's host parameters.
    std::vector<unsigned char> state;
    ASSERT_TRUE(a->saveState(state)) << a->error();
    // Forgets the calls made so far, so that what is read below comes from the load alone.
    log.clear();
    ASSERT_TRUE(b->loadState(state)) << b->error();
    const std::vector<std::string> pushed = log.linesStartingWith("Parameter.SetNormalizedValue");
    // The comparison takes in the number and order of the calls: each changed parameter is
    // announced once, Drive before PrEQHi although the host's list has them the other way round.
    // Parameters still at their defaults are not announced. Mode is absent too, so the value that
    // was no number did not travel with the state.
    EXPECT_EQ(pushed, (std::vector<std::string>{"Parameter.SetNormalizedValue(Drive, 0.8)",
                                                "Parameter.SetNormalizedValue(PrEQHi, 0.25)"}));
    double value = -1.0;
    ASSERT_EQ(b->parameters()->GetParameterNormalizedValue("Drive", &value), HostResults::Ok);
    EXPECT_NEAR(value, 0.8, 1e-6);
}

// Equal bytes after save, load and save mean that the second instance took over all that the chunk
// stores, and that saving the same state again gives the same chunk.
TEST_F(WrapperBundle, TheStateChunkRoundTripsByteForByteBetweenInstances)
{
    auto a = makeInstance(2);
    auto b = makeInstance(2);
    auto mono = makeInstance(1);
    HostEffectParameters* first = a->parameters();
    const char* ids[] = {"PrEQLo", "PrEQMid", "RevTime", "OGain", "MasterBypassID"};
    // Gives the five parameters 0.1, 0.2, 0.3, 0.4 and 0.5 in turn. None of these is the
    // parameter's default (OGain gets 0.4 against 0.5), so an instance that ignored the load would
    // save a different chunk.
    for (int i = 0; i < 5; ++i)
        first->UpdateParameterNormalizedValue(ids[i], 0.1 * (i + 1), UpdateSourceAutomation);
    std::vector<unsigned char> saved, restored;
    ASSERT_TRUE(a->saveState(saved)) << a->error();
    // Must hold before the next check, which reads the first four bytes.
    ASSERT_GT(saved.size(), 12u);
    // A compressed preset block.
    EXPECT_EQ(std::string(saved.begin(), saved.begin() + 4), "aprs");
    ASSERT_TRUE(b->loadState(saved)) << b->error();
    ASSERT_TRUE(b->saveState(restored)) << b->error();
    EXPECT_EQ(restored, saved);
    // An automatic routing is adapted to a mono host's channels as the state is loaded.
    ASSERT_TRUE(mono->loadState(saved)) << mono->error();
    ASSERT_TRUE(mono->saveState(restored)) << mono->error();
    EXPECT_NE(restored, saved);
}

// Covers the answers for good and bad indices and identifiers, then the two-step read of a chunk:
// the size is asked for first, and only then does the chunk call deliver bytes.
TEST_F(WrapperBundle, ChunkCallsAnswerWithTheirCodes)
{
    auto instance = makeInstance(2);
    HostEffectParameters* effect = instance->parameters();
    int32_t count = 0;
    EXPECT_EQ(effect->GetNumberOfChunks(&count), HostResults::Ok);
    EXPECT_EQ(count, 1);
    // Starts at a value that is no answer. Index 0 must write 1, and the refused index 1 must
    // reset it to 0, not leave the earlier identifier behind.
    HostTypeId id = 99;
    EXPECT_EQ(effect->GetChunkIDFromIndex(0, &id), HostResults::Ok);
    EXPECT_EQ(id, 1u);
    EXPECT_EQ(effect->GetChunkIDFromIndex(1, &id), HostResults::BadChunkIndex);
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(effect->GetNumberOfChanges(&count), HostResults::Ok);
    EXPECT_EQ(count, 0);

    unsigned char bytes[8] = {};
    HostChunk chunk;
    chunk.size = sizeof bytes;
    chunk.data = bytes;
    // Without a size request nothing is copied.
    EXPECT_EQ(effect->GetChunk(1, &chunk), HostResults::Ok);
    // The call succeeds all the same; the size of zero is what tells the host that it got no data.
    EXPECT_EQ(chunk.size, 0);
    EXPECT_EQ(chunk.version, 1);
    EXPECT_EQ(effect->GetChunk(2, &chunk), HostResults::BadChunkId);
    EXPECT_EQ(effect->SetChunk(2, &chunk), HostResults::BadChunkId);
    // The comparison has no identifier argument: it goes by the one inside the chunk.
    chunk.chunkId = 2;
    bool equal = true;
    EXPECT_EQ(effect->CompareActiveChunk(&chunk, &equal), HostResults::BadChunkId);

    // A chunk smaller than the state receives no more than it holds.
    uint32_t size = 0;
    // This request is what makes the next chunk call deliver. The state must also be larger than
    // the eight bytes offered, or the limit would not be put to the test.
    ASSERT_EQ(effect->GetChunkSize(1, &size), HostResults::Ok);
    ASSERT_GT(size, sizeof bytes);
    // Sixteen bytes of 0xEE, of which the chunk admits to the first eight. The last eight must
    // keep their pattern, so a write beyond the stated size shows.
    std::vector<unsigned char> guarded(sizeof bytes + 8, 0xEE);
    chunk.size = sizeof bytes;
    chunk.data = guarded.data();
    EXPECT_EQ(effect->GetChunk(1, &chunk), HostResults::Ok);
    // The size comes back as the number of bytes copied, eight, not as the full size of the state.
    EXPECT_EQ(chunk.size, static_cast<int32_t>(sizeof bytes));
    for (size_t i = sizeof bytes; i < guarded.size(); ++i)
        EXPECT_EQ(guarded[i], 0xEE) << i;
}

// The chunk stays the same for both comparisons and only the instance changes, so the second
// answer must come from its present state and not from one kept since the save.
TEST_F(WrapperBundle, CompareActiveChunkAnswersEqualUntilAStoredParameterChanges)
{
    auto instance = makeInstance(2);
    HostEffectParameters* effect = instance->parameters();
    std::vector<unsigned char> state;
    ASSERT_TRUE(instance->saveState(state));
    HostChunk chunk;
    chunk.chunkId = 1;
    chunk.size = static_cast<int32_t>(state.size());
    chunk.data = state.data();
    bool equal = false;
    ASSERT_EQ(effect->CompareActiveChunk(&chunk, &equal), HostResults::Ok);
    EXPECT_TRUE(equal);
    // CabIndx starts at 0.0, so 0.5 is a real change; writing the default again would prove
    // nothing.
    effect->UpdateParameterNormalizedValue("CabIndx", 0.5, UpdateSourceAutomation);
    ASSERT_EQ(effect->CompareActiveChunk(&chunk, &equal), HostResults::Ok);
    EXPECT_FALSE(equal);
}

TEST_F(WrapperBundle, ADamagedChunkChangesNothingAndIsNoFailure)
{
    auto instance = makeInstance(2);
    HostEffectParameters* effect = instance->parameters();
    // Moves Drive off its default of 0.5, so that a damaged chunk which reset the instance would
    // show in the saved bytes.
    effect->UpdateParameterNormalizedValue("Drive", 0.3, UpdateSourceAutomation);
    std::vector<unsigned char> before;
    ASSERT_TRUE(instance->saveState(before));
    std::vector<unsigned char> damaged = before;
    // Flipping bits with a mask other than zero is certain to change the byte, whatever it held.
    damaged[damaged.size() / 2] ^= 0x5A;
    const std::vector<std::vector<unsigned char>> cases = {
        damaged,
        std::vector<unsigned char>(before.begin(), before.begin() + static_cast<long>(before.size() / 2)),
        {'a', 'p', 'r', 's'},
    };
    // The cases are a changed byte in the middle, the first half alone, and only the four opening
    // letters. All run on one instance, so a trace left by one would also fail those after it.
    for (const auto& bytes : cases) {
        HostChunk chunk;
        chunk.chunkId = 1;
        chunk.size = static_cast<int32_t>(bytes.size());
        chunk.data = const_cast<unsigned char*>(bytes.data());
        // The host is told Ok even though the data is rejected; that nothing was applied is seen
        // only by saving again.
        EXPECT_EQ(effect->SetChunk(1, &chunk), HostResults::Ok);
        std::vector<unsigned char> after;
        ASSERT_TRUE(instance->saveState(after));
        EXPECT_EQ(after, before);
    }
}

// A latency of zero is reported like any other, and the one-entry list requires exactly one
// report.
TEST_F(WrapperBundle, TheLatencyIsReportedAtInitialisation)
{
    auto instance = makeInstance(2);
    EXPECT_EQ(instance->latency(), 0);
    EXPECT_EQ(log.linesStartingWith("Controller.SetSignalLatency"),
              (std::vector<std::string>{"Controller.SetSignalLatency(0)"}));
}

} // namespace
} // namespace dravelhost::test

namespace dravelhost::test {
namespace {

using namespace lumo;

// The properties of one component, in the order they were set.
std::vector<std::pair<HostPropertyId, HostPropertyValue>> componentProperties(const RecordedComponent& component)
{
    // The whole list is compared, so an extra, repeated or reordered property fails where a lookup
    // by identifier would still pass.
    return component.properties.entries;
}

// Reads the product's own bundle, without creating an instance: its entry point fills a recording
// collection, whose package, effect and two components are then compared.
TEST(ProductDescription, TheProductDescribesMonoAndStereoComponentsWithItsIdentity)
{
    CallLog log;
    LoadedBundle bundle;
    ASSERT_TRUE(bundle.load(DRAVEL_TEST_PRODUCT_BUNDLE)) << bundle.error();
    RecordingCollection collection(log);
    // The return code is kept in the record that the call fills, so the reference below gives
    // access to both.
    collection.description().result = bundle.entries().getEffectDescriptions(&collection);
    const RecordedDescription& d = collection.description();
    ASSERT_EQ(d.result, 0);
    EXPECT_EQ(d.manufacturer, "Quenlor");
    const std::vector<std::string> names{"Dravel", "Dravl", "Drvl", "Drv", "Dv"};
    EXPECT_EQ(d.packageNames, names);
    EXPECT_EQ(d.packageVersion, 1u);
    // The sizes here and of the components are required before anything is indexed.
    ASSERT_EQ(d.effects.size(), 1u);
    const RecordedEffect& effect = d.effects[0];
    EXPECT_EQ(effect.effectId, "com.quenlor.dravel");
    EXPECT_EQ(effect.names, names);
    EXPECT_EQ(effect.categoryBits, 0x40u);
    EXPECT_NE(effect.parametersFactory, nullptr);
    EXPECT_NE(effect.guiFactory, nullptr);
    HostPropertyValue flag = 0;
    // The lookup must succeed before the value counts, so a flag left from the previous lookup
    // cannot stand in for a missing property.
    EXPECT_TRUE(effect.properties.get(302, flag) && flag == 1);
    EXPECT_TRUE(effect.properties.get(308, flag) && flag == 1);
    ASSERT_EQ(effect.components.size(), 2u);
    const HostPropertyValue product = static_cast<HostPropertyValue>(hostTypeId("Drvl"));
    const HostPropertyValue maker = static_cast<HostPropertyValue>(hostTypeId("Qnlr"));
    for (int c = 0; c < 2; ++c) {
        const RecordedComponent& component = effect.components[c];
        // Mono comes first, then stereo, with the same format in properties 51 and 52. The last
        // two properties must differ between the components: adding 257 turns 0x41414141 into
        // 0x41414242 and 0x42414141 into 0x42414242.
        const HostStemFormat format = c == 0 ? StemFormatMono : StemFormatStereo;
        const std::vector<std::pair<HostPropertyId, HostPropertyValue>> expected{
            {11, maker}, {12, product}, {60, 1}, {51, format}, {52, format}, {58, 0x7fffffff},
            {13, 0x41414141 + 257 * c}, {14, 0x42414141 + 257 * c}};
        EXPECT_EQ(componentProperties(component), expected) << c;
        std::vector<std::string> kinds;
        // Joins kind and index into one text, so a single comparison covers the order of the
        // fields, their kinds and their numbering from 0 to 4.
        for (const RecordedField& field : component.fields)
            kinds.push_back(field.kind + "@" + std::to_string(field.field));
        EXPECT_EQ(kinds, (std::vector<std::string>{"audio-in@0", "audio-out@1", "buffer-length@2", "sample-rate@3",
                                                   "private-data@4"}))
            << c;
        EXPECT_NE(component.processProc, nullptr);
    }
}

} // namespace
} // namespace dravelhost::test

namespace dravelhost::test {
namespace {

using namespace lumo;

// An instance whose engine cannot be built stays failed and harmless.
TEST(BrokenWrapperBundle, AFailedInitialisationIsRememberedAndLeavesNothingHalfBuilt)
{
    CallLog log;
    LoadedBundle bundle;
    ASSERT_TRUE(bundle.load(DRAVEL_TEST_BROKEN_BUNDLE)) << bundle.error();
    RecordingCollection collection(log);
    ASSERT_EQ(bundle.entries().getEffectDescriptions(&collection), 0);
    const RecordedEffect& effect = collection.description().effects.at(0);
    {
        // The inner block destroys the instance before the log is read at the end, so the log
        // covers its teardown too. The collection is declared outside because the instance is made
        // from its effect.
        HostedInstance instance(log, effect, effect.components.at(1), 48000.0f);
        EXPECT_FALSE(instance.create());
        EXPECT_EQ(instance.error(), "EffectInit failed: -20004");
        HostEffectParameters* parameters = instance.parameters();
        ASSERT_NE(parameters, nullptr);
        // No second build on the remains of the first.
        EXPECT_EQ(parameters->EffectInit(), HostResults::InitFailed);
        // The variables below start at values that the calls must overwrite: the count goes from
        // -1 to 0, the size from 99 to 0, and the comparison from true to false, even where the
        // call itself reports failure.
        int32_t count = -1;
        EXPECT_EQ(parameters->GetNumberOfParameters(&count), HostResults::Ok);
        EXPECT_EQ(count, 0);
        uint32_t size = 99;
        EXPECT_EQ(parameters->GetChunkSize(1, &size), HostResults::ChunkStoreFailed);
        EXPECT_EQ(size, 0u);
        unsigned char bytes[4] = {'a', 'p', 'r', 's'};
        HostChunk chunk;
        chunk.chunkId = 1;
        chunk.size = 4;
        chunk.data = bytes;
        // Setting a chunk answers Ok without an engine, just as it does for damaged data, while
        // asking for the size or a comparison reports the failure.
        EXPECT_EQ(parameters->SetChunk(1, &chunk), HostResults::Ok);
        bool equal = true;
        EXPECT_EQ(parameters->CompareActiveChunk(&chunk, &equal), HostResults::ChunkStoreFailed);
        EXPECT_FALSE(equal);
        // The process procedure writes silence.
        std::vector<float> in(64, 0.5f), outLeft(64, 7.0f), outRight(64, 7.0f);
        // Inputs of 0.5 and outputs of 7.0 make the zeros below unmistakable: they are neither
        // input passed through nor buffers left alone.
        float* inputs[] = {in.data(), in.data()};
        float* outputs[] = {outLeft.data(), outRight.data()};
        ASSERT_TRUE(instance.process(inputs, outputs, 64));
        EXPECT_EQ(outLeft, std::vector<float>(64, 0.0f));
        EXPECT_EQ(outRight, std::vector<float>(64, 0.0f));
        // The editor opens on nothing.
        ASSERT_TRUE(instance.openEditor()) << instance.error();
        HostPoint viewSize;
        EXPECT_EQ(instance.editor()->GetViewSize(&viewSize), HostResults::Ok);
        instance.closeEditor();
    }
    // Uninitialize and destruction ran without an engine.
    EXPECT_TRUE(log.linesStartingWith("Controller.SetSignalLatency").empty());
}

// A size notification counts only with the right identifier and the full length, two 32-bit
// numbers or eight bytes. All three calls answer Ok, so only the log shows that one of them was
// acted on.
TEST_F(WrapperBundle, TheEditorFollowsTheWindowSizeNotificationOfEightBytesOnly)
{
    auto instance = makeInstance(2);
    log.clear();
    ASSERT_TRUE(instance->openEditor()) << instance->error();
    // The editor root took the host's view.
    EXPECT_EQ(log.linesStartingWith("View.GetViewContainerPtr").size(), 1u);
    HostEffectGUI* editor = instance->editor();
    const int32_t size[2] = {720, 969};
    // Drops the calls made while the editor opened, so the single resize below can only come from
    // the notifications.
    log.clear();
    EXPECT_EQ(editor->NotificationReceived(hostTypeId("QLws"), size, 8), HostResults::Ok);
    EXPECT_EQ(editor->NotificationReceived(hostTypeId("QLws"), size, 4), HostResults::Ok);
    EXPECT_EQ(editor->NotificationReceived(hostTypeId("QLwz"), size, 8), HostResults::Ok);
    EXPECT_EQ(log.linesStartingWith("View.SetViewSize"), (std::vector<std::string>{"View.SetViewSize(720, 969)"}));
    instance->closeEditor();
}

} // namespace
} // namespace dravelhost::test

namespace dravelhost::test {
namespace {

using namespace lumo;

TEST_F(WrapperBundle, ALaterInitialisationKeepsTheHostParametersAndTheEngine)
{
    auto instance = makeInstance(2);
    HostEffectParameters* effect = instance->parameters();
    // A value other than the default of 0.5, so that an initialisation which built the parameters
    // afresh would be noticed.
    effect->UpdateParameterNormalizedValue("Drive", 0.9, UpdateSourceAutomation);
    log.clear();
    ASSERT_EQ(effect->EffectInit(), HostResults::Ok);
    int32_t count = 0;
    ASSERT_EQ(effect->GetNumberOfParameters(&count), HostResults::Ok);
    EXPECT_EQ(count, 19);
    double value = 0.0;
    ASSERT_EQ(effect->GetParameterNormalizedValue("Drive", &value), HostResults::Ok);
    EXPECT_DOUBLE_EQ(value, 0.9);
    // The host's formats and rate are read again, and the latency reported.
    EXPECT_EQ(log.linesStartingWith("Controller."),
              (std::vector<std::string>{"Controller.GetInputStemFormat()", "Controller.GetOutputStemFormat()",
                                        "Controller.GetSampleRate()", "Controller.SetSignalLatency(0)"}));
    // Audio must still pass after the second initialisation. The outputs start at zero and both
    // inputs are constants other than zero, so a silent engine fails.
    std::vector<float> left(300, 0.125f), right(300, -1.0f), outLeft(300), outRight(300);
    float* inputs[] = {left.data(), right.data()};
    float* outputs[] = {outLeft.data(), outRight.data()};
    ASSERT_TRUE(instance->process(inputs, outputs, 300));
    EXPECT_EQ(outLeft, left);
    EXPECT_EQ(outRight, right);
}

} // namespace
} // namespace dravelhost::test

namespace dravelhost::test {
namespace {

using namespace lumo;

// A host that offers any output format, to try counts no component declares.
class FormatController : public HostController, public HostTransport, public HostParameterSink {
public:
    // One object plays the controller, the transport and the parameter sink, and hands itself out
    // for the last two, so it has to outlive the instance that uses it.
    explicit FormatController(HostStemFormat output) : output(output) { }
    // Input stays stereo, so the output format is all that differs between the cases.
    HostResult GetInputStemFormat(HostStemFormat* format) const override
    {
        *format = StemFormatStereo;
        return HostResults::Ok;
    }
    HostResult GetOutputStemFormat(HostStemFormat* format) const override
    {
        *format = output;
        return HostResults::Ok;
    }
    HostResult GetSampleRate(float* rate) const override
    {
        *rate = 48000.0f;
        return HostResults::Ok;
    }
    HostResult SetSignalLatency(int32_t) override { return HostResults::Ok; }
    HostResult SendNotification(HostTypeId, const void*, uint32_t) override { return HostResults::Ok; }
    HostTransport* GetTransport() override { return this; }
    HostParameterSink* GetParameterSink() override { return this; }
    HostResult GetCurrentTempo(double*) const override { return HostResults::Refused; }
    void ParameterValueSet(const char*, double) override { }
    void ParameterTouched(const char*) override { }
    void ParameterReleased(const char*) override { }

    HostStemFormat output;
};

// Tries both sides of the limit: 0x11 is 17 outputs and refused, 0x10 is 16 and accepted. A format
// of zero has no outputs and is refused, and plain stereo shows that the setup itself works.
TEST_F(WrapperBundle, OutputCountsOfNoneOrAboveSixteenAreRefused)
{
    const struct {
        HostStemFormat format;
        HostResult result;
    } cases[] = {
        {0x00000000, HostResults::InitFailed},
        {0x00FF0011, HostResults::InitFailed},
        {0x00FF0010, HostResults::Ok},
        {StemFormatStereo, HostResults::Ok},
    };
    for (const auto& c : cases) {
        // Declared before the instance and therefore destroyed after it, since the instance is
        // given its address.
        FormatController controller(c.format);
        // Goes through the factory directly, because the test needs its own controller; the steps
        // that lead to initialisation are therefore spelled out here in order.
        std::unique_ptr<HostEffectParameters> instance(effect().parametersFactory());
        ASSERT_EQ(instance->Initialize(&controller), HostResults::Ok);
        // The private data field is reset before the engine is built, with its full size of eight
        // bytes.
        uint64_t privateData = 0;
        ASSERT_EQ(instance->ResetFieldData(ContextFieldPrivateData, &privateData, 8), HostResults::Ok);
        EXPECT_EQ(instance->EffectInit(), c.result) << std::hex << c.format;
        // Runs after a refused initialisation as well, so it has to cope with an instance that has
        // no engine.
        instance->Uninitialize();
    }
}

} // namespace
} // namespace dravelhost::test
