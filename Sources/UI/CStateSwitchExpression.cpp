// The "if" expressions of the state switch and the handles that watch their bridges.
#include "CParamBridge.h"
#include "CStateSwitch.h"
#include "CUIParam.h"

LUMO_SOURCE_FILE("Sources/UI/CStateSwitch")

namespace lumo {

// Cuts at "|" before "&", so "&" binds tighter: "a = 1 2 & b = 3 | c = 0" gives two groups, the
// first with two conditions. Each entry is added before its text is parsed, so after an error
// groups still holds what was built up to there, the failing entry included.
long CStateSwitch::buildExpression(const CString& text, CConditionGroups& groups)
{
    CStructArray<CString, 32> groupTexts;
    text.split(groupTexts, '|', true, true);
    if (groupTexts.isEmpty())
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CStateSwitch_buildExpression_CondGroupsEmpty Condition group list cannot be "
                          "empty: '%1'",
                          text);
    for (int g = 0; g < groupTexts.getCount(); ++g) {
        CStructArray<CCondition, 32>& group = groups.add();
        CStructArray<CString, 32> conditionTexts;
        groupTexts[g].split(conditionTexts, '&', true, true);
        if (conditionTexts.isEmpty())
            return LUMO_ERROR(0, getFullName(),
                              "@lumostr_CStateSwitch_buildExpression_CondsEmpty Condition list cannot be empty: '%1'",
                              groupTexts[g]);
        for (int c = 0; c < conditionTexts.getCount(); ++c) {
            if (const long error = buildCondition(conditionTexts[c], group.add()))
                return LUMO_ERROR_PASS(error, getFullName());
        }
    }
    return 0;
}

// Works inward: the sides of "=", then a "!" behind the name, then an offset in brackets, then the
// values. For "gain[2] != 5" the name shrinks from "gain[2] !" through "gain[2]" to "gain",
// leaving negated set, offset 2 and the value 5. The handle is made last, so a condition with a
// syntax error creates none.
long CStateSwitch::buildCondition(const CString& text, CCondition& condition)
{
    CStructArray<CString, 32> sides;
    text.split(sides, '=', true, true);
    CString name;
    CString valueText;
    // One side means the text names no bridge: "!3 4" is tested against the default bridge,
    // negated, with the values 3 and 4.
    if (sides.getCount() == 1) {
        if (defaultBridgeName.isEmpty())
            return LUMO_ERROR(0, getFullName(),
                              "@lumostr_CStateSwitch_buildExpression_NoDefBridge Default bridge name is not set.");
        name = defaultBridgeName;
        valueText = sides[0].trim();
    } else if (sides.getCount() == 2) {
        name = sides[0].trim();
        valueText = sides[1].trim();
    } else {
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CStateSwitch_buildExpression_BadSyntax Invalid 'if' attribute syntax.");
    }
    // "!=" leaves the "!" on the name, with or without blanks before the "=".
    if (!name.isEmpty() && name[name.getLength() - 1] == '!') {
        // Taken off before the brackets are read: cutting the name at "[" first would lose a "!"
        // that follows the "]".
        condition.negated = true;
        name = name.substr(0, name.getLength() - 1).trim();
    }
    const int open = name.findChar('[');
    const int close = open >= 0 ? name.findChar(']', open + 1) : -1;
    // Without a "[" both are -1, and after an unclosed one close is still -1; in both cases the
    // name stays whole and the offset 0.
    if (close > open) {
        condition.elementOffset = name.substr(open + 1, close - open - 1).stoi();
        name = name.substr(0, open).trim();
    }
    // A "!" before the list negates once more; the two forms do not cancel.
    if (!valueText.isEmpty() && valueText[0] == '!') {
        condition.negated = true;
        valueText = valueText.substr(1).trim();
    }
    CStructArray<CString, 32> values;
    valueText.split(values, ' ', true, true);
    if (values.isEmpty())
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CStateSwitch_buildExpression_ValuesEmpty Value list cannot be empty: '%1'", text);
    for (int i = 0; i < values.getCount(); ++i) {
        // The "!" that negates the list is already gone, so one found here is a second one or
        // belongs to a later value.
        if (values[i][0] == '!')
            return LUMO_ERROR(0, getFullName(),
                              "@lumostr_CStateSwitch_buildExpression_NotNotAllowed The '!' sign is only allowed "
                              "before the list of values: '%1'",
                              valueText);
        bool ok = false;
        const int value = values[i].stoi(&ok);
        if (!ok)
            return LUMO_ERROR(0, getFullName(),
                              "@lumostr_CStateSwitch_buildExpression_InvalidValue Invalid integer value '%1'", values[i]);
        condition.values.add(value);
    }
    // Keyed by the full name found now, so that the condition reads the handle filed under it
    // whatever path the expression used.
    if (const long error = createUIParam(name, condition.bridgeName))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// The path is resolved first because the full name is the key. It is handed out before the early
// return, so a condition on a bridge that is already watched gets its key too.
long CStateSwitch::createUIParam(const CString& path, CString& fullName)
{
    cptr<CParamBridge*> bridge;
    if (const long error = findObjectChecked(bridge, path))
        return LUMO_ERROR_PASS(error, getFullName());
    fullName = bridge->getFullName();
    if (valueOf(watchedParams, fullName) != nullptr)
        return 0;
    CAttributeMap attrs;
    // The child is given the full name, as a path relative to the switch need not resolve from the
    // child.
    attrs[CString("bridge")] = fullName;
    attrs[CString("element")] = CString("{*/^ element}");
    attrs[CString("group-selector")] = getStringAttribute(CString("group-selector"));
    // The handle files itself through registerParam while it initialises.
    CUIParam* made = nullptr;
    if (const long error = createChild(made, CString(CUIParam::Tag), CString("ui-param-dynamic"), false, &attrs, nullptr))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

} // namespace lumo
