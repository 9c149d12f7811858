/*
 * Carries visualisation records from the audio interface client to registered displays. Setting
 * the frame rate creates or retunes a timer, whose ticks count idle time per registration and
 * request more data. A reply first releases held records that have come due, then delivers or
 * holds its own; both routes end in the same filter step. The listeners map serves idle clearing
 * and filtering alike, while heldData and heldCounts must change together because the cap per
 * source relies on the counts.
 */
#include "CVizExchange.h"

#include "CInputStream.h"
#include "ErrorCodes.h"

#include <cmath>

LUMO_SOURCE_FILE("Sources/UI/CVizExchange")

namespace lumo {

CObject* CVizExchange::create()
{
    return new CVizExchange;
}

void CVizExchange::registerHandlers(CObjectHandlers& handlers)
{
    CObject::registerHandlers(handlers);
    handlers.regAttribute("fps", &_attrFPS);
    handlers.regEvent("on-timer", &_onTimer);
}

long CVizExchange::_attrFPS(CObject* object, CAttribute& attr)
{
    if (const long error = static_cast<CVizExchange*>(object)->attrFPS(attr))
        return LUMO_ERROR_PASS(error, object->getFullName());
    return 0;
}

long CVizExchange::_onTimer(CObject* object)
{
    if (const long error = static_cast<CVizExchange*>(object)->onTimer())
        return LUMO_ERROR_PASS(error, object->getFullName());
    return 0;
}

CVizExchange::~CVizExchange() = default;

long CVizExchange::init()
{
    if (const long error = CObject::init())
        return LUMO_ERROR_PASS(error, getFullName());
    interfaceClient.bindRequired(this, CString(), CString(), this, CString("interface-client"));
    isRunning = true;
    if (CAudioInterfaceClient* client = interfaceClient.get()) {
        client->setVizProcessor(this);
        client->requestExportSlotNames();
    }
    return 0;
}

void CVizExchange::releaseListeners()
{
    // The processor is reset only if it is still this exchange, so another one that has taken over
    // the client keeps its place.
    if (CAudioInterfaceClient* client = interfaceClient.get())
        if (client->getVizProcessor() == this)
            client->setVizProcessor(nullptr);
    unregisterAllListeners();
    CObject::releaseListeners();
}

// Derives the tick rate and the idle limit together: 0.5 seconds at 40 fps give 20 ticks, and even
// the smallest values, 0.01 x 0.001, round up to 1. The timeout is read here and not when it
// changes, so a new "inactive-timeout" takes effect with the next "fps".
long CVizExchange::attrFPS(CAttribute& attr)
{
    static const CString Fps("fps");
    const double wanted = attr.getDouble(DefaultFps);
    // Both bounds keep the idle limit, timeout x fps, far inside an int.
    fps = !std::isfinite(wanted) ? DefaultFps : wanted < MinFps ? MinFps : wanted > MaxFps ? MaxFps : wanted;
    double timeout = 0.0;
    if (findAttribute(CString("inactive-timeout")) != nullptr)
        timeout = getDoubleAttribute(CString("inactive-timeout"));
    if (!std::isfinite(timeout) || timeout < MinTimeout)
        timeout = DefaultTimeout;
    else if (timeout > MaxTimeout)
        timeout = MaxTimeout;
    // The attribute text's decimal conversion may land a hair above the product, which would
    // round a whole 0.6 x 40 up to 25.
    idleTickLimit = static_cast<int32_t>(std::ceil(timeout * fps - 1e-9));
    if (timer != nullptr)
        return timer->setAttribute(Fps, fps, true);
    CAttributeMap createAttrs;
    createAttrs[Fps] = fps;
    CObject* child = nullptr;
    const long error =
        createChild(child, getStringAttribute(CString("timer-tag")), CString("timer"), false, &createAttrs, nullptr);
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    timer = child;
    listenObject(timer->getFullName(), CString("tick"), CString("on-timer"));
    return 0;
}

// With a limit of 20, twenty ticks without data raise the count to 20 and the twenty-first calls
// onClear. isCleared then blocks further calls until spreadVizData delivers a record and resets
// both fields.
long CVizExchange::onTimer()
{
    if (isRunning)
        for (auto source = listeners.begin(); source != listeners.end(); ++source)
            for (auto it = source.value().begin(); it != source.value().end(); ++it) {
                CListener& registration = it.value();
                if (registration.idleTicks < idleTickLimit)
                    ++registration.idleTicks;
                // At or past the limit: the limit may have been lowered below the count.
                else if (!registration.isCleared) {
                    registration.isCleared = true;
                    it.key()->onClear();
                }
            }
    // The request goes out while stopped as well; isRunning suspends just the idle clearing.
    if (CAudioInterfaceClient* client = interfaceClient.get())
        client->requestVizData(fps);
    return 0;
}

void CVizExchange::startViz()
{
    isRunning = true;
}

void CVizExchange::stopViz()
{
    isRunning = false;
}

void CVizExchange::clearViz()
{
    // Held records go too, since a later reply would otherwise release them to displays that have
    // just been cleared.
    heldData.clear();
    heldCounts.clear();
    for (auto source = listeners.begin(); source != listeners.end(); ++source)
        for (auto it = source.value().begin(); it != source.value().end(); ++it) {
            it.value().isCleared = true;
            it.key()->onClear();
        }
}

// Reads the reply's time, then blocks of a record count, a source name and that many records,
// until a count of 0 ends the reply. After a read error, records already handed over stay
// delivered.
long CVizExchange::onVizData(CInputStream& stream)
{
    double now = 0.0;
    if (const long error = stream.readDouble(now))
        return LUMO_ERROR_PASS(error, getFullName());
    releaseHeld(now);
    for (;;) {
        int count = 0;
        if (const long error = stream.readInt32(count))
            return LUMO_ERROR_PASS(error, getFullName());
        if (count == 0)
            return 0;
        CString name;
        if (const long error = stream.readString(name))
            return LUMO_ERROR_PASS(error, getFullName());
        for (int i = 0; i < count; ++i) {
            CPtrKeeper<CAudioVizData*> record;
            if (const long error = CAudioVizData::createAndLoad(stream, record))
                return LUMO_ERROR_PASS(error, getFullName());
            if (record.isEmpty())
                continue;
            // A record stamped exactly at the reply's time counts as due; one stamped later waits.
            if (now >= record->time)
                spreadVizData(name, record);
            else
                hold(name, record);
        }
    }
}

// Takes ownership of the record and files it under its time, where records of several sources may
// share one entry. At 1024 held records the source first loses the one with the earliest time, so
// the count goes to 1023 and back to 1024.
void CVizExchange::hold(const CString& name, CPtrKeeper<CAudioVizData*>& record)
{
    int& held = heldCounts[name];
    // A source whose records stay ahead of the engine's time keeps only its newest.
    if (held >= MaxHeldRecords) {
        for (auto it = heldData.begin(); it != heldData.end(); ++it) {
            auto& items = it.value();
            int found = -1;
            for (int i = 0; i < items.getCount() && found < 0; ++i)
                if (items[i].name == name)
                    found = i;
            if (found < 0)
                continue;
            items.erase(found);
            if (items.getCount() == 0)
                heldData.erase(it);
            // Leaving the loop here also avoids using the iterator after its entry was erased.
            break;
        }
        --held;
    }
    CHoldDataItem& item = heldData[record->time].add();
    item.name = name;
    // detach gives the record away, so its time had to be read before this.
    item.data = record.detach();
    ++held;
}

// Relies on the map being sorted by time: with records at 1.0, 1.5 and 2.0 and now at 1.5, the
// first two entries go out and the loop stops at 2.0.
void CVizExchange::releaseHeld(double now)
{
    while (heldData.getCount() > 0) {
        auto first = heldData.begin();
        if (first.key() > now)
            return;
        auto& items = first.value();
        for (int i = 0; i < items.getCount(); ++i) {
            if (auto* count = heldCounts.findNode(items[i].name))
                if (--count->value <= 0)
                    heldCounts.erase(items[i].name);
            spreadVizData(items[i].name, items[i].data);
        }
        heldData.erase(first);
    }
}

// The export slot must match exactly. A registered group of -1 accepts every group, and groups are
// compared only for records whose export slot is below 0; a channel of -1 on either side matches.
// A registration with slot -1, group 2, channel 0 gets a record of group 2, channel -1, but not
// one of group 3.
void CVizExchange::spreadVizData(const CString& name, CAudioVizData* record)
{
    auto* source = listeners.findNode(name);
    if (source == nullptr)
        return;
    for (auto it = source->value.begin(); it != source->value.end(); ++it) {
        CListener& registration = it.value();
        if (record->exportSlot != registration.exportSlot)
            continue;
        if (registration.group != -1 && registration.group != record->group && record->exportSlot < 0)
            continue;
        if (registration.channel != -1 && registration.channel != record->channel && record->channel != -1)
            continue;
        registration.idleTicks = 0;
        registration.isCleared = false;
        it.key()->onData(name, record);
    }
}

// Replaces the whole list, so slots absent from the new one lose their names; a slot sent twice
// keeps the last name. The event follows the complete list, so its handlers can read the new
// names.
long CVizExchange::onExportSlotNames(CInputStream& stream)
{
    int count = 0;
    if (const long error = stream.readInt32(count))
        return LUMO_ERROR_PASS(error, getFullName());
    exportSlotNames.clear();
    for (int i = 0; i < count; ++i) {
        int slot = 0;
        CString name;
        long error = stream.readInt32(slot);
        if (error == 0)
            error = stream.readString(name);
        if (error != 0)
            return LUMO_ERROR_PASS(error, getFullName());
        exportSlotNames[slot] = name;
    }
    if (const long error = sendEvent(CString("export-slot-names-changed"), false))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// A listener may register under several names, but to change its filters for one name it must
// unregister first. The client's listen id is kept because unlistenViz needs it later.
void CVizExchange::registerVizListener(CVizListener* listener, const CString& name, int exportSlot, int group,
                                       int channel)
{
    CAudioInterfaceClient* client = interfaceClient.get();
    if (client == nullptr)
        return;
    if (const auto* source = listeners.findNode(name))
        if (source->value.findNode(listener) != nullptr)
            return;
    const int listenId = client->listenViz(exportSlot, name);
    CListener& registration = listeners[name][listener];
    registration.listenId = listenId;
    registration.exportSlot = exportSlot;
    registration.group = group;
    registration.channel = channel;
    registration.idleTicks = 0;
    // Starts as cleared, so a display that has received nothing yet gets no onClear from the
    // timer.
    registration.isCleared = true;
}

void CVizExchange::unregisterVizListener(CVizListener* listener, const CString& name)
{
    auto* source = listeners.findNode(name);
    if (source == nullptr)
        return;
    const auto* registration = source->value.findNode(listener);
    if (registration == nullptr)
        return;
    // The id is used before the entry that holds it is erased; without a client the entry goes all
    // the same.
    if (CAudioInterfaceClient* client = interfaceClient.get())
        client->unlistenViz(registration->value.listenId);
    source->value.erase(listener);
    if (source->value.getCount() == 0)
        listeners.erase(name);
}

void CVizExchange::unregisterAllListeners()
{
    CAudioInterfaceClient* client = interfaceClient.get();
    if (client == nullptr)
        return;
    for (auto source = listeners.begin(); source != listeners.end(); ++source)
        for (auto it = source.value().begin(); it != source.value().end(); ++it)
            client->unlistenViz(it.value().listenId);
}

CString CVizExchange::getExportSlotName(int slot) const
{
    const auto* node = exportSlotNames.findNode(slot);
    return node != nullptr ? node->value : CString();
}

int CVizExchange::getHeldCount() const
{
    int count = 0;
    for (auto it = heldData.begin(); it != heldData.end(); ++it)
        count += it.value().getCount();
    return count;
}

// The pointer refers to the map's own entry, so it must not be kept beyond the registration's
// removal.
const CVizExchange::CListener* CVizExchange::findRegistration(CVizListener* listener, const CString& name) const
{
    const auto* source = listeners.findNode(name);
    const auto* node = source != nullptr ? source->value.findNode(listener) : nullptr;
    return node != nullptr ? &node->value : nullptr;
}

} // namespace lumo
