/*
 * Holds what level meters share: the listeners that measure, the parameters that steer them, the
 * threshold values and the exported texts. init() reads the configuration, then initChilds() sets
 * up the listeners and requires at least one. Parameter changes enter through updateParamState()
 * and group changes through onGroupChange(); both can rebuild the thresholds in
 * handleGroupPerChannelUpdate(). exportValues() reads the first listener and writes one text per
 * channel to the value list, and a combined peak and level to attributes. The listener and
 * parameter pointers are not owned here, so they are dropped when a child or the view is released.
 */
#include "CLevelMeterBase.h"

#include "CLevelMeterListener.h"
#include "CParamBridge.h"
#include "CParamGroupSelector.h"
#include "CUIParam.h"
#include "CValueConverter.h"
#include "CValueList.h"
#include "ErrorCodes.h"

#include <cstdio>

LUMO_SOURCE_FILE("Sources/UI/CLevelMeterBase")

namespace lumo {

CObject* CLevelMeterBase::create()
{
    return new CLevelMeterBase;
}

void CLevelMeterBase::registerHandlers(CObjectHandlers& handlers)
{
    CView::registerHandlers(handlers);
    handlers.regAttribute(CString("accept-single-band"), &_attrAcceptSingleBand);
    handlers.regEvent(CString("freeze"), &_onFreeze);
    handlers.regEvent(CString("group-change"), &_onGroupChange);
}

long CLevelMeterBase::_attrAcceptSingleBand(CObject* object, CAttribute& attr)
{
    if (const long error = static_cast<CLevelMeterBase*>(object)->attrAcceptSingleBand(attr))
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

long CLevelMeterBase::_onFreeze(CObject* object, CAttributeMap& params)
{
    if (const long error = static_cast<CLevelMeterBase*>(object)->onFreeze(params))
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

long CLevelMeterBase::_onGroupChange(CObject* object)
{
    if (const long error = static_cast<CLevelMeterBase*>(object)->onGroupChange())
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

CLevelMeterBase::~CLevelMeterBase()
{
    outValueList.reset();
    freezeSource.reset();
    groupSelector.reset();
}

long CLevelMeterBase::init()
{
    if (const long error = CView::init())
        return LUMO_ERROR_PASS(error, getFullName());
    groupSelector.bindRequired(this, CString(), CString(), this, CString("group-selector"));
    groupSelector.listen(CString("group-change"), CString("group-change"));
    // A missing attribute selects band 0. Of the settings read here, this is the one with a change
    // handler registered in this class; the others keep the value they have now.
    acceptSingleBand = findAttribute(CString("accept-single-band")) != nullptr
                           ? getIntAttribute(CString("accept-single-band"))
                           : 0;
    isInverted = getBoolAttribute(CString("is-inverted"));
    isMultibandDisplay = getBoolAttribute(CString("is-multiband-display"));
    isThresholdInverse = getBoolAttribute(CString("is-threshold-inverse"));
    isZeroBase = getBoolAttribute(CString("is-zerobase"));
    isExportPeaks = getBoolAttribute(CString("is-export-peaks"));
    isRawData = getBoolAttribute(CString("is-raw-data"));
    isShowAllChannelsDisabled = getBoolAttribute(CString("is-show-all-channels-disabled"));
    // Without a threshold bridge the threshold rebuild returns at once, so such a meter never
    // fills its thresholds.
    hasThreshold = !getStringAttribute(CString("threshold-bridge")).isEmpty();
    // The format comes from data: checked here once, so that printing never meets another.
    outFormat = CValueConverter::checkTitleFormat(getStringAttribute(CString("out-format")), getFullName());
    outValueList.bindByAttr(this, CString("out-value-list"), CString(), this);
    return 0;
}

long CLevelMeterBase::initChilds()
{
    if (const long error = CView::initChilds())
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = initListenerOwner(this))
        return LUMO_ERROR_PASS(error, getFullName());
    // This is allowed before the check for an empty list, because the rebuild returns when there
    // is no first listener.
    handleGroupPerChannelUpdate();
    if (listeners.isEmpty())
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CLevelMeterBase_init_NoListeners At least one listener object is required.");
    // The current value is fetched once here, so that isShowAllChannels is right before the
    // parameter first changes.
    if (showAllChannelsParam != nullptr)
        if (const long error = updateParamState(showAllChannelsParam, 0, 0))
            return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

void CLevelMeterBase::performRelease()
{
    // The source is switched off while the view is still whole. This method returns nothing, so a
    // failure is logged and the release goes on.
    if (const long error = deactivateFreezeSource())
        echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
    // The listeners and parameters are children and go with the view.
    listeners.clear();
    corrFreqsParam = showAllChannelsParam = thresholdParam = thresholdEnabledParam = nullptr;
    CView::performRelease();
}

long CLevelMeterBase::deactivateFreezeSource()
{
    // The target may be unbound or its object gone; then there is nothing to switch off and that
    // counts as success. The binding itself stays.
    CObject* source = freezeSource.get();
    if (source == nullptr)
        return 0;
    CAttribute off;
    off.assignBool(false);
    return source->setAttribute(CString("is-active"), off, true);
}

// Clears each pointer to the child before the base class removes it. The loop runs backwards
// because erasing an entry shifts the later ones down, and a forward loop would skip the entry
// after an erased one.
void CLevelMeterBase::removeChild(CObject* child)
{
    // A child released before the view must not stay reachable through the plain pointers.
    for (int i = listeners.getCount() - 1; i >= 0; --i)
        if (static_cast<CObject*>(listeners[i]) == child)
            listeners.erase(i);
    for (CUIParam** param : {&corrFreqsParam, &showAllChannelsParam, &thresholdParam, &thresholdEnabledParam})
        if (static_cast<CObject*>(*param) == child)
            *param = nullptr;
    CView::removeChild(child);
}

// The first listener stands for the whole meter: channel counts, exported values and the groups
// for the thresholds are read from it alone, while settings go to all listeners.
CLevelMeterListener* CLevelMeterBase::getFirstListener() const
{
    return listeners.isEmpty() ? nullptr : listeners[0];
}

// Returns the part after the last dot, so "a.b.ui-param-threshold" gives "ui-param-threshold"; a
// name without a dot is returned whole.
CString CLevelMeterBase::paramName(CUIParam* param)
{
    const CString full = param->getStringAttribute(CString("full-name"));
    int cut = -1;
    for (int i = full.getLength() - 1; i >= 0; --i)
        if (full[i] == '.') {
            cut = i;
            break;
        }
    return cut < 0 ? full : full.substr(cut + 1);
}

// Sorts a parameter into its role by the last part of its name. A second parameter with the same
// last part replaces the first, and other names are ignored.
void CLevelMeterBase::registerParam(CUIParam* param)
{
    const CString name = paramName(param);
    if (name == "ui-param-corr-freqs")
        corrFreqsParam = param;
    else if (name == "ui-param-show-all-channels")
        showAllChannelsParam = param;
    else if (name == "ui-param-threshold")
        thresholdParam = param;
    else if (name == "ui-param-threshold-enabled")
        thresholdEnabledParam = param;
}

// Reacts to the parameter as a whole: the two index arguments are ignored, and a parameter that
// holds none of the roles changes nothing.
long CLevelMeterBase::updateParamState(CUIParam* param, int, int)
{
    if (param == nullptr)
        return 0;
    if (param == corrFreqsParam) {
        // The number of elements sets the number of bands in a multiband display, otherwise the
        // number of channels. Every listener gets it before the thresholds are rebuilt.
        const int n = param->getElementCount(-1);
        for (CLevelMeterListener* listener : listeners) {
            if (isMultibandDisplay)
                listener->setBandCount(n, true);
            else
                listener->setChannelCount(n);
        }
        handleGroupPerChannelUpdate();
    } else if (param == showAllChannelsParam) {
        isShowAllChannels = !isShowAllChannelsDisabled && param->getRealValue(0, -1)[0] > 0.5;
    } else if (param == thresholdParam || param == thresholdEnabledParam) {
        handleGroupPerChannelUpdate();
    }
    return 0;
}

// Counts the channels that are available and returns the lowest in first, or -1 if there is none.
// With channels 1 and 3 of four available, first is 1 and the result 2.
int CLevelMeterBase::countAvailableSlots(int& first) const
{
    first = -1;
    const CLevelMeterListener* listener = getFirstListener();
    if (listener == nullptr)
        return 0;
    int count = 0;
    for (int s = 0; s < listener->getChannelCount(); ++s)
        if (listener->channelActivity.isAvailable(s, &listener->bandActivity, -1)) {
            if (first < 0)
                first = s;
            ++count;
        }
    return count;
}

long CLevelMeterBase::exportValues()
{
    CLevelMeterListener* listener = getFirstListener();
    if (listener == nullptr)
        return 0;
    const int n = listener->getChannelCount();
    int first = -1;
    const int available = countAvailableSlots(first);
    // With no available channel the list is left as it was, since no value could stand in for the
    // missing ones.
    if (CValueList* list = outValueList.get(); list != nullptr && first >= 0) {
        CValueList::Strings texts;
        for (int s = 0; s < n; ++s) {
            CLevelDB v = CLevelMeterListener::FloorDB;
            // A channel without a value shows that of the first available one, so the list keeps
            // one entry per channel and the positions still match.
            if (!listener->getChannelValue(s, isExportPeaks, v))
                listener->getChannelValue(first, isExportPeaks, v);
            texts.add(formatValue(v));
        }
        if (!texts.isEmpty())
            if (const long error = list->setValues(texts))
                return LUMO_ERROR_PASS(LUMO_ERROR_PASS(error, list->getFullName()), getFullName());
    }
    activeChannelCount = available;
    double peak = 0.0, level = 0.0;
    bool hasPeak = false;
    // This guards the division below, as activeChannelCount is the divisor of the mean.
    if (activeChannelCount > 0) {
        for (int s = 0; s < n; ++s) {
            double p = 0.0, r = 0.0;
            if (!listener->calcChannelCombo(s, true, p) || !listener->calcChannelCombo(s, false, r))
                continue;
            // The first peak is taken as it is. Starting from the initial 0 instead would hold the
            // minimum at 0 for positive peaks: 0.5 and 0.8 must give 0.5 with ComboMin, and 0.8
            // otherwise.
            if (!hasPeak)
                peak = p;
            else
                peak = comboModePeak == ComboMin ? std::min(peak, p) : std::max(peak, p);
            hasPeak = true;
            // Builds the mean term by term: two active channels at 0.2 and 0.4 add 0.1 and 0.2,
            // giving 0.3.
            level += r / activeChannelCount;
        }
    }
    // The conversion comes after combining, so the level is the mean of the unconverted values,
    // not a mean of decibels. Raw data skips it.
    sumPeak = isRawData ? peak : CLevelMeterListener::toDB(peak);
    sumValue = isRawData ? level : CLevelMeterListener::toDB(level);
    if (const long error = setAttribute(CString("sum-peak"), formatValue(sumPeak), true))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = setAttribute(CString("sum-value"), formatValue(sumValue), true))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

CString CLevelMeterBase::formatValue(double v) const
{
    if (v < InfLimit)
        return CString("-inf");
    // snprintf needs a narrow format string, so a wide one is converted first.
    const CString narrow = outFormat.isWideChar() ? outFormat.convertToASCII() : outFormat;
    char text[FormatBufferSize];
    std::snprintf(text, sizeof text, narrow.getASCIIPtr(), v);
    // Removes the sign from a value that was rounded to zero: with "%.1f", -0.04 prints as "-0.0"
    // and becomes "0.0", while "-0.3" keeps its sign because of the 3. Any character other than 0
    // or a dot, such as a unit, also keeps the sign.
    if (text[0] == '-') {
        bool zero = true;
        for (const char* p = text + 1; *p != 0; ++p)
            zero = zero && (*p == '0' || *p == '.');
        if (zero)
            return CString(text + 1);
    }
    return CString(text);
}

// Rebuilds the threshold of each channel that has a group, and finds which entry belongs to the
// selected group.
void CLevelMeterBase::handleGroupPerChannelUpdate()
{
    CLevelMeterListener* listener = getFirstListener();
    if (!hasThreshold || listener == nullptr)
        return;
    // Clearing and redrawing come before the tests below, so that a threshold just disabled also
    // vanishes from the display.
    thresholds.clear();
    redrawAll();
    // A negative band setting reads element 0, so the element index is never below 0.
    const int element = std::max(acceptSingleBand, 0);
    if (thresholdEnabledParam != nullptr && thresholdEnabledParam->getRealValue(element, -1)[0] < 0.5)
        return;
    currentThresholdIndex = 0;
    if (thresholdParam == nullptr)
        return;
    CParamGroupSelector* selector = groupSelector.get();
    const int selected = selector != nullptr ? selector->getGroupIndex() : -1;
    const CParamBridge* bridge = thresholdParam->getBridge();
    const bool isSingleGroup = bridge != nullptr && bridge->isSingleGroup();
    // index counts only channels with a group, so it can lag behind c. For groups 0, -1, 2 the
    // entries are 0 and 1; with group 2 selected, currentThresholdIndex becomes 1.
    int index = 0;
    for (int c = 0; c < listener->groupPerChannel.getCount(); ++c) {
        const int group = listener->groupPerChannel[c];
        if (group == -1)
            continue;
        CString text;
        thresholdParam->getStringValue(element, text, 0, group, 0);
        // The parameter gives its value as text; the attribute turns it into a number, with 0 for
        // text it can't read.
        CAttribute number;
        number = text;
        const double value = number.getDouble(0.0);
        thresholds[index] = isThresholdInverse ? -value : value;
        // With a single-group bridge the selection is ignored and the index stays 0.
        if (group == selected && !isSingleGroup)
            currentThresholdIndex = index;
        ++index;
    }
}

long CLevelMeterBase::attrAcceptSingleBand(CAttribute& attr)
{
    acceptSingleBand = attr.getInt(0);
    // The band decides which element the thresholds are read from, so they are rebuilt at once.
    handleGroupPerChannelUpdate();
    return 0;
}

long CLevelMeterBase::onFreeze(CAttributeMap& params)
{
    CString source;
    if (const CAttribute* value = valueOf(params, CString("source")))
        value->getStringConst(source, CString());
    // The source is remembered so that a later group change or the release of the view can switch
    // it off.
    freezeSource.bind(this, source, CString(), this, CString());
    bool state = false;
    if (CAttribute* value = valueOf(params, CString("state")))
        state = value->getBool(false);
    for (CLevelMeterListener* listener : listeners)
        listener->setIsFrozen(!state);
    return 0;
}

long CLevelMeterBase::onGroupChange()
{
    // If the source can't be switched off, the method ends here, with the listeners and thresholds
    // as they were.
    if (const long error = deactivateFreezeSource())
        return LUMO_ERROR_PASS(error, getFullName());
    for (CLevelMeterListener* listener : listeners)
        listener->setIsFrozen(false);
    // The rebuild is needed because the entry of the selected group is worked out there.
    handleGroupPerChannelUpdate();
    return 0;
}

} // namespace lumo
