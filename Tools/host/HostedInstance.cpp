/*
 * Runs one plug-in instance from factory to teardown and answers the calls it makes back on the
 * host. create() checks the component's fields, makes the effect and points one context at storage
 * this object owns. process() then only replaces the channel pointers and the block length behind
 * that context before it calls the process procedure. saveState() and loadState() both get their
 * chunk ID from chunkId(), and the editor lives on top of the effect, so it is closed first.
 * Failures pass through fail(), which keeps the text for error().
 */
#include "HostedInstance.h"

#include <cstdio>

namespace dravelhost {

using namespace lumo;

namespace {

// The chunk sizes this host takes from an instance.
constexpr uint32_t MaxChunkBytes = 256u << 20;

// The context index of each field kind; a component that puts a kind elsewhere cannot run here.
struct FieldPlace {
    const char* kind;
    int32_t field;
    // When this is false, a component may leave the field out; when it is true, create() refuses a
    // component without it.
    bool required;
};
// Kind and index must match as a pair: create() refuses an "audio-out" field declared at the index
// of "audio-in", because the process procedure would then read the wrong context member.
constexpr FieldPlace FieldPlaces[] = {
    {"audio-in", ContextFieldAudioIn, true},           {"audio-out", ContextFieldAudioOut, true},
    {"buffer-length", ContextFieldBufferLength, true}, {"sample-rate", ContextFieldSampleRate, false},
    {"private-data", ContextFieldPrivateData, false},  {"side-chain", ContextFieldSideChain, false},
};

std::string resultText(HostResult result)
{
    return std::to_string(result);
}

} // namespace

// The effect and the component are held by reference, so the recorded description must outlive
// this object. A stem format the component does not state stays 0.
HostedInstance::HostedInstance(CallLog& log, const RecordedEffect& effect, const RecordedComponent& component,
                               float sampleRate)
    : log(log), description(effect), component(component), rate(sampleRate), viewContainer(log)
{
    HostPropertyValue format = 0;
    if (component.properties.get(HostProperties::InputStemFormat, format))
        inputFormat = format;
    if (component.properties.get(HostProperties::OutputStemFormat, format))
        outputFormat = format;
}

HostedInstance::~HostedInstance()
{
    // The editor was initialised with a pointer to the effect, so it has to be gone before the
    // effect is uninitialised and destroyed.
    closeEditor();
    if (effect != nullptr)
        effect->Uninitialize();
}

// Always returns false, so that a caller can record the reason and leave in one statement. Success
// does not clear the text, so error() means something only after a failure.
bool HostedInstance::fail(const std::string& message)
{
    lastError = message;
    return false;
}

bool HostedInstance::create()
{
    // This also refuses a second attempt after a failure past the factory call, since the effect
    // is kept then.
    if (effect != nullptr)
        return fail("the instance exists already");
    if (description.parametersFactory == nullptr)
        return fail("the effect registered no instance factory");
    if (component.processProc == nullptr)
        return fail("the component has no process procedure");
    // All checks of the component come before the factory runs, so an unsuitable component fails
    // without any instance being made.
    for (const RecordedField& field : component.fields) {
        bool placed = false;
        for (const FieldPlace& place : FieldPlaces)
            placed = placed || (field.kind == place.kind && field.field == place.field);
        if (!placed)
            return fail("the component puts its " + field.kind + " field at index " + std::to_string(field.field) +
                        ", where this host's context has another");
    }
    for (const FieldPlace& place : FieldPlaces)
        if (place.required && component.findField(place.kind) == nullptr)
            return fail(std::string("the component declares no ") + place.kind + " field");
    const int inputs = hostStemChannelCount(inputFormat);
    const int outputs = hostStemChannelCount(outputFormat);
    if (inputs <= 0 || outputs <= 0)
        return fail("the component has no input or output format");

    effect.reset(description.parametersFactory());
    if (effect == nullptr)
        return fail("the instance factory made nothing");
    // The instance may call back from inside Initialize; the stem formats and the sample rate it
    // can ask for were set in the constructor.
    if (const HostResult result = effect->Initialize(this); result != HostResults::Ok)
        return fail("Initialize failed: " + resultText(result));
    if (const RecordedField* field = component.findField("private-data")) {
        privateSize = field->size;
        // The size is rounded up to whole 8-byte words: 20 bytes give (20 + 7) / 8 = 3 words, or
        // 24 bytes. The instance is still told 20.
        privateBlock.assign((static_cast<size_t>(privateSize) + 7) / 8, 0);
        if (const HostResult result = effect->ResetFieldData(field->field, privateBlock.data(),
                                                              static_cast<uint32_t>(privateSize));
            result != HostResults::Ok)
            return fail("ResetFieldData failed: " + resultText(result));
    }
    // The context is ready before EffectInit, so that a host may still call an instance whose
    // initialisation failed, as real hosts do.
    inputPointers.assign(static_cast<size_t>(inputs), nullptr);
    outputPointers.assign(static_cast<size_t>(outputs), nullptr);
    // The context holds raw pointers into the two vectors and to members of this object. The
    // vectors must not be resized from here on; process() only overwrites their elements.
    context.inputs = inputPointers.data();
    context.outputs = outputPointers.data();
    context.bufferLength = &blockLength;
    context.sampleRate = &rate;
    context.privateData = privateBlock.empty() ? nullptr : privateBlock.data();
    context.sideChain = nullptr;
    if (const HostResult result = effect->EffectInit(); result != HostResults::Ok)
        return fail("EffectInit failed: " + resultText(result));

    return true;
}

bool HostedInstance::process(float* const* inputs, float* const* outputs, int frames)
{
    if (effect == nullptr || frames <= 0 || frames > MaxFrames)
        return false;
    // The caller must supply as many channel pointers as the stem formats have channels; the
    // counts come from create() and are not passed in.
    for (size_t c = 0; c < inputPointers.size(); ++c)
        inputPointers[c] = inputs[c];
    for (size_t c = 0; c < outputPointers.size(); ++c)
        outputPointers[c] = outputs[c];
    // The context sees this value through its bufferLength pointer, so it must be set before the
    // procedure is called.
    blockLength = frames;
    // The procedure takes a range of context pointers, first and one past the last; here the range
    // holds a single context.
    HostAlgorithmContext* contexts[1] = {&context};
    component.processProc(contexts, contexts + 1);
    return true;
}

// Only the chunk at index 0 is used, whatever number the instance reports. The callers have
// already checked that there is an effect.
bool HostedInstance::chunkId(HostTypeId& id)
{
    int32_t count = 0;
    if (const HostResult result = effect->GetNumberOfChunks(&count); result != HostResults::Ok || count < 1)
        return fail("the instance has no state chunk");
    if (const HostResult result = effect->GetChunkIDFromIndex(0, &id); result != HostResults::Ok)
        return fail("GetChunkIDFromIndex failed: " + resultText(result));
    return true;
}

bool HostedInstance::saveState(std::vector<unsigned char>& bytes)
{
    HostTypeId id = 0;
    if (effect == nullptr)
        return fail("there is no instance");
    if (!chunkId(id))
        return false;
    uint32_t size = 0;
    if (const HostResult result = effect->GetChunkSize(id, &size); result != HostResults::Ok)
        return fail("GetChunkSize failed: " + resultText(result));
    // The limit of 256 MiB also keeps the size within int32_t, the type of the chunk's size
    // member.
    if (size > MaxChunkBytes)
        return fail("the state chunk is too large (" + std::to_string(size) + " bytes)");
    std::vector<unsigned char> buffer(size);
    HostChunk chunk;
    chunk.size = static_cast<int32_t>(size);
    chunk.chunkId = id;
    chunk.data = buffer.data();
    if (const HostResult result = effect->GetChunk(id, &chunk); result != HostResults::Ok)
        return fail("GetChunk failed: " + resultText(result));
    // The instance may deliver less than it announced, but not more: with 100 bytes announced, 60
    // trims the buffer to 60, while 120 or -1 is an error. The caller's vector is replaced only
    // after this check.
    if (chunk.size < 0 || static_cast<uint32_t>(chunk.size) > size)
        return fail("GetChunk reported " + std::to_string(chunk.size) + " bytes for a chunk of " +
                    std::to_string(size));
    buffer.resize(static_cast<size_t>(chunk.size));
    bytes = std::move(buffer);
    return true;
}

bool HostedInstance::loadState(const std::vector<unsigned char>& bytes)
{
    HostTypeId id = 0;
    if (effect == nullptr)
        return fail("there is no instance");
    if (bytes.size() > MaxChunkBytes)
        return fail("the state is too large (" + std::to_string(bytes.size()) + " bytes)");
    if (!chunkId(id))
        return false;
    // SetChunk gets a chunk with a writable data pointer, so it works on a copy and the caller's
    // bytes stay as they were.
    std::vector<unsigned char> copy(bytes);
    HostChunk chunk;
    chunk.size = static_cast<int32_t>(copy.size());
    chunk.version = 1;
    chunk.chunkId = id;
    chunk.data = copy.data();
    // Cleared just before the call, so that a refusal notified earlier does not count against this
    // load. SetChunk can return Ok and still have refused through the notification.
    chunkRefused = false;
    if (const HostResult result = effect->SetChunk(id, &chunk); result != HostResults::Ok)
        return fail("SetChunk failed: " + resultText(result));
    if (chunkRefused)
        return fail("the plug-in could not take it (its log says why)");
    return true;
}

bool HostedInstance::openEditor()
{
    if (effect == nullptr)
        return fail("there is no instance");
    // Opening an editor that is already open succeeds and changes nothing.
    if (gui != nullptr)
        return true;
    if (description.guiFactory == nullptr)
        return fail("the effect registered no editor factory");
    gui.reset(description.guiFactory());
    if (gui == nullptr)
        return fail("the editor factory made nothing");
    // An editor whose Initialize failed is dropped directly, without SetViewContainer or
    // Uninitialize.
    if (const HostResult result = gui->Initialize(this, effect.get()); result != HostResults::Ok) {
        gui.reset();
        return fail("the editor's Initialize failed: " + resultText(result));
    }
    guiInitialized = true;
    // The host window takes the size the editor asks for before it is given the view.
    HostPoint size;
    // An editor that cannot tell its size is not an error: no window is opened here, but it still
    // gets the view container.
    if (gui->GetViewSize(&size) == HostResults::Ok)
        viewContainer.openWindow(size);
    // By now the editor is initialised, so a failure goes through closeEditor() for the full
    // teardown.
    if (const HostResult result = gui->SetViewContainer(&viewContainer); result != HostResults::Ok) {
        closeEditor();
        return fail("the editor's SetViewContainer failed: " + resultText(result));
    }
    return true;
}

void HostedInstance::closeEditor()
{
    if (gui == nullptr)
        return;
    // The editor lets go of the view first, then uninitialises, and is destroyed before the window
    // closes, so it never outlives the window it was drawn in.
    if (guiInitialized) {
        gui->SetViewContainer(nullptr);
        gui->Uninitialize();
        guiInitialized = false;
    }
    gui.reset();
    viewContainer.closeWindow();
}

HostResult HostedInstance::GetInputStemFormat(HostStemFormat* format) const
{
    log.add("Controller.GetInputStemFormat()");
    if (format == nullptr)
        return HostResults::BadArgument;
    *format = inputFormat;
    return HostResults::Ok;
}

HostResult HostedInstance::GetOutputStemFormat(HostStemFormat* format) const
{
    log.add("Controller.GetOutputStemFormat()");
    if (format == nullptr)
        return HostResults::BadArgument;
    *format = outputFormat;
    return HostResults::Ok;
}

HostResult HostedInstance::GetSampleRate(float* sampleRate) const
{
    log.add("Controller.GetSampleRate()");
    if (sampleRate == nullptr)
        return HostResults::BadArgument;
    *sampleRate = rate;
    return HostResults::Ok;
}

HostResult HostedInstance::SetSignalLatency(int32_t samples)
{
    log.add("Controller.SetSignalLatency(" + std::to_string(samples) + ")");
    // Refusing negative values keeps -1 free to mean that nothing was reported yet.
    if (samples < 0)
        return HostResults::BadArgument;
    reportedLatency.store(samples, std::memory_order_relaxed);
    return HostResults::Ok;
}

HostResult HostedInstance::SendNotification(HostTypeId type, const void* data, uint32_t size)
{
    char line[80];
    std::snprintf(line, sizeof line, "Controller.SendNotification(0x%08x, %u)", static_cast<unsigned>(type),
                  static_cast<unsigned>(size));
    log.add(line);
    if (data == nullptr && size > 0)
        return HostResults::BadArgument;
    // This notification is meant for loadState() and is not passed on to the editor.
    if (type == ChunkRefusedNotification) {
        chunkRefused = true;
        return HostResults::Ok;
    }
    // While the editor's own Initialize runs, guiInitialized is still false, so notifications sent
    // during it are accepted but not forwarded.
    if (gui != nullptr && guiInitialized)
        return gui->NotificationReceived(type, data, size);
    return HostResults::Ok;
}

HostResult HostedInstance::GetCurrentTempo(double* bpm) const
{
    // Refused queries are counted too.
    tempoQueryCount.fetch_add(1, std::memory_order_relaxed);
    // The acquire load pairs with the release store in setTempo(): whoever sees hasTempo set also
    // sees the tempo stored before it.
    if (bpm == nullptr || !hasTempo.load(std::memory_order_acquire))
        return HostResults::Refused;
    const double current = tempo.load(std::memory_order_relaxed);
    *bpm = current;
    return HostResults::Ok;
}

void HostedInstance::ParameterValueSet(const char* identifier, double normalizedValue)
{
    char value[32];
    // Nine significant digits keep the log short and steady: one third is logged as 0.333333333,
    // and 0.5 as 0.5.
    std::snprintf(value, sizeof value, "%.9g", normalizedValue);
    // A null identifier is replaced by a word, since building a std::string from a null pointer is
    // undefined.
    log.add(std::string("Parameter.SetNormalizedValue(") + (identifier != nullptr ? identifier : "(null)") + ", " +
            value + ")");
}

void HostedInstance::ParameterTouched(const char* identifier)
{
    log.add(std::string("Parameter.Touch(") + (identifier != nullptr ? identifier : "(null)") + ")");
}

void HostedInstance::ParameterReleased(const char* identifier)
{
    log.add(std::string("Parameter.Release(") + (identifier != nullptr ? identifier : "(null)") + ")");
}

} // namespace dravelhost
