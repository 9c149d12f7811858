#pragma once
// The A/B compare button ("ui:button-ab"): a click swaps the plug-in between its current state
// and the shadow preset the engine keeps beside it. The button writes the side (0 A, 1 B) to its
// handle ".ui-param-ab-state", asks the plug-in control ("ui.plugin-control") to have the engine
// exchange the two ("on-ab"), and shows the current side through its own view state "b-state",
// that of the copy button named by "copy-button-path", and its two labels ".labels.a" and
// ".labels.b" (the current side bold in "Selection", the other plain in "ButtonAB").
//
// The side also follows the handle, so that an editor opened while B is current shows B; such an
// update never writes back and never asks the engine. A copy button made after this one gets its
// look when it reports "view-ready".
//
// Without the plug-in control the button cannot be made, without its labels its children
// cannot; a missing copy button or handle only skips the steps that need them. UI thread only.
#include "CButton.h"

namespace lumo {

class CPluginControl;

class CButtonAB : public CButton {
public:
    static constexpr const char* Tag = "ui:button-ab";
    static constexpr const char* ABStateParam = ".ui-param-ab-state";
    static constexpr const char* PluginControlPath = "ui.plugin-control";
    // The colours and titles of the labels of the current and the other side.
    static constexpr const char* CurrentColor = "Selection";
    static constexpr const char* OtherColor = "ButtonAB";

    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);
    static long _onCopyButtonReady(CObject* object);

    CButtonAB();
    ~CButtonAB() override;

    long init() override;
    long initChilds() override;
    // Swaps the side first; the release handling of the button follows only when that succeeded.
    long onMouseRelease(CAttributeMap& params) override;
    long handleUIParam(const CUIParamChangeData& change) override;
    long updatePushedState(int pushed) override;
    virtual long onCopyButtonReady();

    // Makes isA the current side. With notify and a change, the handle gets the side (outside
    // any change bracket) and the engine is asked to exchange the states; a failure of that ends
    // the call with the side already stored. The look is applied in every case.
    long setABState(bool isA, bool notify);

    bool getIsACurrent() const { return isACurrent; }
    int getABSlot() const { return abSlot; }

protected:
    long applyLook();

    CTarget<CButton*> copyButton;
    bool isACurrent = true;
    CView* labelsView = nullptr;
    CView* labelA = nullptr;
    CView* labelB = nullptr;
    CPluginControl* pluginControl = nullptr;
    int32_t abSlot = -1;
};

} // namespace lumo
