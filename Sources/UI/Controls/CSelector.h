#pragma once
// The button row: one button per entry of a value list ("button-title-list"), or "button-count"
// buttons titled "?" without one, of which at most one is active. The buttons are made from the
// "button-tag" template at every rebuild, each with a parameter record "index" = its row index
// and seven view commands that send its mouse input back to the selector as events carrying that
// record; the selector itself draws nothing and handles no input.
//
// The active index is -2 until the row is first applied, -1 while no button is active. A rebuild
// keeps it only while the value at that index (the text after the last separator) stays the
// same; otherwise, or when the row has shrunk below it, the first button becomes active (none
// in an empty row).
//
// No tag of its own: a derived class registers registerSelectorHandlers after the view's.
// Editor thread only.
#include "CArray.h"
#include "CTarget.h"
#include "CView.h"
#include "ViewHandlers.h"

namespace lumo {

class CValueList;

class CSelector : public CView {
public:
    // The view commands of each button: its input event and the selector's event it runs.
    struct CButtonCommand {
        const char* name;
        const char* onEvent;
        const char* runEvent;
    };
    static constexpr int ButtonCommandCount = 7;
    static const CButtonCommand ButtonCommands[ButtonCommandCount];

    // The selector's attribute and events, in their registration order; their position lines
    // name Header, the registering class's header.
    template <const char* Header>
    static void registerSelectorHandlers(CObjectHandlers& handlers);

    ~CSelector() override;

    long initChilds() override;

    // Releases the old buttons (bridged) and builds the new row.
    long rebuildButtons();

    virtual long refreshActiveButton();
    // notify: the change comes from the user.
    virtual long setActiveButton(int index, bool notify);
    virtual long attrActiveButton(CAttribute& attr);
    virtual long onButtonEnter(CAttributeMap& params);
    virtual long onButtonExit(CAttributeMap& params);
    virtual long onButtonCancelledR(CAttributeMap& params);
    virtual long onButtonPressedR(CAttributeMap& params);
    virtual long onButtonReleased(CAttributeMap& params);
    virtual long onButtonReleasedR(CAttributeMap& params);
    virtual long onButtonXButton(CAttributeMap& params);
    virtual long onRebuildButtons();
    virtual long rebuildButtonsFinal(const CString& previousTitle);

    int getActiveIndex() const { return activeIndex; }
    int getButtonCount() const { return buttons.getCount(); }
    CView* getButton(int i) const { return buttons[i]; }
    const CString& getSeparator() const { return separator; }

    // The shown title of an entry: cut before the last separator when there is one.
    static CString cutTitle(const CString& entry, const CString& separator);
    // The value of an entry: the text after the last separator when there is one.
    static CString entryValue(const CString& entry, const CString& separator);

protected:
    int activeIndex = -2;
    CArray<CView*> buttons;
    CTarget<CValueList*> titleList;
    CString separator;
};

template <const char* Header>
void CSelector::registerSelectorHandlers(CObjectHandlers& handlers)
{
    using Forward = viewhandlers::Forwarders<Header>;
    handlers.regAttribute(CString("active-button"), &Forward::template attr<CSelector, &CSelector::attrActiveButton>);
    handlers.regEvent(CString("button-released"), &Forward::template params<CSelector, &CSelector::onButtonReleased>);
    handlers.regEvent(CString("button-enter"), &Forward::template params<CSelector, &CSelector::onButtonEnter>);
    handlers.regEvent(CString("button-exit"), &Forward::template params<CSelector, &CSelector::onButtonExit>);
    handlers.regEvent(CString("button-cancelled-r"),
                      &Forward::template params<CSelector, &CSelector::onButtonCancelledR>);
    handlers.regEvent(CString("button-pressed-r"), &Forward::template params<CSelector, &CSelector::onButtonPressedR>);
    handlers.regEvent(CString("button-released-r"),
                      &Forward::template params<CSelector, &CSelector::onButtonReleasedR>);
    handlers.regEvent(CString("button-xbutton"), &Forward::template params<CSelector, &CSelector::onButtonXButton>);
    handlers.regEvent(CString("rebuild-buttons"), &Forward::template plain<CSelector, &CSelector::onRebuildButtons>);
}

} // namespace lumo
