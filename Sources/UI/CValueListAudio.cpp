/*
 * Generates a value list's items from the audio side, such as group and channel names, enumeration
 * values, number ranges or routing labels, as "mode" selects. init resolves the mode, links to the
 * interface client or the group selector where the mode needs one, and creates the parameter
 * children last. Parameters are recorded one per slot by registerParam and the activation calls;
 * while a required one is missing or a recorded one is inactive, updateValues yields an empty
 * list. Client events, group changes and parameter changes lead to the base's doUpdateValues,
 * which calls updateValues here and publishes the result.
 */
#include "CValueListAudio.h"

#include "CAttribute.h"
#include "CParamBridge.h"
#include "CUIParam.h"
#include "ErrorCodes.h"

#include <cstdio>

LUMO_SOURCE_FILE("Sources/UI/CValueListAudio")

namespace lumo {

namespace {

struct CNamedNumber {
    const char* name;
    int number;
};

constexpr CNamedNumber Modes[] = {
    {"manual", CValueListAudio::ModeManual},
    {"audio-groups", CValueListAudio::ModeGroups},
    {"audio-curgroup", CValueListAudio::ModeCurGroup},
    {"audio-channels", CValueListAudio::ModeChannels},
    {"audio-ins", CValueListAudio::ModeIns},
    {"audio-min-max", CValueListAudio::ModeMinMax},
    {"audio-outs", CValueListAudio::ModeOuts},
    {"audio-routing-labels", CValueListAudio::ModeRoutingLabels},
    {"audio-enum-value", CValueListAudio::ModeEnumValue},
    {"audio-param-values", CValueListAudio::ModeParamValues},
};

constexpr CNamedNumber RoutingModes[] = {
    {"full", CValueListAudio::RoutingFull},
    {"active-channels", CValueListAudio::RoutingActiveChannels},
    {"active-channel-names", CValueListAudio::RoutingActiveChannelNames},
    {"active-groups", CValueListAudio::RoutingActiveGroups},
    {"active-groups-with-channels", CValueListAudio::RoutingActiveGroupsWithChannels},
    {"active-group-per-channel", CValueListAudio::RoutingActiveGroupPerChannel},
};

// These names are compared with the last part of a parameter's full name, and init gives its
// parameter children the same names, which is how a child finds its slot.
constexpr CNamedNumber Slots[] = {
    {"ui-param-grouping", CValueListAudio::SlotGrouping},
    {"ui-param-group-names", CValueListAudio::SlotGroupNames},
    {"ui-param-in-channel-names", CValueListAudio::SlotInChannelNames},
    {"ui-param-in-routing", CValueListAudio::SlotInRouting},
    {"ui-param-ms-pairs", CValueListAudio::SlotMSPairs},
    {"ui-param-sidechain", CValueListAudio::SlotSidechain},
    {"ui-param-channel-mute", CValueListAudio::SlotChannelMute},
    {"ui-param-value", CValueListAudio::SlotValue},
    {"ui-param-group-color", CValueListAudio::SlotGroupColor},
};

// Names must match exactly. -1 means not found, so callers test for a negative result and no table
// entry may use a negative number.
template <size_t N>
int lookUp(const CNamedNumber (&table)[N], const CString& name)
{
    for (const CNamedNumber& entry : table)
        if (name == entry.name)
            return entry.number;
    return -1;
}

bool isDigit(int c)
{
    return c >= '0' && c <= '9';
}

// Up to three digits from i on.
bool skipDigits(const CString& text, int& i)
{
    int digits = 0;
    // The fourth digit is consumed on purpose, as that is how a run that is too long shows: "123"
    // passes, "1234" fails, and no digits at all pass.
    while (i < text.getLength() && isDigit(text[i]) && digits < 4) {
        ++i;
        ++digits;
    }
    return digits <= 3;
}

} // namespace

CObject* CValueListAudio::create()
{
    return new CValueListAudio;
}

void CValueListAudio::registerHandlers(CObjectHandlers& handlers)
{
    CValueList::registerHandlers(handlers);
    handlers.regAttribute(CString("routing-label-show-all-groups"), &_attrRoutingLabelShowAllGroups);
    handlers.regAttribute(CString("value-count"), &_attrValueCount);
    handlers.regEvent(CString("group-change"), &_onGroupChange);
}

long CValueListAudio::_attrRoutingLabelShowAllGroups(CObject* object, CAttribute& attr)
{
    if (const long error = static_cast<CValueListAudio*>(object)->attrRoutingLabelShowAllGroups(attr))
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

long CValueListAudio::_attrValueCount(CObject* object, CAttribute& attr)
{
    if (const long error = static_cast<CValueListAudio*>(object)->attrValueCount(attr))
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

long CValueListAudio::_onGroupChange(CObject* object, CAttributeMap& params)
{
    if (const long error = static_cast<CValueListAudio*>(object)->onGroupChange(params))
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

CValueListAudio::~CValueListAudio()
{
    groupSelector.reset();
    interfaceClient.reset();
}

int CValueListAudio::slotOfName(const CString& fullName)
{
    // "list.ui-param-value" is looked up as "ui-param-value"; a name without a dot is looked up
    // whole.
    const int dot = fullName.rfindChar('.');
    return lookUp(Slots, dot < 0 ? fullName : fullName.substr(dot + 1));
}

bool CValueListAudio::isFormatSafe(const CString& text)
{
    int conversions = 0;
    for (int i = 0; i < text.getLength(); ++i) {
        if (text[i] != '%')
            continue;
        ++i;
        // "%%" prints a percent sign and takes no argument, so it does not count as a conversion.
        if (i < text.getLength() && text[i] == '%')
            continue;
        while (i < text.getLength() && (text[i] == '-' || text[i] == '+' || text[i] == ' ' || text[i] == '#' ||
                                        text[i] == '0'))
            ++i;
        if (!skipDigits(text, i))
            return false;
        if (i < text.getLength() && text[i] == '.') {
            ++i;
            if (!skipDigits(text, i))
                return false;
        }
        if (i >= text.getLength())
            return false;
        const int c = text[i];
        if (c != 'f' && c != 'F' && c != 'e' && c != 'E' && c != 'g' && c != 'G')
            return false;
        ++conversions;
    }
    // addMinMaxValues passes a single double, so a second conversion would read an argument that
    // is not there.
    return conversions == 1;
}

CAudioInterfaceClient* CValueListAudio::client()
{
    return interfaceClient.get();
}

long CValueListAudio::init()
{
    // The base reads "add-empty-value", "is-add-manual-items" and the separator, which the item
    // builders below depend on.
    if (const long error = CValueList::init())
        return LUMO_ERROR_PASS(error, getFullName());
    const CString& modeText = getStringAttribute(CString("mode"));
    mode = lookUp(Modes, modeText);
    if (mode < 0)
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CValueListAudio_init_InvalidMode Invalid value list mode specified: %1", modeText);
    hideReserve = getBoolAttribute(CString("is-hide-reserve"));

    // Stays null for modes whose items do not depend on the client's counts; those modes then work
    // without an interface client.
    const char* clientEvent = nullptr;
    switch (mode) {
    case ModeCurGroup:
        requireParam(SlotGroupNames);
        linkToGroupSelector();
        break;
    case ModeMinMax: {
        // The format prints the items only while no value parameter is active; with an active one,
        // addMinMaxValues takes its texts instead.
        format = getStringAttribute(CString("format"));
        if (!isFormatSafe(format)) {
            // The format comes from data and goes to printf: anything beyond one double is refused.
            echoErrorChain(LUMO_ERROR(0, getFullName(),
                                      "@lumostr_CValueListAudio_init_InvalidFormat Format '%1' does not print one "
                                      "number; '%%g' is used instead.",
                                      format));
            format = CString("%g");
        }
        maxValue = getDoubleAttribute(CString("max-value"));
        minValue = getDoubleAttribute(CString("min-value"));
        const CString& id = getStringAttribute(CString("format-id"));
        // 1 and 2 are handed to the bridge's conversion as they are; -1 tells addMinMaxValues to
        // read the texts from the parameter's own elements.
        formatId = id == "knob-circle" ? 1 : id == "automation-string" || id == "normal" ? 2 : -1;
        break;
    }
    case ModeEnumValue:
    case ModeParamValues:
        requireParam(SlotValue);
        break;
    case ModeGroups:
        clientEvent = "update-group-count";
        requireParam(SlotGroupNames);
        break;
    case ModeChannels:
        clientEvent = "update-internal-channel-count";
        break;
    case ModeIns:
    case ModeOuts:
        clientEvent = "update-io-channel-counts";
        break;
    case ModeRoutingLabels: {
        clientEvent = "update-io-channel-counts";
        for (EParamSlot slot : {SlotInRouting, SlotGroupNames, SlotInChannelNames, SlotGrouping})
            requireParam(slot);
        const CString& routingText = getStringAttribute(CString("routing-label-mode"));
        routingLabelMode = lookUp(RoutingModes, routingText);
        if (routingLabelMode < 0)
            return LUMO_ERROR(0, getFullName(),
                              "@lumostr_CValueListAudio_init_InvalidRoutingLabelMode Invalid routing label mode "
                              "specified: %1",
                              routingText);
        // The two modes left out do not follow the current group; the other routing modes must be
        // rebuilt when it changes.
        if (routingLabelMode != RoutingActiveGroups && routingLabelMode != RoutingActiveGroupsWithChannels)
            linkToGroupSelector();
        break;
    }
    default:
        break;
    }
    if (clientEvent != nullptr) {
        interfaceClient.bindRequired(this, CString("ui.interface-client"), CString(), this, CString());
        if (interfaceClient.get() == nullptr)
            return LUMO_ERROR(0, getFullName(),
                              "@lumostr_CValueListAudio_updateValues_NoInterfaceClient Unable to locate interface "
                              "client.");
        // The client's event arrives as this object's "update-values", so a changed count takes
        // the same path as a requested update.
        interfaceClient.listen(CString(clientEvent), CString("update-values"));
    }

    // The children are created after the switch above, so that a parameter registering itself
    // finds the mode and its settings in place.
    long error = 0;
    const CString& bridge = getStringAttribute(CString("bridge"));
    switch (mode) {
    case ModeGroups:
    case ModeCurGroup:
        error = createParamChild("ui-param-group-names", CString("ui.group-names-bridge"), false);
        break;
    case ModeIns:
        error = createParamChild("ui-param-in-channel-names", CString("ui.in-channel-names-bridge"), false);
        break;
    case ModeMinMax:
    case ModeEnumValue:
    case ModeParamValues:
        // Without a bridge no child is made. "audio-min-max" does not require the value parameter,
        // so it can still print its numbers through the format.
        if (!bridge.isEmpty())
            error = createParamChild("ui-param-value", bridge, true);
        break;
    case ModeRoutingLabels: {
        const struct {
            const char* name;
            const char* bridge;
            bool optional;
        } children[] = {
            {"ui-param-in-channel-names", "ui.in-channel-names-bridge", false},
            {"ui-param-group-names", "ui.group-names-bridge", false},
            {"ui-param-grouping", "ui.grouping-bridge", false},
            {"ui-param-in-routing", "ui.in-routing-bridge", false},
            {"ui-param-ms-pairs", "ui.ms-pairs-bridge", true},
            {"ui-param-sidechain", "ui.sidechain-bridge", true},
            {"ui-param-channel-mute", "ui.sidechain-mute-bridge", true},
        };
        for (const auto& child : children) {
            // An optional parameter whose bridge object is not found is left out, and since its
            // slot is not required, its absence does not hold the list back.
            if (child.optional && findObject(CString(child.bridge)) == nullptr)
                continue;
            // This leaves only the loop; the error is passed on after the switch.
            if ((error = createParamChild(child.name, CString(child.bridge), false)) != 0)
                break;
        }
        break;
    }
    default:
        break;
    }
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CValueListAudio::createParamChild(const char* name, const CString& bridge, bool withGroupSelector)
{
    CAttributeMap createAttrs;
    createAttrs[CString("bridge")] = bridge;
    // Handed down under the same attribute name, so the child is given the same selector setting
    // as this list.
    if (withGroupSelector)
        createAttrs[CString("group-selector")] = getStringAttribute(CString("group-selector"));
    CUIParam* param = nullptr;
    if (const long error =
            createChild(param, getStringAttribute(CString("ui-param-tag")), CString(name), false, &createAttrs, nullptr))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

void CValueListAudio::linkToGroupSelector()
{
    groupSelector.bindByAttr(this, CString("group-selector"), CString(), this);
    groupSelector.setRequired(true);
    groupSelector.listen(CString("group-change"), CString("group-change"));
    // The event reports only later changes, so the starting group is read here. Without a
    // selector, currentGroup keeps its initial value.
    if (CParamGroupSelector* selector = groupSelector.get())
        currentGroup = selector->getGroupIndex();
}

// ---- UI params ----

bool CValueListAudio::computeAllParamsActive() const
{
    // Two conditions must hold: each required slot has a record, and each recorded parameter is
    // active, optional ones included. A list with no required slots and no parameters is therefore
    // ready at once.
    for (int i = 0; i < requiredSlots.getCount(); ++i)
        if (params.findNode(requiredSlots[i]) == nullptr)
            return false;
    for (auto it = params.begin(); it != params.end(); ++it)
        if (!it.value().active)
            return false;
    return true;
}

void CValueListAudio::registerParam(CUIParam* param)
{
    // A parameter whose name matches no slot is ignored and does not affect readiness.
    const int slot = slotOfName(param->getFullName());
    if (slot < 0)
        return;
    CParamListItem& record = params[slot];
    record.param = param;
    // Recorded as inactive first, so that anything checkActiveState sets off finds a complete
    // record. The slot is looked up afresh afterwards instead of relying on `record` across that
    // call.
    record.active = false;
    param->checkActiveState();
    params[slot].active = param->isActive();
    allParamsActive = computeAllParamsActive();
}

void CValueListAudio::activateParam(CUIParam* param)
{
    // There is no caller to hand an error to, so a failed update is logged here.
    if (const long error = checkParamActivation(param, true))
        echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
}

void CValueListAudio::deactivateParam(CUIParam* param)
{
    if (const long error = checkParamActivation(param, false))
        echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
}

// Rebuilds the list only when the combined state flips. With two of three parameters active,
// activating the third updates the list; activating the second of three changes only its record. A
// flip to inactive also updates, which empties the list.
long CValueListAudio::checkParamActivation(CUIParam* param, bool active)
{
    for (int i = 0; i < requiredSlots.getCount(); ++i) {
        // While a required slot has no parameter, the list cannot become ready, so there is
        // nothing to rebuild.
        if (params.findNode(requiredSlots[i]) == nullptr) {
            allParamsActive = false;
            return 0;
        }
    }
    bool before = true;
    for (auto it = params.begin(); it != params.end(); ++it)
        before = before && it.value().active;
    bool after = true;
    for (auto it = params.begin(); it != params.end(); ++it) {
        if (it.value().param == param)
            it.value().active = active;
        after = after && it.value().active;
    }
    // Must be set before doUpdateValues, because updateValues reads it to choose between building
    // items and emptying the list.
    allParamsActive = after;
    if (after == before)
        return 0;
    if (const long error = doUpdateValues())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CValueListAudio::updateParamState(CUIParam*, int, int)
{
    // Rebuilds whichever parameter changed and whatever the change was; the comparison in
    // doUpdateValues keeps listeners quiet when the items come out the same.
    if (const long error = doUpdateValues())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// An inactive parameter gives null just like a missing one, so readers need a single test.
CUIParam* CValueListAudio::activeParam(int slot) const
{
    const auto* node = params.findNode(slot);
    return node != nullptr && node->value.active ? node->value.param : nullptr;
}

CString CValueListAudio::elementText(int slot, int i) const
{
    CUIParam* param = activeParam(slot);
    // A missing name becomes "?" and is not skipped, so item i keeps standing for element i.
    if (param == nullptr || i < 0 || i >= param->getElementCount(-1))
        return CString("?");
    CString text;
    param->getStringValue(i, text, 0, -1, 0);
    return text.isEmpty() ? CString("?") : text;
}

int CValueListAudio::roundedValue(CUIParam* param, int element) const
{
    int value = 0;
    // A value that cannot be rounded to an int counts as 0.
    if (!CAttribute::roundToInt(param->getRealValue(element, -1)[0], value))
        value = 0;
    return value;
}

// ---- Handlers ----

long CValueListAudio::attrRoutingLabelShowAllGroups(CAttribute& attr)
{
    if (const long error = updateOnChange(showAllGroups, attr.getBool(false)))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CValueListAudio::attrValueCount(CAttribute& attr)
{
    if (const long error = updateOnChange(valueCount, static_cast<int32_t>(attr.getInt(0))))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CValueListAudio::onGroupChange(CAttributeMap& eventParams)
{
    // An event without "index" counts as -1, no group, which "audio-curgroup" shows as "?".
    int group = -1;
    if (CAttribute* index = valueOf(eventParams, CString("index")))
        group = index->getInt(-1);
    if (const long error = updateOnChange(currentGroup, static_cast<int32_t>(group)))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// ---- Items ----

long CValueListAudio::updateValues(Strings& out)
{
    if (!allParamsActive) {
        // Removes the fixed items as well, which doUpdateValues has already put into the array.
        out.clear();
        return 0;
    }
    CAudioInterfaceClient* counts = nullptr;
    switch (mode) {
    case ModeManual:
        // With "is-add-manual-items" set, doUpdateValues has already added these items as fixed
        // ones; adding them again would show each twice.
        if (!addManualItems)
            convertObjectToStrings(this, out);
        break;
    case ModeGroups:
        if ((counts = client()) != nullptr)
            for (int g = 0; g < counts->groupCount; ++g)
                out.add(elementText(SlotGroupNames, g));
        break;
    case ModeCurGroup:
        // Always one item, so a view keeps a line to show even when no group is selected.
        out.add(currentGroup == -1 ? CString("?") : elementText(SlotGroupNames, currentGroup));
        break;
    case ModeChannels:
        if ((counts = client()) != nullptr)
            for (int j = 0; j < counts->internalChannelCount; ++j)
                out.add(CString() += (FirstChannelLetter + j));
        break;
    case ModeIns:
        if ((counts = client()) != nullptr) {
            const int n = counts->inputChannelCount;
            for (int j = 0; j < n; ++j) {
                const CString text = elementText(SlotInChannelNames, j);
                // Sidechain inputs are the last ones and are shown in parentheses: with 4 inputs
                // of which 2 are sidechain, those at j = 2 and 3 are wrapped.
                out.add(j >= n - counts->sidechainChannelCount ? CString("(") + text + ")" : text);
            }
        }
        break;
    case ModeMinMax:
        addMinMaxValues(out);
        break;
    case ModeOuts:
        // Outputs are numbered from 1 and need no parameter: two channels give "OUT1" and "OUT2".
        if ((counts = client()) != nullptr)
            for (int j = 1; j <= counts->outputChannelCount; ++j)
                out.add(CString("OUT") + CString::itos(j));
        break;
    case ModeRoutingLabels:
        if (const long error = updateRoutingValues(out))
            return LUMO_ERROR_PASS(error, getFullName());
        break;
    case ModeEnumValue:
        addEnumValues(out);
        break;
    case ModeParamValues:
        if (CUIParam* param = activeParam(SlotValue)) {
            const int n = param->getElementCount(-1);
            for (int j = 0; j < n; ++j) {
                CString text;
                // Unlike elementText, an empty text is kept as an empty item, so the item count
                // equals the element count.
                param->getStringValue(j, text, 1, -1, 0);
                out.add(text);
            }
        }
        break;
    default:
        break;
    }
    return 0;
}

void CValueListAudio::addMinMaxValues(Strings& out)
{
    const int n = valueCount;
    if (n <= 0)
        return;
    CUIParam* param = activeParam(SlotValue);
    for (int j = 0; j < n; ++j) {
        // Spreads n positions evenly over 0 to 1, both ends included: n = 5 gives 0, 0.25, 0.5,
        // 0.75 and 1, which a range of 0 to 10 turns into 0, 2.5, 5, 7.5 and 10. A single item
        // sits in the middle, which also avoids dividing by zero.
        const double position = n == 1 ? 0.5 : static_cast<double>(j) / (n - 1);
        if (param != nullptr) {
            CString text;
            // With a format id the bridge converts the position; without one, element j supplies
            // its own text. A parameter that has no bridge gives an empty item, so n items are
            // still made.
            if (formatId == -1)
                param->getStringValue(j, text, 0, -1, 0);
            else if (param->getBridge() != nullptr)
                text = param->getBridge()->convertAutomationToStringValue(position, 0, formatId);
            out.add(text);
            continue;
        }
        char buffer[FormatBufferSize];
        // Held in a local so that the pointer given to snprintf stays valid through the call. Text
        // longer than the buffer is cut by snprintf.
        const CString ascii = format.convertToASCII();
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        // isFormatSafe admitted exactly one floating conversion.
        std::snprintf(buffer, sizeof buffer, ascii.getASCIIPtr(), minValue + (maxValue - minValue) * position);
#pragma GCC diagnostic pop
        out.add(CString(buffer));
    }
}

void CValueListAudio::addEnumValues(Strings& out)
{
    CUIParam* param = activeParam(SlotValue);
    if (param == nullptr)
        return;
    const bool indexMode = getBoolAttribute(CString("is-enum-index-mode"));
    // These limits apply in index mode only; otherwise the parameter's own range replaces them,
    // and a range that does not round to ints adds nothing.
    int lo = getIntAttribute(CString("enum-min-index"));
    int hi = getIntAttribute(CString("enum-max-index"));
    if (!indexMode) {
        if (!CAttribute::roundToInt(param->getMinValue(0), lo) || !CAttribute::roundToInt(param->getMaxValue(0), hi))
            return;
    }
    // Done in 64 bits: lo may be far below 0 and hi near the int range's end.
    const long long span = static_cast<long long>(hi) - lo;
    // Equal limits give a span of 0 and add nothing, so at least two values are needed for a list.
    if (hi == EnumNoMaximum || span <= 0)
        return;
    // A span of n covers n + 1 values, hence >=: 0 to MaxEnumItems - 1 fits exactly and is not
    // cut. The flag keeps repeated updates from logging the same cut again.
    if (span >= MaxEnumItems && !enumCapLogged) {
        enumCapLogged = true;
        echoErrorChain(LUMO_ERROR(0, getFullName(),
                                  "@lumostr_CValueListAudio_updateValues_EnumCapped Enumeration %1 to %2 is cut to "
                                  "its first %3 values.",
                                  CString::itos(lo), CString::itos(hi), CString::itos(MaxEnumItems)));
    }
    const CString reserve("Reserve");
    CParamBridge* bridge = param->getBridge();
    bool reserveMode = false;
    int made = 0;
    // A 64-bit counter can step past hi even when hi is the largest int, where an int would
    // overflow. `made` counts skipped values too.
    for (long long value = lo; value <= hi && made < MaxEnumItems; ++value, ++made) {
        const int j = static_cast<int>(value);
        if (indexMode) {
            CString text;
            param->getStringValue(j, text, 0, -1, 0);
            out.add(text);
            continue;
        }
        // Repeats at most once, for the first value: if its text is "Reserve", the mode switches
        // to plain numbers and the same value is done again.
        for (;;) {
            // The "---" item already stands for 0 here, so 0 gets no item of its own.
            if (reserveMode && j == 0 && addEmptyValue)
                break;
            CString text;
            if (reserveMode) {
                text = CString::itos(j);
                // With separator "/", value 3 becomes "3/3", which the base cuts to "3" for
                // display while the full value keeps both parts.
                if (!separator.isEmpty() && addEmptyValue)
                    text += separator + CString::itos(j);
            } else if (bridge != nullptr) {
                text = bridge->convertRealToStringValue(j, 0, 0);
            }
            if (j == lo && text == reserve && !reserveMode) {
                reserveMode = true;
                continue;
            }
            // Ends the whole list and does not just skip the item: "A", "B", "Reserve", "C" gives
            // "A" and "B". In reserve mode the texts are numbers, so this does not apply there.
            if (hideReserve && text == reserve)
                return;
            out.add(text);
            break;
        }
    }
}

} // namespace lumo
