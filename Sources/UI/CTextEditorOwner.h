#pragma once
// What a text wrapper and its editor need of the view that shows them: a layout pass after the
// active paragraph changed, and redraws of the parts that changed. The text view implements it;
// tests record the calls.
#include "CRectangle.h"

namespace lumo {

class CViewArea;

class CTextEditorOwner {
public:
    virtual ~CTextEditorOwner() = default;

    // The view's layout node, queued for a report at the next layout pass; null for none.
    virtual CViewArea* getTextLayoutArea() = 0;
    // Called before every redraw request: the selection rectangles may have changed.
    virtual void updateClipRegions() = 0;
    // A rectangle in text coordinates (x as the lines' x, y as their tops) to draw again.
    virtual void redrawArea(const CRectangle& area) = 0;
    // The whole view, after the text was replaced (paste, undo).
    virtual void redrawAll() = 0;
};

} // namespace lumo
