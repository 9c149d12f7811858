#pragma once
// What the layers below the view object read of a view: the sector map files and hit-tests
// views through it, and the window manager finds views by full name and checks them with it.
// CView implements it; tests use small stub views.
#include "CRectangle.h"
#include "CString.h"

#include <cstdint>

namespace lumo {

class CObject;

class CViewInterface {
public:
    virtual ~CViewInterface() = default;

    // The view as an object of its tree: its full name, its children, paths relative to it.
    virtual CObject* getViewObject() = 0;
    // The view whose children this view lies among; null for a root view and before the view
    // is initialised.
    virtual CViewInterface* getParentView() const = 0;

    virtual int32_t getZIndex() const = 0;
    // Fixed when the view initialises: dynamic views are drawn afresh, static ones snapshotted.
    virtual bool getIsDynamic() const = 0;
    // "is-decorative": the hit test passes over it unless it shows a hint.
    virtual bool getIsDecorative() const = 0;

    // The layout area: shown together with all its ancestors; the visible part of the view and
    // its laid-out rectangle, in window pixels.
    virtual bool getIsCumulativeVisible() const = 0;
    virtual const CRectangle& getClipRect() const = 0;
    virtual const CRectangle& getLayoutRect() const = 0;
    // The widths of the "inner-border" ring of a root view, in window pixels.
    virtual void getInnerBorders(double& bottom, double& left, double& right, double& top) const = 0;

    // "hint": the text shown while the pointer rests on the view.
    virtual CString getHint() const = 0;
    // "redirect-get-view-at": the path (from the view) of the view a hit on this one stands for.
    virtual CString getRedirectGetViewAt() const = 0;
};

} // namespace lumo
