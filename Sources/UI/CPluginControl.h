#pragma once
// The plug-in control ("ui:plugin-control"): turns "on-ab", "on-copy" and "on-reset" into the
// engine registry's A/B exchange, shadow copy and default reset, and keeps the engine's default
// preset in step with the user's ("default-preset", an "aprs" block of the local store). The
// stored preset is read at init and handed to the engine as soon as the registry is attached,
// then again whenever any instance rewrites the block ("default-preset-update", posted bridged
// from the writer's thread). A block that does not read as a preset is ignored silently and
// sends nothing.
//
// Without a registry ("param-registry" empty or no interface client) the events only reload.
#include "CAudioInterfaceClient.h"
#include "CAudioPreset.h"
#include "CObject.h"
#include "CParamInterfaceRegistryListener.h"
#include "CPluginControlDefPresetListener.h"
#include "CPtrKeeper.h"
#include "CTarget.h"

namespace lumo {

class CPluginControl : public CObject, public CParamInterfaceRegistryListener {
public:
    static constexpr const char* Tag = "ui:plugin-control";

    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);
    static long _onAB(CObject* object);
    static long _onCopy(CObject* object);
    static long _onReset(CObject* object);
    static long _onDefaultPresetUpdate(CObject* object);

    CPluginControl();
    ~CPluginControl() override;

    long init() override;
    long initChilds() override;
    void releaseListeners() override;

    void onRegistryAttach() override;

    virtual long onAB();
    virtual long onCopy();
    virtual long onReset();
    virtual long onDefaultPresetUpdate();

    // Reads the stored default preset; nothing stored or unreadable: the held one stays and the
    // result is false.
    bool loadDefaultPreset();
    void postDefaultPresetUpdate();

    int getRegistryListenerId() const { return registryListenerId; }
    bool isDefaultPresetLoaded() const { return defaultPresetLoaded; }
    const CAudioPreset* getDefaultPreset() const { return defaultPreset.get(); }

private:
    int32_t registryListenerId = -1;
    CTarget<CAudioInterfaceClient*> interfaceClient;
    CPluginControlDefPresetListener defaultPresetListener;
    CPtrKeeper<CAudioPreset*> defaultPreset;
    bool defaultPresetLoaded = false;
    CString storeKey;
};

} // namespace lumo
