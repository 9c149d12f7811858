// A small gain effect written straight on the plug-in bases, for the host tests: mono and
// stereo components, a "Gain" parameter (linear gain 0 to 2, shown in dB), the master bypass,
// one state chunk, and an editor that shows its size and performs one gesture on "Gain" when it
// gets a view, so that the tests see the parameter sink across the bundle boundary.
#include "BinaryTaper.h"
#include "HostCollection.h"
#include "LinearTaper.h"
#include "PlugInEffectGUI.h"
#include "PlugInEffectParameters.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace lumo;

// Scales audio by one linear gain and offers it to a host as a mono and a stereo component.
// GetEffectDescriptions registers both components and the factories for the parameter object and
// the editor. EffectInit adds the parameters and fixes the channel count, while ResetFieldData
// stores the object's own pointer in its private data, where processContexts finds it for each
// context and calls process. The editor reaches the gain through the same parameter object. Saving
// needs GetChunkSize before GetChunk, because the first takes the snapshot that the second copies
// out.
constexpr HostTypeId StateChunkId = 1;
constexpr char StateTag[4] = {'F', 'X', 'G', '1'};
constexpr HostTypeId SizeNotification = hostTypeId("QLws");

// Converts between the linear gain the parameter holds and decibel text: 1.0 shows as "0.00 dB"
// and 2.0 as "6.02 dB". The text is rounded to two decimals, so "6.02 dB" reads back as about
// 1.9999 rather than 2.0.
class DecibelDisplay : public ParameterDisplayDelegate {
public:
    std::unique_ptr<ParameterDisplayDelegate> Clone() const override { return std::make_unique<DecibelDisplay>(); }

    bool ValueToString(float value, std::string* text) const override
    {
        // The negated test also catches NaN, for which every comparison is false, so log10 below
        // sees positive numbers only.
        if (!(value > 0.0f)) {
            *text = "-inf dB";
            return true;
        }
        char shown[32];
        std::snprintf(shown, sizeof shown, "%.2f dB", 20.0 * std::log10(static_cast<double>(value)));
        *text = shown;
        return true;
    }

    bool ValueToString(float value, int32_t maxLength, std::string* text) const override
    {
        ValueToString(value, text);
        // A negative maxLength sets no limit. Otherwise the text is cut from its end, so a limit
        // of 4 turns "6.02 dB" into "6.02".
        if (maxLength >= 0 && text->size() > static_cast<size_t>(maxLength))
            text->resize(static_cast<size_t>(maxLength));
        return true;
    }

    // "X dB", "X" or "-inf".
    bool StringToValue(const std::string& text, float* value) const override
    {
        std::string number = text;
        // The unit is optional. The length test has to come first, because size() - 3 is unsigned
        // and would wrap for shorter text.
        if (number.size() >= 3 && number.compare(number.size() - 3, 3, " dB") == 0)
            number.resize(number.size() - 3);
        if (number == "-inf") {
            *value = 0.0f;
            return true;
        }
        double decibels = 0.0;
        const auto [end, status] = std::from_chars(number.data(), number.data() + number.size(), decibels);
        // The whole remainder must be one finite number: "6.02x" stops before its end, and "inf"
        // parses but is not finite. from_chars takes no leading space or plus sign either, so "+3
        // dB" fails. On failure the caller's value stays untouched.
        if (number.empty() || status != std::errc() || end != number.data() + number.size() || !std::isfinite(decibels))
            return false;
        *value = static_cast<float>(std::pow(10.0, decibels / 20.0));
        return true;
    }
};

class FixtureGain : public PlugInEffectParameters {
public:
    static HostEffectParameters* Create() { return new FixtureGain; }

