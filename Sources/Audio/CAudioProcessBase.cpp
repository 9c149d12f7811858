#include "CAudioProcessBase.h"

#include "CAudioParam.h"
#include "CAudioParamAllocDef.h"
#include "CAudioParamCollector.h"
#include "CAudioParamDef.h"
#include "CAudioParamFilter.h"
#include "CAudioParamFilterDef.h"
#include "CAudioParamInfo.h"
#include "CAudioProcessDefBase.h"
#include "CAudioProcessEnv.h"
#include "CAudioProcessPortData.h"
#include "CAudioProcessPortDataDelayer.h"
#include "ErrorCodes.h"

LUMO_SOURCE_FILE("Sources/Audio/CAudioProcessBase")

namespace lumo {

// ---- Input port ----

CAudioProcessBase::CInputPort::CInputPort(int index) : index(index)
{
    for (CAudioBlock& channel : channels)
        channel.id = -1;
}

CAudioProcessBase::CInputPort::~CInputPort()
{
    routes.clear();
    for (int i = portDataObjs.getCount() - 1; i >= 0; --i)
        delete portDataObjs[i];
}

// ---- Life cycle ----

CAudioProcessBase::CAudioProcessBase()
{
    mainInput = new CInputPort(0);
    mainInput->changeCount = 1;
    inputPorts.add(mainInput);
    portDataList.add(nullptr);
    routeDataObjs.add(CInputRouteDataObj());
    delayers.add(nullptr);
}

CAudioProcessBase::~CAudioProcessBase()
{
    for (CAudioParamSubscriber* s = subscriptions; s != nullptr;) {
        CAudioParamSubscriber* following = s->ownerNext;
        s->param->unregisterSubscriber(s);
        s = following;
    }
    subscriptions = nullptr;
    if (env != nullptr && env->paramCollector != nullptr)
        for (int i = 0; i < remappedNames.getCount(); ++i)
            env->paramCollector->removeParamNameRemap(remappedNames[i]);

    unboundParamFlags.clear();
    for (int i = paramFilters.getCount() - 1; i >= 0; --i)
        delete paramFilters[i];
    paramFilters.clear();
    remappedNames.clear();
    delayers.clear();
    routeDataObjs.clear();
    combineSources.clear();
    portDataList.clear();
    downlinks.clear();
    childOutputs.clear();
    for (int i = inputPorts.getCount() - 1; i >= 0; --i)
        delete inputPorts[i];
    inputPorts.clear();
}

long CAudioProcessBase::init()
{
    return 0;
}

void CAudioProcessBase::clear()
{
    // No delay line exists before latency alignment makes one; it resets them here.
}

void CAudioProcessBase::update() {}

void CAudioProcessBase::process() {}

void CAudioProcessBase::regParam0() {}

void CAudioProcessBase::disconnect()
{
    while (!downlinks.isEmpty()) {
        const COutProcess first = downlinks[0];
        detachDownlink(first.dst, first.dstPort, first.srcPort);
    }
    childOutputs.clear();
    for (int p = 0; p < inputPorts.getCount(); ++p) {
        CInputPort* port = inputPorts[p];
        for (int r = 0; r < port->routes.getCount(); ++r) {
            const CInputRoute& route = port->routes[r];
            dropPortData(route.target, route.targetPort, route.portData);
        }
        port->routes.clear();
    }
    // routeDataObjs stays as it was: a disconnected node is not processed again.
}

const CString& CAudioProcessBase::nodeName() const
{
    return name != nullptr ? *name : CString::EmptyString;
}

// ---- Wiring ----

CAudioProcessBase::CInputPort* CAudioProcessBase::getInputPort(int index)
{
    for (int i = 0; i < inputPorts.getCount(); ++i)
        if (inputPorts[i]->index == index)
            return inputPorts[i];
    CInputPort* port = new CInputPort(index);
    inputPorts.add(port);
    return port;
}

void CAudioProcessBase::dropPortData(CAudioProcessBase* target, int targetPort, CAudioProcessPortData* portData)
{
    CInputPort* port = target->getInputPort(targetPort);
    const int i = port->portDataObjs.find(portData);
    if (i < 0)
        return;
    delete portData;
    port->portDataObjs.erase(i);
    ++target->configChangeCount;
    target->updatePortDataObjsList();
}

void CAudioProcessBase::attachDownlink(CAudioProcessBase* dst, int dstPort, int srcPort)
{
    if (!hasOwnOutput) {
        downlinks.add(COutProcess{ dst, dstPort, srcPort });
        if (childOutputs.isEmpty())
            addInputRoute(0, dst, dstPort);
        else
            for (int i = 0; i < childOutputs.getCount(); ++i)
                childOutputs[i]->attachDownlink(dst, dstPort, srcPort);
        return;
    }
    if (downlinks.getCount() == MaxDownlinks) {
        limitExceeded = true;
        return;
    }
    downlinks.add(COutProcess{ dst, dstPort, srcPort });
    CInputPort* port = dst->getInputPort(dstPort);
    auto* portData = new CAudioProcessPortData(srcPort, &dst->configChangeCount);
    port->portDataObjs.add(portData);
    dst->updatePortDataObjsList();
    outPortData[downlinks.getCount() - 1] = portData;
    portData->initConfig(outputRate, outputBlocks, outputBlockCount);
    if (portData->limitExceeded)
        limitExceeded = true;
}

void CAudioProcessBase::detachDownlink(CAudioProcessBase* dst, int dstPort, int srcPort)
{
    const int i = downlinks.find(COutProcess{ dst, dstPort, srcPort });
    if (i < 0)
        return;
    downlinks.erase(i);
    if (!hasOwnOutput) {
        if (childOutputs.isEmpty())
            removeInputRoute(0, dst, dstPort);
        else
            for (int c = 0; c < childOutputs.getCount(); ++c)
                childOutputs[c]->detachDownlink(dst, dstPort, srcPort);
        return;
    }
    dropPortData(dst, dstPort, outPortData[i]);
    for (int k = i; k < MaxDownlinks - 1; ++k)
        outPortData[k] = outPortData[k + 1];
    outPortData[MaxDownlinks - 1] = nullptr;
}

void CAudioProcessBase::attachChildOutput(CAudioProcessBase* child)
{
    childOutputs.add(child);
    const bool first = childOutputs.getCount() == 1;
    for (int i = 0; i < downlinks.getCount(); ++i) {
        const COutProcess link = downlinks[i];
        if (first)
            removeInputRoute(0, link.dst, link.dstPort);
        child->attachDownlink(link.dst, link.dstPort, link.srcPort);
    }
}

void CAudioProcessBase::detachChildOutput(CAudioProcessBase* child)
{
    const int i = childOutputs.find(child);
    if (i < 0)
        return;
    for (int d = 0; d < downlinks.getCount(); ++d)
        child->detachDownlink(downlinks[d].dst, downlinks[d].dstPort, downlinks[d].srcPort);
    childOutputs.erase(i);
    if (childOutputs.isEmpty())
        for (int d = 0; d < downlinks.getCount(); ++d)
            addInputRoute(0, downlinks[d].dst, downlinks[d].dstPort);
}

void CAudioProcessBase::addInputRoute(int port, CAudioProcessBase* target, int targetPort)
{
    CInputPort* own = getInputPort(port);
    const int r = own->routes.getCount();
    own->routes.add(CInputRoute{ target, targetPort, nullptr });
    CInputPort* targetInput = target->getInputPort(targetPort);
    auto* portData = new CAudioProcessPortData(0, &target->configChangeCount);
    targetInput->portDataObjs.add(portData);
    target->updatePortDataObjsList();
    own->routes[r].portData = portData;
    // The target sees this port's channels as output port 0 of a source.
    portData->initConfig(sampleRate, own->channels, own->channelCount);
    updateInputRouteDataObjs();
}

void CAudioProcessBase::removeInputRoute(int port, CAudioProcessBase* target, int targetPort)
{
    CInputPort* own = nullptr;
    for (int i = 0; i < inputPorts.getCount() && own == nullptr; ++i)
        if (inputPorts[i]->index == port)
            own = inputPorts[i];
    if (own == nullptr)
        return;
    int r = 0;
    while (r < own->routes.getCount() && !(own->routes[r].target == target && own->routes[r].targetPort == targetPort))
        ++r;
    if (r == own->routes.getCount())
        return;
    dropPortData(target, targetPort, own->routes[r].portData);
    own->routes.erase(r);
    // The next configuration pass drops an unconnected port; port 0 always stays.
    if (own->index != 0 && own->portDataObjs.isEmpty() && own->routes.isEmpty())
        ++configChangeCount;
    updateInputRouteDataObjs();
}

void CAudioProcessBase::updatePortDataObjsList()
{
    portDataList.clear();
    for (int p = 0; p < inputPorts.getCount(); ++p) {
        const CInputPort* port = inputPorts[p];
        for (int i = 0; i < port->portDataObjs.getCount(); ++i)
            portDataList.add(port->portDataObjs[i]);
    }
    portDataList.add(nullptr);
}

void CAudioProcessBase::updateInputRouteDataObjs()
{
    routeDataObjs.clear();
    for (int p = 0; p < inputPorts.getCount(); ++p) {
        CInputPort* port = inputPorts[p];
        for (int r = 0; r < port->routes.getCount(); ++r)
            routeDataObjs.add(CInputRouteDataObj{ port->routes[r].portData, port->channelPtrs, port->channelCount });
    }
    routeDataObjs.add(CInputRouteDataObj());
}

// ---- Blocks ----

void CAudioProcessBase::publishOutputBlock(int id, dspblk block)
{
    const int ports = hasOwnOutput ? downlinks.getCount() : 0;
    if (ports == 0) {
        block.release();
        return;
    }
    for (int k = 1; k < ports; ++k)
        block.addRef();
    for (int k = 0; k < ports; ++k) {
        CAudioProcessPortData* portData = outPortData[k];
        if (CAudioBlock* entry = portData->findEntry(id)) {
            entry->data = block.data();
            portData->blockLength = blockLength;
        } else {
            dspblk unused = block;
            unused.release();
            limitExceeded = true;
        }
    }
}

void CAudioProcessBase::closeInputData()
{
    // Pointers are cleared so that a channel not refilled next time is not released twice.
    for (CAudioBlock* record = combineList; record != nullptr; record = record->next) {
        dspblk(record->data).release();
        record->data = nullptr;
    }
    for (int i = 0; portDataList[i] != nullptr; ++i) {
        CAudioProcessPortData* portData = portDataList[i];
        for (int c = 0; c < portData->channelCount; ++c) {
            dspblk(portData->channels[c].data).release();
            portData->channels[c].data = nullptr;
        }
    }
}

void CAudioProcessBase::initAndActivateMultiChannelOutput(CAudioBlock* outputs, const CAudioBlock* const*& inputs,
                                                          int& inputCount, int latency, double rateFactor)
{
    outputRate = rateFactor * sampleRate;
    outputBlockCount = 0;
    for (int i = 0; i < mainInput->channelCount; ++i) {
        const CAudioBlock& channel = mainInput->channels[i];
        outputs[i].id = channel.id;
        outputs[i].tag = channel.tag;
        outputs[i].latency = latency;
        CAudioBlock& out = outputBlocks[outputBlockCount++];
        out.id = channel.id;
        out.tag = channel.tag;
        out.latency = latency;
    }
    if (hasOwnOutput)
        for (int k = 0; k < downlinks.getCount(); ++k)
            outPortData[k]->initConfig(outputRate, outputBlocks, outputBlockCount);
    inputs = mainInput->channelPtrs;
    inputCount = mainInput->channelCount;
}

// ---- Parameters ----

void CAudioProcessBase::subscribe(const CString& fullName, const CAudioParamStorage*& storage, int32_t* flag,
                                  int paramGroup, int paramElement)
{
    CAudioParam* param = env->paramCollector->getParamRemapped(fullName);
    if (CAudioParamSubscriber* s = param->registerSubscriber(storage, &paramsChanged, flag, paramGroup, paramElement)) {
        s->ownerNext = subscriptions;
        subscriptions = s;
    }
}

void CAudioProcessBase::allocateParam(int index, const CAudioParamStorage*& storage, int32_t* flag)
{
    if (const CAudioParamAllocDef* const* found = CObject::valueOf(def->allocDefs, index))
        allocateParam(*found, storage, flag);
}

void CAudioProcessBase::allocateParam(const CAudioParamAllocDef* allocDef, const CAudioParamStorage*& storage,
                                      int32_t* flag)
{
    const CString fullName = nodeName() + "." + allocDef->paramName;
    const int paramGroup = allocDef->useAllGroups ? -1 : group;
    const int paramElement = allocDef->useAllElements ? -1 : element;
    if (env->paramCollector->isParamRemapped(fullName)) {
        subscribe(fullName, storage, flag, paramGroup, paramElement);
        return;
    }
    const auto* paramDef = dynamic_cast<const CAudioParamDef*>(def->getNamedChild(allocDef->paramName));
    if (paramDef != nullptr && paramDef->info.isGlobal) {
        subscribe(fullName, storage, flag, paramGroup, paramElement);
        return;
    }
    unboundParamFlags.add(flag);
    storage = paramDef != nullptr ? &paramDef->info.defaultValues : &CAudioParamInfo::DefEmptyStorage;
}

void CAudioProcessBase::attachParamByName(const CString& fullName, const CAudioParamStorage*& storage, int32_t* flag,
                                          bool useAllGroups, bool useAllElements)
{
    subscribe(fullName, storage, flag, useAllGroups ? -1 : group, useAllElements ? -1 : element);
}

long CAudioProcessBase::createParamFilter(const CAudioParamFilterDef* filterDef, const CString& groupName)
{
    CAudioParamFilter* filter = filterDef->createParamFilter();
    const CString base = groupName.isEmpty() ? nodeName() : nodeName() + groupName;
    CStructArray<CString, 32> srcNames;
    CStructArray<CString, 32> dstNames;
    for (int i = 0; i < filterDef->srcNames.getCount(); ++i)
        srcNames.add(def->expandParamName(filterDef->srcNames[i], base));
    for (int i = 0; i < filterDef->dstNames.getCount(); ++i)
        dstNames.add(def->expandParamName(filterDef->dstNames[i], base));
    if (long error = filter->init(filterDef, env->paramCollector, srcNames, dstNames)) {
        delete filter;
        return LUMO_ERROR_PASS(error, nodeName());
    }
    filter->attach();
    paramFilters.add(filter);
    return 0;
}

void CAudioProcessBase::addParamNameRemapping(const CString& fromName, const CString& target)
{
    remappedNames.add(fromName);
    env->paramCollector->addParamNameRemap(fromName, target);
}

void CAudioProcessBase::processEvents()
{
    const bool forced = forceFullUpdate;
    if (forced) {
        for (CAudioParamSubscriber* s = subscriptions; s != nullptr; s = s->ownerNext)
            *s->updateFlag = -1;
        for (int i = 0; i < unboundParamFlags.getCount(); ++i)
            *unboundParamFlags[i] = -1;
    }

    // An event fires at the first sub-block that starts with its time used up.
    const double blockSeconds = blockLength / sampleRate;
    CInternalEvent* prev = nullptr;
    for (CInternalEvent* event = internalEvents.getHead(); event != nullptr;) {
        CInternalEvent* following = event->next;
        if (event->secondsLeft > 0.0) {
            event->secondsLeft -= blockSeconds;
            prev = event;
        } else {
            *event->flag = true;
            internalEvents.removeItem(prev, event);
        }
        event = following;
    }

    update();

    if (forced) {
        forceFullUpdate = false;
        for (int i = 0; i < unboundParamFlags.getCount(); ++i)
            *unboundParamFlags[i] = 0;
    }
    for (CAudioParamSubscriber* s = subscriptions; s != nullptr; s = s->ownerNext)
        *s->updateFlag = 0;
    inputConfigChanged = false;
    paramsChanged = !internalEvents.isEmpty();
}

bool CAudioProcessBase::addInternalEvent(double seconds, bool* flag)
{
    CInternalEvent* event = internalEvents.allocateItem();
    if (event == nullptr)
        return false;
    event->secondsLeft = seconds;
    event->flag = flag;
    paramsChanged = true;
    return true;
}

void CAudioProcessBase::clearIntEvents()
{
    while (CInternalEvent* head = internalEvents.getHead())
        internalEvents.removeItem(nullptr, head);
    paramsChanged = !internalEvents.isEmpty();
}

} // namespace lumo
