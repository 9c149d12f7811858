// The registry and preset requests of the interface base. Every request but listening and
// unlistening finds its registry through the listener id first; the registry's own operations
// take its locks and report their effects through the ordinary updates.
#include "CParamInterfaceBase.h"

#include "CAudioParamCollector.h"
#include "CAudioParamRegistry.h"
#include "CParamInterfaceMessage.h"
#include "CSyncKeeper.h"
#include "ErrorCodes.h"

LUMO_SOURCE_FILE("Sources/Other/CParamInterfaceBase")

namespace lumo {

// The name is resolved once, here. A name that matches no registry still gets an entry, with a
// null registry and no lists sent back, so the client hears nothing and its later requests for
// this id fail in getRegistry.
long CParamInterfaceBase::onListenRegistry()
{
    CString name;
    int listenerId = 0;
    if (const long error = readFields(requestReader, name, listenerId))
        return LUMO_ERROR_PASS(error, getFullName());
    // The lock is held until both lists are sent, so an unlisten request cannot remove the entry
    // halfway through.
    CSyncKeeper keeper(sync);
    // A repeated id is ignored even when it carries another name, and the lists are not sent
    // again. To follow another registry the client must unlisten first.
    if (registryListeners.findNode(listenerId) != nullptr)
        return 0;
    CAudioParamRegistry* registry = collector->getRegistry(name);
    CRegistryListener& listener = registryListeners[listenerId];
    listener.owner = this;
    listener.registry = registry;
    listener.id = listenerId;
    if (registry == nullptr)
        return 0;
    // The listener is attached before the lists are sent, so a change made in between is still
    // announced. The other way round it could be missed.
    listener.setUpdateNotifier(registry, nullptr);
    // The client gets two lists, the programs first and then the factory presets, and tells them
    // apart by the factory flag.
    sendRegistryList(listenerId, registry, false);
    sendRegistryList(listenerId, registry, true);
    return 0;
}

long CParamInterfaceBase::onUnlistenRegistry()
{
    int listenerId = 0;
    if (const long error = requestReader.readInt32(listenerId))
        return LUMO_ERROR_PASS(error, getFullName());
    CSyncKeeper keeper(sync);
    // An unknown id is no error, so a client may unlisten twice.
    if (auto* node = registryListeners.findNode(listenerId)) {
        node->value.setUpdateNotifier(nullptr, nullptr);
        registryListeners.erase(listenerId);
    }
    return 0;
}

long CParamInterfaceBase::onSetCurrentProgram()
{
    // When the lambda runs, getRegistry has already taken the listener id from the reader, so the
    // next field is the index. The same holds for each handler built on onRegistryRequest.
    return onRegistryRequest([this](CAudioParamRegistry& registry) {
        int index = 0;
        if (const long error = readFields(requestReader, index))
            return error;
        registry.setCurrentProgram(index, this);
        return 0L;
    });
}

long CParamInterfaceBase::onRenamePreset()
{
    return onRegistryRequest([this](CAudioParamRegistry& registry) {
        int index = 0;
        CString name;
        if (const long error = readFields(requestReader, index, name))
            return error;
        registry.setPresetName(index, name, this);
        return 0L;
    });
}

// The call runs only after the lookup succeeded, which is why the registry can be passed by
// reference. Lookup errors and errors of the call are both wrapped here, so a lambda returns its
// error unwrapped.
long CParamInterfaceBase::onRegistryRequest(const std::function<long(CAudioParamRegistry&)>& call)
{
    CAudioParamRegistry* registry = nullptr;
    long error = getRegistry(requestReader, registry);
    if (error == 0)
        error = call(*registry);
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CParamInterfaceBase::onActivateFactoryPreset()
{
    return onRegistryRequest([this](CAudioParamRegistry& registry) {
        int index = 0;
        if (const long error = readFields(requestReader, index))
            return error;
        registry.activateFactoryPreset(index);
        return 0L;
    });
}

long CParamInterfaceBase::onActivatePreset()
{
    return onRegistryRequest([this](CAudioParamRegistry& registry) {
        int group = 0;
        // The group must be taken off the reader first, because the preset fills what follows it.
        if (const long error = readFields(requestReader, group))
            return error;
        // The registry reads the preset from the rest of the request.
        return registry.activatePreset(requestReader, false, group);
    });
}

long CParamInterfaceBase::onSetDefaultPreset()
{
    // The registry reads the preset from the rest of the request.
    return onRegistryRequest([this](CAudioParamRegistry& registry) {
        registry.setDefaultPreset(requestReader);
        return 0L;
    });
}

long CParamInterfaceBase::onActivateDefaultPreset()
{
    return onRegistryRequest([](CAudioParamRegistry& registry) {
        registry.activateDefaultPreset();
        return 0L;
    });
}

long CParamInterfaceBase::onExchangeShadowPreset()
{
    return onRegistryRequest([](CAudioParamRegistry& registry) {
        registry.exchangeShadowPreset();
        return 0L;
    });
}

long CParamInterfaceBase::onUpdateShadowPreset()
{
    return onRegistryRequest([](CAudioParamRegistry& registry) {
        registry.updateShadowPreset();
        return 0L;
    });
}

// This does not go through onRegistryRequest, because the answer needs the listener id, which that
// helper keeps to itself. The tag is returned unchanged, so that the client can match the answer
// to its request.
long CParamInterfaceBase::onRequestPreset()
{
    CAudioParamRegistry* registry = nullptr;
    int listenerId = 0, tag = 0, factory = 0, index = 0, group = 0;
    long error = readFields(requestReader, listenerId);
    if (error == 0)
        error = getRegistry(listenerId, registry);
    if (error == 0)
        error = readFields(requestReader, tag, factory, index, group);
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    // Capturing locals by reference works because sendRegistryData runs the lambda before it
    // returns.
    sendRegistryData(listenerId, tag, true, [&](COutputStream& out) {
        return registry->acquirePreset(factory != 0, index, group, out);
    });
    return 0;
}

long CParamInterfaceBase::onRequestBank()
{
    CAudioParamRegistry* registry = nullptr;
    int listenerId = 0, tag = 0, factory = 0;
    long error = readFields(requestReader, listenerId);
    if (error == 0)
        error = getRegistry(listenerId, registry);
    if (error == 0)
        error = readFields(requestReader, tag, factory);
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    sendRegistryData(listenerId, tag, false, [&](COutputStream& out) { return registry->acquireBank(factory != 0, out); });
    return 0;
}

void CParamInterfaceBase::sendRegistryData(int listenerId, int tag, bool preset,
                                           const std::function<long(COutputStream&)>& write)
{
    CParamInterfaceMessage message(CString("registry-data"), getFullName());
    // These three fields are read back in the same order by the client's onRegistryData, where the
    // flag decides between preset and bank.
    message.int32(listenerId).int32(tag).flag(preset);
    // The registry writes into a writer of its own, so that a failure leaves the answer ending
    // after the kind field.
    CWriteSeqBuffer data(CParamInterfaceMessage::PieceSize);
    if (const long error = write(data))
        message.check(error);
    else
        message.check(data.exportToStream(message.getStream()));
    // The answer is sent after a failed write too. Listener id 131075, for example, goes to client
    // 131075 >> 16 = 2.
    send(clientOf(listenerId), message);
}

} // namespace lumo
