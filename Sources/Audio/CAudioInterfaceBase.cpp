/*
 * Answers editor requests about visualisation, channel and group counts and the sample rate, and
 * writes the update messages. registerHandlers binds event names to member functions through
 * forward; a handler reads its fields from requestReader, and those that ask for a value pass the
 * client id to the update method of that subject, which builds a message and sends it. The update
 * methods can therefore also be called without a request. vizListeners records what each listen id
 * attached, so that detachListener can undo just that. init must have found the collector before
 * visualisation requests run, as they use it without a null test.
 */
#include "CAudioInterfaceBase.h"

#include "CAudioVizCollector.h"
#include "CAudioVizSlotManager.h"
#include "CParamInterface.h"
#include "CParamInterfaceMessage.h"
#include "CSyncKeeper.h"
#include "ErrorCodes.h"

LUMO_SOURCE_FILE("Sources/Audio/CAudioInterfaceBase")

namespace lumo {

namespace {

// Turns a member function into the plain function regEvent takes, one instance per handler. The
// call through the member pointer is still virtual, so a derived class's override runs. The cast
// is unchecked: these handlers may be registered only for this class and classes derived from it.
template <long (CAudioInterfaceBase::*Handler)()>
long forward(CObject* object)
{
    if (const long error = (static_cast<CAudioInterfaceBase*>(object)->*Handler)())
        return LUMO_ERROR_PASS(error, object->getFullName());
    return 0;
}

} // namespace

CObject* CAudioInterfaceBase::create()
{
    return new CAudioInterfaceBase;
}

void CAudioInterfaceBase::registerHandlers(CObjectHandlers& handlers)
{
    // A static method hides the base's one instead of extending it, so without this call the
    // base's requests would not be registered.
    CParamInterfaceBase::registerHandlers(handlers);
    handlers.regEvent("listen-viz", &forward<&CAudioInterfaceBase::onListenViz>);
    handlers.regEvent("unlisten-viz", &forward<&CAudioInterfaceBase::onUnlistenViz>);
    handlers.regEvent("request-viz-data", &forward<&CAudioInterfaceBase::onRequestVizData>);
    handlers.regEvent("request-export-slot-names", &forward<&CAudioInterfaceBase::onRequestExportSlotNames>);
    handlers.regEvent("request-internal-channel-count", &forward<&CAudioInterfaceBase::onRequestInternalChannelCount>);
    handlers.regEvent("request-group-count", &forward<&CAudioInterfaceBase::onRequestGroupCount>);
    handlers.regEvent("request-io-channel-counts", &forward<&CAudioInterfaceBase::onRequestIOChannelCounts>);
    handlers.regEvent("request-sample-rate", &forward<&CAudioInterfaceBase::onRequestSampleRate>);
    handlers.regEvent("import-channel-labels", &forward<&CAudioInterfaceBase::onImportChannelLabels>);
}

CAudioInterfaceBase::~CAudioInterfaceBase()
{
    // Dropped before any member is destroyed, because a notification makes the owner use
    // vizCollector. The listener's own destructor leaves the notifier.
    exportSlotNameListener.reset();
}

long CAudioInterfaceBase::init()
{
    if (const long error = CParamInterfaceBase::init())
        return LUMO_ERROR_PASS(error, getFullName());
    cptr<CAudioVizCollector*> found;
    if (const long error = findObjectByAttr(found, CString("viz-collector"), true))
        return LUMO_ERROR_PASS(error, getFullName());
    vizCollector = found.get();
    // Created only after vizCollector is set: a change of names may be reported as soon as the
    // listener is registered, and with a null collector the clients would be sent an empty answer.
    exportSlotNameListener = new CExportSlotNameListener(this);
    exportSlotNameListener->setUpdateNotifier(vizCollector, nullptr);
    return 0;
}

void CAudioInterfaceBase::releaseListeners()
{
    if (!exportSlotNameListener.isEmpty())
        exportSlotNameListener->setUpdateNotifier(nullptr, nullptr);
    // Null when init did not get as far as finding the collector; there is nothing to detach from
    // then.
    if (vizCollector != nullptr)
        for (auto it = vizListeners.begin(); it != vizListeners.end(); ++it)
            detachListener(it.value());
    CParamInterfaceBase::releaseListeners();
}

void CAudioInterfaceBase::beginParamEdit(CAudioParam* param, int group, int element)
{
    if (dataProvider != nullptr)
        dataProvider->beginParamEdit(param, group, element);
}

void CAudioInterfaceBase::endParamEdit(CAudioParam* param, int group, int element)
{
    if (dataProvider != nullptr)
        dataProvider->endParamEdit(param, group, element);
}

// ---- Requests ----

long CAudioInterfaceBase::onListenViz()
{
    int slot = 0, listenId = 0;
    CString name;
    // All three fields are read before anything changes, so a message that ends early leaves no
    // half-made listener.
    if (const long error = readFields(requestReader, slot, name, listenId))
        return LUMO_ERROR_PASS(error, getFullName());
    // A slot outside the manager's range would index past its slots.
    if (slot < -1 || slot >= CAudioVizSlotManager::SlotCount)
        return LUMO_ERROR(0, getFullName(), "@lumostr_CAudioInterfaceBase_onListenViz_SlotError Invalid export slot %1.",
                          CString::itos(slot));
    // Covers lookup, insertion and attaching together; otherwise two requests with the same id
    // could both find it free and attach twice.
    CSyncKeeper keeper(sync);
    // A repeated id succeeds without attaching again. One record allows for one detach, so a
    // second attach would never be undone.
    if (vizListeners.findNode(listenId) != nullptr)
        return 0;
    CVizListener& listener = vizListeners[listenId];
    listener.owner = this;
    listener.exportSlot = slot;
    listener.listenId = listenId;
    // The record keeps what the matching detach will need: the source pointer for this instance's
    // own source, the name for an export slot. A listener on slot 3 is later detached with 3 and
    // the same name.
    if (slot == -1) {
        listener.source = vizCollector->getViz(name);
        vizCollector->attachViz(listener.source);
    } else {
        listener.sourceName = name;
        vizCollector->attachExportViz(slot, name);
    }
    return 0;
}

// Reverses the attach made in onListenViz, choosing the branch by the same slot test. The record
// itself is left to the caller: onUnlistenViz erases it, releaseListeners does not.
void CAudioInterfaceBase::detachListener(const CVizListener& listener)
{
    if (listener.exportSlot == -1)
        vizCollector->detachViz(listener.source);
    else
        vizCollector->detachExportViz(listener.exportSlot, listener.sourceName);
}

long CAudioInterfaceBase::onUnlistenViz()
{
    int listenId = 0;
    if (const long error = requestReader.readInt32(listenId))
        return LUMO_ERROR_PASS(error, getFullName());
    CSyncKeeper keeper(sync);
    const auto* node = vizListeners.findNode(listenId);
    // An unknown id counts as done, so a repeated "unlisten-viz" is no error.
    if (node == nullptr)
        return 0;
    // Must come before the erase, since the record it reads lives in the map node.
    detachListener(node->value);
    vizListeners.erase(listenId);
    return 0;
}

long CAudioInterfaceBase::onRequestVizData()
{
    int clientId = 0;
    double rate = 0.0;
    // The rate is read only when the client id was, so the first error is the one passed on.
    long error = requestReader.readInt32(clientId);
    if (error == 0)
        error = requestReader.readDouble(rate);
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    CParamInterfaceMessage message(CString("viz-data"), getFullName());
    // The collector writes straight into the message's stream, so this has to come before send.
    message.check(vizCollector->requestVizData(message.getStream(), rate));
    send(clientId, message);
    return 0;
}

long CAudioInterfaceBase::onRequestExportSlotNames()
{
    int clientId = 0;
    if (const long error = requestReader.readInt32(clientId))
        return LUMO_ERROR_PASS(error, getFullName());
    // Answers only the client that asked; a change of names reported by the collector goes to
    // every client instead.
    updateExportSlotNames(clientId);
    return 0;
}

long CAudioInterfaceBase::onRequestInternalChannelCount()
{
    int clientId = 0;
    if (const long error = requestReader.readInt32(clientId))
        return LUMO_ERROR_PASS(error, getFullName());
    updateInternalChannelCount(clientId);
    return 0;
}

long CAudioInterfaceBase::onRequestGroupCount()
{
    int clientId = 0;
    if (const long error = requestReader.readInt32(clientId))
        return LUMO_ERROR_PASS(error, getFullName());
    updateGroupCount(clientId);
    return 0;
}

long CAudioInterfaceBase::onRequestIOChannelCounts()
{
    int clientId = 0;
    if (const long error = requestReader.readInt32(clientId))
        return LUMO_ERROR_PASS(error, getFullName());
    updateIOChannelCounts(clientId);
    return 0;
}

long CAudioInterfaceBase::onRequestSampleRate()
{
    int clientId = 0;
    if (const long error = requestReader.readInt32(clientId))
        return LUMO_ERROR_PASS(error, getFullName());
    updateSampleRate(clientId);
    return 0;
}

long CAudioInterfaceBase::onImportChannelLabels()
{
    // Sends no answer, and without a provider the request succeeds and does nothing.
    if (dataProvider != nullptr)
        dataProvider->importChannelLabels();
    return 0;
}

// ---- Updates ----

void CAudioInterfaceBase::clearClient()
{
    CParamInterfaceMessage message(CString("clear-client"), getFullName());
    send(-1, message);
}

void CAudioInterfaceBase::startViz(int clientId)
{
    CParamInterfaceMessage message(CString("start-viz"), getFullName());
    send(clientId, message);
}

void CAudioInterfaceBase::stopViz(int clientId)
{
    CParamInterfaceMessage message(CString("stop-viz"), getFullName());
    send(clientId, message);
}

void CAudioInterfaceBase::updateInternalChannelCount(int clientId)
{
    CParamInterfaceMessage message(CString("update-internal-channel-count"), getFullName());
    message.int32(dataProvider != nullptr ? dataProvider->getInternalChannelCount() : 1);
    send(clientId, message);
}

void CAudioInterfaceBase::updateGroupCount(int clientId)
{
    CParamInterfaceMessage message(CString("update-group-count"), getFullName());
    message.int32(dataProvider != nullptr ? dataProvider->getGroupCount() : 1);
    send(clientId, message);
}

void CAudioInterfaceBase::updateIOChannelCounts(int clientId)
{
    CParamInterfaceMessage message(CString("update-io-channel-counts"), getFullName());
    // Both branches write three numbers in the same order, input, output, side-chain, so that a
    // client reads the message alike with or without a provider.
    if (dataProvider != nullptr)
        message.int32(dataProvider->getInputChannelCount())
            .int32(dataProvider->getOutputChannelCount())
            .int32(dataProvider->getSidechainChannelCount());
    else
        message.int32(1).int32(1).int32(0);
    send(clientId, message);
}

void CAudioInterfaceBase::updateSampleRate(int clientId)
{
    // The serial and the order of the messages go together: both under the interface lock.
    CSyncKeeper keeper(interfaceLock);
    // Raised for answers to a single client as well as for updates to all. If one thread takes
    // serial 4 and another 5, the lock makes 4 go to send first.
    ++sampleRateSerial;
    CParamInterfaceMessage message(CString("update-sample-rate"), getFullName());
    message.int32(sampleRateSerial);
    // The rate is read under the same lock as the serial, so a higher serial never carries an
    // earlier reading than a lower one.
    message.check(message.getStream().writeDouble(dataProvider != nullptr ? dataProvider->getSampleRate()
                                                                           : DefaultSampleRate));
    send(clientId, message);
}

void CAudioInterfaceBase::updateExportSlotNames(int clientId)
{
    CParamInterfaceMessage message(CString("export-slot-names"), getFullName());
    // Tested because this public method can be called before init has found the collector.
    if (vizCollector != nullptr)
        message.check(vizCollector->requestExportSlotNames(message.getStream()));
    else
        message.int32(0);
    send(clientId, message);
}

void CAudioInterfaceBase::CExportSlotNameListener::onUpdate(const CUpdateData*)
{
    // The update data is not needed, as the names are read afresh from the collector.
    owner->updateExportSlotNames(-1);
}

} // namespace lumo
