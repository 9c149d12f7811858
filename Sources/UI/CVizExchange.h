#pragma once
// The editor's one point of contact for meter and spectrum data ("ui:viz-exchange"). Displays
// register as listeners of a named source with three filters (export slot, channel group,
// channel); each registration is one "listen-viz" through the audio interface client. The
// exchange polls with "request-viz-data" on every tick of its timer child (made from
// "timer-tag" at the first "fps"), decodes each "viz-data" reply, holds records whose time lies
// ahead of the reply's time until a later reply reaches them, and hands every record to the
// matching listeners. A listener that gets nothing for "inactive-timeout" seconds is cleared
// once, while the engine processes ("start-viz" / "stop-viz"). It also keeps the names of the
// export slots and announces a new list with "export-slot-names-changed".
//
// Everything runs on the editor thread; the exchange has no lock. While the client reference
// does not resolve, nothing is sent and nothing registered.
#include "CAudioInterfaceClient.h"
#include "CAudioInterfaceVizProcessor.h"
#include "CAudioVizData.h"
#include "CMap.h"
#include "CObject.h"
#include "CStructArray.h"
#include "CTarget.h"
#include "CVizListener.h"

namespace lumo {

class CVizExchange : public CObject, public CAudioInterfaceVizProcessor {
public:
    using CObject::operator new;
    using CObject::operator delete;

    struct CListener {
        int32_t listenId = 0;
        int32_t exportSlot = -1;
        int32_t group = -1;
        int32_t channel = -1;
        int32_t idleTicks = 0;
        bool isCleared = true;
    };
    struct CHoldDataItem {
        CString name;
        CPtrKeeper<CAudioVizData*> data;
    };

    static constexpr const char* Tag = "ui:viz-exchange";
    // Records held per source at most; the oldest go first.
    static constexpr int MaxHeldRecords = 1024;
    static constexpr double DefaultFps = 40.0;
    static constexpr double MinFps = 0.001;
    static constexpr double MaxFps = 1000.0;
    // Idle timeouts below the minimum mean the default; above the maximum, the maximum.
    static constexpr double MinTimeout = 0.01;
    static constexpr double DefaultTimeout = 0.5;
    static constexpr double MaxTimeout = 3600.0;

    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);
    static long _attrFPS(CObject* object, CAttribute& attr);
    static long _onTimer(CObject* object);

    ~CVizExchange() override;

    // Binds the client, becomes its viz processor and asks for the export slot names.
    long init() override;
    // Leaves the client and withdraws every listen; the registrations stay.
    void releaseListeners() override;

    virtual long attrFPS(CAttribute& attr);
    virtual long onTimer();
    void startViz() override;
    void stopViz() override;
    void clearViz() override;
    long onVizData(CInputStream& stream) override;
    long onExportSlotNames(CInputStream& stream) override;

    // A second registration of one listener for one name does nothing.
    void registerVizListener(CVizListener* listener, const CString& name, int exportSlot, int group, int channel);
    void unregisterVizListener(CVizListener* listener, const CString& name);
    void unregisterAllListeners();
    // The name last received for the slot; empty when none.
    CString getExportSlotName(int slot) const;

    bool getIsRunning() const { return isRunning; }
    double getFps() const { return fps; }
    int getIdleTickLimit() const { return idleTickLimit; }
    CObject* getTimer() const { return timer; }
    // Records waiting for their time.
    int getHeldCount() const;
    const CListener* findRegistration(CVizListener* listener, const CString& name) const;

private:
    void spreadVizData(const CString& name, CAudioVizData* record);
    void hold(const CString& name, CPtrKeeper<CAudioVizData*>& record);
    // Hands over every held record whose time is not after now, earliest first.
    void releaseHeld(double now);

    bool isRunning = false;
    CTarget<CAudioInterfaceClient*> interfaceClient;
    double fps = 0.0;
    CObject* timer = nullptr;
    CMap<int, CString> exportSlotNames;
    CMap<CString, CMap<CVizListener*, CListener>> listeners;
    int32_t idleTickLimit = 0;
    CMap<double, CStructArray<CHoldDataItem, 32>> heldData;
    CMap<CString, int> heldCounts;
};

} // namespace lumo
