#pragma once
// The plug-in instance core: one per plug-in instance, inside the host binding's instance
// object, which derives from it and supplies the pure operations. It knows nothing of the host
// interface. It builds the instance's engine from the shared tree (the "plugin" run-time
// template, the main graph and the output node), checks the project attributes, owns the
// execution context, keeps the host-facing state (channel counts and formats, sample rate,
// tempo, latency, editor size), starts and stops processing, cuts host blocks into sub-blocks
// for the graph, keeps the routing parameters in step with the host's channels, turns the
// master registry's state into one blob and back, and is the provider through which the
// engine's audio interface and the master registry reach host information.
//
// Threads: init, postInit, start and finish, the state calls and the routing updates run on the
// host's main thread; performProcess on the audio thread. The audio environment's spin lock
// guards the processing flag, the rate and time fields, the channel counts and the input-change
// flag. Lock order: the routing lock before any parameter lock; a parameter lock before the
// undo lock is never held (labels are imported with the parameter released first).
#include "CArray.h"
#include "CAudioExtParamHostBridge.h"
#include "CAudioInterfaceDataProvider.h"
#include "CAudioProcessEnv.h"
#include "CAudioRoutingInfoProvider.h"
#include "CBuffer.h"
#include "CLocalSettings.h"
#include "CMap.h"
#include "COwnedUpdateListener.h"
#include "CPtrKeeper.h"
#include "CStructArray.h"
#include "CSyncObject.h"

