#pragma once
// The plug-in instance as the host sees it: the host interface's instance object joined with
// the instance core. It turns the host parameter list into host parameters (in list order, so
// the host's index is the list's), connects automation both ways, reads the host's formats and
// rate, reports latency, carries the state as one chunk (ID 1) and sends the editor's size.
//
// An instance whose engine could not be built stays failed: EffectInit answers -20004, the
// process procedure writes silence, the state cannot be stored and a restore changes nothing.
#include "CArray.h"
#include "CAudioWrapper.h"
#include "CBuffer.h"
#include "CMap.h"
#include "CStructArray.h"
#include "PlugInEffectParameters.h"

namespace lumo {

class CAudioExtParam;
class PlugInParameter;

class CAudioWrapperAAX : public PlugInEffectParameters, public CAudioWrapper {
public:
    static constexpr HostTypeId StateChunkId = 1;
    static constexpr HostTypeId WindowSizeNotification = hostTypeId("QLws");

    // The factory of the description.
    static HostEffectParameters* Create();

    CAudioWrapperAAX() = default;
    ~CAudioWrapperAAX() override;

    HostResult Uninitialize() override;
    HostResult UpdateParameterNormalizedValue(const char* identifier, double value, HostUpdateSource source) override;
    HostResult ResetFieldData(int32_t field, void* data, uint32_t size) override;
    HostResult GetNumberOfChunks(int32_t* count) const override;
    HostResult GetChunkIDFromIndex(int32_t index, HostTypeId* chunkId) const override;
    HostResult GetChunkSize(HostTypeId chunkId, uint32_t* size) override;
    HostResult GetChunk(HostTypeId chunkId, HostChunk* chunk) override;
    HostResult SetChunk(HostTypeId chunkId, const HostChunk* chunk) override;
    HostResult CompareActiveChunk(const HostChunk* chunk, bool* isEqual) override;
    HostResult GetNumberOfChanges(int32_t* count) const override;
    HostResult EffectInit() override;

    void setAutomationValue(int index, double value) override;
    void updateProgramDisplay() override { }
    void performBeginParamEdit(int index) override;
    void performEndParamEdit(int index) override;
    bool setHostWindowSize(int width, int height) override;

    // The labels of a stem format's channels, appended; "IN1", "IN2", ... for a format without
    // rows of its own.
    static void setChannelNames(HostStemFormat format, CStructArray<CString, 16>& labels);

    // One context of the process procedure.
    void processContext(const HostAlgorithmContext& context);

    bool isInitFailed() const { return initFailed; }
    HostStemFormat getInputStemFormat() const { return inputStemFormat; }
    HostStemFormat getOutputStemFormat() const { return outputStemFormat; }

private:
    // The host's master bypass of a new instance is off, whatever the user's default preset
    // held: only a state brings a bypass back.
    void startWithBypassOff();
    void createHostParameters();
    // Leaves what a failed build made and stays failed.
    void failInit(long error);
    void silence(const HostAlgorithmContext& context, int length) const;

    CBuffer<unsigned char, 48> chunkBuffer;
    int chunkSize = 0;
    HostStemFormat inputStemFormat = 0;
    HostStemFormat outputStemFormat = 0;
    bool sidechainPresent = false;
    CArray<PlugInParameter*, 32> hostParameters;
    CMap<CString, CAudioExtParam*> parameterMap;
    bool effectInitialized = false;
    bool initFailed = false;
    void* sidechainPointers[2] = {};
};

} // namespace lumo
