#pragma once
// The engine's end of the editor road for everything that is not a parameter, preset or undo
// request ("audio:interface-base"): listening to visualisation sources, fetching their data,
// the export slot names, the channel counts, the sample rate and the import of channel labels.
// It keeps every behaviour of the parameter interface base and adds nine requests:
//
//   "listen-viz"             int32 export slot (-1 or 0..47), string source, int32 listen id
//   "unlisten-viz"           int32 listen id
//   "request-viz-data"       int32 client id, f64 editor polling rate -> "viz-data"
//   "request-export-slot-names", "request-internal-channel-count", "request-group-count",
//   "request-io-channel-counts", "request-sample-rate"
//                            int32 client id -> the update of the same subject
//   "import-channel-labels"  nothing
//
// The reported values come from the data provider (the instance core), defaults without one:
// 1 internal channel, 1 group, 1 in, 1 out, no side-chain, 44100 Hz. Sample-rate updates carry
// a serial raised under the interface lock, from 1, so that a client can drop an older rate
// that reaches it after a newer one.
//
// Threads: requests run on the editor thread under the transport's locks; the visualisation
// listeners are guarded by the undo lock. The update writers may run on any thread (the host's
// main thread, the audio thread for a side-chain change); only updateSampleRate takes a lock
// of this class.
#include "CAudioInterfaceDataProvider.h"
#include "COwnedUpdateListener.h"
#include "CParamInterfaceBase.h"

namespace lumo {

class CAudioViz;
class CAudioVizCollector;

class CAudioInterfaceBase : public CParamInterfaceBase {
public:
    static constexpr double DefaultSampleRate = 44100.0;

    struct CVizListener {
        CAudioInterfaceBase* owner = nullptr;
        int32_t exportSlot = -1;
        // Set only for an export slot.
        CString sourceName;
        // Set only for a source of this instance.
        CAudioViz* source = nullptr;
        int32_t listenId = 0;
    };

    // Queues "export-slot-names" to every client when the collector reports a change of names.
    class CExportSlotNameListener : public COwnedUpdateListener<CAudioInterfaceBase> {
    public:
        explicit CExportSlotNameListener(CAudioInterfaceBase* owner) : COwnedUpdateListener(owner) { }
        ~CExportSlotNameListener() override { setUpdateNotifier(nullptr, nullptr); }
        void onUpdate(const CUpdateData* data) override;
    };

    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);

    ~CAudioInterfaceBase() override;

    // The base's initialisation, then "viz-collector"; listens to the collector's notifier.
    long init() override;
    // Detaches from the collector and withdraws every visualisation listener (the records
    // stay), then the base's release.
    void releaseListeners() override;

    // The provider's host touch, when there is a provider.
    void beginParamEdit(CAudioParam* param, int group, int element) override;
    void endParamEdit(CAudioParam* param, int group, int element) override;

    virtual long onListenViz();
    virtual long onUnlistenViz();
    virtual long onRequestVizData();
    virtual long onRequestExportSlotNames();
    virtual long onRequestInternalChannelCount();
    virtual long onRequestGroupCount();
    virtual long onRequestIOChannelCounts();
    virtual long onRequestSampleRate();
    virtual long onImportChannelLabels();

    // The instance core installs itself once it is initialised; null is allowed.
    void setDataProvider(CAudioInterfaceDataProvider* provider) { dataProvider = provider; }
    CAudioInterfaceDataProvider* getDataProvider() const { return dataProvider; }
    CAudioVizCollector* getVizCollector() const { return vizCollector; }
    int getVizListenerCount() const { return vizListeners.getCount(); }

    // The updates, each to one client or to every client (-1).
    void clearClient();
    void startViz(int clientId);
    void stopViz(int clientId);
    void updateInternalChannelCount(int clientId);
    void updateGroupCount(int clientId);
    void updateIOChannelCounts(int clientId);
    void updateSampleRate(int clientId);
    void updateExportSlotNames(int clientId);

private:
    void detachListener(const CVizListener& listener);

    CAudioInterfaceDataProvider* dataProvider = nullptr;
    CAudioVizCollector* vizCollector = nullptr;
    CMap<int32_t, CVizListener> vizListeners;
    CPtrKeeper<CExportSlotNameListener*> exportSlotNameListener;
};

} // namespace lumo
