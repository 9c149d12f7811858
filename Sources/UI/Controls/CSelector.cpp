/*
 * Builds a row of buttons from a bound value list and keeps track of which one is active. A
 * rebuild saves the active entry's text, releases the old row, creates the new buttons with their
 * commands, then compares values to decide whether the active index still stands. Clicks come back
 * as events carrying the button's index and end in setActiveButton, as do attribute changes and
 * rebuilds. That method is virtual, so a derived row such as CSelectorFPS can act on each change.
 */
#include "CSelector.h"

#include "CValueList.h"

LUMO_SOURCE_FILE("Sources/UI/Controls/CSelector")

namespace lumo {

// The third column must match the event names registered in registerSelectorHandlers. A left press
// has no row here: a left click acts on its release.
const CSelector::CButtonCommand CSelector::ButtonCommands[ButtonCommandCount] = {
    {"cmd-release", "mouse-release", "button-released"},
    {"cmd-cancel", "mouse-cancel-r", "button-cancelled-r"},
    {"cmd-press-r", "mouse-press-r", "button-pressed-r"},
    {"cmd-release-r", "mouse-release-r", "button-released-r"},
    {"cmd-enter", "mouse-enter", "button-enter"},
    {"cmd-exit", "mouse-exit", "button-exit"},
    {"cmd-xbutton", "mouse-xbutton-release", "button-xbutton"},
};

CSelector::~CSelector()
{
    titleList.reset();
}

// With separator "|", "Fast|A|1" gives the title "Fast|A" here and the value "1" in entryValue. An
// entry without the separator serves whole as both.
CString CSelector::cutTitle(const CString& entry, const CString& separator)
{
    if (separator.isEmpty())
        return entry;
    const int at = entry.rfind(separator);
    return at >= 0 ? entry.substr(0, at) : entry;
}

CString CSelector::entryValue(const CString& entry, const CString& separator)
{
    if (separator.isEmpty())
        return entry;
    const int at = entry.rfind(separator);
    return at >= 0 ? entry.substr(at + separator.getLength()) : entry;
}

long CSelector::initChilds()
{
    if (long error = CView::initChilds())
        return LUMO_ERROR_PASS(error, getFullName());
    // Must be read before the first rebuild, which cuts the titles with it.
    separator = getStringAttribute(CString("separator-char"));
    titleList.bindByAttr(this, CString("button-title-list"), CString(), nullptr);
    titleList.listen(CString("values-changed"), CString("rebuild-buttons"));
    if (long error = rebuildButtons())
        return LUMO_ERROR_PASS(error, getFullName());
    // Applied only once the row exists: setActiveButton accepts an index only when a button has
    // it, and would end at -1 on an empty row.
    if (long error = setActiveButton(getIntAttribute(CString("active-button")), false))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CSelector::rebuildButtons()
{
    // Taken from the old button because the list may already hold the new values.
    CString previousTitle;
    for (int i = 0; i < buttons.getCount(); ++i) {
        if (i == activeIndex)
            previousTitle = buttons[i]->getStringAttribute(CString("real-title"));
        // The button may be the one whose command is running this rebuild.
        buttons[i]->releaseBridged();
    }
    buttons.clear();

    int count = getIntAttribute(CString("button-count"));
    CValueList::Strings titles;
    // A bound list overrides "button-count" even when it is empty, which gives a row without
    // buttons.
    if (CValueList* list = titleList.get()) {
        titles = list->getValues(false);
        count = titles.getCount();
    }

    CAttributeMap attrs;
    // Optional attributes are left out when empty, so that the template's own defaults stay in
    // force.
    const CString innerBorder = getStringAttribute(CString("button-inner-border"));
    if (!innerBorder.isEmpty())
        attrs[CString("inner-border")] = innerBorder;
    attrs[CString("is-right-click-allowed")] = getBoolAttribute(CString("is-right-click-allowed")) ? 1 : 0;
    attrs[CString("placement")] = CString("left");
    attrs[CString("width")] = getStringAttribute(CString("button-width"));
    const CString height = getStringAttribute(CString("button-height"));
    if (!height.isEmpty())
        attrs[CString("height")] = height;
    const CString color = getStringAttribute(CString("button-color"));
    if (!color.isEmpty())
        attrs[CString("color")] = color;

    const CString buttonTag = getStringAttribute(CString("button-tag"));
    const CString paramsTag = getStringAttribute(CString("run-event-params-tag"));
    const CString paramTag = getStringAttribute(CString("param-data-tag"));
    const CString commandTag = getStringAttribute(CString("view-command-tag"));
    for (int i = 0; i < count; ++i) {
        // Set at creation because the refresh after the loop passes the unchanged activeIndex, for
        // which the base setActiveButton returns at once.
        attrs[CString("is-active")] = i == activeIndex ? 1 : 0;
        const CString title = i < titles.getCount() ? titles[i] : CString("?");
        // Keeps the uncut entry: the next rebuild compares values, which the cut title no longer
        // contains.
        attrs[CString("real-title")] = title;
        attrs[CString("title")] = i < titles.getCount() ? cutTitle(title, separator) : title;

        CView* button = nullptr;
        // Creation attributes are set after a template's own, so that they win over its defaults.
        if (long error = createChild(button, buttonTag, CString("button") + CString::itos(i), false, &attrs, nullptr))
            return LUMO_ERROR_PASS(error, getFullName());
        // Made before the commands, which refer to it by its full name.
        CObject* holder = nullptr;
        if (long error = button->createChild(holder, paramsTag, CString("run-event-params"), false, nullptr, nullptr))
            return LUMO_ERROR_PASS(error, getFullName());
        CAttributeMap paramAttrs;
        paramAttrs[CString("attr")] = CString("index");
        paramAttrs[CString("value")] = i;
        CObject* param = nullptr;
        if (long error = holder->createChild(param, paramTag, CString("param"), false, &paramAttrs, nullptr))
            return LUMO_ERROR_PASS(error, getFullName());
        for (const CButtonCommand& command : ButtonCommands) {
            CAttributeMap commandAttrs;
            commandAttrs[CString("on-event")] = CString(command.onEvent);
            commandAttrs[CString("run-event")] = CString(command.runEvent);
            commandAttrs[CString("run-event-target")] = getFullName();
            commandAttrs[CString("run-event-params")] = holder->getFullName();
            // The CString operand makes this a comparison of text, not of pointers.
            if (command.runEvent == CString("button-xbutton"))
                commandAttrs[CString("run-event-forward-params")] = CString("xbutton");
            CObject* made = nullptr;
            if (long error =
                    button->createChild(made, commandTag, CString(command.name), false, &commandAttrs, nullptr))
                return LUMO_ERROR_PASS(error, getFullName());
        }
        buttons.add(button);
    }

    if (long error = updateDelayedOperations())
        return LUMO_ERROR_PASS(error, getFullName());
    if (long error = refreshActiveButton())
        return LUMO_ERROR_PASS(error, getFullName());
    if (long error = rebuildButtonsFinal(previousTitle))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CSelector::refreshActiveButton()
{
    return setActiveButton(activeIndex, false);
}

// Lights the button at index and unlights the others. With three buttons, index 1 sets "is-active"
// to 0, 1, 0, while index 5 matches none and leaves activeIndex at -1. The unnamed flag has no
// effect here; CSelectorFPS uses it to store only the user's choice.
long CSelector::setActiveButton(int index, bool)
{
    if (index == activeIndex)
        return 0;
    activeIndex = -1;
    for (int i = 0; i < buttons.getCount(); ++i) {
        if (i == index)
            activeIndex = i;
        if (long error = buttons[i]->setAttribute(CString("is-active"), i == index ? 1 : 0, true))
            return LUMO_ERROR_PASS(error, getFullName());
    }
    return 0;
}

long CSelector::attrActiveButton(CAttribute& attr)
{
    return setActiveButton(attr.getInt(0), false);
}

// Does nothing, like the other empty handlers below; a derived row can override them.
long CSelector::onButtonEnter(CAttributeMap&)
{
    return 0;
}

long CSelector::onButtonExit(CAttributeMap&)
{
    return 0;
}

long CSelector::onButtonCancelledR(CAttributeMap&)
{
    return 0;
}

long CSelector::onButtonPressedR(CAttributeMap&)
{
    return 0;
}

// A missing or non-decimal index stays -1, so no button remains active. A lone "-" is rejected;
// "-5" parses but matches no button, with the same result.
long CSelector::onButtonReleased(CAttributeMap& params)
{
    int index = -1;
    if (const CAttribute* value = valueOf(params, CString("index"))) {
        CString text;
        value->getStringConst(text, CString());
        // Decimal only: the integer parser would also take "#" and "0x" forms.
        bool ok = !text.isEmpty();
        for (int i = 0; ok && i < text.getLength(); ++i)
            ok = (text[i] >= '0' && text[i] <= '9') || (i == 0 && text[i] == '-' && text.getLength() > 1);
        const int parsed = ok ? text.stoi(&ok) : 0;
        if (ok)
            index = parsed;
    }
    return setActiveButton(index, true);
}

long CSelector::onButtonReleasedR(CAttributeMap&)
{
    return 0;
}

long CSelector::onButtonXButton(CAttributeMap&)
{
    return 0;
}

long CSelector::onRebuildButtons()
{
    return rebuildButtons();
}

// Compares values, not titles: with separator "|", changing "A|1" to "B|1" keeps the index, while
// "A|2" moves the choice to the first button. Without a previous title there is nothing to
// compare, and the index stays.
long CSelector::rebuildButtonsFinal(const CString& previousTitle)
{
    if (activeIndex < 0 || previousTitle.isEmpty())
        return 0;
    // A row that shrank below the active index has no value there any more: a change.
    const bool changed =
        activeIndex >= buttons.getCount() ||
        entryValue(previousTitle, separator) !=
            entryValue(buttons[activeIndex]->getStringAttribute(CString("real-title")), separator);
    if (!changed)
        return 0;
    // -2 equals no button's index, so the call below cannot return early when 0 was already
    // active. A row that became empty therefore ends at -1 instead of keeping 0.
    activeIndex = -2;
    return setActiveButton(0, false);
}

} // namespace lumo
