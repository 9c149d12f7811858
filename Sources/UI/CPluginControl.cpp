/*
 * Forwards three button events to the engine's registry and passes the user's stored default
 * preset on to it. init reads the preset and then listens to the registry; onRegistryAttach sends
 * the preset, both on attach and after a later successful reload. A change in the store travels
 * from the listener through postDefaultPresetUpdate to the event "default-preset-update", which
 * reloads. registryListenerId is -1 while no registry is listened to, and the calls to the
 * registry depend on it.
 */
#include "CPluginControl.h"

#include "CAppDataLocal.h"
#include "CAudioParamRegistry.h"
#include "CMemoryReader.h"
#include "ErrorCodes.h"

LUMO_SOURCE_FILE("Sources/UI/CPluginControl")

namespace lumo {

CObject* CPluginControl::create()
{
    return new CPluginControl;
}

void CPluginControl::registerHandlers(CObjectHandlers& handlers)
{
    CObject::registerHandlers(handlers);
    handlers.regEvent(CString("on-ab"), &_onAB);
    handlers.regEvent(CString("on-copy"), &_onCopy);
    handlers.regEvent(CString("on-reset"), &_onReset);
    handlers.regEvent(CString("default-preset-update"), &_onDefaultPresetUpdate);
}

long CPluginControl::_onAB(CObject* object)
{
    if (const long error = static_cast<CPluginControl*>(object)->onAB())
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

long CPluginControl::_onCopy(CObject* object)
{
    if (const long error = static_cast<CPluginControl*>(object)->onCopy())
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

long CPluginControl::_onReset(CObject* object)
{
    if (const long error = static_cast<CPluginControl*>(object)->onReset())
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

long CPluginControl::_onDefaultPresetUpdate(CObject* object)
{
    if (const long error = static_cast<CPluginControl*>(object)->onDefaultPresetUpdate())
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

CPluginControl::CPluginControl() : defaultPresetListener(this), storeKey(CAudioParamRegistry::DefPresetItemName) {}

CPluginControl::~CPluginControl()
{
    // storeKey is declared after the listener and so destroyed before it: the notifier is taken
    // off here, while the key it was given still exists.
    defaultPresetListener.setUpdateNotifier(nullptr, nullptr);
    interfaceClient.reset();
}

long CPluginControl::init()
{
    if (const long error = CObject::init())
        return LUMO_ERROR_PASS(error, getFullName());
    interfaceClient.bindByAttr(this, CString("interface-client"), CString(), this);
    // An empty preset is held until one is read; defaultPresetLoaded tells the two apart, so that
    // the empty one is never sent to the engine.
    defaultPreset = new CAudioPreset;
    defaultPresetLoaded = false;
    // Read before listening to the registry, so that an attach finds the preset ready. A false
    // result is no error: the control works without a stored preset.
    loadDefaultPreset();
    const CString& registry = getStringAttribute(CString("param-registry"));
    if (!registry.isEmpty()) {
        if (CAudioInterfaceClient* client = interfaceClient.get())
            client->listenRegistry(registry, this, registryListenerId);
    }
    return 0;
}

long CPluginControl::initChilds()
{
    if (const long error = CObject::initChilds())
        return LUMO_ERROR_PASS(error, getFullName());
    defaultPresetListener.setUpdateNotifier(&AppDataLocal, &storeKey);
    return 0;
}

void CPluginControl::releaseListeners()
{
    defaultPresetListener.setUpdateNotifier(nullptr, nullptr);
    if (registryListenerId != -1) {
        if (CAudioInterfaceClient* client = interfaceClient.get())
            client->unlistenRegistry(registryListenerId);
        // With the id back at -1, a late button event or preset update finds no registry and sends
        // nothing.
        registryListenerId = -1;
    }
    CObject::releaseListeners();
}

void CPluginControl::onRegistryAttach()
{
    if (registryListenerId == -1 || !defaultPresetLoaded || defaultPreset.isEmpty())
        return;
    if (CAudioInterfaceClient* client = interfaceClient.get())
        client->setDefaultPreset(registryListenerId, *defaultPreset);
}

long CPluginControl::onAB()
{
    // Without a registry the press is accepted and has no effect; the same holds for copy and
    // reset.
    if (registryListenerId != -1)
        if (CAudioInterfaceClient* client = interfaceClient.get())
            client->exchangeShadowPreset(registryListenerId);
    return 0;
}

long CPluginControl::onCopy()
{
    if (registryListenerId != -1)
        if (CAudioInterfaceClient* client = interfaceClient.get())
            client->updateShadowPreset(registryListenerId);
    return 0;
}

long CPluginControl::onReset()
{
    if (registryListenerId != -1)
        if (CAudioInterfaceClient* client = interfaceClient.get())
            client->activateDefaultPreset(registryListenerId);
    return 0;
}

long CPluginControl::onDefaultPresetUpdate()
{
    // The engine holds the preset read before: only a new one is worth sending.
    if (loadDefaultPreset())
        onRegistryAttach();
    return 0;
}

bool CPluginControl::loadDefaultPreset()
{
    CAppData::CByteBuffer block;
    AppDataLocal.getData(storeKey, block, CAudioPreset::FileTag, false, CAudioPreset::MaxFormBytes);
    if (block.getCapacity() == 0)
        return false;
    // Imported into an object of its own, so that a block failing halfway leaves the held preset
    // whole.
    CPtrKeeper<CAudioPreset*> read(new CAudioPreset);
    // A damaged block is someone else's write gone wrong: the engine keeps the default it has,
    // and the block is set aside as the engine's registry sets it aside.
    if (const long error = read->importBlock(block)) {
        echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
        AppDataLocal.moveAside(storeKey);
        return false;
    }
    defaultPreset = read.detach();
    defaultPresetLoaded = true;
    return true;
}

void CPluginControl::postDefaultPresetUpdate()
{
    CAttributeMap params;
    // Sent by name rather than called directly, because the listener runs on the writer's thread
    // and loadDefaultPreset replaces a preset that other methods here read without a lock.
    runEventBridged(getFullName(), CString("default-preset-update"), params);
}

} // namespace lumo
