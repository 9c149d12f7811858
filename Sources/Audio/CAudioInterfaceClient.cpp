/*
 * Carries the editor's requests to the engine and takes in the answers. A request is written into
 * a CParamInterfaceMessage and sent if canSend allows it. Answers arrive as named events that
 * registerHandlers ties to the on... methods. Those read the payload from updateReader and either
 * store it and raise an event of the same name, or hand the reader to the viz processor while one
 * is set. Group names take a separate way: a parameter listener fills a description and a storage,
 * and getGroupName reads both.
 */
#include "CAudioInterfaceClient.h"

#include "CAudioInterfaceVizProcessor.h"
#include "CAudioParamChangeData.h"
#include "CAudioParamInfo.h"
#include "CParamInterfaceMessage.h"
#include "ErrorCodes.h"
#include "Converters/CAudioParamConverter.h"

LUMO_SOURCE_FILE("Sources/Audio/CAudioInterfaceClient")

namespace lumo {

namespace {

// Turns a member function into the plain function that regEvent takes. The handlers are virtual,
// so a call through the member pointer still reaches an override in a derived class. The cast is
// unchecked: object must be a CAudioInterfaceClient. A failure gets the object's full name added
// on its way up.
template <long (CAudioInterfaceClient::*Handler)()>
long forward(CObject* object)
{
    if (const long error = (static_cast<CAudioInterfaceClient*>(object)->*Handler)())
        return LUMO_ERROR_PASS(error, object->getFullName());
    return 0;
}

} // namespace

CObject* CAudioInterfaceClient::create()
{
    return new CAudioInterfaceClient;
}

void CAudioInterfaceClient::registerHandlers(CObjectHandlers& handlers)
{
    // The base's events are registered as well, since this class adds to them and does not replace
    // them.
    CParamInterfaceClient::registerHandlers(handlers);
    handlers.regEvent("start-viz", &forward<&CAudioInterfaceClient::onStartViz>);
    handlers.regEvent("stop-viz", &forward<&CAudioInterfaceClient::onStopViz>);
    handlers.regEvent("clear-client", &forward<&CAudioInterfaceClient::onClearClient>);
    handlers.regEvent("update-internal-channel-count", &forward<&CAudioInterfaceClient::onUpdateInternalChannelCount>);
    handlers.regEvent("update-group-count", &forward<&CAudioInterfaceClient::onUpdateGroupCount>);
    handlers.regEvent("update-io-channel-counts", &forward<&CAudioInterfaceClient::onUpdateIOChannelCounts>);
    handlers.regEvent("update-sample-rate", &forward<&CAudioInterfaceClient::onUpdateSampleRate>);
    handlers.regEvent("viz-data", &forward<&CAudioInterfaceClient::onVizData>);
    handlers.regEvent("export-slot-names", &forward<&CAudioInterfaceClient::onExportSlotNames>);
    handlers.regEvent("import-channel-labels", &forward<&CAudioInterfaceClient::onImportChannelLabels>);
}

CAudioInterfaceClient::CAudioInterfaceClient()
{
    // Both listener callbacks use owner without a null test, so it is set before anything can
    // listen.
    groupNamesListener.owner = this;
}

CAudioInterfaceClient::~CAudioInterfaceClient() = default;

long CAudioInterfaceClient::init()
{
    if (const long error = CParamInterfaceClient::init())
        return LUMO_ERROR_PASS(error, getFullName());
    // The defaults go in before the requests. Set afterwards, they would overwrite an answer that
    // came in while a request was being sent.
    internalChannelCount = 2;
    groupCount = 2;
    inputChannelCount = 2;
    outputChannelCount = 2;
    sidechainChannelCount = 0;
    sampleRate = DefaultSampleRate;
    requestInternalChannelCount();
    requestGroupCount();
    requestIOChannelCounts();
    requestSampleRate();
    const CString& groupNamesPath = getStringAttribute(CString("group-names-param"));
    // Without a path nothing fills groupNamesInfo, and getGroupName answers with plain numbers.
    if (!groupNamesPath.isEmpty()) {
        groupNamesListener.owner = this;
        listenParam(groupNamesPath, &groupNamesListener);
    }
    return 0;
}

void CAudioInterfaceClient::releaseListeners()
{
    // unregisterVizListener sends a message and leaves the map alone, so the iterator stays valid
    // throughout the loop.
    if (clientConnector != nullptr)
        for (auto it = vizListeners.begin(); it != vizListeners.end(); ++it)
            unregisterVizListener(it.key());
    CParamInterfaceClient::releaseListeners();
}

// ---- Requests ----

int CAudioInterfaceClient::listenViz(int exportSlot, const CString& name)
{
    // Tested before an id is taken, so a refused call uses up no serial and leaves no entry
    // behind.
    if (!canSend("listen-viz"))
        return -1;
    const int id = takeId(vizListenerSerial, "visualisation listener");
    if (id < 0)
        return -1;
    // The entry is created and filled before the message goes out, so the id is already known here
    // if data for it follows at once.
    CVizListener& record = vizListeners[id];
    record.exportSlot = exportSlot;
    record.name = name;
    registerVizListener(record, id);
    return id;
}

void CAudioInterfaceClient::registerVizListener(CVizListener& record, int listenId) const
{
    // listenViz has tested this already, but the method is public and can also be called for a
    // listener recorded earlier.
    if (!canSend("listen-viz"))
        return;
    CParamInterfaceMessage message(CString("listen-viz"), getFullName());
    // The order of the fields is part of the message: export slot, source name, listen id.
    message.int32(record.exportSlot).text(record.name).int32(listenId);
    send(message);
}

void CAudioInterfaceClient::unlistenViz(int listenId)
{
    // The entry is erased below, so a second call with the same id ends here too and sends
    // nothing.
    if (vizListeners.findNode(listenId) == nullptr)
        return;
    // The entry goes even if this call returns early because nothing can be sent.
    unregisterVizListener(listenId);
    vizListeners.erase(listenId);
}

void CAudioInterfaceClient::unregisterVizListener(int listenId) const
{
    if (!canSend("unlisten-viz"))
        return;
    CParamInterfaceMessage message(CString("unlisten-viz"), getFullName());
    message.int32(listenId);
    send(message);
}

void CAudioInterfaceClient::requestVizData(double fps) const
{
    if (!canSend("request-viz-data"))
        return;
    CParamInterfaceMessage message(CString("request-viz-data"), getFullName());
    message.int32(clientId);
    // The double is written straight to the message's stream, and check passes the result of that
    // write to the message.
    message.check(message.getStream().writeDouble(fps));
    send(message);
}

// The one name serves both the canSend test and the message, so the two cannot differ.
void CAudioInterfaceClient::requestForClient(const char* name) const
{
    if (!canSend(name))
        return;
    CParamInterfaceMessage message(CString(name), getFullName());
    message.int32(clientId);
    send(message);
}

void CAudioInterfaceClient::requestExportSlotNames() const
{
    requestForClient("request-export-slot-names");
}

void CAudioInterfaceClient::requestInternalChannelCount() const
{
    requestForClient("request-internal-channel-count");
}

void CAudioInterfaceClient::requestGroupCount() const
{
    requestForClient("request-group-count");
}

void CAudioInterfaceClient::requestIOChannelCounts() const
{
    requestForClient("request-io-channel-counts");
}

void CAudioInterfaceClient::requestSampleRate() const
{
    requestForClient("request-sample-rate");
}

// ---- Updates ----

long CAudioInterfaceClient::onStartViz()
{
    // Without a processor the event counts as handled. The same holds for the other visualisation
    // events: no processor is not an error.
    if (vizProcessor != nullptr)
        vizProcessor->startViz();
    return 0;
}

long CAudioInterfaceClient::onStopViz()
{
    if (vizProcessor != nullptr)
        vizProcessor->stopViz();
    return 0;
}

long CAudioInterfaceClient::onClearClient()
{
    if (vizProcessor != nullptr)
        vizProcessor->clearViz();
    return 0;
}

long CAudioInterfaceClient::onVizData()
{
    // The payload stays unread in this case, as there is nobody to interpret it.
    if (vizProcessor == nullptr)
        return 0;
    // The processor reads from the same updateReader, so nothing may be read here before the call.
    if (const long error = vizProcessor->onVizData(updateReader))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CAudioInterfaceClient::onExportSlotNames()
{
    if (vizProcessor == nullptr)
        return 0;
    // As with the visualisation data, the processor gets the reader at the start of the payload,
    // and its error is passed on.
    if (const long error = vizProcessor->onExportSlotNames(updateReader))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CAudioInterfaceClient::onUpdateInternalChannelCount()
{
    // The count is stored before the event is raised, so whoever handles the event reads the new
    // value. A failed read raises no event.
    long error = updateReader.readInt32(internalChannelCount);
    if (error == 0)
        error = sendEvent(CString("update-internal-channel-count"), false);
    return error != 0 ? LUMO_ERROR_PASS(error, getFullName()) : 0;
}

long CAudioInterfaceClient::onUpdateGroupCount()
{
    // The same order as for the internal channel count: store first, then tell the editor.
    long error = updateReader.readInt32(groupCount);
    if (error == 0)
        error = sendEvent(CString("update-group-count"), false);
    return error != 0 ? LUMO_ERROR_PASS(error, getFullName()) : 0;
}

long CAudioInterfaceClient::onUpdateIOChannelCounts()
{
    // Read into locals so that the three counts change together. If the third read fails after 4
    // and 2 were read, the fields still hold the previous set.
    int inputs = 0, outputs = 0, sidechains = 0;
    long error = readFields(updateReader, inputs, outputs, sidechains);
    if (error == 0) {
        inputChannelCount = inputs;
        outputChannelCount = outputs;
        sidechainChannelCount = sidechains;
        error = sendEvent(CString("update-io-channel-counts"), false);
    }
    return error != 0 ? LUMO_ERROR_PASS(error, getFullName()) : 0;
}

long CAudioInterfaceClient::onUpdateSampleRate()
{
    int serial = 0;
    double rate = 0.0;
    // Serial and rate are both read before the serial is judged, so a dropped update has still
    // consumed its payload.
    long error = updateReader.readInt32(serial);
    if (error == 0)
        error = updateReader.readDouble(rate);
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    // An older rate that overtook a newer one on its way here is dropped.
    if (serial < lastSampleRateSerial)
        return 0;
    // An equal serial is accepted: with 5 stored, 4 is dropped, while 5 and 6 set the rate and
    // raise the event.
    lastSampleRateSerial = serial;
    sampleRate = rate;
    if (const long sendError = sendEvent(CString("update-sample-rate"), false))
        return LUMO_ERROR_PASS(sendError, getFullName());
    return 0;
}

long CAudioInterfaceClient::onImportChannelLabels()
{
    // The answer is a message of the same name without fields. If it cannot be sent, the event
    // still counts as handled.
    if (!canSend("import-channel-labels"))
        return 0;
    CParamInterfaceMessage message(CString("import-channel-labels"), getFullName());
    send(message);
    return 0;
}

// ---- Group names ----

CString CAudioInterfaceClient::getGroupName(int group) const
{
    // Widened: the last group's number is beyond int.
    const CString number = CString::itos(static_cast<long long>(group) + 1, 0, 10);
    if (groupNamesInfo.isEmpty())
        return number;
    // The names are the elements of the parameter's group 0: channel group 3 is element 3. The
    // first value of the element is the one converted.
    const CAudioParamConverter* converter = groupNamesInfo->getConverter(0);
    const int size = groupNamesStorage.getInfo().elementSize;
    const long long index = static_cast<long long>(group) * size;
    // A negative group holds no element anywhere: it falls through to the first default.
    const bool held = index >= 0;
    double value = 0.0;
    // The whole element must be present, not just its first value. With an element size of 2,
    // group 3 has index 6 and needs 8 values, that is 4 elements.
    if (held && groupNamesStorage.getGroupCount() > 0 &&
        static_cast<long long>(groupNamesStorage.getElementCount(0)) * size >= index + size)
        value = groupNamesStorage.getGroupValues(0)[index];
    else if (held && groupNamesStorage.getDefaultValueCount() >= index + size)
        value = groupNamesStorage.getDefaultValues()[index];
    else if (groupNamesStorage.getDefaultValueCount() > 0)
        value = groupNamesStorage.getDefaultValues()[0];
    else
        return number;
    // Without a converter the value cannot be turned into text, so the number stands in.
    if (converter == nullptr)
        return number;
    // The storage's data goes along because the value of a string parameter is a key into that
    // table.
    return converter->convertRealToString(*groupNamesInfo, 0, value, &groupNamesStorage.getData(), 0);
}

// A leading 0 says that the parameter has no description. Description and values are then dropped
// together, and group names become numbers again. Any other flag is followed by a description to
// load.
long CAudioInterfaceClient::CGroupNamesParamListener::onParamInfoChange(CInputStream& stream)
{
    int flag = 0;
    if (const long error = stream.readInt32(flag))
        return LUMO_ERROR_PASS(error, owner->getFullName());
    if (flag == 0) {
        owner->groupNamesInfo.reset();
        owner->groupNamesStorage.clear();
        return 0;
    }
    if (const long error = CAudioParamInfo::createAndLoad(owner->groupNamesInfo, stream))
        return LUMO_ERROR_PASS(error, owner->getFullName());
    return 0;
}

void CAudioInterfaceClient::CGroupNamesParamListener::onParamChange(const CAudioParamChangeData& change)
{
    // Values of another shape than the description's could not be read by element size and type,
    // so such a change is ignored, as is one that comes before a description.
    if (owner->groupNamesInfo.isEmpty() || !(change.storageInfo == owner->groupNamesInfo->storageInfo))
        return;
    owner->groupNamesStorage.setElements(change);
}

} // namespace lumo
