/*
 * Chains several filter generators into one by calling them in child order on the same section
 * stack. Every stage starts from the caller's values, not from the previous stage's, so one
 * scratch buffer serves them all and is refilled before each call. The lift query walks the stages
 * in the same way, while the neutral-gain query stops at the first stage that has a generator.
 */
#include "CAudioFilterSerialGen.h"

#include "CBuffer.h"
#include "CStructArray.h"
#include "ErrorCodes.h"

#include <cmath>

LUMO_SOURCE_FILE("Sources/Audio/Filters/CAudioFilterSerialGen")

namespace lumo {

CObject* CAudioFilterSerialGen::create()
{
    return new CAudioFilterSerialGen;
}

long CAudioFilterSerialGen::initChilds()
{
    if (const long error = CObject::initChilds())
        return LUMO_ERROR_PASS(error, getFullName());
    const CChildArray& children = getChilds();
    // Children of other classes are passed over.
    for (int i = 0; i < children.getCount(); ++i)
        if (auto* item = dynamic_cast<CAudioFilterSerialGenItem*>(children[i].get()))
            items.add(item);
    return 0;
}

namespace {

// The stage's values: every position j as pow(value[j], adjustPow[j]) x adjust[j].
void adjustValues(const CAudioFilterSerialGenItem& item, const CAudioFilterGen::CParams& params, double* values)
{
    // With value 4, exponent 0.5 and factor 2 the stage gets 4^0.5 x 2 = 4. The power comes before
    // the factor, and neutralGain relies on that order when it inverts this. A negative value with
    // a fractional exponent gives NaN.
    for (int j = 0; j < params.valueCount; ++j) {
        const double k = j < item.adjust.getCount() ? item.adjust[j] : 1.0;
        const double e = j < item.adjustPow.getCount() ? item.adjustPow[j] : 1.0;
        values[j] = std::pow(params.values[j], e) * k;
    }
}

} // namespace

void CAudioFilterSerialGen::generate(CAudioFilterStack& stack, double sampleRate, const CParams& params,
                                     CDCDAWContext* context) const
{
    const int count = params.valueCount > 0 ? params.valueCount : 0;
    // The product passes three values: they stay inline and the design takes no pool block.
    CBuffer<double, 48> temp;
    temp.allocinit(count);
    double* values = temp.getPtr();
    CParams stage;
    stage.nameMap = params.nameMap;
    // The stage keeps pointing at the buffer, so refilling it is all that changes between stages,
    // and the caller's array is not written here.
    stage.values = values;
    stage.valueCount = count;
    stage.extraData = params.extraData;
    stage.ringShare = params.ringShare;
    for (int s = 0; s < items.getCount(); ++s) {
        const CAudioFilterSerialGenItem* item = items[s];
        adjustValues(*item, params, values);
        if (item->generator != nullptr)
            item->generator->generate(stack, sampleRate, stage, context);
    }
}

double CAudioFilterSerialGen::liftDB(double sampleRate, const CParams& params) const
{
    const int count = params.valueCount > 0 ? params.valueCount : 0;
    CBuffer<double, 48> temp;
    temp.allocinit(count);
    CParams stage;
    stage.nameMap = params.nameMap;
    stage.values = temp.getPtr();
    stage.valueCount = count;
    stage.extraData = params.extraData;
    stage.ringShare = params.ringShare;
    double sum = 0.0;
    for (int s = 0; s < items.getCount(); ++s)
        if (const CAudioFilterGen* generator = items[s]->generator) {
            adjustValues(*items[s], params, temp.getPtr());
            // The gains of cascaded sections multiply, so their decibels add: stages asking 6 dB
            // and 3 dB give 9 dB.
            sum += generator->liftDB(sampleRate, stage);
        }
    return sum;
}

double CAudioFilterSerialGen::neutralGain(const CParams& params) const
{
    const auto* at = params.nameMap != nullptr ? params.nameMap->findNode("gain") : nullptr;
    for (int s = 0; s < items.getCount(); ++s) {
        const CAudioFilterSerialGenItem* item = items[s];
        if (item->generator == nullptr)
            continue;
        if (at == nullptr || at->value < 0 || at->value >= params.valueCount)
            return 1.0;
        const int j = at->value;
        // For n = 1, k = 2 and e = 0.5 the result is (1 / 2)^2 = 0.25, which adjustValues turns
        // back into 0.25^0.5 x 2 = 1.
        const double k = j < item->adjust.getCount() ? item->adjust[j] : 1.0;
        const double e = j < item->adjustPow.getCount() ? item->adjustPow[j] : 1.0;
        // The stage's neutral value through its adjustment, inverted: (n / k)^(1 / e).
        return std::pow(item->generator->neutralGain(params) / k, 1.0 / e);
    }
    return 1.0;
}

CObject* CAudioFilterSerialGenItem::create()
{
    return new CAudioFilterSerialGenItem;
}

long CAudioFilterSerialGenItem::init()
{
    if (const long error = CObject::init())
        return LUMO_ERROR_PASS(error, getFullName());
    cptr<CAudioFilterGen*> found;
    if (const long error = findObjectByAttr(found, "fltgen", true)) {
        // A null generator marks a stage that generate, liftDB and neutralGain all skip.
        generator = nullptr;
        return LUMO_ERROR_PASS(error, getFullName());
    }
    generator = found;
    readList("adjust", adjust);
    readList("adjust-pow", adjustPow);
    return 0;
}

void CAudioFilterSerialGenItem::readList(const char* name, CArray<double, 32>& out) const
{
    CStructArray<CString, 32> pieces;
    // A skipped empty piece leaves no gap: "2,,3" fills positions 0 and 1, so a position to be
    // left unchanged needs an explicit 1.
    getStringAttribute(name).split(pieces, ',', true, true);
    for (int i = 0; i < pieces.getCount(); ++i)
        out.add(pieces[i].getDouble(1.0));
}

} // namespace lumo
