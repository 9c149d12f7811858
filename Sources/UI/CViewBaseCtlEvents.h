#pragma once
// The input layer of a view: the mouse, keyboard and focus events the window manager sends,
// each answered by a virtual member whose default runs the view commands of the same name;
// entering and leaving set and clear "hover". Five flags tell the window manager how to route
// input to the view: "is-click-through" follows its attribute, the other four are read once at
// initialisation. Text views, frames and controls override the members.
//
// UI thread only.
#include "CViewBaseState.h"

namespace lumo {

class CViewBaseCtlEvents : public CViewBaseState {
public:
    // Starts with the placement layer's table, then the state events and the input events.
    static void registerHandlers(CObjectHandlers& handlers);

    CViewBaseCtlEvents();
    ~CViewBaseCtlEvents() override;

    long init() override;

    virtual long attrIsClickThrough(CAttribute& attr);
    virtual long onBlur();
    virtual long onFocus(CAttributeMap& params);
    virtual long onKeyPress(CAttributeMap& params);
    virtual long onKeyRelease(CAttributeMap& params);
    virtual long onMouseCancel();
    virtual long onMouseCancelR();
    virtual long onMouseEnter();
    virtual long onMouseEnterTop();
    virtual long onMouseExit();
    virtual long onMouseExitTop();
    virtual long onMouseTopExit();
    virtual long onMouseMove(CAttributeMap& params);
    virtual long onMousePress(CAttributeMap& params);
    virtual long onMousePressR(CAttributeMap& params);
    virtual long onMouseRelease(CAttributeMap& params);
    virtual long onMouseReleaseR(CAttributeMap& params);
    virtual long onMouseWheel(CAttributeMap& params);
    virtual long onMouseXButtonPress(CAttributeMap& params);
    virtual long onMouseXButtonRelease(CAttributeMap& params);

    // Gives up the editor's keyboard focus through the window renderer's "focus-lost".
    long resetFocus();

    bool getIsClickThrough() const { return isClickThrough; }
    bool getIsFocusable() const { return isFocusable; }
    bool getIsIntercepting() const { return isIntercepting; }
    bool getIsInterceptingAllowChilds() const { return isInterceptingAllowChilds; }
    bool getIsInterceptingHoverOther() const { return isInterceptingHoverOther; }

private:
    bool isClickThrough = false;
    bool isFocusable = false;
    bool isIntercepting = false;
    bool isInterceptingAllowChilds = false;
    bool isInterceptingHoverOther = false;
};

} // namespace lumo