namespace lumo {

class CAudioCCTable;
class CAudioEnv;
class CAudioExtParamList;
class CAudioInterfaceBase;
class CAudioParam;
class CAudioParamCollector;
class CAudioParamRegistry;
class CAudioProcessBase;
class CAudioProcessPortData;
class CAudioVizCollector;
class CDCDAWContext;
class CDSPBlockManager;
class CModOutput;
class CInputStream;
class CObject;
class COutputStream;
class CParamInterfaceBaseConnector;

class CAudioWrapper : public CAudioExtParamHostBridge,
                      public CAudioInterfaceDataProvider,
                      public CAudioRoutingInfoProvider {
public:
    // Sub-blocks of a host block are at most this long.
    static constexpr int MaxSubBlockLength = 512;
    // Output channels the output copy counts.
    static constexpr int MaxOutputChannels = 16;
    static constexpr int MaxInternalChannels = 16;
    static constexpr int MaxGroups = 8;
    // Routing rows the group names parameter holds.
    static constexpr int GroupNameCount = 8;
    // Bounds of the editor's visual scale; other software may write "ui-scale".
    static constexpr double MinVisualScale = CLocalSettings::MinScale;
    static constexpr double MaxVisualScale = CLocalSettings::MaxScale;
    // The scales the settings offer, smallest first: the editor's labels are laid out and checked
    // whole at these, so a scale lowered to fit a screen is one of them.
    static constexpr const auto& OfferedVisualScales = CLocalSettings::OfferedScales;

    // One timed external event of the current host block. Nothing in this build queues them;
    // the queue is kept so that a host binding that delivers sample-accurate events can.
    struct CExtEvent {
        enum { TypeMIDI = 0, TypeAutomation = 1 };
        uint32_t offset = 0;
        uint32_t type = 0;
        int32_t index = 0;
        double value = 0.0;
    };

    class CProgramChangeListener : public COwnedUpdateListener<CAudioWrapper> {
    public:
        using COwnedUpdateListener<CAudioWrapper>::COwnedUpdateListener;
        void onUpdate(const CUpdateData* data) override;
    };

    class CWinSizeParamListener : public COwnedUpdateListener<CAudioWrapper> {
    public:
        using COwnedUpdateListener<CAudioWrapper>::COwnedUpdateListener;
        void onUpdate(const CUpdateData* data) override;
    };

    CAudioWrapper();
    ~CAudioWrapper() override;
    CAudioWrapper(const CAudioWrapper&) = delete;
    CAudioWrapper& operator=(const CAudioWrapper&) = delete;

    // ---- In slot order ----

    // CAudioExtParamHostBridge: pure, the host binding pushes the value to the host.
    void setAutomationValue(int index, double value) override = 0;
    // The audio interface's operations (CAudioInterfaceDataProvider).
    int getInternalChannelCount() const override { return internalChannelCount; }
    int getGroupCount() const override { return groupCount; }
    int getInputChannelCount() const override;
    int getOutputChannelCount() const override;
    int getSidechainChannelCount() const override;
    double getSampleRate() const override;
    void beginParamEdit(CAudioParam* param, int group, int element) override;
    void endParamEdit(CAudioParam* param, int group, int element) override;
    void importChannelLabels() override;
    // Builds the engine; 0 or an error chain. What was built stays on failure.
    virtual long init();
    void acquireRoutingInfo(CAudioParamUndoData* undo, CAudioEventList* events) override;
    virtual void updateProgramDisplay() = 0;
    virtual void performBeginParamEdit(int index) = 0;
    virtual void performEndParamEdit(int index) = 0;
    // Asks the host to resize the editor; true when done. The core cannot and answers false.
    virtual bool setHostWindowSize(int width, int height);
    virtual void setLatencyChange();
    virtual void handleExtEventMIDI(const CExtEvent& event);
    virtual void handleExtEventAutomation(const CExtEvent& event);

    // ---- Life cycle ----

    void postInit();
    void startProcessing();
    void finishProcessing();
    // One dry cycle of one sample without host buffers.
    void processSingleSample();
    void updateSampleRate(double rate);
    // Tempos that are not finite or not above 0 are ignored.
    void updateHostBPM(double bpm);
    void updateHostOversamplingMode(bool offline);
    void updateIsHostRecording(bool recording);

    // ---- Block processing ----

    // One host block: planar or interleaved float or double buffers as the format flags say.
    void performProcess(void** inputs, void** outputs, int length);
    void prepareExtEvents();
    bool handleExtEvents(int& length);
    void addInPortData(void** buffers, int length, int offset, bool interleaved, bool isDouble, int firstChannel,
                       int channelCount);
    // Appends an event to the queue of the next host block; false when the queue is full.
    bool addExtEvent(const CExtEvent& event);

    // ---- Channel routing ----

    void setInputFormat(int mainChannels, bool mainDouble, bool mainInterleaved, int sidechainChannels,
                        bool sidechainDouble, bool sidechainInterleaved);
    // Callers hold the routing lock.
    void updateRouting(bool force, CAudioParamUndoData* undo, CAudioEventList* events);
    // The labels, changed under the routing lock.
    CStructArray<CString, 16>& getInputChannelLabels() { return inputChannelLabels; }
    CStructArray<CString, 4>& getSidechainChannelLabels() { return sidechainChannelLabels; }
    CSyncObject& getRoutingLock() { return routingLock; }

    // ---- State and size ----

    long storePresetData(CBuffer<unsigned char, 48>& out, bool preset, int header);
    long loadPresetData(const void* data, int size, bool preset, bool header);
    long storePresetData(COutputStream& stream);
    long loadPresetData(CInputStream& stream);
    // The stored scale the editor opens at; with a room (the visible part of the screen, in
    // points) a scale at which the editor would not fit is lowered to the largest offered scale
    // at which it does, and no further than the smallest offered one.
    void updateVisualScale(double roomWidth = 0.0, double roomHeight = 0.0);
    int updateWindowSize();
    bool getMinWindowSize(int& width, int& height) const;
    void setWindowSizeParam(int width, int height);
    CParamInterfaceBaseConnector* getBaseConnector() const;

    // ---- What the binding and the tests read ----

    CObject* getAudioRoot() const { return audioRoot; }
    CObject* getPluginObject() const { return pluginObject; }
    CObject* getProject() const { return project; }
    CAudioExtParamList* getExtParamList() const { return extParamList; }
    CAudioParamRegistry* getMasterRegistry() const { return masterRegistry; }
    CAudioEnv* getAudioEnv() const { return audioEnv; }
    CAudioInterfaceBase* getAudioInterface() const { return audioInterface; }
    CAudioParamCollector* getParamCollector() const { return processEnv.paramCollector; }
    CAudioProcessBase* getMainGraph() const { return mainGraph; }
    CAudioProcessBase* getOutputNode() const { return outputNode; }
    bool isInitialized() const { return initialized; }
    bool isSidechainUsed() const { return useSidechain; }
    bool isHostBPMFollowed() const { return followHostBPM; }
    double getHostBPM() const { return hostBPM; }
    int getOversamplingMode() const { return oversamplingMode; }
    double getVisualScale() const { return visualScale; }
    int getEditorWidth() const { return editorWidth; }
    int getEditorHeight() const { return editorHeight; }
    bool isLatencyChanged() const { return latencyChanged; }

    // The output node's host format, set by the binding.
    void setOutputFormat(bool isDouble, bool interleaved, int channels);

    // The sub-block lengths of the last host block, for tests (at most MaxLastSubBlocks kept).
    static constexpr int MaxLastSubBlocks = 64;
    const CArray<int, 64>& getLastSubBlocks() const { return lastSubBlocks; }

protected:
    // Parses "a.b" or "a.b.c" (empty pieces dropped), each a whole integer that is not negative.
    static bool parseVersion(const CString& text, int& major, int& minor, int& revision);
    // The checks of the project's identity, channel and group counts, code and version; 0 or
    // the error of the first that fails.
    static long checkProject(const CObject* project, int& channels, int& groups);
    // Makes the node of the definition at defPath under name; 0 or an error chain.
    long createGraph(const CString& defPath, CString& name, CAudioProcessBase*& node);
    // Reconfigures the input port data with the current rate and one descriptor per input
    // channel, and tells every client the channel counts; clears the input-change flag.
    void applyInputChange();
    void setEngineParam(CAudioParam* param, double value);
    // The hand-over at the first sub-block of length samples: under the spin lock the
    // environment's visualisation time and rate and the collector's latest attachments, which
    // are applied after the lock.
    void handOverViz(int length);
    // Everything the engine was built from, released; the destructor's work, also used by a
    // binding whose initialisation failed, so that nothing half-built is used.
    void releaseEngine();

    // Sets the output count under the spin lock, raising the input-change flag when it changed.
    void setOutputChannelCount(int count);

    CObject* audioRoot = nullptr;
    CObject* project = nullptr;
    CObject* pluginObject = nullptr;
    CAudioExtParamList* extParamList = nullptr;
    CAudioParamRegistry* masterRegistry = nullptr;
    int internalChannelCount = 0;
    int groupCount = 0;
    bool latencyChanged = true;
    bool useSidechain = false;
    bool isVizAlwaysActive = false;
    CAudioProcessPortData* inputPortData = nullptr;
    int inputChannelCount = 0;
    int outputChannelCount = 0;
    bool inputChanged = false;
    void** sidechainBuffers = nullptr;
    int sidechainChannelCount = 0;
    CSyncObject routingLock;
    CStructArray<CString, 16> inputChannelLabels;
    CStructArray<CString, 4> sidechainChannelLabels;
    bool sidechainChanged = false;
    bool initialized = false;

    CBuffer<CExtEvent, 2 * sizeof(CExtEvent)> extEvents;
    int extEventCount = 0;
    int extEventReadIndex = 0;
    int extEventBlockPos = 0;

    CAudioEnv* audioEnv = nullptr;
    CAudioInterfaceBase* audioInterface = nullptr;
    CPtrKeeper<CDCDAWContext*> dspContext;
    CAudioProcessEnv processEnv;
    // The visualisation collector ("plugin.viz-collector").
    CAudioVizCollector* vizCollector = nullptr;
    CDSPBlockManager* blockManager = nullptr;
    CString mainGraphName;
    CAudioProcessBase* mainGraph = nullptr;
    CString outputGraphName;
    CAudioProcessBase* outputNode = nullptr;
    // The output node as its class, which carries the host's output format.
    CModOutput* outputModule = nullptr;
    CAudioCCTable* ccTable = nullptr;
    CMap<CAudioParam*, CMap<int, int>> hostParamLookup;

    bool mainInDouble = false;
    bool mainInInterleaved = false;
    bool sidechainDouble = false;
    bool sidechainInterleaved = false;

    bool latencyReset = false;
    int rtOversampling = 0;
    int offlineOversamplingLevel = 0;
    int oversamplingMode = 0;
    double hostBPM = 0.0;
    bool hostRecording = false;
    bool followHostBPM = false;
    bool followHostRecording = false;
    bool offline = false;

    CAudioParam* hostOversamplingModeParam = nullptr;
    CAudioParam* hostOfflineParam = nullptr;
    CAudioParam* hostLatencyChangeParam = nullptr;
    CAudioParam* hostBPMParam = nullptr;
    CAudioParam* hostRecParam = nullptr;
    CAudioParam* mainWindowSizeParam = nullptr;

    double visualScale = 1.0;
    int editorWidth = 0;
    int editorHeight = 0;
    bool useWindowResizing = false;
    bool useRouting = false;
    bool routingUpdateRequested = false;
    bool useMidSide = false;

    CAudioParam* inChannelNamesParam = nullptr;
    CAudioParam* groupNamesParam = nullptr;
    CAudioParam* inRoutingParam = nullptr;
    CAudioParam* groupingParam = nullptr;
    CAudioParam* outRoutingParam = nullptr;
    CAudioParam* msPairsParam = nullptr;
    CAudioParam* sidechainParam = nullptr;
    CAudioParam* sidechainMuteParam = nullptr;

    CPtrKeeper<CWinSizeParamListener*> winSizeListener;
    CProgramChangeListener programChangeListener{ this };

    CArray<int, 64> lastSubBlocks;
};

// The sort order of the external event queue: by offset.
int ExtEventsSortFnAscend(const void* a, const void* b);

} // namespace lumo
