#pragma once
// Keeps attributes of other objects in step with editor-side parameters ("ui:state-switch"). An
// invisible object of the editor tree whose "ui:state-data" descendants describe states: each
// state is a set of attribute values for named objects, optionally a run-time template by which
// the switch's targets are replaced, and an "if" expression over integer values of parameters.
// Whenever a watched parameter changes, every state whose expression holds is applied, in
// registration order, or the fallback state (the "ui:state-data" objects without "if") when none
// holds.
//
// Expression: groups joined by "|", each a list of conditions joined by "&"; a condition is
// "bridge = v1 v2 ..." (also "==", "!=" and "= !" before the list), "bridge[k]" reads element
// offset k, a condition without a name uses the "bridge" attribute. Values are integers (decimal,
// or hexadecimal after "0x", "#" or "$"); a parameter's real value is rounded half away from zero
// before it is compared.
//
// Every bridge named in an expression is watched through one "ui-param-dynamic" child, filed
// under the bridge's full name. A condition carries that full name, resolved when the expression
// is parsed, so a relative path in an expression watches and compares like the absolute one.
//
// Before the object model counts the switch complete (build stage 4) only the one application of
// its own children stage happens. States, conditions and watched handles are fixed after it;
// only the current tag and the targets' objects change.
//
// UI thread only.
#include "CArray.h"
#include "CMap.h"
#include "CObject.h"
#include "CStructArray.h"
#include "CTarget.h"
#include "CUIParamUpdateHandler.h"

namespace lumo {

class CUIParam;

class CStateSwitch : public CObject, public CUIParamUpdateHandler {
public:
    static constexpr const char* Tag = "ui:state-switch";
    static constexpr const char* StateDataTag = "ui:state-data";

    struct CCondition {
        // The full name of the watched bridge.
        CString bridgeName;
        int elementOffset = 0;
        bool negated = false;
        CArray<int> values;
    };

    using CConditionGroups = CStructArray<CStructArray<CCondition, 32>, 32>;

    struct CState {
        // Any group may hold; every condition of a group must.
        CConditionGroups conditionGroups;
        // "state-target" text (object paths separated by blanks) to the attributes applied.
        CMap<CString, CAttributeMap> targetAttributes;
        // Run-time template that replaces the targets; empty: none.
        CString tag;
    };

    static CObject* create();

    ~CStateSwitch() override;

    // Binds the targets, registers the states below the switch, then applies them once.
    long initChilds() override;

    // Registers object, if it is a "ui:state-data", then everything below it in pre-order.
    long registerState(CObject* object);
    // Parses an "if" text into groups of conditions, watching every bridge it names.
    long buildExpression(const CString& text, CConditionGroups& groups);
    // Makes sure one handle watches the bridge at path; fullName receives the bridge's full name.
    long createUIParam(const CString& path, CString& fullName);
    bool evaluateExpression(const CConditionGroups& groups);
    // Applies what holds now; force: also before the switch is complete.
    long updateFromUIParam(bool force);
    long setState(const CState& state);
    // Replaces every target by a new object made from tag, under the same parent and name. When a
    // creation fails the error is logged and returned and the targets are made again from the
    // current tag, so that tree and tag agree; with no current tag nothing is made again.
    long replaceObject(const CString& tag);

    // Files a handle under the full name of its bridge; one without a bridge is not watched.
    void registerParam(CUIParam* param) override;
    void activateParam(CUIParam*) override {}
    void deactivateParam(CUIParam*) override {}
    long updateParamState(CUIParam* param, int elementOffset, int elementCount) override;

    const CString& getDefaultBridgeName() const { return defaultBridgeName; }
    const CState& getFallbackState() const { return fallbackState; }
    const CString& getCurrentTag() const { return currentTag; }
    const CStructArray<CState, 32>& getStates() const { return states; }
    const CMap<CString, CUIParam*>& getWatchedParams() const { return watchedParams; }

private:
    // Parses one condition text (a piece between "&" signs) into condition.
    long buildCondition(const CString& text, CCondition& condition);
    // Replaces the object of target by one made from tag; on failure nothing of the new object
    // is left and the target may be missing.
    long replaceTarget(CTarget<CObject*>& target, const CString& tag);

    CString defaultBridgeName;
    CState fallbackState;
    CString currentTag;
    CStructArray<CState, 32> states;
    CStructArray<CTarget<CObject*>, 32> targets;
    CMap<CString, CUIParam*> watchedParams;
};

} // namespace lumo
