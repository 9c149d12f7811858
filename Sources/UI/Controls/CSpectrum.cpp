/*
 * Collects spectrum frames per channel and draws them as one polyline. Live frames enter through
 * onData, are copied into the builder's channel records and only mark the curve for rebuilding;
 * prepareDraw does the building and copies the points, which draw then reads. A static view takes
 * no live frames and is filled through getStaticSpectrumData instead. The channel records, their
 * enabled flags and their arrival times are parallel lists sharing one index, so they are resized
 * only together, in setChannelCount. Freezing holds the picture by rejecting frames and postponing
 * clears.
 */
#include "CSpectrum.h"

#include "CButton.h"
#include "CIntervalTimer.h"
#include "CUIParam.h"
#include "CViewColors.h"
#include "ViewHandlers.h"

#include <algorithm>
#include <cmath>

LUMO_SOURCE_FILE("Sources/UI/Controls/CSpectrum")

namespace lumo {

CObject* CSpectrum::create()
{
    return new CSpectrum;
}

void CSpectrum::registerHandlers(CObjectHandlers& handlers)
{
    using Forward = viewhandlers::Forwarders<LUMO_SOURCE_FILE_NAME>;
    CView::registerHandlers(handlers);
    handlers.regAttribute(CString("color-index"), &Forward::attr<CSpectrum, &CSpectrum::attrColorIndex>);
    handlers.regAttribute(CString("gain-shift"), &Forward::attr<CSpectrum, &CSpectrum::attrGainShift>);
    handlers.regEvent(CString("audio-channel-list-update"), &Forward::plain<CSpectrum, &CSpectrum::onAudioChannelListUpdate>);
    handlers.regEvent(CString("audio-channel-names-update"), &Forward::plain<CSpectrum, &CSpectrum::onAudioChannelNamesUpdate>);
    handlers.regEvent(CString("audio-group-name-update"), &Forward::plain<CSpectrum, &CSpectrum::onAudioGroupNameUpdate>);
    handlers.regEvent(CString("freeze"), &Forward::params<CSpectrum, &CSpectrum::onFreeze>);
    handlers.regEvent(CString("group-change"), &Forward::plain<CSpectrum, &CSpectrum::onGroupChange>);
    handlers.regEvent(CString("min-max-update"), &Forward::plain<CSpectrum, &CSpectrum::onMinMaxUpdate>);
    handlers.regEvent(CString("min-max-freq-update"), &Forward::plain<CSpectrum, &CSpectrum::onMinMaxFreqUpdate>);
    handlers.regEvent(CString("update-timer"), &Forward::plain<CSpectrum, &CSpectrum::onUpdateTimer>);
}

CSpectrum::CSpectrum() = default;

CSpectrum::~CSpectrum()
{
    audioChannelList.reset();
    audioChannelNames.reset();
    audioGroupName.reset();
    colorSwatch.reset();
    levelRange.reset();
    freqRange.reset();
    groupSelector.reset();
    vizExchange.reset();
}

long CSpectrum::init()
{
    if (long error = CView::init())
        return LUMO_ERROR_PASS(error, getFullName());
    isClearPending = false;
    isFilledDisplay = false;
    isFrozen = false;
    isStatic = getBoolAttribute(CString("is-static"));
    isStaticFilledDisplay = false;
    // With both flags set, the first prepareDraw checks the area and builds even if no data has
    // arrived.
    isAreaCheckPending = true;
    isRebuildPending = true;
    // updateParamState drops a slope or smoothing value while there is no builder, so it is added
    // before the parameter children are created below.
    builders.add() = new CSpectrumBuilder;

    colorSwatch.bindRequired(this, CString(), CString(), nullptr, CString("color-swatch"));
    groupSelector.bindRequired(this, CString(), CString(), nullptr, CString("group-selector"));
    groupSelector.listen(CString("group-change"), CString("group-change"));

    vizName = getStringAttribute(CString("viz-name"));
    // The two kinds exclude each other: a live view has to name its source, and a static one may
    // not, because it never listens to the exchange.
    if (isStatic && !vizName.isEmpty())
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CSpectrum_init_StaticVizName Visual object name is defined for static spectrum.");
    if (!isStatic && vizName.isEmpty())
        return LUMO_ERROR(0, getFullName(), "@lumostr_CSpectrum_init_NoVizName Visual object name is not defined.");
    // The slot selects the filter in onData: -1 accepts frames of the selected group, 0 or more
    // accepts frames of that export slot, and lower values accept none.
    exportSlot = getIntAttribute(CString("export-slot"));
    exportGroup = getIntAttribute(CString("export-group"));

    if (!isStatic) {
        vizExchange.bindRequired(this, CString("ui.viz-exchange"), CString(), nullptr, CString());
        if (CVizExchange* exchange = vizExchange.get()) {
            exchange->registerVizListener(this, vizName, exportSlot, exportGroup, -1);
            // Remembered so that performRelease unregisters only what was really registered.
            isListening = true;
        }
        inactiveTimeout = getDoubleAttribute(CString("inactive-timeout"));
        // With a shorter or absent timeout there is no timer, and channels stay visible until
        // something clears them.
        if (inactiveTimeout > MinInactiveTimeout) {
            CAttributeMap timerAttrs;
            timerAttrs[CString("interval")] = inactiveTimeout;
            if (long error = createChild(updateTimer, getStringAttribute(CString("interval-timer-tag")),
                                         CString("update-timer"), false, &timerAttrs, nullptr))
                return LUMO_ERROR_PASS(error, getFullName());
            listenObject(updateTimer->getFullName(), CString("tick"), CString("update-timer"));
        }
    }

    const CString& selectorPath = getStringAttribute(CString("group-selector"));
    const CString& slopeBridge = getStringAttribute(CString("slope-bridge"));
    // Without a bridge no child is made and the builder keeps its own slope. The child's name
    // matters: registerParam recognises the parameter by it. It gets the same group selector path
    // as the view's attribute, so both follow one selection.
    if (!slopeBridge.isEmpty()) {
        CAttributeMap attrs;
        attrs[CString("bridge")] = slopeBridge;
        attrs[CString("group-selector")] = selectorPath;
        CObject* param = nullptr;
        if (long error = createChild(param, getStringAttribute(CString("ui-param-tag")), CString("ui-param-slope"), false,
                                     &attrs, nullptr))
            return LUMO_ERROR_PASS(error, getFullName());
    }
    const CString& smoothingBridge = getStringAttribute(CString("smoothing-bridge"));
    if (!smoothingBridge.isEmpty()) {
        CAttributeMap attrs;
        attrs[CString("bridge")] = smoothingBridge;
        attrs[CString("group-selector")] = selectorPath;
        CObject* param = nullptr;
        if (long error = createChild(param, CString("ui:ui-param"), CString("ui-param-smoothing"), false, &attrs, nullptr))
            return LUMO_ERROR_PASS(error, getFullName());
    }
    return 0;
}

long CSpectrum::initChilds()
{
    if (long error = CView::initChilds())
        return LUMO_ERROR_PASS(error, getFullName());
    // The colour is looked up once and kept as a pointer; attrColorIndex has to look it up again
    // when the index changes.
    curveColor = colors != nullptr ? colors->findColor(getColorName()) : nullptr;
    audioChannelList.bindRequired(this, CString(".audio-channel-list"), CString(), nullptr, CString());
    audioChannelList.listen(CString("values-changed"), CString("audio-channel-list-update"));
    audioChannelNames.bindRequired(this, CString(".audio-channel-names"), CString(), nullptr, CString());
    audioChannelNames.listen(CString("values-changed"), CString("audio-channel-names-update"));
    audioGroupName.bindRequired(this, CString(".audio-group-name"), CString(), nullptr, CString());
    audioGroupName.listen(CString("values-changed"), CString("audio-group-name-update"));
    levelRange.bindRequired(this, CString(), CString(), nullptr, CString("min-max"));
    levelRange.listen(CString("min-max-update"), CString("min-max-update"));
    freqRange.bindRequired(this, CString(), CString(), nullptr, CString("min-max-freq"));
    freqRange.listen(CString("min-max-update"), CString("min-max-freq-update"));
    // Listening reports only later changes, so the handlers are called once by hand to take over
    // what the lists hold now. The bindings above have to be in place by then.
    if (long error = onAudioChannelListUpdate())
        return LUMO_ERROR_PASS(error, getFullName());
    if (long error = onAudioChannelNamesUpdate())
        return LUMO_ERROR_PASS(error, getFullName());
    if (long error = onAudioGroupNameUpdate())
        return LUMO_ERROR_PASS(error, getFullName());
    onClear();
    // A first build with no data only sizes the builder; its result matters at the first frame.
    isError(updateGraph());
    return 0;
}

void CSpectrum::performRelease()
{
    // The view goes away while its freeze button may live on, so the button is switched back and
    // does not keep showing a state that belongs to nobody.
    if (CButton* button = dynamic_cast<CButton*>(findObject(freezeButtonName))) {
        if (long error = button->setAttributePlain(CString("is-active"), 0, true))
            echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
    }
    freezeButtonName = CString();
    if (isListening) {
        // Done before the base class releases the view, so the exchange no longer delivers frames
        // to it.
        if (CVizExchange* exchange = vizExchange.get())
            exchange->unregisterVizListener(this, vizName);
        isListening = false;
    }
    CView::performRelease();
}

long CSpectrum::handleViewAreaUpdate(const CRectangle& total, const CRectangle& clip)
{
    if (long error = CView::handleViewAreaUpdate(total, clip))
        return LUMO_ERROR_PASS(error, getFullName());
    // Only a flag is set here; prepareDraw looks at the new area, so several layout passes before
    // a draw cost one check.
    isAreaCheckPending = true;
    return 0;
}

// Building is deferred to prepareDraw. Ten frames arriving between two draws set the same flag ten
// times and cause one build.
void CSpectrum::markRebuild()
{
    isRebuildPending = true;
    redrawAll();
}

// ---- Parameters ----

void CSpectrum::registerParam(CUIParam* param)
{
    if (param == nullptr)
        return;
    // The parameters are told apart by name only here; updateParamState then compares the stored
    // pointers. A parameter with another name is ignored.
    const CString name = param->getName();
    if (name == "ui-param-filled-display")
        filledDisplayParam = param;
    else if (name == "ui-param-static-filled-display")
        staticFilledDisplayParam = param;
    else if (name == "ui-param-slope")
        slopeParam = param;
    else if (name == "ui-param-smoothing")
        smoothingParam = param;
}

long CSpectrum::updateParamState(CUIParam* param, int, int)
{
    if (param == nullptr)
        return 0;
    CSpectrumBuilder* builder = getBuilder();
    if (param == filledDisplayParam) {
        const bool filled = param->getRealValue(0, -1) > 0.5;
        // Filling changes only how the points are painted, so a redraw is enough and nothing is
        // rebuilt.
        if (filled != isFilledDisplay) {
            isFilledDisplay = filled;
            redrawAll();
        }
    } else if (param == staticFilledDisplayParam) {
        if (!isStatic)
            return 0;
        const bool filled = param->getRealValue(0, -1) > 0.5;
        if (filled != isStaticFilledDisplay) {
            isStaticFilledDisplay = filled;
            redrawAll();
        }
    } else if (param == slopeParam && builder != nullptr) {
        const double slope = param->getRealValue(0, -1);
        if (std::fabs(slope - builder->slope) <= Epsilon)
            return 0;
        builder->slope = slope;
        // No real frequency is negative, so a comparison with this cached value cannot match after
        // the slope has changed.
        builder->cachedMinFrequency = -1.0;
        markRebuild();
    } else if (param == smoothingParam && builder != nullptr) {
        // The parameter is continuous but the builder takes a whole number: 2.6 becomes 3, and a
        // move from 2.6 to 2.8 changes nothing.
        const int smoothing = static_cast<int>(std::lround(static_cast<double>(param->getRealValue(0, -1))));
        if (smoothing == builder->smoothing)
            return 0;
        builder->smoothing = smoothing;
        markRebuild();
    }
    return 0;
}

// ---- Attributes ----

const CString& CSpectrum::getColorName()
{
    CAttribute* attr = findAttribute(CString("color-index"));
    // A missing attribute counts as index 0, the first colour of the swatch.
    const int index = attr != nullptr ? attr->getInt(0) : 0;
    CColorSwatch* swatch = colorSwatch.get();
    if (swatch == nullptr)
        return CString::EmptyString;
    return swatch->getColor(index);
}

long CSpectrum::attrColorIndex(CAttribute&)
{
    // Only the paint changes, so the points are kept and no rebuild is marked.
    curveColor = colors != nullptr ? colors->findColor(getColorName()) : nullptr;
    redrawAll();
    return 0;
}

long CSpectrum::attrGainShift(CAttribute& attr)
{
    if (CSpectrumBuilder* builder = getBuilder())
        builder->gainShift = attr.getDouble(0.0);
    markRebuild();
    return 0;
}

// ---- Names and channels ----

int CSpectrum::audioChannelCount()
{
    CValueList* list = audioChannelList.get();
    return list != nullptr ? list->getValues(true).getCount() : 0;
}

long CSpectrum::onAudioChannelListUpdate()
{
    // A curve's index is its position in the channel list, so after a change the stored frames may
    // sit under the wrong index. They are disabled rather than rearranged.
    onClear();
    return 0;
}

long CSpectrum::onAudioChannelNamesUpdate()
{
    if (isStatic)
        return 0;
    if (CValueList* list = audioChannelNames.get())
        channelNamesText.join(list->getValues(true), ',');
    return 0;
}

long CSpectrum::onAudioGroupNameUpdate()
{
    if (isStatic)
        return 0;
    CValueList* list = audioGroupName.get();
    // An empty list leaves the last known group name in place.
    if (list != nullptr && list->getValues(true).getCount() > 0)
        groupName = list->getValues(true)[0];
    return 0;
}

int CSpectrum::findCurveIndex(int channel)
{
    // Frames from an export slot use the channel number itself as index. Otherwise the index is
    // the position of the one-character entry for that channel: if entry 2 is ChannelNameBase + 5,
    // channel 5 is curve 2. A channel not in the list gives -1, and onData drops its frame.
    if (exportSlot != -1)
        return channel;
    CValueList* list = audioChannelList.get();
    if (list == nullptr)
        return -1;
    const CValueList::Strings& values = list->getValues(true);
    for (int i = 0; i < values.getCount(); ++i)
        if (values[i].getLength() == 1 && values[i][0] == ChannelNameBase + channel)
            return i;
    return -1;
}

// ---- Live data ----

void CSpectrum::onData(const CString& name, CAudioVizData* data)
{
    // While frozen, frames are dropped and not queued, so after thawing the curve goes on with the
    // next frame to arrive.
    if (isStatic || isFrozen || data == nullptr || !(name == vizName))
        return;
    auto* spectrum = dynamic_cast<CAudioVizDataSpectrum*>(data);
    if (spectrum == nullptr)
        return;
    if (exportSlot == -1) {
        CParamGroupSelector* selector = groupSelector.get();
        // Without a selector the view follows group 0.
        const int current = selector != nullptr ? selector->getGroupIndex() : 0;
        if (spectrum->group != current)
            return;
        // The count is matched to the list before the index is looked up, so an index found in the
        // list has a record behind it.
        setChannelCount(audioChannelCount());
    } else if (exportSlot >= 0) {
        if (spectrum->exportSlot != exportSlot)
            return;
        // The engine has no channel at or beyond its limit: such data is damaged, not a new channel.
        if (spectrum->channel < 0 || spectrum->channel >= MaxExportChannels)
            return;
        // Curves for a slot are added on demand. With two curves, a frame for channel 3 raises the
        // count to 4; channel 2 gets an empty record that stays disabled until its own frame
        // arrives.
        if (spectrum->channel >= getChannelCount())
            setChannelCount(spectrum->channel + 1);
    } else {
        return;
    }
    const int index = findCurveIndex(spectrum->channel);
    if (index < 0 || index >= getChannelCount())
        return;
    // This is the view's own clock at arrival, not the time carried in the frame; onUpdateTimer
    // compares against the same clock.
    channelTimes[index] = getTime();
    CSpectrumBuilder* builder = getBuilder();
    // The frame is copied into the view's own record, so nothing drawn later depends on the
    // caller's object. A field not copied here keeps its value from the previous frame.
    CAudioVizDataSpectrum* record = builder->channelSpectra[index].get();
    record->type = spectrum->type;
    record->channel = spectrum->channel;
    record->group = spectrum->group;
    record->band = spectrum->band;
    record->time = spectrum->time;
    record->exportSlot = spectrum->exportSlot;
    // The record has to be sized before the loop writes to it, as the number of values can differ
    // from frame to frame.
    record->sizeValues(spectrum->getValueCount());
    for (int i = 0; i < spectrum->getValueCount(); ++i)
        record->values[i] = spectrum->values[i];
    record->sampleRate = spectrum->sampleRate;
    record->blockSize = spectrum->blockSize;
    record->mode = spectrum->mode;
    record->timeSpan = spectrum->timeSpan;
    builder->channelEnabled[index] = 1;
    markRebuild();
}

void CSpectrum::onClear()
{
    if (isStatic)
        return;
    if (isFrozen) {
        // A clear during a freeze would wipe the picture being held, so it is only noted and
        // carried out on thawing.
        isClearPending = true;
        return;
    }
    if (exportSlot == -1)
        setChannelCount(audioChannelCount());
    // Clearing only switches the channels off. Their records keep the old values, so code that
    // reads them has to check the enabled flags.
    if (CSpectrumBuilder* builder = getBuilder())
        for (int i = 0; i < builder->channelEnabled.getCount(); ++i)
            builder->channelEnabled[i] = 0;
    markRebuild();
}

long CSpectrum::onUpdateTimer()
{
    if (isStatic || isFrozen || inactiveTimeout < MinInactiveTimeout)
        return 0;
    CVizExchange* exchange = vizExchange.get();
    // Channels do not age while the exchange is stopped, so the last curve stays visible although
    // no frames arrive.
    if (exchange == nullptr || !exchange->getIsRunning())
        return 0;
    CSpectrumBuilder* builder = getBuilder();
    if (builder == nullptr)
        return 0;
    const double now = getTime();
    bool changed = false;
    int left = 0;
    for (int i = 0; i < builder->channelEnabled.getCount(); ++i) {
        if (builder->channelEnabled[i] == 0)
            continue;
        // The timeout has to be exceeded: with a timeout of 2, a channel last fed at 10.0 survives
        // a check at 12.0 and is switched off at 12.1.
        if (now - channelTimes[i] > inactiveTimeout) {
            builder->channelEnabled[i] = 0;
            changed = true;
        } else {
            ++left;
        }
    }
    if (!changed)
        return 0;
    // When the last channel goes, the full clear also matches the channel count to the list again;
    // otherwise a rebuild with the remaining channels is enough.
    if (left == 0)
        onClear();
    else
        markRebuild();
    return 0;
}

// Changes the three parallel lists in step. Shrinking removes entries from the end, so the
// remaining channels keep their index and data; growing from 2 to 4 appends entries 2 and 3,
// disabled and with time 0. A negative count is ignored.
void CSpectrum::setChannelCount(int n)
{
    CSpectrumBuilder* builder = getBuilder();
    if (builder == nullptr || n < 0 || n == getChannelCount())
        return;
    while (getChannelCount() > n) {
        const int last = getChannelCount() - 1;
        builder->channelSpectra.erase(last);
        builder->channelEnabled.erase(last);
        channelTimes.erase(last);
    }
    while (getChannelCount() < n) {
        auto* record = new CAudioVizDataSpectrum;
        record->type = CAudioVizData::TypeSpectrum;
        builder->channelSpectra.add() = record;
        builder->channelEnabled.add(0);
        channelTimes.add(0.0);
    }
}

int CSpectrum::getChannelCount() const
{
    CSpectrumBuilder* builder = getBuilder();
    return builder != nullptr ? builder->channelSpectra.getCount() : 0;
}

bool CSpectrum::getChannelHasData(int channel) const
{
    CSpectrumBuilder* builder = getBuilder();
    return builder != nullptr && channel >= 0 && channel < builder->channelEnabled.getCount() &&
           builder->channelEnabled[channel] != 0;
}

CAudioVizDataSpectrum* CSpectrum::getStaticSpectrumData()
{
    // A count of at least 1 also proves that there is a builder, so the next line can use it
    // unchecked.
    if (!isStatic || getChannelCount() < 1)
        return nullptr;
    return getBuilder()->channelSpectra[0].get();
}

bool CSpectrum::isSpectrumSumAvailable() const
{
    CSpectrumBuilder* builder = getBuilder();
    if (builder == nullptr)
        return false;
    bool any = false;
    for (int i = 0; i < builder->channelEnabled.getCount(); ++i)
        any = any || builder->channelEnabled[i] != 0;
    const CAudioVizDataSpectrum* sum = builder->sumSpectrum.get();
    // A sum that has been built is not enough: clearing resets only the enabled flags, so the sum
    // counts only while some channel is switched on.
    return any && sum != nullptr && sum->blockSize > 0;
}

// ---- Freezing ----

void CSpectrum::setIsFrozen(bool frozen)
{
    // The flag has to change before onClear runs, which would otherwise just note the clear as
    // pending again.
    isFrozen = frozen;
    if (!frozen && isClearPending) {
        isClearPending = false;
        onClear();
    }
}

long CSpectrum::onFreeze(CAttributeMap& params)
{
    CAttribute* source = valueOf(params, CString("source"));
    cptr<CButton*> button;
    if (long error = findObjectChecked(button, source != nullptr ? source->getString() : CString()))
        return LUMO_ERROR_PASS(error, getFullName());
    if (button.get() == nullptr)
        return LUMO_ERROR(0, getFullName(), "@lumostr_CSpectrum_onFreeze_NoButton Freeze source is not a button.");
    // The button is remembered by name and looked up again when needed, so one that has
    // disappeared in the meantime is simply not found.
    freezeButtonName = button->getFullName();
    CAttribute* stateAttr = valueOf(params, CString("state"));
    const bool state = stateAttr != nullptr && stateAttr->getBool(false);
    isFrozen = !state;
    if (state && isClearPending) {
        isClearPending = false;
        onClear();
    }
    return 0;
}

long CSpectrum::onGroupChange()
{
    if (CButton* button = dynamic_cast<CButton*>(findObject(freezeButtonName))) {
        if (long error = button->setAttributePlain(CString("is-active"), 0, true))
            return LUMO_ERROR_PASS(LUMO_ERROR_PASS(error, button->getFullName()), getFullName());
    }
    // The freeze is lifted first, so that onClear takes effect at once and the old group's curve
    // does not remain.
    isFrozen = false;
    onClear();
    return 0;
}

long CSpectrum::onMinMaxUpdate()
{
    markRebuild();
    return 0;
}

long CSpectrum::onMinMaxFreqUpdate()
{
    markRebuild();
    return 0;
}

// ---- Building and drawing ----

void CSpectrum::updateSpectrum()
{
    markRebuild();
}

void CSpectrum::updateArea()
{
    const CRectangle& area = getLayoutRect();
    // A collapsed area causes no rebuild, so the points built for the last usable size are kept.
    if (area.width >= MinExtent && area.height >= MinExtent)
        markRebuild();
}

long CSpectrum::updateGraph()
{
    long result = 0;
    for (int i = 0; i < builders.getCount(); ++i) {
        CSpectrumBuilder* builder = builders[i].get();
        initSpecBuilder(*builder);
        // Each builder runs even if an earlier one fails; only the result of the last is returned.
        result = builder->buildSpectrum(true, true);
        if (i + 1 < builders.getCount())
            isError(result);
    }
    return result;
}

namespace {

// Converts a position across the full width, 0 at the left and 1 at the right, into a frequency. A
// logarithmic range with a bound of 0 or less has no logarithm and gives its minimum everywhere.
double spectrumFrequencyAt(CMinMax* range, double p)
{
    const double m = range->getMin();
    const double top = range->getMax();
    const double s = range->getScalePower();
    if (range->getIsLog() && (m <= 0.0 || top <= 0.0))
        return m;
    // The position is bent by the inverse of the scale power: with a power of 2, position 0.25
    // becomes 0.5. A power of 1 skips the step.
    if (std::fabs(s - 1.0) > DoubleEpsilon)
        p = std::pow(p, 1.0 / s);
    // Equal distances are equal ratios here: for 20 to 20000, position 0.5 gives about 632, where
    // the linear formula below would give 10010.
    if (range->getIsLog())
        return std::exp(p * std::log(top / m) + std::log(m));
    return m + (top - m) * p;
}

} // namespace

void CSpectrum::initSpecBuilder(CSpectrumBuilder& builder)
{
    const CRectangle& full = getLayoutRect();
    const CRectangle& visible = getClipRect();
    CMinMax* freq = freqRange.get();
    // A width below one pixel is unusable as a divisor below, so the builder gets an empty range
    // and no points.
    if (full.width < 1.0 || freq == nullptr) {
        builder.minFrequency = 0.0;
        builder.maxFrequency = 0.0;
        builder.pointCount = 0;
    } else {
        // Only the visible part is built. For a full area at 100 with width 400 and a visible part
        // at 200 with width 200, left is 0.25 and right 0.75, with 200 points, one per visible
        // pixel.
        const double offset = (visible.x - full.x) / full.width;
        const double left = std::clamp(offset, 0.0, 1.0);
        const double right = std::clamp(visible.width / full.width + offset, 0.0, 1.0);
        builder.minFrequency = spectrumFrequencyAt(freq, left);
        builder.maxFrequency = spectrumFrequencyAt(freq, right);
        builder.pointCount = static_cast<int>(std::lround(visible.width));
    }
    // Without a level range the builder keeps the levels it already has.
    if (CMinMax* level = levelRange.get()) {
        builder.minLevel = level->getMin();
        builder.maxLevel = level->getMax();
    }
    builder.originX = visible.x;
    builder.topY = full.y;
    // This is the last pixel row inside the area: a top of 50 and a height of 100 give 149.
    builder.bottomY = full.y + full.height - 1.0;
}

bool CSpectrum::prepareDraw()
{
    // The area check comes first because it may mark a rebuild, which the next step then carries
    // out in the same pass.
    if (isAreaCheckPending) {
        isAreaCheckPending = false;
        updateArea();
    }
    if (isRebuildPending) {
        isRebuildPending = false;
        for (int i = 0; i < builders.getCount(); ++i) {
            CSpectrumBuilder* builder = builders[i].get();
            initSpecBuilder(*builder);
            // A build that fails leaves no points; there is nobody to hand the error to.
            isError(builder->buildSpectrum(true, true));
        }
    }
    CSpectrumBuilder* builder = getBuilder();
    const int count = builder != nullptr ? builder->points.getCount() : 0;
    // The buffer is replaced only when the number of points changes; otherwise the loop overwrites
    // it in place. Its capacity doubles as the point count, so it has to match exactly.
    if (drawPoints.getCapacity() != count) {
        drawPoints.freeData();
        if (count > 0)
            drawPoints.allocinit(count);
    }
    for (int i = 0; i < count; ++i)
        drawPoints.getPtr()[i] = builder->points[i];
    // Without points the view reports that there is nothing to draw.
    return count > 0;
}

void CSpectrum::draw(const CSector& sector) const
{
    // Without a colour there is nothing to paint with.
    if (curveColor == nullptr || drawPoints.getCapacity() == 0)
        return;
    const bool filled = isStatic ? isStaticFilledDisplay : isFilledDisplay;
    // The fill is painted first, so the line lies on top of it.
    if (filled)
        drawPolyLineFast(sector, drawPoints, FillOpacity, curveColor, 255, true, true, GradientTop, GradientBottom,
                         false, FillDepth);
    drawPolyLineFast(sector, drawPoints, LineOpacity, curveColor, 255, true, false, GradientTop, GradientBottom,
                     false, FillDepth);
}

} // namespace lumo