    HostResult EffectInit() override
    {
        // The parameters are added only while the list is empty, so a repeated call makes no
        // duplicates. Their order matters: process reads the gain at index 0 and the bypass at
        // index 1, and the state chunk stores the values in this order.
        if (Parameters().NumParameters() == 0) {
            auto gain = std::make_unique<PlugInParameter>("Gain", "Gain", 1.0f, std::make_unique<LinearTaper>(0.0f, 2.0f),
                                                          std::make_unique<DecibelDisplay>(), true);
            // 201 positions spread evenly over 0 to 2 lie 0.01 apart.
            gain->SetNumberOfSteps(201);
            auto bypass = std::make_unique<PlugInParameter>("MasterBypassID", "Master Bypass", 0.0f,
                                                            std::make_unique<BinaryTaper>(), nullptr, true);
            bypass->SetNumberOfSteps(2);
            bypass->SetType(0);
            Parameters().AddParameter(std::move(gain));
            Parameters().AddParameter(std::move(bypass));
        }
        HostStemFormat input = 0, output = 0;
        if (Controller()->GetInputStemFormat(&input) != 0 || Controller()->GetOutputStemFormat(&output) != 0)
            return HostResults::InitFailed;
        // process uses one channel index for both inputs and outputs, so the smaller count keeps
        // it inside both arrays.
        channels = std::min(hostStemChannelCount(input), hostStemChannelCount(output));
        if (channels < 1)
            return HostResults::InitFailed;
        float rate = 0.0f;
        Controller()->GetSampleRate(&rate);
        // Each output sample depends only on the input sample at the same index, so there is no
        // delay to report.
        Controller()->SetSignalLatency(0);
        return HostResults::Ok;
    }

    // Puts the address of this object into the private data field, from which processContexts
    // recovers it. Other fields, or a block too small for a pointer, go to the base class.
    HostResult ResetFieldData(int32_t field, void* data, uint32_t size) override
    {
        if (field != ContextFieldPrivateData || size < sizeof(FixtureGain*))
            return PlugInEffectParameters::ResetFieldData(field, data, size);
        FixtureGain* self = this;
        std::memcpy(data, &self, sizeof self);
        return HostResults::Ok;
    }

    // Reads both parameters once per call, so a whole buffer gets a single gain with no ramp
    // between buffers. Bypass is a gain of 1, which passes the input on unchanged.
    void process(const HostAlgorithmContext& context) const
    {
        const bool bypassed = Parameters().GetParameter(1)->GetValue() != 0.0f;
        const float gain = bypassed ? 1.0f : Parameters().GetParameter(0)->GetValue();
        for (int c = 0; c < channels; ++c)
            for (int32_t i = 0; i < *context.bufferLength; ++i)
                context.outputs[c][i] = context.inputs[c][i] * gain;
    }

    // State: "FXG1", a byte count of the values, then each parameter's normalised value as a
    // little-endian double in parameter order.
    std::vector<unsigned char> state() const
    {
        // With the two parameters the chunk is 24 bytes: the tag, the count 16 stored as 16, 0, 0,
        // 0, then two doubles. Shifting the bytes out gives the same layout whatever the machine's
        // own byte order.
        std::vector<unsigned char> bytes(StateTag, StateTag + 4);
        const uint32_t count = static_cast<uint32_t>(Parameters().NumParameters()) * 8;
        for (int b = 0; b < 4; ++b)
            bytes.push_back(static_cast<unsigned char>(count >> (8 * b)));
        for (int32_t p = 0; p < Parameters().NumParameters(); ++p) {
            const double value = Parameters().GetParameter(p)->GetNormalizedValue();
            uint64_t bits = 0;
            std::memcpy(&bits, &value, 8);
            for (int b = 0; b < 8; ++b)
                bytes.push_back(static_cast<unsigned char>(bits >> (8 * b)));
        }
        return bytes;
    }

    HostResult GetNumberOfChunks(int32_t* count) const override
    {
        *count = 1;
        return HostResults::Ok;
    }

    HostResult GetChunkIDFromIndex(int32_t index, HostTypeId* chunkId) const override
    {
        *chunkId = index == 0 ? StateChunkId : 0;
        return index == 0 ? HostResults::Ok : HostResults::BadChunkIndex;
    }

    HostResult GetChunkSize(HostTypeId, uint32_t* size) override
    {
        // The snapshot is kept so that the size reported here and the bytes GetChunk copies agree
        // even if a parameter moves in between.
        saved = state();
        *size = static_cast<uint32_t>(saved.size());
        return HostResults::Ok;
    }

