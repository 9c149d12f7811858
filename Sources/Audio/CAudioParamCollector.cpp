/*
 * Creates audio parameters by full name on first request and carries two flows around them. One
 * leads to the registries: parameters are held back until enableRegistries() and offered on
 * creation from then on, in the order updateRegLists() works out. The other leads to the audio
 * thread: addEvent() and attachEventList() fill one pending list, takePendingEvents() takes it out
 * and distributeEvents() applies it. Parameter lookups and registry lists share sync, while the
 * pending list is guarded by the spin lock of env, so init() has to find env before several
 * threads queue changes.
 */
#include "CAudioParamCollector.h"

#include "CAudioEnv.h"
#include "CAudioParamCollectorSharedParam.h"
#include "CAudioParamRegistry.h"
#include "CSyncKeeper.h"
#include "CSyncKeeperSpin.h"
#include "ErrorCodes.h"

LUMO_SOURCE_FILE("Sources/Audio/CAudioParamCollector")

namespace lumo {

CObject* CAudioParamCollector::create()
{
    return new CAudioParamCollector;
}

CAudioParamCollector::~CAudioParamCollector()
{
    // Deleting the bindings in the destructor body, before the members go, lets them leave this
    // notifier while it and their parameters still exist.
    for (int i = sharedParams.getCount() - 1; i >= 0; --i)
        delete sharedParams[i];
    sharedParams.clear();
}

CAudioParamCollector::CSharedParam* CAudioParamCollector::attachSharedParam(const CString& paramName, CAppData* store,
                                                                            const CString& key)
{
    CSharedParam* shared = new CSharedParam;
    sharedParams.add(shared);
    shared->attach(this, paramName, store, key);
    return shared;
}

long CAudioParamCollector::init()
{
    if (long error = CObject::init())
        return LUMO_ERROR_PASS(error, getFullName());
    registriesEnabled = false;
    cptr<CAudioEnv*> found;
    const long error = findObjectByAttr(found, CString("env"), true);
    // A failed lookup leaves env null, which addEvent() and attachEventList() treat as a host that
    // is not processing.
    env = error == 0 ? found.get() : nullptr;
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

CAudioParam* CAudioParamCollector::getParam(const CString& fullName)
{
    CSyncKeeper keeper(sync);
    auto* node = params.insertNode(fullName);
    initParam(node->value, node->key);
    return &node->value;
}

void CAudioParamCollector::initParam(CAudioParam& param, const CString& name)
{
    // getParam() comes through here on each lookup; a collector already bound marks a parameter
    // that was set up earlier and must not be offered again.
    if (param.getCollector() != nullptr)
        return;
    param.bindCollector(this, &name);
    if (registriesEnabled)
        offerParam(param, name);
}

void CAudioParamCollector::offerParam(CAudioParam& param, const CString& name)
{
    // The first enumerated registry that accepts the parameter ends the search, so the second loop
    // runs just for parameters they all declined.
    for (int i = 0; i < registries.getCount(); ++i)
        if (registries[i]->getIsEnumerated() && registries[i]->addParam(&name, &param))
            return;
    for (int i = 0; i < registries.getCount(); ++i)
        if (!registries[i]->getIsEnumerated())
            registries[i]->addParam(&name, &param);
}

void CAudioParamCollector::registerRegistry(CAudioParamRegistry* registry)
{
    CSyncKeeper keeper(sync);
    registriesByPrefixLength[registry->getHierarchyPrefix().getLength()].add(registry);
    updateRegLists();
}

void CAudioParamCollector::unregisterRegistry(CAudioParamRegistry* registry)
{
    CSyncKeeper keeper(sync);
    // The group is found by the prefix length the registry has now, so its prefix must have the
    // same length as when it was registered.
    auto* node = registriesByPrefixLength.findNode(registry->getHierarchyPrefix().getLength());
    if (node == nullptr)
        return;
    const int at = node->value.find(registry);
    if (at >= 0)
        node->value.erase(at);
    updateRegLists();
}

void CAudioParamCollector::updateRegLists()
{
    // The map ascends: each group goes before the shorter ones already placed, in its own order.
    CArray<CAudioParamRegistry*, 16> ordered;
    // With A at length 0, B and C at length 5 and D at length 9, the list grows from A to B C A to
    // D B C A.
    for (auto it = registriesByPrefixLength.begin(); it != registriesByPrefixLength.end(); ++it) {
        int at = 0;
        for (CAudioParamRegistry* registry : it.value())
            ordered.insert(at++) = registry;
    }
    registries = ordered;
}

CAudioParamRegistry* CAudioParamCollector::getRegistry(const CString& fullName)
{
    CSyncKeeper keeper(sync);
    for (CAudioParamRegistry* registry : registries)
        if (registry->getFullName() == fullName)
            return registry;
    return nullptr;
}

void CAudioParamCollector::enableRegistries()
{
    CSyncKeeper keeper(sync);
    if (registriesEnabled)
        return;
    registriesEnabled = true;
    for (auto it = params.begin(); it != params.end(); ++it)
        offerParam(it.value(), it.key());
    for (int i = 0; i < registries.getCount(); ++i)
        registries[i]->enable();
}

CAudioParam* CAudioParamCollector::getParamRemapped(const CString& name)
{
    // Holds pointers to name and to the targets inside remaps, so the remaps must not change
    // during the walk. With A to B, B to C and C to B, the walk stops at C because B was already
    // visited.
    CArray<const CString*, 64> visited;
    visited.add(&name);
    const CString* current = &name;
    for (;;) {
        const auto* node = remaps.findNode(*current);
        if (node == nullptr)
            break;
        const CString& target = node->value.target;
        bool seen = false;
        for (const CString* earlier : visited)
            seen = seen || *earlier == target;
        if (seen)
            break;
        visited.add(&target);
        current = &target;
    }
    return getParam(*current);
}

bool CAudioParamCollector::isParamRemapped(const CString& name) const
{
    const auto* node = remaps.findNode(name);
    return node != nullptr && !(node->value.target == name);
}

void CAudioParamCollector::addParamNameRemap(const CString& name, const CString& target)
{
    CParamNameRemap& remap = remaps[name];
    remap.target = target;
    ++remap.useCount;
}

void CAudioParamCollector::removeParamNameRemap(const CString& name)
{
    auto* node = remaps.findNode(name);
    if (node == nullptr)
        return;
    // Removal does not bring back an earlier target. After adds for X and then Y, the first
    // removal leaves Y with one use and the second erases the remap.
    if (node->value.useCount <= 1)
        remaps.erase(name);
    else
        --node->value.useCount;
}

void CAudioParamCollector::addEvent(CAudioParam* param, const CAudioParamChangeData& record, bool applyDirect)
{
    if (applyDirect) {
        param->applyAudioChange(record);
        return;
    }
    // Built, and freed when merged away, outside the spin lock: the audio thread may be waiting.
    CPtrKeeper<CAudioEvent*> event(new CAudioEvent(param, record));
    // Declared after event, so it is destroyed first: the lock is already released when a merged
    // event is freed.
    CSyncKeeperSpin keeper(env != nullptr ? &env->envLock : nullptr);
    if (pendingEvents.isEmpty())
        pendingEvents = new CAudioEventList;
    // Read under the lock that guards the list. While the host processes, the event is appended
    // without trying to merge it.
    const bool processing = env != nullptr && env->isProcessing;
    if (!processing && pendingEvents->combineEvent(param, record))
        return;
    pendingEvents->append(event.detach());
}

void CAudioParamCollector::attachEventList(CPtrKeeper<CAudioEventList*>& list)
{
    if (list.isEmpty())
        return;
    CSyncKeeperSpin keeper(env != nullptr ? &env->envLock : nullptr);
    if (pendingEvents.isEmpty())
        pendingEvents = list.detach();
    else if (env == nullptr || !env->isProcessing)
        pendingEvents->combineAndMoveToTailFrom(*list);
    else
        pendingEvents->appendAndMoveToTailFrom(*list);
}

void CAudioParamCollector::distributeEvents(CPtrKeeper<CAudioEventList*>& list)
{
    if (list.isEmpty())
        return;
    for (CAudioEvent* event = list->head; event != nullptr; event = event->next)
        event->param->applyAudioChange(event->change);
}

void CAudioParamCollector::takePendingEvents(CPtrKeeper<CAudioEventList*>& out)
{
    // The raw pointer carries the list out of the locked block, so whatever out held before is
    // dealt with after the spin lock is released.
    CAudioEventList* taken;
    {
        CSyncKeeperSpin keeper(env != nullptr ? &env->envLock : nullptr);
        taken = pendingEvents.detach();
    }
    out = taken;
}

} // namespace lumo
