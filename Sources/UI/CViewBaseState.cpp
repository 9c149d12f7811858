/*
 * Turns a view's set of named states into attribute values, moves the view toward them over time,
 * and runs the commands registered for events. setState and unsetState change the set and hand
 * over to parseState, which lays the attributes of the set states over the values saved by
 * addViewState and sends each result to setAttribute, to a simple transition or to the morph. A
 * started transition advances once at the start and then through onTimer, and the "state-ready"
 * commands run when it has ended. Nothing is evaluated before initChilds has finished with the
 * children. Command actions can lead back into these methods or release the view, so a command run
 * carries a guard that outlives the view.
 */
#include "CViewBaseState.h"

#include "CConsole.h"
#include "CSharedAttribute.h"
#include "CView.h"
#include "WriteErrorWindow.h"

#include <cmath>

LUMO_SOURCE_FILE("Sources/UI/CViewBaseState")

namespace lumo {

namespace {

// One shared empty string, so that the look getters can return a reference even when there is no
// state data to point into.
const CString& emptyText()
{
    static const CString empty;
    return empty;
}

// These names may not stand in "state-attrs": the two durations, for instance, are filled in
// separately by getViewStateAttrs and taken by parseState as timings, not as values to apply.
bool isReservedName(const CString& name)
{
    return name == "full-name" || name == "state-attrs" || name == "state-name" || name == "duration" ||
           name == "morph-duration";
}

} // namespace

void CViewBaseState::registerHandlers(CObjectHandlers& handlers)
{
    CViewBasePlacement::registerHandlers(handlers);
}

CViewBaseState::CViewBaseState() = default;

CViewBaseState::~CViewBaseState()
{
    // The flag goes down first, so that a command run still on the stack sees the release and
    // touches no member. It is null when no command has ever run here.
    if (aliveFlag)
        *aliveFlag = false;
    unsubscribeRender();
    stateData.reset();
}

// Creates the state data only when a colour state, an image range or "has-view-states" asks for
// it. Other views get it later, from addViewState or addViewCommand.
long CViewBaseState::init()
{
    if (long error = CViewBasePlacement::init())
        return LUMO_ERROR_PASS(error, getFullName());
    const CString& colorState = getStringAttribute(CString("color-state"));
    const CString& imageSetRange = getStringAttribute(CString("image-set-range"));
    if (!colorState.isEmpty() || !imageSetRange.isEmpty() || getBoolAttribute(CString("has-view-states"))) {
        createStateData();
        CMorphState& base = stateData->baseMorphState;
        base.colorState = colorState;
        base.imageSetRange = imageSetRange;
        // All three looks start equal and with an empty key. Equal keys of current and next mean
        // that no morph step is under way, so the view begins at rest.
        stateData->morphTransition.current = base;
        stateData->morphTransition.next = base;
        stateData->morphTransition.finalState = base;
    }
    return 0;
}

// The base class initialises the children first, so that view states they register are known
// before the first evaluation. States set earlier have only been collected, because parseState
// returns until the flag below is set.
long CViewBaseState::initChilds()
{
    if (long error = CViewBasePlacement::initChilds())
        return LUMO_ERROR_PASS(error, getFullName());
    childsInitialised = true;
    if (long error = parseState(false))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// With a clock that stands at 0, a transition with a positive duration never gets past its start,
// so a class that wants movement has to override this. A duration of 0 still reaches its target.
double CViewBaseState::getTime()
{
    return 0.0;
}

// A missing "state" parameter becomes an empty text, which setState ignores without an error.
long CViewBaseState::onSetState(CAttributeMap& params)
{
    CAttribute* state = valueOf(params, CString("state"));
    if (long error = setState(state != nullptr ? state->getText() : CString(), false))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CViewBaseState::onUnsetState(CAttributeMap& params)
{
    CAttribute* state = valueOf(params, CString("state"));
    if (long error = unsetState(state != nullptr ? state->getText() : CString(), false))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// One tick advances the morph and the simple transitions together. "state-ready" waits for both,
// so a view that fades and resizes reports once, after the slower of the two.
long CViewBaseState::onTimer()
{
    if (!stateData)
        return 0;
    if (stateData->morphRunning)
        advanceMorphTransition();
    if (stateData->simpleRunning)
        if (long error = advanceSimpleTransitions())
            return LUMO_ERROR_PASS(error, getFullName());
    if (!stateData->morphRunning && !stateData->simpleRunning) {
        // A failing "state-ready" keeps the subscription: the next tick tries again.
        if (long error = runCommand(CString("state-ready"), nullptr))
            return LUMO_ERROR_PASS(error, getFullName());
        unsubscribeRender();
    }
    return 0;
}

// ---- State data and registries ----

void CViewBaseState::createStateData()
{
    // An existing object is kept, since it already holds registered commands, states and base
    // values.
    if (!stateData)
        stateData = new CStateData;
}

// Reads the state object afresh on each call, so parseState picks up attribute values that changed
// after the state was registered.
long CViewBaseState::getViewStateAttrs(CObject* state, CAttributeMap& out)
{
    out.clear();
    CStructArray<CString, 32> names;
    state->getStringAttribute(CString("state-attrs")).split(names, ' ', true, true);
    if (names.isEmpty())
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CViewBaseState_addViewState_NoStateAttrs The state-attrs attribute is empty in %1",
                          state->getFullName());
    // Both timings are written for every state, so the last set state that parseState visits
    // decides the durations, even over the view's own.
    out[CString("duration")] = state->getDoubleAttribute(CString("duration"));
    out[CString("morph-duration")] = state->getDoubleAttribute(CString("morph-duration"));
    for (int i = 0; i < names.getCount(); ++i) {
        if (isReservedName(names[i]))
            return LUMO_ERROR(0, getFullName(),
                              "@lumostr_CViewBaseState_addViewState_ReservedStateName Reserved attribute name "
                              "specified in state-attrs in %1",
                              state->getFullName());
        out[names[i]].assignOptimal(state->getStringAttribute(names[i]));
    }
    return 0;
}

// The map keeps a plain pointer and does not own the state. parseState follows it whenever the
// name is set, so removeViewState has to be called before the object goes away.
long CViewBaseState::addViewState(const CString& name, CObject* state)
{
    createStateData();
    stateData->viewStates[name] = state;
    CAttributeMap stateAttrs;
    if (long error = getViewStateAttrs(state, stateAttrs))
        return LUMO_ERROR_PASS(error, getFullName());
    // Saves the view's present value of each attribute the state may change. If the view has
    // opacity 1 and "hover" lists opacity 0.5, the base keeps 1, and the evaluation after "hover"
    // is unset goes back to it. A value written to such an attribute later does not reach the
    // base, so the next evaluation replaces it.
    for (auto it = stateAttrs.begin(); it != stateAttrs.end(); ++it) {
        const CAttribute* own = findAttribute(it.key());
        stateData->baseAttributes[it.key()] = own != nullptr ? *own : CAttribute();
    }
    return 0;
}

// Only the lookup entry goes. The base values stay, so later evaluations still write them, and the
// view is not evaluated again here.
void CViewBaseState::removeViewState(const CString& name)
{
    if (stateData)
        stateData->viewStates.erase(name);
}

void CViewBaseState::addViewCommand(const CString& event, CObject* command)
{
    createStateData();
    CArray<CObject*, 4>& list = stateData->commands[event];
    // A command registered twice for one event is kept once, so it runs once per event.
    if (list.find(command) < 0)
        list.add(command);
}

void CViewBaseState::removeViewCommand(const CString& event, CObject* command)
{
    if (!stateData)
        return;
    auto* node = stateData->commands.findNode(event);
    if (node == nullptr)
        return;
    node->value.remove(command);
    // An empty list is dropped, so that runCommand can tell from the missing node alone that there
    // is nothing to run.
    if (node->value.isEmpty())
        stateData->commands.erase(event);
}

// ---- Setting states ----

long CViewBaseState::setState(const CString& names, bool immediate)
{
    // Without state data the names are dropped, not remembered for later.
    if (!stateData || names.isEmpty())
        return 0;
    CStructArray<CString, 32> list;
    names.split(list, ' ', true, true);
    for (int i = 0; i < list.getCount(); ++i)
        stateData->setStates[list[i]] = true;
    // Evaluates even when every name was already set. The simple transitions then start again from
    // the values the attributes hold at that moment.
    if (long error = parseState(immediate))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CViewBaseState::unsetState(const CString& names, bool immediate)
{
    if (!stateData || names.isEmpty())
        return 0;
    CStructArray<CString, 32> list;
    names.split(list, ' ', true, true);
    for (int i = 0; i < list.getCount(); ++i)
        stateData->setStates.erase(list[i]);
    if (long error = parseState(immediate))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// The whole text is looked up as one key, while setState splits it at blanks, so name has to be a
// single state name.
long CViewBaseState::toggleState(const CString& name, bool immediate)
{
    if (getIsStateSet(name))
        return unsetState(name, immediate);
    return setState(name, immediate);
}

bool CViewBaseState::getIsStateSet(const CString& name) const
{
    return stateData && stateData->setStates.findNode(name) != nullptr;
}

// While a morph step runs this is still the old look. It changes only when advanceMorphTransition
// completes the step.
const CString& CViewBaseState::getCurrentColorState() const
{
    return stateData ? stateData->morphTransition.current.colorState : emptyText();
}

const CString& CViewBaseState::getCurrentImageSetRange() const
{
    return stateData ? stateData->morphTransition.current.imageSetRange : emptyText();
}

// Works on a copy of the base values: each set state overwrites its attributes in turn, then the
// results are applied. Where two set states list the same attribute, the one visited later in
// setStates wins, whatever the order in which they were set.
long CViewBaseState::parseState(bool immediate)
{
    if (!stateData || !childsInitialised)
        return 0;
    CStateData& data = *stateData;
    CAttributeMap working = data.baseAttributes;
    double simpleDuration = data.baseAttributes[CString("duration")].getDouble(0.0);
    double morphDuration = data.baseAttributes[CString("morph-duration")].getDouble(0.0);
    CString key;
    for (auto it = data.setStates.begin(); it != data.setStates.end(); ++it) {
        if (!key.isEmpty())
            key += " ";
        // Names without a registered view state enter the key too, so setting one still makes the
        // key differ and starts a morph if the view has a colour state or image range among its
        // base values.
        key += it.key();
        auto* stateNode = data.viewStates.findNode(it.key());
        if (stateNode == nullptr)
            continue;
        CAttributeMap stateAttrs;
        if (long error = getViewStateAttrs(stateNode->value, stateAttrs))
            return LUMO_ERROR_PASS(error, getFullName());
        for (auto a = stateAttrs.begin(); a != stateAttrs.end(); ++a) {
            const CString& name = a.key();
            if (name == "duration")
                simpleDuration = a.value().getDouble(0.0);
            else if (name == "morph-duration")
                morphDuration = a.value().getDouble(0.0);
            else if (name == "color-state") {
                // Colour states add up instead of replacing each other, unless the text starts
                // with a slash. With the base "normal", a state's "-hover" gives "normal-hover",
                // while "/hot" gives just "hot".
                const CString value = a.value().getText();
                CAttribute& target = working[name];
                if (!value.isEmpty() && value[0] == '/')
                    target.assignOptimal(value.substr(1));
                else
                    target.assignOptimal(target.getText() + value);
            } else
                working[name] = a.value();
        }
    }
    // Zero durations make calcTransition answer the target at once. The running flags still need a
    // later tick to drop.
    if (immediate)
        simpleDuration = morphDuration = 0.0;
    // Starts from the look now shown, so a colour state or image range that no view state lists
    // keeps its value in the target.
    CMorphState target = data.morphTransition.current;
    target.key = key;
    bool morphNeeded = false;
    for (auto it = working.begin(); it != working.end(); ++it) {
        const CString& name = it.key();
        if (name == "color-state") {
            target.colorState = it.value().getText();
            morphNeeded = true;
        } else if (name == "image-set-range") {
            target.imageSetRange = it.value().getText();
            morphNeeded = true;
        } else if (name == "opacity" || name == "width" || name == "height") {
            CSimpleTransitions& records = data.simpleTransitions;
            CSimpleTransition& record =
                name == "opacity" ? records.opacity : (name == "width" ? records.width : records.height);
            // These three glide from the value the attribute holds now, so a state change halfway
            // through a transition continues from there without a jump back.
            if (long error = startSimpleTransition(record, name, it.value().getText(), simpleDuration))
                return LUMO_ERROR_PASS(error, getFullName());
        } else if (name == "duration" || name == "morph-duration") {
            // Timings of the evaluation, not looks: writing the base entry back could only
            // blank the view's own value when the entry was added empty above.
            continue;
        } else if (long error = setAttribute(name, it.value(), true))
            return LUMO_ERROR_PASS(error, getFullName());
    }
    if (morphNeeded)
        if (long error = startMorphTransition(target, morphDuration))
            return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// ---- Transitions ----

double CViewBaseState::calcTransition(double from, double to, double start, double end)
{
    // A zero or negative span answers the target, which also avoids the division by zero below.
    if (end - start <= 0.0)
        return to;
    double t = (getTime() - start) / (end - start);
    t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
    // A sine half-wave that starts and ends slowly. From 0 to 100 it gives about 14.6 at a quarter
    // of the time, 50 at half and 100 at the end.
    return from + (to - from) * (1.0 + std::sin(t * Pi - Pi / 2.0)) * 0.5;
}

long CViewBaseState::startSimpleTransition(CSimpleTransition& record, const CString& attribute, const CString& value,
                                           double duration)
{
    const double now = getTime();
    record.attrName = attribute;
    record.finished = false;
    record.start = now;
    record.end = now + duration;
    // Copied, because setAttribute changes this attribute while the transition is being set up.
    const CString fromText = getStringAttribute(attribute);
    const bool fromPercent = isPercentage(fromText);
    const bool toPercent = isPercentage(value);
    record.from = readNumber(fromPercent ? fromText.substr(0, fromText.getLength() - 1) : fromText, 0.0);
    record.to = readNumber(toPercent ? value.substr(0, value.getLength() - 1) : value, 0.0);
    record.percent = toPercent;
    record.targetPercent = toPercent;
    // A length and a percentage have no common scale, so a change from "200" to "50%" cannot be
    // interpolated. The target text is set at once and the record is finished before it begins.
    if (fromPercent != toPercent) {
        record.finished = true;
        record.value = record.to;
        if (long error = setAttribute(attribute, value, true))
            return LUMO_ERROR_PASS(error, getFullName());
    }
    // Only provisional: advanceSimpleTransitions clears the flag and raises it again if any of the
    // three records is still unfinished.
    stateData->simpleRunning = true;
    if (long error = advanceSimpleTransitions())
        return LUMO_ERROR_PASS(error, getFullName());
    if (!stateData->simpleRunning) {
        if (long error = runCommand(CString("state-ready"), nullptr))
            return LUMO_ERROR_PASS(error, getFullName());
    } else
        subscribeRender();
    return 0;
}

long CViewBaseState::advanceSimpleTransition(CSimpleTransition& record, bool& running)
{
    // Records start out finished, so one that was never started is skipped here and its empty
    // attribute name is never used.
    if (record.finished)
        return 0;
    // The smaller, not a clamp toward the target: a descent applies its target at once.
    double value = std::min(calcTransition(record.from, record.to, record.start, record.end), record.to);
    // Strictly later than the end: a record with a duration of 0 started at second 10 applies its
    // target at once but counts as running until a tick after second 10.
    if (getTime() > record.end) {
        value = record.to;
        record.finished = true;
    } else
        running = true;
    record.value = value;
    long error;
    if (record.percent) {
        // Rounded to four decimals, so 12.5 is passed as 125000. The sign is put back so that the
        // next startSimpleTransition reads the attribute as a percentage again.
        CString text = CString::convertIntToStringDec(std::llround(value * 10000.0), 4);
        text += "%";
        error = setAttribute(record.attrName, text, true);
    } else
        error = setAttribute(record.attrName, value, true);
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CViewBaseState::advanceSimpleTransitions()
{
    CStateData& data = *stateData;
    data.simpleRunning = false;
    CSimpleTransition* records[] = {&data.simpleTransitions.opacity, &data.simpleTransitions.width,
                                    &data.simpleTransitions.height};
    for (CSimpleTransition* record : records)
        if (long error = advanceSimpleTransition(*record, data.simpleRunning))
            return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CViewBaseState::startMorphTransition(const CMorphState& target, double duration)
{
    CStateData& data = *stateData;
    CMorphTransition& morph = data.morphTransition;
    // Equal keys mean the view is at rest, so a new step begins. Otherwise the running step goes
    // on undisturbed and only the final state is replaced: if "b" and then "c" are requested while
    // the view fades to "a", it goes from "a" straight to "c".
    if (morph.current.key == morph.next.key) {
        morph.next = target;
        data.morphStart = getTime();
        data.morphEnd = data.morphStart + duration;
    }
    morph.finalState = target;
    data.morphDuration = duration;
    data.morphRunning = true;
    // Advancing right away settles a target whose key equals the current one without a tick, and
    // "state-ready" then runs at once. A step with a duration of 0 also takes its new look here,
    // but the flag falls on the next tick.
    advanceMorphTransition();
    if (data.morphRunning)
        subscribeRender();
    else if (long error = runCommand(CString("state-ready"), nullptr))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

void CViewBaseState::advanceMorphTransition()
{
    CStateData& data = *stateData;
    CMorphTransition& morph = data.morphTransition;
    if (morph.current.key == morph.next.key)
        data.morphRunning = false;
    else {
        morph.blendFactor = calcTransition(0.0, 1.0, data.morphStart, data.morphEnd);
        // On the sine curve 0.95 is reached after about 86 percent of the step's time, so a step
        // of 1 second ends at roughly 0.86 seconds.
        if (morph.blendFactor > MorphStepDone) {
            morph.current = morph.next;
            // If the final state differs from the look just reached, the keys differ again and a
            // further step starts from now with the latest duration. If not, the next call ends
            // the morph.
            morph.next = morph.finalState;
            data.morphStart = getTime();
            data.morphEnd = data.morphStart + data.morphDuration;
            morph.blendFactor = 0.0;
        }
    }
    // Needed in the ending call too, so that the last blended picture is replaced by the plain
    // look.
    redrawAll();
}

// ---- The render tick ----

void CViewBaseState::subscribeRender()
{
    // renderSource doubles as the mark of a subscription, so several transitions share a single
    // one.
    if (!renderSource.isEmpty() || rootView == nullptr)
        return;
    const CString& window = rootView->getStringAttribute(CString("window"));
    if (window.isEmpty())
        return;
    renderSource = window;
    listenObject(renderSource, CString("render"), CString("timer"));
}

void CViewBaseState::unsubscribeRender()
{
    if (renderSource.isEmpty())
        return;
    unlistenObject(renderSource, CString("render"));
    // Cleared so that the next transition can subscribe again, perhaps to another window.
    renderSource = CString();
}

// ---- Commands ----

bool CViewBaseState::isRunAlive(const CRunGuard& guard, const CString& event, CObject* command) const
{
    // The guard is read before any member, because stateData is gone along with a released view.
    if (!*guard || !stateData)
        return false;
    auto* node = stateData->commands.findNode(event);
    return node != nullptr && node->value.find(command) >= 0;
}

long CViewBaseState::runCommand(const CString& event, CAttributeMap* params)
{
    if (!stateData || stateData->commands.findNode(event) == nullptr)
        return 0;
    if (!aliveFlag)
        aliveFlag = std::make_shared<bool>(true);
    // A copy of its own: the shared flag stays readable after the view and its member are
    // destroyed. Nested runs on the same view share it.
    const CRunGuard guard = aliveFlag;
    // The length is read again before every command: actions may add commands to this list.
    for (int i = 0;; ++i) {
        if (!*guard || !stateData)
            return 0;
        auto* node = stateData->commands.findNode(event);
        if (node == nullptr || i >= node->value.getCount())
            return 0;
        CObject* command = node->value[i];
        // A released view can no longer give its name, so the error is then passed on with an
        // empty one.
        if (long error = runCommandActions(command, event, params, guard))
            return *guard ? LUMO_ERROR_PASS(error, getFullName()) : LUMO_ERROR_PASS(error, CString());
    }
}

// The conditions are tested once, before the first action, so a state changed by this command does
// not stop its later actions. Errors are returned as they are, because runCommand knows whether
// the view's name may still be added.
long CViewBaseState::runCommandActions(CObject* command, const CString& event, CAttributeMap* params,
                                       const CRunGuard& guard)
{
    // Texts are copied out of the command, since an action may release it while they are in use.
    // The condition is one state name, and a running transition also counts as not met.
    const CString conditionSet = command->getStringAttribute(CString("condition-state-set"));
    if (!conditionSet.isEmpty() && (!getIsStateSet(conditionSet) || getIsTransitionRunning()))
        return 0;
    const CString conditionUnset = command->getStringAttribute(CString("condition-state-unset"));
    if (!conditionUnset.isEmpty() && (getIsStateSet(conditionUnset) || getIsTransitionRunning()))
        return 0;

    const CString runEvent = command->getStringAttribute(CString("run-event"));
    if (!runEvent.isEmpty()) {
        if (long error = runEventAction(command, runEvent, params, guard, event))
            return error;
        if (!*guard || !isRunAlive(guard, event, command))
            return 0;
    }

    // The three state actions share their target and differ only in the call.
    struct CStateAction {
        const char* attr;
        long (CViewBaseState::*call)(const CString&, bool);
    };
    static const CStateAction stateActions[] = {{"set-state", &CViewBaseState::setState},
                                                {"unset-state", &CViewBaseState::unsetState},
                                                {"toggle-state", &CViewBaseState::toggleState}};
    for (const CStateAction& action : stateActions) {
        const CString names = command->getStringAttribute(CString(action.attr));
        if (names.isEmpty())
            continue;
        // A target that is not found or has no state layer skips this action without an error,
        // unlike the attribute actions below, which fall back to this view.
        auto* target = dynamic_cast<CViewBaseState*>(findObjectInternal(command->getStringAttribute(CString("state-target"))));
        if (target != nullptr)
            if (long error = (target->*action.call)(names, false))
                return error;
        if (!*guard || !isRunAlive(guard, event, command))
            return 0;
    }

    const CString setAttr = command->getStringAttribute(CString("set-attr"));
    if (!setAttr.isEmpty()) {
        CObject* target = findObjectInternal(command->getStringAttribute(CString("set-attr-target")));
        if (target == nullptr)
            target = this;
        const CString value = command->getStringAttribute(CString("set-attr-value"));
        if (long error = target->setAttribute(setAttr, value, true))
            return error;
        if (!*guard || !isRunAlive(guard, event, command))
            return 0;
    }

    const CString toggleAttr = command->getStringAttribute(CString("toggle-attr"));
    if (!toggleAttr.isEmpty()) {
        CObject* target = findObjectInternal(command->getStringAttribute(CString("toggle-attr-target")));
        if (target == nullptr)
            target = this;
        CAttribute* current = target->findAttribute(toggleAttr);
        CAttribute flipped;
        // A missing attribute counts as false, so the first toggle sets it to true.
        flipped.assignBool(!(current != nullptr && current->getBool(false)));
        if (long error = target->setAttribute(toggleAttr, flipped, true))
            return error;
        if (!*guard || !isRunAlive(guard, event, command))
            return 0;
    }

    const CString resetPath = command->getStringAttribute(CString("reset-shared-attr"));
    // Puts the shared attribute back to its "def-value". A failed write is shown to the user when
    // this object is a CView, and the command then counts as done. Otherwise the error goes to the
    // caller.
    if (!resetPath.isEmpty())
        if (auto* shared = dynamic_cast<CSharedAttribute*>(findObjectInternal(resetPath)))
            if (const long error = shared->setValue(shared->getStringAttribute(CString("def-value")))) {
                auto* view = dynamic_cast<CView*>(this);
                if (view == nullptr)
                    return error;
                showWriteError(*view, error);
            }
    return 0;
}

// Sends the event to the targets in order, building a new map for each, so changes one receiver
// makes to its map do not reach the next. The first failing runEvent ends the loop, and the
// targets before it have already had the event.
long CViewBaseState::runEventAction(CObject* command, const CString& eventName, CAttributeMap* params,
                                    const CRunGuard& guard, const CString& event)
{
    CStructArray<CString, 32> targets;
    command->getStringAttribute(CString("run-event-target")).split(targets, ' ', true, true);
    const CString holderPath = command->getStringAttribute(CString("run-event-params"));
    CStructArray<CString, 32> forwarded;
    command->getStringAttribute(CString("run-event-forward-params")).split(forwarded, ' ', true, true);
    const bool bridged = command->getBoolAttribute(CString("is-run-event-bridged"));
    for (int t = 0; t < targets.getCount(); ++t) {
        CObject* target = findObjectInternal(targets[t]);
        CAttributeMap map;
        // The holder is looked up from the command, the targets from the view. The lookup is
        // repeated for each target, since the previous event may have changed the tree.
        if (CObject* holder = holderPath.isEmpty() ? nullptr : command->findObjectInternal(holderPath)) {
            const CChildArray& items = holder->getChilds();
            for (int i = 0; i < items.getCount(); ++i) {
                CObject* item = items[i];
                if (item->getTag() != "ui:param-data")
                    return LUMO_ERROR(0, getFullName(),
                                      "@lumostr_CViewBaseState_runCommand_NoParamData Unexpected tag '%1', expected "
                                      "<param>.",
                                      item->getTag());
                map[item->getStringAttribute(CString("attr"))].assignOptimal(
                    item->getStringAttribute(CString("value")));
            }
            const CString& popupTag = holder->getStringAttribute(CString("popup-tag"));
            if (!popupTag.isEmpty())
                map[CString("popup-tag")] = popupTag;
        }
        // Forwarded parameters come last and so win over a holder item of the same name. Names the
        // incoming event does not carry are left out of the map.
        if (params != nullptr)
            for (int f = 0; f < forwarded.getCount(); ++f)
                if (const CAttribute* incoming = valueOf(*params, forwarded[f]))
                    map[forwarded[f]] = *incoming;
        // An unknown target is logged and passed over, so the remaining ones still get the event.
        if (target == nullptr) {
            CConsole::log(getFullName(), "Target not found: '%s' (command %s)",
                          targets[t].convertToASCII().getASCIIPtr(), eventName.convertToASCII().getASCIIPtr());
            continue;
        }
        if (bridged) {
            target->runEventBridged(getFullName(), eventName, map);
            continue;
        }
        const long error = target->runEvent(eventName, map);
        // The event may have released the view, its list or this command: the caller stops.
        if (!*guard)
            return error;
        if (error != 0)
            return LUMO_ERROR_PASS(error, getFullName());
        if (!isRunAlive(guard, event, command))
            return 0;
    }
    return 0;
}

} // namespace lumo