    HostResult GetChunk(HostTypeId chunkId, HostChunk* chunk) override
    {
        if (chunkId != StateChunkId)
            return HostResults::BadChunkId;
        // On entry chunk->size is the room the caller has, and a negative one counts as zero. It
        // is then replaced by the number of bytes copied.
        const size_t count = std::min(saved.size(), static_cast<size_t>(std::max(chunk->size, 0)));
        std::memcpy(chunk->data, saved.data(), count);
        chunk->size = static_cast<int32_t>(count);
        chunk->version = 1;
        std::memset(chunk->name, 0, sizeof chunk->name);
        return HostResults::Ok;
    }

    // All or nothing: a damaged chunk changes no value.
    HostResult SetChunk(HostTypeId chunkId, const HostChunk* chunk) override
    {
        if (chunkId != StateChunkId)
            return HostResults::BadChunkId;
        const size_t values = static_cast<size_t>(Parameters().NumParameters());
        // The size is tested first, so neither the tag comparison nor the reads below run past a
        // short chunk. Two parameters need exactly 8 + 16 = 24 bytes.
        if (chunk->size != static_cast<int32_t>(8 + 8 * values) || std::memcmp(chunk->data, StateTag, 4) != 0)
            return HostResults::Refused;
        uint32_t count = 0;
        for (int b = 0; b < 4; ++b)
            count |= static_cast<uint32_t>(chunk->data[4 + b]) << (8 * b);
        if (count != 8 * values)
            return HostResults::Refused;
        std::vector<double> read(values);
        for (size_t p = 0; p < values; ++p) {
            uint64_t bits = 0;
            for (int b = 0; b < 8; ++b)
                bits |= static_cast<uint64_t>(chunk->data[8 + 8 * p + b]) << (8 * b);
            std::memcpy(&read[p], &bits, 8);
            // Values are normalised, so anything outside 0 to 1 is refused, as are NaN and
            // infinity.
            if (!std::isfinite(read[p]) || read[p] < 0.0 || read[p] > 1.0)
                return HostResults::Refused;
        }
        // Parameters change only after every value has passed, which is why decoding and applying
        // are separate loops.
        for (size_t p = 0; p < values; ++p)
            Parameters().GetParameter(static_cast<int32_t>(p))->UpdateNormalizedValue(read[p]);
        return HostResults::Ok;
    }

    // Compares against a fresh state rather than the saved snapshot, so changes since the last
    // save count. Equality is byte for byte, and the size test keeps memcmp inside the chunk.
    HostResult CompareActiveChunk(const HostChunk* chunk, bool* isEqual) override
    {
        *isEqual = false;
        if (chunk->chunkId != StateChunkId)
            return HostResults::BadChunkId;
        const std::vector<unsigned char> now = state();
        *isEqual = chunk->size == static_cast<int32_t>(now.size()) && std::memcmp(chunk->data, now.data(), now.size()) == 0;
        return HostResults::Ok;
    }

private:
    // Set by EffectInit; until then it is 0 and process writes nothing.
    int channels = 0;
    // The state as of the last GetChunkSize call.
    std::vector<unsigned char> saved;
};

// Keeps its size in width and height, which GetViewSize reports and a size notification replaces.
// It expects its effect parameters to be a FixtureGain, since it casts to that type without a
// check.
class FixtureEditor : public PlugInEffectGUI {
public:
    static HostEffectGUI* Create() { return new FixtureEditor; }

    HostResult GetViewSize(HostPoint* size) const override
    {
        size->horizontal = static_cast<float>(width);
        size->vertical = static_cast<float>(height);
        return HostResults::Ok;
    }

