#pragma once
// What a plug-in and its host agree on beside the interfaces: result codes, four-character type
// codes, stem formats, property numbers, the layout of one instance's algorithm context and the
// process procedure that receives a batch of them. Plain data, usable from both sides of the
// bundle boundary.
#include <cstdint>

namespace lumo {

using HostResult = int32_t;
using HostTypeId = uint32_t;
using HostStemFormat = int32_t;
using HostPropertyId = int32_t;
using HostPropertyValue = int32_t;

namespace HostResults {
constexpr HostResult Ok = 0;
// The codes the plug-in's description and instance calls report.
constexpr HostResult InitFailed = -20004;     // the description or the instance cannot be built
constexpr HostResult BadChunkIndex = -20006;
constexpr HostResult BadChunkId = -20007;
constexpr HostResult ChunkStoreFailed = -20009;
// Codes of our own for misuse of the interface.
constexpr HostResult UnknownParameter = -20101;
constexpr HostResult BadArgument = -20102;
constexpr HostResult Refused = -20103;
} // namespace HostResults

// A four-character code, its first character in the most significant byte.
constexpr HostTypeId hostTypeId(const char (&code)[5])
{
    return (static_cast<HostTypeId>(static_cast<unsigned char>(code[0])) << 24) |
           (static_cast<HostTypeId>(static_cast<unsigned char>(code[1])) << 16) |
           (static_cast<HostTypeId>(static_cast<unsigned char>(code[2])) << 8) |
           static_cast<HostTypeId>(static_cast<unsigned char>(code[3]));
}

// The notification a plug-in sends its controller, without data, when SetChunk could not take
// the chunk it was given: the call still succeeds and the state stays as it was, so a host that
// must know (an offline renderer) listens for this.
constexpr HostTypeId ChunkRefusedNotification = hostTypeId("QLcr");

// A stem format is the format number times 65536 plus the channel count.
constexpr int hostStemChannelCount(HostStemFormat format)
{
    return static_cast<int>(format & 0xFFFF);
}
constexpr HostStemFormat StemFormatMono = 0x00000001;
constexpr HostStemFormat StemFormatStereo = 0x00010002;

// Property numbers. The host reads the component's identity and formats; the meaning of the
// flags is the host's.
namespace HostProperties {
constexpr HostPropertyId ManufacturerCode = 11;
constexpr HostPropertyId ProductCode = 12;
constexpr HostPropertyId NativeTypeCode = 13;
constexpr HostPropertyId OfflineTypeCode = 14;
constexpr HostPropertyId InputStemFormat = 51;
constexpr HostPropertyId OutputStemFormat = 52;
constexpr HostPropertyId ComponentFlag58 = 58;
constexpr HostPropertyId ComponentFlag60 = 60;
constexpr HostPropertyId EffectFlag302 = 302;
constexpr HostPropertyId EffectFlag308 = 308;
} // namespace HostProperties

// The fields of an algorithm context, as a component declares them by index.
enum HostContextField : int32_t {
    ContextFieldAudioIn = 0,
    ContextFieldAudioOut = 1,
    ContextFieldBufferLength = 2,
    ContextFieldSampleRate = 3,
    ContextFieldPrivateData = 4,
    ContextFieldSideChain = 5,
};

// One instance's context for one process call; the member order is the field order.
struct HostAlgorithmContext {
    float* const* inputs;    // 0: one buffer per input channel (side-chain channels among them)
    float* const* outputs;   // 1: one buffer per output channel
    const int32_t* bufferLength;
    const float* sampleRate;
    void* privateData;       // 4: the block the instance filled through ResetFieldData
    const int32_t* sideChain; // 5: the side-chain channel's index among the inputs; null without one
};

// Runs every context from begin up to end (one past the last pointer).
using HostProcessProc = void (*)(HostAlgorithmContext* const* begin, const void* end);
// Per-instance hooks a component may pass with its process procedure; this host calls neither.
using HostInstanceInitProc = int32_t (*)(const HostAlgorithmContext* context, int32_t action);
using HostBackgroundProc = int32_t (*)();

// The identifiers under which a description registers its factories.
constexpr int32_t ProcIdEffectParameters = 0;
constexpr int32_t ProcIdEffectGUI = 1;

// Where a parameter update comes from.
enum HostUpdateSource : int32_t {
    UpdateSourceUnspecified = 0,
    UpdateSourceAutomation = 1,
    UpdateSourceChunk = 2,
};

struct HostPoint {
    float horizontal = 0.0f;
    float vertical = 0.0f;
};

} // namespace lumo
