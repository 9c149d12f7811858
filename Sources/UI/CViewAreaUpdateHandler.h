#pragma once
// What a layout area (CViewArea) reports to the view that owns it. The placement layer of every
// view implements it; a view overrides the two calls to store its rectangles and to measure its
// content.
//
// An interface, not a framework object: the placement layer's other base, CObject, already
// brings the pool allocation, and two CCheckedObject bases would make a view's new ambiguous.
#include "CRectangle.h"
#include "CString.h"

namespace lumo {

class CViewAreaUpdateHandler {
public:
    CViewAreaUpdateHandler() = default;
    virtual ~CViewAreaUpdateHandler();
    CViewAreaUpdateHandler(const CViewAreaUpdateHandler&) = delete;
    CViewAreaUpdateHandler& operator=(const CViewAreaUpdateHandler&) = delete;

    // The area's rectangles changed (or its clipping rule did): total is the whole area (for a
    // scrollable area its whole content), clip the part that may be drawn. A hidden area
    // reports zeros for both. Returns 0 or an error chain, which stops the drain that called.
    // The base writes the debug line when the debug flag is set.
    virtual long handleViewAreaUpdate(const CRectangle& total, const CRectangle& clip);
    // Asked when the area was queued for recompaction: measure the content and set the area's
    // compact size. The base does nothing.
    virtual long updateCompactSize();

    // With the flag set, every report is written to the log under the name (the view's full
    // name): handleViewAreaUpdate "name" Total=(...) Clip=(...), or Clip=no when both agree.
    void setViewAreaDebug(bool on) { debugViewArea = on; }
    bool isViewAreaDebug() const { return debugViewArea; }
    void setViewAreaName(const CString& name) { viewAreaName = name; }
    const CString& getViewAreaName() const { return viewAreaName; }

protected:
    bool debugViewArea = false;
    CString viewAreaName;
};

} // namespace lumo
