/*
 * Couples one element of an engine parameter to a normalised host value, in both directions.
 * Engine changes reach onUpdate, which filters them; updateAutomationValue then converts with
 * toAutomation and files the result for the bridge. Host values enter through
 * setAutomationValueFromHost, go through toReal and are written with setElements under this
 * object's name, so that onUpdate can drop the echo. Both directions compare with automationValue
 * and store into it, which stops repeats. The text methods use the same two conversions, so a
 * readout agrees with what a host value would set.
 */
#include "CAudioExtParam.h"

#include "CAudioParam.h"
#include "CAudioParamChangeData.h"
#include "CAudioParamCollector.h"
#include "CAudioParamConverter.h"
#include "CAudioParamInfo.h"
#include "CAudioParamSync.h"
#include "CAudioParamUpdateData.h"
#include "ErrorCodes.h"

#include <cmath>
#include <utility>

LUMO_SOURCE_FILE("Sources/Audio/CAudioExtParam")

namespace lumo {

CObject* CAudioExtParam::create()
{
    return new CAudioExtParam;
}

long CAudioExtParam::init()
{
    if (long error = CObject::init())
        return LUMO_ERROR_PASS(error, getFullName());
    cptr<CAudioParamCollector*> found;
    if (long error = findObjectByAttr(found, CString("param-collector"), true))
        return LUMO_ERROR_PASS(error, getFullName());
    collector = found.get();

    extName = getStringAttribute("ext-name");
    if (extName.getLength() == 0 || extName.getLength() > MaxExtNameLength)
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CAudioExtParam_attrExtName_LongName Externalized parameter name '%1' is too long", extName);

    elementIndex = getIntAttribute("element-index");
    group = getIntAttribute("group");
    if (long error = readStepValues())
        return LUMO_ERROR_PASS(error, getFullName());
    // The result is not tested here; the methods that look into param test it for null themselves.
    param = collector->getParam(getStringAttribute("param-name"));

    // Listening starts before the first reading, so a change between the two is not lost. While no
    // bridge is set, that reading only fills automationValue and files nothing.
    setUpdateNotifier(collector, param);
    CAudioParamSync sync(param, nullptr);
    updateAutomationValue(sync);
    return 0;
}

// Needs extName for its error text and must run before the first updateAutomationValue, which
// converts through the steps. An empty attribute leaves the list empty, the sign for toReal and
// toAutomation to use the converter. At least two steps are required because a step's position is
// divided by the count less one.
long CAudioExtParam::readStepValues()
{
    stepValues.clear();
    const CString text = getStringAttribute("step-values");
    if (text.getLength() == 0)
        return 0;
    CStructArray<CString, 32> items;
    text.split(items, ',', false, true);
    bool usable = items.getCount() >= 2 && items.getCount() <= MaxStepValues;
    // Stops at the first item that is no number; whatever was added up to then is cleared below,
    // so a partly read list never stays in use.
    for (int i = 0; usable && i < items.getCount(); ++i) {
        bool ok = false;
        const int value = items[i].trim().stoi(&ok);
        usable = ok;
        stepValues.add(value);
    }
    if (usable)
        return 0;
    stepValues.clear();
    return LUMO_ERROR(0, getFullName(),
        "@lumostr_CAudioExtParam_attrStepValues_Unusable Externalized parameter '%1' has unusable step values", extName);
}

// With steps 0, 5, 12 a host value of 0.6 gives 0.6 * 2 = 1.2, rounded to step 1, so the engine
// value is 5.
double CAudioExtParam::toReal(const CAudioParamInfo& info, const CAudioParamConverter& converter,
                              double automation) const
{
    if (stepValues.isEmpty())
        return converter.convertAutomationToReal(info, 0, automation);
    return stepValues[nearestStep(automation)];
}

// Expects in real what convertStringToReal made of the same text. In a range of 0 to 10 the text
// "12" may come back as 10, but asked is 12, above 10 plus the slack of 1e-8, so it is refused.
bool CAudioExtParam::takes(const CAudioParamInfo& info, const CAudioParamConverter& converter, const CString& text,
                           double real) const
{
    // The reading clamps into the range, so a text past an end reads as that end; the unclamped
    // reading tells the two apart. The slack keeps an end's own text, rounded, inside.
    bool read = false;
    const double asked = converter.convertStringToRealInit(info, 0, text, &read);
    double lo = 0.0, hi = 0.0;
    CAudioParamConverter::getRange(info, 0, lo, hi);
    // The test below needs the lower end in lo; with the ends reversed the slack would also be
    // negative.
    if (lo > hi)
        std::swap(lo, hi);
    const double slack = (hi - lo) * 1e-9;
    // Two zero ends switch the range test off. The condition is written as a negated "inside", so
    // an asked value that is not a number is refused too.
    if (read && (lo != 0.0 || hi != 0.0) && !(asked >= lo - slack && asked <= hi + slack))
        return false;
    // Between the host's steps lies no value a host can set: the nearest step would be another.
    return stepValues.isEmpty() || stepOf(real) >= 0;
}

// Compares exactly, which works because steps are whole numbers that a double holds without
// rounding: 5.2 matches no step. Of equal entries the first is found.
int CAudioExtParam::stepOf(double real) const
{
    for (int k = 0; k < stepValues.getCount(); ++k)
        if (stepValues[k] == real)
            return k;
    return -1;
}

int CAudioExtParam::nearestStep(double automation) const
{
    const double clamped = automation < 0.0 ? 0.0 : (automation > 1.0 ? 1.0 : automation);
    return static_cast<int>(std::lround(clamped * (stepValues.getCount() - 1)));
}

double CAudioExtParam::toAutomation(const CAudioParamInfo& info, const CAudioParamConverter& converter,
                                    double real) const
{
    if (stepValues.isEmpty())
        return converter.convertRealToAutomation(info, 0, real);
    // The strict comparison lets the earlier step win a tie: with steps 0, 10, 20 the value 15
    // stays on step 1 and returns 0.5.
    int nearest = 0;
    for (int k = 1; k < stepValues.getCount(); ++k)
        if (std::fabs(stepValues[k] - real) < std::fabs(stepValues[nearest] - real))
            nearest = k;
    // As a float: hosts keep their parameters in floats, so that a step the host was given and the
    // same step read back from the engine are one value, not two a rounding apart.
    return static_cast<float>(static_cast<double>(nearest) / (stepValues.getCount() - 1));
}

void CAudioExtParam::releaseListeners()
{
    setUpdateNotifier(nullptr, nullptr);
    CObject::releaseListeners();
}

double CAudioExtParam::readRealValue(CAudioParamSync& sync) const
{
    const CAudioParamStorage& storage = sync.getStorage();
    return storage.isDefined() ? storage.getElementValue(group, elementIndex, 0.0) : 0.0;
}

// The caller's sync must hold this parameter's lock. Without a converter it returns 0.0 and leaves
// automationValue as it was.
double CAudioExtParam::updateAutomationValue(CAudioParamSync& sync)
{
    const CAudioParamInfo* info = param != nullptr ? param->getInfo() : nullptr;
    const CAudioParamConverter* converter = info != nullptr ? info->getConverter(0) : nullptr;
    if (converter == nullptr)
        return 0.0;
    const double value = toAutomation(*info, *converter, readRealValue(sync));
    // Engine changes that do not move the normalised value stop here: with steps 0, 10, 20 a move
    // from 9 to 11 stays at 0.5 and the host hears nothing.
    if (value == automationValue)
        return value;
    automationValue = value;
    if (hostBridge != nullptr)
        sync.addAutomationItem(hostBridge, hostIndex, value);
    return value;
}

void CAudioExtParam::onUpdate(const CUpdateData* data)
{
    // The cast is unchecked, so this object may listen only to notifiers that send
    // CAudioParamUpdateData.
    const auto* update = static_cast<const CAudioParamUpdateData*>(data);
    const CAudioParamChangeData* record = update->record;
    if (record == nullptr || update->sync == nullptr)
        return;
    // A redefinition can change the range or the converter, so it leads to a new reading whoever
    // sent it. Other records must come from another sender and cover this element: offset 2 with
    // count 3 covers 2 to 4, not 5.
    if (record->group != CAudioParamChangeData::RedefinitionGroup) {
        // The class has two bases, whose addresses can differ, so the comparison uses the same
        // pointer type that setAutomationValueFromHost puts into the record.
        const void* self = static_cast<const CAudioExtParam*>(this);
        if (record->sender == self || update->sender == self || record->group != group ||
            elementIndex < record->elementOffset || elementIndex >= record->elementOffset + record->elementCount)
            return;
    }
    updateAutomationValue(*update->sync);
}

void CAudioExtParam::setAutomationValueFromHost(double value)
{
    // A host may send anything; a value that is no number must not reach the engine.
    if (!std::isfinite(value) || param == nullptr)
        return;
    value = value < 0.0 ? 0.0 : (value > 1.0 ? 1.0 : value);

    // Taken before automationValue is compared and held until setElements returns, so that no
    // engine change can slip in between the comparison and the write.
    CAudioParamSync sync(param, nullptr);
    if (value == automationValue)
        return;
    // A host that writes back the step it was shown, however it rounds it, must not replace an
    // engine value that lies between steps (an impulse picked in the editor) with that step.
    if (!stepValues.isEmpty() && nearestStep(value) == nearestStep(automationValue))
        return;
    automationValue = value;
    const CAudioParamInfo* info = param->getInfo();
    const CAudioParamConverter* converter = info != nullptr ? info->getConverter(0) : nullptr;
    if (converter == nullptr)
        return;
    const double real = toReal(*info, *converter, value);

    const CAudioParamStorage& storage = sync.getStorage();
    const CAudioParamStorageInfo& shape = info->storageInfo;
    const int size = shape.elementSize;
    const int held = storage.isDefined() ? storage.getElementCount(group) : 0;
    // Starts at the first missing element: with one element held and elementIndex 3, first is 1
    // and count is 3. With five held, first is 3 and count is 1.
    const int first = held < elementIndex ? held : elementIndex;
    const int count = elementIndex - first + 1;

    // The missing elements before this one take their defaults, so that the group has no gap.
    CBuffer<double, 64> run;
    run.allocinit(count * size);
    for (int e = first; e <= elementIndex; ++e) {
        const double* def = storage.getDefElement(e);
        for (int c = 0; c < size; ++c)
            run[(e - first) * size + c] = def != nullptr ? def[c] : 0.0;
    }
    // Overwrites the default just filled in, in component 0 only; with size 2 and count 3 that is
    // run[4].
    run[(count - 1) * size] = real;

    CAudioParamChangeData record;
    record.group = group;
    record.elementOffset = first;
    record.elementCount = count;
    record.isReplacing = false;
    record.sender = static_cast<const CAudioExtParam*>(this);
    record.storageInfo = shape;
    // Points into run, which lives only until this method returns.
    record.values = run.getPtr();
    record.data = &storage.getData();
    param->setElements(record, &sync, CAudioParamDist(nullptr, nullptr, false));
}

namespace {

// The description and first converter of a parameter locked by sync; false without them.
bool described(CAudioParam* param, const CAudioParamInfo*& info, const CAudioParamConverter*& converter)
{
    // Both outputs are written on every path, so callers may pass them uninitialised, but may use
    // them only after true.
    info = param != nullptr ? param->getInfo() : nullptr;
    converter = info != nullptr ? info->getConverter(0) : nullptr;
    return converter != nullptr;
}

} // namespace

// Goes through toReal first, so with steps the text is that of the step the value rounds to, not
// of a point between two steps.
CString CAudioExtParam::getParameterReadoutVal(double value)
{
    CAudioParamSync sync(param, nullptr);
    const CAudioParamInfo* info;
    const CAudioParamConverter* converter;
    if (!described(param, info, converter))
        return CString();
    return converter->convertRealToString(*info, 0, toReal(*info, *converter, value),
                                          &sync.getStorage().getData(), 2);
}

CString CAudioExtParam::getParameterReadout()
{
    return getParameterReadoutVal(automationValue);
}

double CAudioExtParam::getAutomationValueFromString(const CString& text, bool* parsed)
{
    CAudioParamSync sync(param, nullptr);
    const CAudioParamInfo* info;
    const CAudioParamConverter* converter;
    // Cleared before the first return, so a parameter without a description also reports an unread
    // text.
    if (parsed != nullptr)
        *parsed = false;
    if (!described(param, info, converter))
        return 0.5;
    bool ok = true;
    double real = converter->convertStringToReal(*info, 0, text, &ok);
    // Must come before the default replaces real below, as takes judges the value read from the
    // text. With steps 0, 5, 12 a text read as 6 gives false, and the method returns 0.5, the
    // place of 5.
    if (parsed != nullptr)
        *parsed = ok && takes(*info, *converter, text, real);
    if (!ok) {
        const double* def = sync.getStorage().getDefElement(elementIndex);
        real = def != nullptr ? def[0] : 0.0;
    }
    return toAutomation(*info, *converter, real);
}

double CAudioExtParam::getDefAutomationValue()
{
    CAudioParamSync sync(param, nullptr);
    const CAudioParamInfo* info;
    const CAudioParamConverter* converter;
    if (!described(param, info, converter))
        return 0.5;
    // A default that lies between steps comes out as the nearest step; a missing default counts as
    // 0.0.
    const double* def = sync.getStorage().getDefElement(elementIndex);
    return toAutomation(*info, *converter, def != nullptr ? def[0] : 0.0);
}

CString CAudioExtParam::getLabel()
{
    CAudioParamSync sync(param, nullptr);
    const CAudioParamInfo* info;
    const CAudioParamConverter* converter;
    return described(param, info, converter) ? converter->label : CString();
}

} // namespace lumo
