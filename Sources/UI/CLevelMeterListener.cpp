/*
 * Takes level records pushed by a visualisation exchange and turns them into per-slot and per-band
 * results that a parent object reads back. init must run first, because it finds the owner and
 * registers with the exchange; setListenerId then supplies the index without which results are
 * stored but not reported. A record passes the filters in onData, is written as linear values, is
 * stamped in two mirrored activity maps, and is then combined over the active entries before the
 * owner is called. The activity maps decide what counts as available, so stored numbers can
 * outlive their validity. The timer, a routing change and unfreezing lead to onClear, which resets
 * this shared state and tells the owner.
 */
#include "CLevelMeterListener.h"

#include "CAudioVizData.h"
#include "CConsole.h"
#include "CLevelMeterListenerOwner.h"
#include "CObjectLookup.h"
#include "CParamGroupSelector.h"
#include "CValueList.h"
#include "CVizExchange.h"
#include "ErrorCodes.h"
#include "UIClock.h"

#include <cmath>

LUMO_SOURCE_FILE("Sources/UI/CLevelMeterListener")

namespace lumo {

CObject* CLevelMeterListener::create()
{
    return new CLevelMeterListener;
}

// The event names are the link to listenObject and listen further down: "update-timer", for
// instance, is the target of the timer's "tick". Renaming one means changing both places.
void CLevelMeterListener::registerHandlers(CObjectHandlers& handlers)
{
    CObject::registerHandlers(handlers);
    handlers.regEvent(CString("audio-channels-list-update"), &_onAudioChannelsListUpdate);
    handlers.regEvent(CString("group-per-channel-list-update"), &_onGroupPerChannelListUpdate);
    handlers.regEvent(CString("update-timer"), &_onUpdateTimer);
}

// The cast is unchecked, so this handler may be registered only for objects of this class. The
// same holds for the two handlers below.
long CLevelMeterListener::_onAudioChannelsListUpdate(CObject* object)
{
    if (const long error = static_cast<CLevelMeterListener*>(object)->onAudioChannelsListUpdate())
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

long CLevelMeterListener::_onGroupPerChannelListUpdate(CObject* object)
{
    if (const long error = static_cast<CLevelMeterListener*>(object)->onGroupPerChannelListUpdate())
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

long CLevelMeterListener::_onUpdateTimer(CObject* object)
{
    if (const long error = static_cast<CLevelMeterListener*>(object)->onUpdateTimer())
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

CLevelMeterListener::~CLevelMeterListener()
{
    vizExchange.reset();
    groupSelector.reset();
    groupPerChannelList.reset();
}

// The absolute value makes -0.5 and 0.5 both read about -6.02 dB, and the tiny offset keeps the
// logarithm finite at zero.
double CLevelMeterListener::toDB(double linear)
{
    return 20.0 * std::log(std::fabs(linear) + 1e-20) / std::log(10.0);
}

double CLevelMeterListener::ownerValue(double linear) const
{
    return owner != nullptr && owner->getIsRawData() ? linear : toDB(linear);
}

long CLevelMeterListener::init()
{
    if (const long error = CObject::init())
        return LUMO_ERROR_PASS(error, getFullName());
    // The parent has to implement the owner interface; any other type makes init fail here, before
    // the exchange knows this listener.
    cptr<CObject*> parentObject;
    if (const long error = findObjectChecked(parentObject, CString("^")))
        return LUMO_ERROR_PASS(error, getFullName());
    owner = dynamic_cast<CLevelMeterListenerOwner*>(parentObject.get());
    if (owner == nullptr)
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CObject_findObjectChecked_CastError Incompatible type of object '%1' ('%2')",
                          CString("^"), parentObject->getFullName());
    groupSelector.bindByAttr(this, CString("group-selector"), CString(), this);
    floorValue = 0.0;
    isBandCountFixed = false;
    isIgnoreAllChannelMeters = getBoolAttribute(CString("is-ignore-all-channel-meters"));
    isRawMode = getBoolAttribute(CString("is-raw-mode"));
    initBandCount = getIntAttribute(CString("init-band-count"));
    vizName = getStringAttribute(CString("viz-name"));
    inactiveTimeout = getDoubleAttribute(CString("inactive-timeout"));
    if (vizName.isEmpty())
        return LUMO_ERROR(0, getFullName(), "@lumostr_CLevelMeterListener_init_NoVizName Visual object name is not defined.");
    vizExchange.bind(this, CString("ui.viz-exchange"), CString(), this, CString());
    // A missing exchange is not an error: init goes on, and the listener simply isn't registered
    // for records.
    if (CVizExchange* exchange = vizExchange.get())
        exchange->registerVizListener(this, vizName, -1, -1, -1);
    if (inactiveTimeout > MinTimeout) {
        CAttributeMap createAttrs;
        createAttrs[CString("interval")] = inactiveTimeout;
        CObject* timer = nullptr;
        if (const long error = createChild(timer, getStringAttribute(CString("interval-timer-tag")),
                                           CString("update-timer"), true, &createAttrs, nullptr)) {
            // createChild can fail after it has set the pointer, so the half-made timer is
            // released before the error goes up.
            if (timer != nullptr)
                timer->release();
            return LUMO_ERROR_PASS(error, getFullName());
        }
        inactivityTimer = timer;
        listenObject(timer->getFullName(), CString("tick"), CString("update-timer"));
    }
    return 0;
}

long CLevelMeterListener::initChilds()
{
    if (const long error = CObject::initChilds())
        return LUMO_ERROR_PASS(error, getFullName());
    groupPerChannelList.bind(this, CString(".group-per-channel-values"), CString(), this, CString());
    groupPerChannelList.listen(CString("values-changed"), CString("group-per-channel-list-update"));
    return 0;
}

// Unregistering comes first, under the same name used in init, so that the exchange no longer
// holds this listener while the base class tears it down. The timer was made as a child, so its
// pointer is only dropped here.
void CLevelMeterListener::performRelease()
{
    if (CVizExchange* exchange = vizExchange.get())
        exchange->unregisterVizListener(this, vizName);
    inactivityTimer = nullptr;
    CObject::performRelease();
}

void CLevelMeterListener::setListenerId(int id, CValueList* list)
{
    // The id must be set before onClear below, which returns without telling the owner while the
    // id is still negative.
    listenerId = id;
    if (list != nullptr) {
        // The list is kept as a plain pointer and read again for every accepted record, so it has
        // to outlive its use here.
        audioChannelsList = list;
        listenObject(list->getFullName(), CString("values-changed"), CString("audio-channels-list-update"));
    }
    if (audioChannelsList != nullptr || initBandCount > 0)
        onClear();
}

bool CLevelMeterListener::getSelectedGroup(int& group)
{
    // An unresolved selector means no group filter: every group passes.
    if (CParamGroupSelector* selector = groupSelector.get()) {
        group = selector->getGroupIndex();
        return true;
    }
    if (!isSelectorMissingLogged) {
        isSelectorMissingLogged = true;
        CConsole::log(getFullName(), "Channel-group selector '%s' not found: records of every group are taken.",
                      groupSelector.getObjectName().getASCIIPtr());
    }
    group = -1;
    return false;
}

// Filters run from cheap to specific: frozen state, source name and record type, then group, then
// band. A rejected record changes no stored level and triggers no export.
void CLevelMeterListener::onData(const CString& name, CAudioVizData* data)
{
    if (isFrozen || name != vizName || data == nullptr || data->type != CAudioVizData::TypeMeter)
        return;
    const auto* record = dynamic_cast<const CAudioVizDataMeter*>(data);
    if (record == nullptr || owner == nullptr)
        return;
    // A record of another group still passes when the owner shows all channels, unless this
    // listener is set to ignore that option. Without a selector the group test is skipped.
    int group = -1;
    if (getSelectedGroup(group) && group != record->group &&
        (isIgnoreAllChannelMeters || !owner->getIsShowAllChannels()))
        return;
    int band = record->band;
    // In single-band mode the accepted band is stored as band 0. With acceptSingleBand 3, a record
    // of band 3 lands in band 0 and one of band 2 is dropped.
    if (owner->acceptSingleBand >= 0) {
        if (band != owner->acceptSingleBand)
            return;
        band = 0;
    }
    if (band < 0 || record->channel < 0)
        return;
    int slots = 0;
    CString key;
    if (audioChannelsList != nullptr) {
        slots = audioChannelsList->getValues(true).getCount();
        // Channel 2 gives 67 + 2 = 69, the key "E", and the record goes to the first slot whose
        // list value is "E". A key that is not in the list leaves the record unused.
        const char keyText[2] = {static_cast<char>(67 + record->channel), 0};
        // Without a routing list the slot count only grows here: with 2 slots, a record of channel
        // 5 makes it 6.
        key = CString(keyText);
    } else
        slots = std::max(getChannelCount(), record->channel + 1);
    // Resizing before the loop gives every index below slots an entry in the per-slot arrays.
    setChannelCount(slots);

    bool changed = false;
    for (int i = 0; i < slots; ++i) {
        if (audioChannelsList != nullptr) {
            if (audioChannelsList->getValues(true)[i] != key)
                continue;
        } else if (i != record->channel)
            continue;
        // Raw mode hands the record straight on: nothing is stored, combined or exported, and no
        // activity is stamped.
        if (isRawMode) {
            owner->handleNewValueRaw(listenerId, i, record->time, record->level, record->peak);
            return;
        }
        // Both arrays grow in step, and setChannelCount relies on their equal lengths. Zeros
        // padded in for skipped bands do not distort a combination, since calcChannelCombo takes
        // active bands only.
        for (CStructArray<CArray<double, 32>, 32>* arrays : {&channelBandPeaks, &channelBandLevels})
            while ((*arrays)[i].getCount() <= band)
                (*arrays)[i].add(0.0);
        // A band beyond a fixed count is skipped with changed still false, so it causes no export.
        // Otherwise the count grows, which must happen before the stamping below because
        // setBandCount deactivates the bands it adds.
        if (band >= getBandCount()) {
            if (isBandCountFixed)
                continue;
            setBandCount(band + 1, false);
        }
        channelBandPeaks[i][band] = record->peak;
        channelBandLevels[i][band] = record->level;
        updateBand(band);
        // Both maps get the same time, and they are stamped before combining; otherwise the first
        // record of a band would not count as available in its own result.
        const double now = uiClockSeconds();
        bandActivity[band][i] = CActivityMap::CActivityMapItem{true, now};
        channelActivity[i][band] = CActivityMap::CActivityMapItem{true, now};
        // Bands are combined as linear values and converted afterwards: a sum of 0.25 and 0.25 is
        // 0.5, about -6.02 dB. Both results must succeed before either is stored.
        double peak = 0.0, rms = 0.0;
        if (calcChannelCombo(i, true, peak) && calcChannelCombo(i, false, rms)) {
            channelPeaks[i] = ownerValue(peak);
            channelLevels[i] = ownerValue(rms);
            if (listenerId >= 0)
                owner->handleNewValue(listenerId, i, record->time);
        }
        changed = true;
        break;
    }
    if (changed && listenerId >= 0) {
        exportBandValues(record->time, false);
        exportLogged();
    }
}

// The callers return nothing, so an export error can't be passed up. They must have checked owner
// already, as it is used here without a test.
void CLevelMeterListener::exportLogged()
{
    if (const long error = owner->exportValues())
        echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
}

void CLevelMeterListener::exportBandValues(double time, bool isClearing)
{
    // Band index -1 stands for all bands of this listener.
    if (isClearing) {
        if (listenerId >= 0)
            owner->handleNewBandValue(listenerId, -1, time);
        return;
    }
    // Only bands marked by updateBand are recombined. The mark is removed once the level was
    // computed; a band that is unavailable now keeps it and is tried again at the next export.
    for (int b = 0; b < bandChanged.getCount() && b < getBandCount(); ++b) {
        if (!bandChanged[b])
            continue;
        double v = 0.0;
        if (calcBandCombo(b, false, v)) {
            bandLevels[b] = v;
            bandChanged[b] = false;
            if (listenerId >= 0)
                owner->handleNewBandValue(listenerId, b, time);
        }
        double p = 0.0;
        if (calcBandCombo(b, true, p))
            bandPeaks[b] = p;
    }
}

// Does nothing while frozen, so the held picture stays. The slot count is taken from the routing
// list when there is one and is otherwise kept, while the bands return to the preset count.
void CLevelMeterListener::onClear()
{
    if (isFrozen || owner == nullptr)
        return;
    isBandCountFixed = false;
    bandActivity.clear();
    channelActivity.clear();
    if (audioChannelsList != nullptr)
        setChannelCount(audioChannelsList->getValues(true).getCount());
    setBandCount(initBandCount, false);
    clearBands();
    for (int c = 0; c < getChannelCount(); ++c)
        channelActivity.deactivate(c);
    if (listenerId < 0)
        return;
    if (isRawMode) {
        // Slot -1 addresses the listener as a whole. Raw owners get just this one call, with no
        // band clearing and no export.
        owner->handleNewValueRaw(listenerId, -1, 0.0, 0.0, 0.0);
        return;
    }
    // The export comes last, so that the texts are built after the owner has seen both clearing
    // calls.
    owner->handleNewValue(listenerId, -1, 0.0);
    exportBandValues(-1.0, true);
    exportLogged();
}

long CLevelMeterListener::onUpdateTimer()
{
    if (inactiveTimeout < MinTimeout || owner == nullptr)
        return 0;
    // Silence counts as inactivity only while the exchange is running; when it is stopped, the
    // last values stay.
    CVizExchange* exchange = vizExchange.get();
    if (exchange == nullptr || !exchange->getIsRunning())
        return 0;
    const double now = uiClockSeconds();
    // checkTimeout is true only in the tick where an entry expires, so the clearing happens once
    // and not at every tick. It must run before getActiveCount, which reads the flags it changes.
    if (bandActivity.checkTimeout(inactiveTimeout, now) && bandActivity.getActiveCount(&channelActivity) == 0) {
        exportBandValues(-1.0, true);
        if (listenerId >= 0)
            if (const long error = owner->exportValues())
                return LUMO_ERROR_PASS(error, getFullName());
    }
    if (channelActivity.checkTimeout(inactiveTimeout, now) && channelActivity.getActiveCount(&bandActivity) == 0)
        onClear();
    return 0;
}

// After a routing change a slot may stand for a different channel, so its old values can't be
// kept.
long CLevelMeterListener::onAudioChannelsListUpdate()
{
    onClear();
    return 0;
}

long CLevelMeterListener::onGroupPerChannelListUpdate()
{
    CValueList* list = groupPerChannelList.get();
    if (list == nullptr || owner == nullptr)
        return 0;
    groupPerChannel.clear();
    const CValueList::Strings& values = list->getValues(true);
    for (int i = 0; i < values.getCount(); ++i) {
        bool ok = false;
        const int group = values[i].stoi(&ok);
        // An entry that isn't a number becomes -1 and still takes its place, which keeps the
        // indices aligned with the slots.
        groupPerChannel.add(ok ? group : -1);
    }
    owner->handleGroupPerChannelUpdate();
    // This mirrors the group test in onData: where records of every group are accepted, no slot is
    // deactivated for its group.
    if (!isIgnoreAllChannelMeters && owner->getIsShowAllChannels())
        return 0;
    int selected = -1;
    if (!getSelectedGroup(selected))
        return 0;
    bool any = false;
    for (int c = 0; c < groupPerChannel.getCount(); ++c) {
        if (groupPerChannel[c] == selected)
            continue;
        // Availability has to be read before deactivate wipes it; it decides whether the owner is
        // told at all. Clearing channelActivity alone is enough here, because band lookups check
        // it as the other map.
        any = any || channelActivity.isAvailable(c, nullptr, -1);
        channelActivity.deactivate(c);
    }
    if (any && listenerId >= 0)
        owner->handleNewBandValue(listenerId, -1, 0.0);
    return 0;
}

bool CLevelMeterListener::setChannelCount(int n)
{
    if (n < 0)
        n = 0;
    if (channelPeaks.getCount() == n && channelLevels.getCount() == n)
        return false;
    const int old = channelLevels.getCount();
    channelPeaks.setItemCount(n);
    channelLevels.setItemCount(n);
    channelBandPeaks.setItemCount(n);
    channelBandLevels.setItemCount(n);
    // With a multiband display, a new slot count zeroes the stored band values and marks those
    // bands for recombination.
    if (owner != nullptr && owner->getIsMultibandDisplay()) {
        for (int c = 0; c < n; ++c)
            for (int j = 0; j < channelBandLevels[c].getCount(); ++j) {
                channelBandLevels[c][j] = 0.0;
                channelBandPeaks[c][j] = 0.0;
                updateBand(j);
            }
    }
    const double floorDB = toDB(floorValue);
    // Only added slots get the floor: going from 2 to 6 fills slots 2 to 5 and leaves 0 and 1 as
    // they were. The owner is called afterwards, when the arrays already have their new size.
    for (int c = old; c < n; ++c) {
        channelPeaks[c] = floorDB;
        channelLevels[c] = floorDB;
    }
    if (owner != nullptr) {
        owner->isLayoutChanged = true;
        owner->handleChannelCount(listenerId);
    }
    return true;
}

void CLevelMeterListener::setBandCount(int count, bool fix)
{
    if (count < 0)
        count = 0;
    const int old = getBandCount();
    bandLevels.setItemCount(count);
    bandPeaks.setItemCount(count);
    for (int b = old; b < count; ++b) {
        bandLevels[b] = floorValue;
        bandPeaks[b] = floorValue;
        // A band that was removed and comes back can still have old entries in the map, so they
        // are switched off here.
        bandActivity.deactivate(b);
    }
    // updateBand can make bandChanged longer than the band arrays, so its old length is taken
    // separately.
    const int oldChanged = bandChanged.getCount();
    bandChanged.setItemCount(count);
    for (int b = oldChanged; b < count; ++b)
        bandChanged[b] = true;
    // Storing the count as the preset makes later clears return to this size.
    if (fix)
        initBandCount = count;
    if (owner != nullptr)
        owner->isLayoutChanged = true;
    if (fix) {
        clearBands();
        isBandCountFixed = true;
    }
}

void CLevelMeterListener::clearBands()
{
    for (int b = 0; b < getBandCount(); ++b) {
        bandLevels[b] = floorValue;
        bandPeaks[b] = floorValue;
        if (b < bandChanged.getCount())
            bandChanged[b] = false;
        bandActivity.deactivate(b);
    }
    // The inner arrays are emptied, not zeroed, and onData pads them again on demand. The combined
    // channelPeaks and channelLevels are left alone; their validity comes from the activity maps.
    for (int c = 0; c < channelBandLevels.getCount(); ++c) {
        channelBandLevels[c].clear();
        channelBandPeaks[c].clear();
    }
}

void CLevelMeterListener::updateBand(int band)
{
    if (band < 0)
        return;
    while (bandChanged.getCount() <= band)
        bandChanged.add(true);
    bandChanged[band] = true;
}

void CLevelMeterListener::setIsFrozen(bool frozen)
{
    if (frozen == isFrozen)
        return;
    // The flag must change before onClear, which would otherwise return at its frozen test.
    isFrozen = frozen;
    if (!frozen)
        onClear();
}

bool CLevelMeterListener::getChannelValue(int slot, bool isPeak, CLevelDB& out) const
{
    if (slot < 0 || slot >= getChannelCount() || slot >= channelPeaks.getCount()) {
        out = toDB(floorValue);
        return false;
    }
    // For an inactive slot this still hands out the last stored value, so callers must look at the
    // result before using it.
    out = isPeak ? channelPeaks[slot] : channelLevels[slot];
    return channelActivity.isAvailable(slot, &bandActivity, -1);
}

bool CLevelMeterListener::getBandValueDB(int band, CLevelDB& out) const
{
    if (band < 0 || band >= getBandCount()) {
        out = toDB(0.0);
        return false;
    }
    const double v = bandLevels[band];
    out = owner != nullptr && owner->getIsRawData() ? v : toDB(v);
    return bandActivity.isAvailable(band, &channelActivity, -1);
}

// The mean is taken over the stored values, which are normally decibels: -10 and -20 give -15, not
// the level of the averaged amplitudes.
CLevelDB CLevelMeterListener::getAverageChannelValue(bool isPeak, int mode) const
{
    double sum = 0.0;
    double best = mode > 0 ? FloorDB : -FloorDB;
    int count = 0;
    for (int s = 0; s < getChannelCount(); ++s) {
        CLevelDB v = FloorDB;
        if (!getChannelValue(s, isPeak, v))
            continue;
        ++count;
        sum += v;
        best = mode > 0 ? std::max(best, v) : std::min(best, v);
    }
    if (count == 0)
        return FloorDB;
    return mode == 0 ? sum / count : best;
}

// For 0.3 and 0.4 the sum is 0.7, the average 0.35, the maximum 0.4, the minimum 0.3 and the RMS
// sqrt(0.25 / 2), about 0.354. An unknown mode gives 0 and still returns true.
bool CLevelMeterListener::calcCombo(const CArray<double, 32>& values, double& out, int mode) const
{
    if (values.isEmpty()) {
        out = floorValue;
        return false;
    }
    double r = 0.0;
    switch (mode) {
    case CLevelMeterListenerOwner::ComboSum:
    case CLevelMeterListenerOwner::ComboAvg:
        for (double v : values)
            r += v;
        if (mode == CLevelMeterListenerOwner::ComboAvg)
            r /= values.getCount();
        break;
    case CLevelMeterListenerOwner::ComboMax:
        r = -1e8;
        for (double v : values)
            r = std::max(r, v);
        break;
    case CLevelMeterListenerOwner::ComboMin:
        r = 1e8;
        for (double v : values)
            r = std::min(r, v);
        break;
    case CLevelMeterListenerOwner::ComboRms:
        for (double v : values)
            r += v * v;
        r = std::sqrt(r / values.getCount());
        break;
    default:
        break;
    }
    out = r;
    return true;
}

bool CLevelMeterListener::calcChannelCombo(int slot, bool isPeak, double& out) const
{
    // The availability test also guards the index: a negative slot has no entry in the map and
    // leaves here before any array is read.
    if (owner == nullptr || !channelActivity.isAvailable(slot, &bandActivity, -1) || slot >= channelBandLevels.getCount()) {
        out = floorValue;
        return false;
    }
    const CArray<double, 32>& source = isPeak ? channelBandPeaks[slot] : channelBandLevels[slot];
    CArray<double, 32> values;
    // Passing the slot as inner key asks whether this band is active for this very slot, not just
    // for some other one.
    for (int b = 0; b < source.getCount(); ++b)
        if (bandActivity.isAvailable(b, &channelActivity, slot))
            values.add(source[b]);
    return calcCombo(values, out, isPeak ? owner->comboModePeak : owner->comboMode);
}

bool CLevelMeterListener::calcBandCombo(int band, bool isPeak, double& out) const
{
    if (owner == nullptr || !bandActivity.isAvailable(band, &channelActivity, -1)) {
        out = floorValue;
        return false;
    }
    CArray<double, 32> values;
    for (int c = 0; c < channelBandLevels.getCount(); ++c) {
        const CArray<double, 32>& source = isPeak ? channelBandPeaks[c] : channelBandLevels[c];
        // Slots can hold different numbers of bands, since each array grows only as its own
        // records arrive, hence the length test before reading.
        if (band < source.getCount() && channelActivity.isAvailable(c, &bandActivity, band))
            values.add(source[band]);
    }
    return calcCombo(values, out, isPeak ? owner->comboModePeak : owner->comboMode);
}

bool CLevelMeterListener::CActivityMap::checkTimeout(double timeout, double now)
{
    bool any = false;
    for (auto outer = items.begin(); outer != items.end(); ++outer)
        for (auto inner = outer.value().begin(); inner != outer.value().end(); ++inner) {
            CActivityMapItem& item = inner.value();
            // The comparison is strict: with a timeout of 2 s and a record at 10.0, the entry is
            // still active at 12.0 and expires at 12.5.
            if (item.isActive && now - item.time > timeout) {
                item.isActive = false;
                any = true;
            }
        }
    return any;
}

void CLevelMeterListener::CActivityMap::deactivate(int key)
{
    // The lookup does not add a missing key, unlike the map's operator[], so deactivating an
    // unknown band or slot leaves the map unchanged.
    CInner* inner = CObject::valueOf(items, key);
    if (inner == nullptr)
        return;
    for (auto it = inner->begin(); it != inner->end(); ++it)
        it.value() = CActivityMapItem{false, 0.0};
}

// A key with several active inner entries counts once, and one whose active partners are all
// unavailable in the other map does not count.
int CLevelMeterListener::CActivityMap::getActiveCount(const CActivityMap* other) const
{
    int count = 0;
    for (auto it = items.begin(); it != items.end(); ++it)
        if (isAvailable(it.key(), other, -1))
            ++count;
    return count;
}

} // namespace lumo
