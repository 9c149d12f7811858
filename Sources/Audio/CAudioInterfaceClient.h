#pragma once
// The editor's interface client ("audio:interface-client"): the parameter interface client
// extended by what the editor needs from the engine beyond parameters, presets and undo. It
// asks for the channel counts and the sample rate and keeps the last reported values, lets the
// visualisation exchange listen to sources and poll their data, forwards the engine's
// visualisation updates to the exchange (its viz processor), names the channel groups from the
// group-names parameter and answers the engine's call to import channel labels.
//
// Until the first answers are drained the editor sees 2 internal channels, 2 groups, 2 in,
// 2 out, no side-chain and 44100 Hz. Visualisation listen ids are client id x 65536 + a serial
// from 1, counted apart from the other kinds. Everything runs on the editor thread.
#include "CAudioParamStorage.h"
#include "CParamInterfaceClient.h"
#include "CParamInterfaceParamListener.h"
#include "CPtrKeeper.h"

namespace lumo {

class CAudioInterfaceVizProcessor;
class CAudioParamInfo;

class CAudioInterfaceClient : public CParamInterfaceClient {
public:
    struct CVizListener {
        // -1: a source of this instance; else an export slot of the process.
        int32_t exportSlot = -1;
        CString name;
    };

    // Follows the group-names parameter into groupNamesInfo and groupNamesStorage.
    class CGroupNamesParamListener : public CParamInterfaceParamListener {
    public:
        long onParamInfoChange(CInputStream& stream) override;
        void onParamChange(const CAudioParamChangeData& change) override;

        CAudioInterfaceClient* owner = nullptr;
    };

    static constexpr double DefaultSampleRate = 44100.0;

    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);

    CAudioInterfaceClient();
    ~CAudioInterfaceClient() override;

    // The base's initialisation, the defaults, the four audio requests, then the group-names
    // listen when "group-names-param" is set.
    long init() override;
    // Unlistens every visualisation listen (ascending ids; the entries stay), then the base's.
    void releaseListeners() override;

    virtual long onClearClient();
    virtual long onStartViz();
    virtual long onStopViz();
    virtual long onUpdateInternalChannelCount();
    virtual long onUpdateGroupCount();
    virtual long onUpdateIOChannelCounts();
    virtual long onUpdateSampleRate();
    virtual long onVizData();
    virtual long onExportSlotNames();
    virtual long onImportChannelLabels();

    // ---- Requests ----
    // The new listen id (-1 when refused).
    int listenViz(int exportSlot, const CString& name);
    // An id never handed out sends nothing.
    void unlistenViz(int listenId);
    void requestVizData(double fps) const;
    void requestExportSlotNames() const;
    void requestInternalChannelCount() const;
    void requestGroupCount() const;
    void requestIOChannelCounts() const;
    void requestSampleRate() const;
    void registerVizListener(CVizListener& record, int listenId) const;
    void unregisterVizListener(int listenId) const;

    // The display name of a channel group (from 0): the group-names parameter's stored value,
    // else its default, else (also for a negative group) its first default; the decimal text of
    // group + 1 without a description, converter or defaults.
    CString getGroupName(int group) const;

    void setVizProcessor(CAudioInterfaceVizProcessor* processor) { vizProcessor = processor; }
    CAudioInterfaceVizProcessor* getVizProcessor() const { return vizProcessor; }
    const CMap<int, CVizListener>& getVizListeners() const { return vizListeners; }

    int32_t internalChannelCount = 2;
    int32_t groupCount = 2;
    int32_t inputChannelCount = 2;
    int32_t outputChannelCount = 2;
    int32_t sidechainChannelCount = 0;
    double sampleRate = DefaultSampleRate;

private:
    // A request whose payload is the client id alone.
    void requestForClient(const char* name) const;

    int32_t vizListenerSerial = 0;
    CMap<int, CVizListener> vizListeners;
    CAudioInterfaceVizProcessor* vizProcessor = nullptr;
    CPtrKeeper<CAudioParamInfo*> groupNamesInfo;
    CAudioParamStorage groupNamesStorage;
    CGroupNamesParamListener groupNamesListener;
};

} // namespace lumo
