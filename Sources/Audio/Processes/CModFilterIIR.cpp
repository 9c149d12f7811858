/*
 * Ties the filter modules of a band to the chain of bands around it. For a copy of a stacked node,
 * init looks up the band count and gain parameters, keeps their ranges in chain and subscribes two
 * masks to the count and the design parameters. update runs the base update first and, when either
 * mask is set, has each module check its chain scale again.
 */
#include "CModFilterIIR.h"

#include "CAudioParam.h"
#include "CAudioParamAllocDef.h"
#include "CAudioParamCollector.h"
#include "CAudioParamDef.h"
#include "CAudioParamInfo.h"
#include "CAudioProcessDefBase.h"
#include "CAudioProcessEnv.h"
#include "NumericHelpers.h"

#include <algorithm>

namespace lumo {

namespace {

const CString& nameOf(const CString* name)
{
    return name != nullptr ? *name : CString::EmptyString;
}

} // namespace

CModFilterIIR::~CModFilterIIR()
{
    dropParamSubscriptions();
}

long CModFilterIIR::init()
{
    if (long error = CAudioProcessTerminal<CModFilterIIRModule>::init())
        return error;
    // Starting from an empty chain means that each early return below leaves bandCount null, so
    // getChain returns null and the node works as a plain filter.
    chain = CFilterChain();
    if (!isStackCopy || def == nullptr || def->stackParam.isEmpty())
        return 0;
    const CString countName = def->expandParamName(def->stackParam, nameOf(name));
    const CAudioParam* count = env->paramCollector->getParamRemapped(countName);
    const CAudioParamInfo* countInfo = count != nullptr ? count->getInfo() : nullptr;
    const CAudioParam* gain = env->paramCollector->getParamRemapped(nameOf(name) + ".gain");
    const CAudioParamInfo* gainInfo = gain != nullptr ? gain->getInfo() : nullptr;
    if (countInfo == nullptr || gainInfo == nullptr || gainInfo->minValues.getCount() < 1 ||
        gainInfo->maxValues.getCount() < 1)
        return 0;
    const double* offered = countInfo->defaultValues.getDefaultValues();
    // A default count of 4 with a maximum of 24 gives offeredBands 4 and maxBands 24. Without a
    // maximum, -1 switches the modules' cap off.
    chain.offeredBands = offered != nullptr ? std::max(roundToIntSaturated(offered[0]), 0) : 0;
    chain.maxBands = countInfo->maxValues.getCount() > 0 ? std::max(roundToIntSaturated(countInfo->maxValues[0]), 0) : -1;
    chain.gainLow = gainInfo->minValues[0];
    chain.gainHigh = gainInfo->maxValues[0];
    attachParamByName(countName, chain.bandCount, &bandCountMask, false, false);
    for (auto it = def->allocDefs.begin(); it != def->allocDefs.end(); ++it)
        followAllElements(it.value());
    return 0;
}

void CModFilterIIR::followAllElements(const CAudioParamAllocDef* allocDef)
{
    if (allocDef == nullptr)
        return;
    // As the slot binds: a remapped or global parameter; a slot that reads its definition's
    // defaults never changes.
    const CString fullName = nameOf(name) + "." + allocDef->paramName;
    const auto* paramDef = dynamic_cast<const CAudioParamDef*>(def->getNamedChild(allocDef->paramName));
    if (env->paramCollector->isParamRemapped(fullName) || (paramDef != nullptr && paramDef->info.isGlobal))
        attachParamByName(fullName, followed, &chainMask, false, true);
}

void CModFilterIIR::update()
{
    CAudioProcessTerminal<CModFilterIIRModule>::update();
    if (bandCountMask == 0 && chainMask == 0)
        return;
    for (int i = 0; i < modules.getCount(); ++i)
        static_cast<CModFilterIIRModule*>(modules[i]->module.get())->updateChain();
}

CAudioModule* CModFilterIIR::allocateModule() const
{
    auto* module = new CModFilterIIRModule;
    // The module gets a pointer into this node, not a copy, so later changes to chain reach it
    // without another call.
    module->chain = getChain();
    return module;
}

} // namespace lumo