    HostResult NotificationReceived(HostTypeId type, const void* data, uint32_t size) override
    {
        // The payload is two 32-bit integers, width then height, hence exactly 8 bytes. Everything
        // else goes to the base class.
        if (type != SizeNotification || size != 8)
            return PlugInEffectGUI::NotificationReceived(type, data, size);
        std::memcpy(&width, data, 4);
        std::memcpy(&height, static_cast<const char*>(data) + 4, 4);
        GetViewContainer()->SetViewSize(HostPoint{static_cast<float>(width), static_cast<float>(height)});
        return HostResults::Ok;
    }

protected:
    void CreateViewContainer() override
    {
        GetViewContainer()->SetViewSize(HostPoint{static_cast<float>(width), static_cast<float>(height)});
        // One gesture back to the default, as a user's double click would do.
        PlugInParameter* gain = static_cast<FixtureGain*>(GetEffectParameters())->Parameters().GetParameter(0);
        // Touch and Release bracket the change, so that it forms one complete gesture.
        gain->Touch();
        gain->SetNormalizedValue(gain->GetNormalizedDefaultValue());
        gain->Release();
        // Ask for a larger view through the instance, as an editor resize would.
        const int32_t size[2] = {width * 2, height * 2};
        // Sends 640 by 400 at the default size, in the form NotificationReceived accepts. The
        // fields keep their old values here; only that method changes them.
        GetController()->SendNotification(SizeNotification, size, sizeof size);
    }

private:
    int32_t width = 320;
    int32_t height = 200;
};

// Walks an array of context pointers up to end, which is one past the last, so an empty range does
// nothing. Every context must carry the pointer that ResetFieldData wrote.
void processContexts(HostAlgorithmContext* const* begin, const void* end)
{
    for (HostAlgorithmContext* const* context = begin; context != end; ++context) {
        FixtureGain* instance = nullptr;
        std::memcpy(&instance, (*context)->privateData, sizeof instance);
        instance->process(**context);
    }
}

HostResult describeComponent(HostComponentDescriptor* component, HostStemFormat format, int index)
{
    component->AddAudioIn(ContextFieldAudioIn);
    component->AddAudioOut(ContextFieldAudioOut);
    component->AddAudioBufferLength(ContextFieldBufferLength);
    component->AddSampleRate(ContextFieldSampleRate);
    // The 8 bytes hold the object pointer written by ResetFieldData and must stay large enough for
    // it.
    component->AddPrivateData(ContextFieldPrivateData, 8, 0);
    HostPropertyMap* map = component->NewPropertyMap();
    if (map == nullptr)
        return HostResults::InitFailed;
    map->AddProperty(HostProperties::ManufacturerCode, static_cast<HostPropertyValue>(hostTypeId("Fxtr")));
    map->AddProperty(HostProperties::ProductCode, static_cast<HostPropertyValue>(hostTypeId("Gain")));
    map->AddProperty(HostProperties::InputStemFormat, format);
    map->AddProperty(HostProperties::OutputStemFormat, format);
    // Gives each format its own code: 257 is 0x101, so index 1 yields 0x41414242 where index 0
    // yields 0x41414141.
    map->AddProperty(HostProperties::NativeTypeCode, static_cast<HostPropertyValue>(0x41414141 + 257 * index));
    return component->AddProcessProc_Native(processContexts, map, nullptr, nullptr, nullptr);
}

} // namespace

HostResult GetEffectDescriptions(HostCollection* collection)
{
    HostEffectDescriptor* effect = collection->NewDescriptor();
    if (effect == nullptr)
        return HostResults::InitFailed;
    HostComponentDescriptor* component = effect->NewComponentDescriptor();
    const HostStemFormat formats[] = {StemFormatMono, StemFormatStereo};
    for (int i = 0; i < 2; ++i) {
        // Any nonzero result counts as an error and ends the registration before the effect is
        // added.
        if (const HostResult result = describeComponent(component, formats[i], i))
            return result;
        effect->AddComponent(component);
        // The same descriptor serves both formats, so it is cleared before the next one is
        // described.
        component->Clear();
    }
    effect->AddName("Fixture Gain");
    effect->AddName("FxGain");
    effect->AddCategory(0x2);
    effect->AddProcPtr(&FixtureGain::Create, ProcIdEffectParameters);
    effect->AddProcPtr(&FixtureEditor::Create, ProcIdEffectGUI);
    // The result is held back so that the package details are set either way, then returned.
    const HostResult result = collection->AddEffect("com.quenlor.dravel.fixture-gain", effect);
    collection->SetManufacturerName("Fixture Vendor");
    collection->AddPackageName("Fixture");
    collection->SetPackageVersion(1);
    return result;
}
