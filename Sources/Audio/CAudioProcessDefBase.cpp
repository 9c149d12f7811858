/*
 * Reads the attributes shared by node definitions and builds running nodes from them.
 * createProcess picks the node class, fills in the node's context, sets up remaps, parameters and
 * filters, and then lets the node bind its slots and initialise. expandParamName resolves the
 * names in the remaps against the node's full name, and createParams fills the collector that the
 * node's subscriptions rely on. The definition itself is not changed while nodes are made, so one
 * definition can serve many nodes.
 */
#include "CAudioProcessDefBase.h"

#include "CAudioParam.h"
#include "CAudioParamCollector.h"
#include "CAudioParamDef.h"
#include "CAudioParamRemapDef.h"
#include "CAudioParamSharedStorage.h"
#include "CAudioProcessEnv.h"
#include "CAudioProcessMB.h"
#include "CAudioProcessStack.h"
#include "CPtrKeeper.h"
#include "ErrorCodes.h"

LUMO_SOURCE_FILE("Sources/Audio/CAudioProcessDefBase")

namespace lumo {

long CAudioProcessDefBase::init()
{
    if (long error = CObject::init())
        return LUMO_ERROR_PASS(error, getFullName());
    multibandFreqParam = getStringAttribute("multiband-freq-param");
    multibandCountParam = getStringAttribute("multiband-count-param");
    stackParam = getStringAttribute("stack-param");
    isStacked = getBoolAttribute("is-stacked");
    isSmoothUpdate = getBoolAttribute("is-smooth-update");
    stackIndexShift = getIntAttribute("stack-index-shift");
    isMultiband = getBoolAttribute("is-multiband");
    isTerminalWhole = getBoolAttribute("is-terminal-whole");
    isChannelStack = getBoolAttribute("is-channel-stack");
    isPrototype = getBoolAttribute("is-prototype");
    isOutOfOrder = getBoolAttribute("is-outoforder");
    bypassStateId = findAttribute("bypass-state-id") != nullptr ? getIntAttribute("bypass-state-id") : -1;
    isCompInput = getBoolAttribute("is-comp-input");
    inputComboMode = parseInputComboMode(getStringAttribute("input-combo-mode"));
    // createProcess adds the shift to the element index, so a negative one could give an index
    // below 0.
    if (stackIndexShift < 0)
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CAudioProcessDefBase_init_InvalidStackIndexShift Invalid stack index shift value '%1' specified.",
            CString::itos(stackIndexShift));
    return 0;
}

long CAudioProcessDefBase::createProcess(CPtrKeeper<CAudioProcessBase*>& keeper, const CString* name,
                                         CAudioProcessEnv* env, int group, int element, CDSPBlockManager* blocks,
                                         bool stackCopy, bool bandCopy) const
{
    CAudioProcessBase* node = nullptr;
    // The order of the tests nests the wrappers: a definition that is both multiband and stacked
    // gives a multiband node, with bandCopy alone a stacked node, and only with both flags its own
    // class. With stackCopy alone it would give a multiband node again.
    if (isMultiband && !bandCopy)
        node = new CAudioProcessMB;
    else if (isStacked && !stackCopy)
        node = new CAudioProcessStack;
    else
        node = createProcessObject();
    // A definition whose node cannot be made (no memory, or a type whose node is still to be
    // written) leaves the keeper as it was rather than bringing the graph down.
    if (node == nullptr)
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CAudioProcessDefBase_createProcess_NoNode Unable to make the node of definition '%1'.",
            getFullName());
    node->name = name;
    node->def = this;
    node->env = env;
    node->group = group;
    node->isStackCopy = stackCopy;
    // The shift is added on each call, copies included: element 3 with a shift of 2 becomes 5, and
    // passing that 5 in again would give 7.
    node->element = element + stackIndexShift;
    node->dspContext = env->dspContext;
    node->blockManager = blocks;

    // Remaps, parameters and filters belong to the node made without a copy flag; repeating them
    // for each copy would register the same definition's set again.
    if (!stackCopy && !bandCopy) {
        for (int i = 0; i < remapDefs.getCount(); ++i) {
            const CAudioParamRemapDef* remap = remapDefs[i];
            for (int k = 0; k < remap->remaps.getCount(); ++k)
                node->addParamNameRemapping(expandParamName(remap->remaps[k].first, *name),
                                            expandParamName(remap->remaps[k].second, *name));
        }
        // Has to follow the remaps, since createParams skips names the collector already knows as
        // remapped.
        createParams(*name, env->paramCollector);
        for (int i = 0; i < paramFilters.getCount(); ++i)
            if (long error = node->createParamFilter(paramFilters[i].first, paramFilters[i].second)) {
                // The keeper does not hold the node yet, so it is freed here.
                delete node;
                return LUMO_ERROR_PASS(error, getStringAttribute("full-name"));
            }
    }
    // Slots are bound by name, definition and environment, so those fields and the parameters must
    // be in place by now, and init can then rely on the bound slots.
    node->regParam0();
    keeper = node;
    if (long error = node->init())
        return LUMO_ERROR_PASS(error, getStringAttribute("full-name"));
    return 0;
}

int CAudioProcessDefBase::parseInputComboMode(const CString& text)
{
    if (text == "avg")
        return InputComboAvg;
    if (text == "max")
        return InputComboMax;
    return InputComboSum;
}

CString CAudioProcessDefBase::expandParamName(const CString& name, const CString& base) const
{
    // "/gain" gives "gain" whatever the base is.
    if (name.isBeginningEqual("/"))
        return name.substr(1);
    CString cut = base;
    int pos = 0;
    // On base "a.b", "^gain" gives "a.gain". Once no dot is left the base becomes empty, and
    // further "^" keep it empty.
    while (pos < name.getLength() && name[pos] == '^') {
        const int dot = cut.rfindChar('.');
        cut = dot >= 0 ? cut.substr(0, dot) : CString();
        ++pos;
    }
    // Nothing follows the "^" signs, so the result is the shortened base itself: "^" on "a.b"
    // gives "a", and an empty name gives "a.b".
    if (pos == name.getLength())
        return cut;
    if (name[pos] != '.')
        cut.append(".");
    cut.append(name.substr(pos));
    return cut;
}

void CAudioProcessDefBase::createParams(const CString& prefix, CAudioParamCollector* collector) const
{
    for (int i = 0; i < params.getCount(); ++i) {
        const CParamEntry& entry = params[i];
        // A parameter that is not global gets no entry in the collector; unless its name is
        // remapped, its slot reads the definition's defaults.
        if (!entry.first->info.isGlobal)
            continue;
        // Joined without adding a dot, so the relative name must bring its own: "a.b" and ".gain"
        // give "a.b.gain".
        const CString fullName = prefix + entry.second;
        if (collector->isParamRemapped(fullName))
            continue;
        collector->getParam(fullName)->assignParamInfo(entry.first->info, nullptr, CAudioParamDist(nullptr, nullptr, true));
    }
    // Unlike the parameters above, shared storages are attached without a remap test here.
    for (int i = 0; i < sharedStorages.getCount(); ++i) {
        const CSharedStorageEntry& entry = sharedStorages[i];
        collector->attachSharedParam(prefix + entry.second, entry.first->appData, entry.first->dataName);
    }
}

} // namespace lumo
