/*
 * Applies sets of attributes to other objects depending on the values of parameters. While
 * initialising, it reads the state data objects below it into states, each with a condition, and
 * into one fallback for those without. From then on a parameter change evaluates every condition
 * again and applies each state that holds, in the order they were registered, or the fallback when
 * none does. Parameters are found by the full name of their bridge, under which registerParam
 * files them.
 */
#include "CStateSwitch.h"

#include "CConsole.h"
#include "CParamBridge.h"
#include "CUIParam.h"
#include "NumericHelpers.h"

LUMO_SOURCE_FILE("Sources/UI/CStateSwitch")

namespace lumo {

namespace {

// registerState reads most of these from the data object for its own use, so a state cannot also
// apply them to a target.
bool isReservedName(const CString& name)
{
    return name == "full-name" || name == "if" || name == "state-attrs" || name == "state-tag" ||
           name == "state-target";
}

} // namespace

CObject* CStateSwitch::create()
{
    return new CStateSwitch;
}

CStateSwitch::~CStateSwitch() = default;

long CStateSwitch::initChilds()
{
    if (const long error = CObject::initChilds())
        return LUMO_ERROR_PASS(error, getFullName());
    CStructArray<CString, 32> names;
    getStringAttribute(CString("target")).split(names, ' ', true, true);
    for (int i = 0; i < names.getCount(); ++i)
        targets.add().bindRequired(this, names[i], CString(), this, CString());
    defaultBridgeName = getStringAttribute(CString("bridge"));
    // The search for state data starts at the switch itself and covers its whole subtree.
    if (const long error = registerState(this))
        return LUMO_ERROR_PASS(error, getFullName());
    // Forced, because an unforced update does nothing before init state 4 and the initial state
    // would not be applied. It has to follow registerState, which fills the states it evaluates.
    if (const long error = updateFromUIParam(true))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CStateSwitch::registerState(CObject* object)
{
    if (object->getTag() == StateDataTag) {
        const CString condition = object->getStringAttribute(CString("if"));
        const CString tag = object->getStringAttribute(CString("state-tag"));
        const CString target = object->getStringAttribute(CString("state-target"));
        // Single blanks: two adjacent ones name the empty attribute, which is applied like any.
        CStructArray<CString, 32> names;
        object->getStringAttribute(CString("state-attrs")).split(names, ' ', false, true);
        if (names.isEmpty() && tag.isEmpty())
            return LUMO_ERROR(0, getFullName(),
                              "@lumostr_CStateSwitch_registerState_NoStateAttrs Both state-attrs and state-tag are "
                              "empty in %1",
                              object->getFullName());
        // Collected apart from the state, so that a reserved name is refused before any state is
        // added or changed.
        CAttributeMap scratch;
        for (int i = 0; i < names.getCount(); ++i) {
            if (isReservedName(names[i]))
                return LUMO_ERROR(0, getFullName(),
                                  "@lumostr_CStateSwitch_registerState_ReservedStateName Reserved attribute name "
                                  "specified in state-attrs in %1",
                                  object->getFullName());
            scratch[names[i]].assignOptimal(object->getStringAttribute(names[i]));
        }
        // All data objects without a condition share the fallback. Where two of them set the same
        // attribute for the same target text, the later one wins.
        CState* state = &fallbackState;
        if (!condition.isEmpty()) {
            state = &states.add();
            if (const long error = buildExpression(condition, state->conditionGroups))
                return LUMO_ERROR_PASS(error, getFullName());
        }
        // An empty tag must not erase one that an earlier data object gave the fallback.
        if (!tag.isEmpty())
            state->tag = tag;
        // Keyed by the whole target text, which may list several paths; setState splits it.
        CAttributeMap& applied = state->targetAttributes[target];
        for (auto it = scratch.begin(); it != scratch.end(); ++it)
            applied[it.key()] = it.value();
    }
    // Data objects are searched as well, so states may be nested at any depth.
    const CChildArray& children = object->getChilds();
    for (int i = 0; i < children.getCount(); ++i) {
        if (const long error = registerState(children[i]))
            return LUMO_ERROR_PASS(error, getFullName());
    }
    return 0;
}

// The groups are alternatives, and within a group all conditions must hold. The first group that
// holds decides; with no groups the result is false.
bool CStateSwitch::evaluateExpression(const CConditionGroups& groups)
{
    for (int g = 0; g < groups.getCount(); ++g) {
        const CStructArray<CCondition, 32>& conditions = groups[g];
        bool holds = true;
        for (int c = 0; c < conditions.getCount() && holds; ++c) {
            const CCondition& condition = conditions[c];
            CUIParam* const* param = valueOf(watchedParams, condition.bridgeName);
            if (param == nullptr) {
                // Every parsed condition has its handle; this only meets a handle that failed.
                CConsole::log(getFullName(), "No UIParam for %s",
                              condition.bridgeName.convertToASCII().getASCIIPtr());
                continue;
            }
            // Parameter values are real but conditions list whole numbers, so a value of 1.6 is
            // compared as 2.
            const int value = roundToIntSaturated((*param)->getRealValue(condition.elementOffset, -1)[0]);
            // With the values 1 and 2 listed, a parameter at 2 meets the plain condition and fails
            // the negated one; at 3 it is the other way round.
            holds = (condition.values.find(value) >= 0) != condition.negated;
        }
        if (holds)
            return true;
    }
    return false;
}

long CStateSwitch::updateFromUIParam(bool force)
{
    if (!force && getInitState() < 4)
        return 0;
    bool anyHolds = false;
    // The loop does not stop at the first match. If one state holds for 1 and the next for 1 and
    // 2, a value of 1 applies both, and the later one prevails where they set the same attribute.
    for (int i = 0; i < states.getCount(); ++i) {
        if (!evaluateExpression(states[i].conditionGroups))
            continue;
        anyHolds = true;
        if (const long error = setState(states[i]))
            return LUMO_ERROR_PASS(error, getFullName());
    }
    if (!anyHolds) {
        if (const long error = setState(fallbackState))
            return LUMO_ERROR_PASS(error, getFullName());
    }
    return 0;
}

// Applying a state does not restore what an earlier one set. An error ends the work at once, and
// targets already changed stay changed.
long CStateSwitch::setState(const CState& state)
{
    // The replacement comes first, so that the paths below are looked up in the tree as it is
    // afterwards.
    if (!state.tag.isEmpty()) {
        if (const long error = replaceObject(state.tag))
            return LUMO_ERROR_PASS(error, getFullName());
    }
    for (auto it = state.targetAttributes.begin(); it != state.targetAttributes.end(); ++it) {
        CStructArray<CString, 32> paths;
        it.key().split(paths, ' ', true, true);
        for (int i = 0; i < paths.getCount(); ++i) {
            cptr<CObject*> object;
            // Looked up at each application, not kept, so a target replaced in the meantime is
            // still found by its path.
            if (const long error = findObjectChecked(object, paths[i]))
                return LUMO_ERROR_PASS(error, getFullName());
            if (const long error = object->setAttributes(it.value(), true))
                return LUMO_ERROR_PASS(error, getFullName());
        }
    }
    return 0;
}

// A parameter without a bridge has no name to be found by and is left out. A second one on the
// same bridge takes the place of the first.
void CStateSwitch::registerParam(CUIParam* param)
{
    if (param->getBridge() != nullptr)
        watchedParams[param->getBridge()->getFullName()] = param;
}

// Which parameter changed does not matter: all conditions are evaluated again. Calls that come
// before init state 4 have no effect.
long CStateSwitch::updateParamState(CUIParam*, int, int)
{
    if (const long error = updateFromUIParam(false))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

} // namespace lumo
