#pragma once
// The read-out ("ui:readout"): a text view that shows, and lets the user type, the text of one
// element of an editor-side handle, which it makes itself as its child "ui-param" from "bridge",
// "group-selector" and "shared-attribute" (and, with "needs-ui-param-controller", a gesture
// controller "ui-param-controller", so that dragging over the text or the wheel adjusts the
// value like a knob).
//
// Typed text is written back in one change bracket, trimmed, and only when it differs from the
// element's current text: text the converter cannot read writes nothing and leaves no undo step.
// The box keeps showing the element's text until the handle reports a change. "text-changed"
// goes to the listeners after every edit, whether or not anything was written. Without "bridge"
// and "shared-attribute" it is a plain text box whose typed text becomes its title.
//
// Disabled while no element is chosen (element < 0) or the handle is inactive; an empty text
// shows "default-value". UI thread only.
#include "CTextView.h"
#include "CUIParamUpdateHandler.h"

namespace lumo {

class CUIParamController;

class CReadOut : public CTextView, public CUIParamUpdateHandler {
public:
    static constexpr const char* Tag = "ui:readout";

    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);

    long init() override;
    long initChilds() override;
    long onMouseMove(CAttributeMap& params) override;
    long onMousePress(CAttributeMap& params) override;
    long onMouseRelease(CAttributeMap& params) override;
    long onMouseWheel(CAttributeMap& params) override;
    long handleTextChange() override;

    void registerParam(CUIParam* param) override;
    // For the remembered handle only: activity is checked again (an error is logged).
    void activateParam(CUIParam* param) override;
    void deactivateParam(CUIParam* param) override;
    // Shows the element's text, whatever elements changed.
    long updateParamState(CUIParam* param, int first, int count) override;
    virtual long attrElement(CAttribute& attr);

    // Nothing without a handle or for the element already shown.
    long handleElement(int element);
    long checkActivity();

    int getElement() const { return element; }
    const CString& getValueText() const { return valueText; }
    CUIParam* getParam() const { return param; }
    CUIParamController* getController() const { return controller; }
    bool getIsSharedAttribute() const { return isSharedAttribute; }

private:
    // The element's text, trimmed when asked, or "default-value" when empty.
    CString elementText(bool trimmed);

    CString valueText;
    int element = -1;
    bool isSharedAttribute = false;
    CUIParam* param = nullptr;
    CUIParamController* controller = nullptr;
};

} // namespace lumo
