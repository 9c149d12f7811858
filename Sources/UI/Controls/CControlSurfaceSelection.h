#pragma once
// One selection of the equalizer surface: the selected points, the marked ones among them (picked
// directly), the selected segment and the copies taken before a press and before a sweep. The
// active point is not held here: it lives in each layer's selection parameter ("ui-param-sel",
// index + 1, 0 for none), so a change made anywhere (a click, undo, automation) reaches the
// surface the same way; requestActivePoint writes it, the change comes back as the next active
// point, and the next drawing preparation applies it.
//
// The surface keeps one selection per selection context (channel group and bridge) and owns it.
// Editor thread only.
#include "CControlSurfaceStructs.h"
#include "CInitArray.h"

namespace lumo {

class CControlSurfaceBase;

class CControlSurfaceSelection {
public:
    using CCSPointIndex = CControlSurfaceStructs::CCSPointIndex;
    using CIndexList = CInitArray<CCSPointIndex, 32>;

    CControlSurfaceSelection() = default;
    CControlSurfaceSelection(const CControlSurfaceSelection&) = delete;
    CControlSurfaceSelection& operator=(const CControlSurfaceSelection&) = delete;

    long setControlSurface(CControlSurfaceBase* owner);

    void selectPoint(const CCSPointIndex& point, bool mark);
    void clearSelectedPoint(const CCSPointIndex& point);
    void clearSelectedPoints(bool clearActive);
    void clearSelectedSegment();
    void selectPointAndMakeActive(const CCSPointIndex& point);
    // Selects what lies under (x, y) (view pixels): a point's marker, else a segment.
    long selectPointAt(double x, double y, bool toggle, bool editableOnly);
    bool hasSelectedPointsAt(double x, double y) const;
    // Moves the active point left (-1) or right (+1) along the drawn points, wrapping.
    long selectNextActivePoint(int direction);
    void requestActivePoint(const CCSPointIndex& point);
    void setNextActivePoint(const CCSPointIndex& point);
    void actualizeNextActivePoint();
    long updateActivePoint(const CCSPointIndex& point, bool dropPending);
    const CCSPointIndex& getActivePoint() const;
    const CCSPointIndex& getSelectedPoint(int i, bool marked) const;
    int getSelectedPointCount(bool marked) const;
    bool isPointSelected(const CCSPointIndex& point) const { return selectedPoints.find(point) >= 0; }
    // Whether a scale gesture may move that element: with nothing selected every element, else
    // only a selected point of a layer whose x-y or y parameter is that one.
    bool canScalePoint(CUIParam* param, int element) const;
    void rememberStateBeforeSweep();
    void restoreStateBeforeSweep();
    // Drops the entries that no longer name a point; the order of the rest is kept.
    void validateSelectedPoints();
    // The copy of the selection that clearSelectedSegment brings back.
    void rememberSelectionBeforePress() { selectionBeforePress = selectedPoints; }
    // Renumbering after a simple x-y layer was re-sorted: the same entries under their new indices.
    void replaceIndices(const CIndexList& selected, const CIndexList& segmentEnds)
    {
        CIndexList marked = markedPoints;
        for (int m = 0; m < markedPoints.getCount(); ++m)
            for (int i = 0; i < selectedPoints.getCount() && i < selected.getCount(); ++i)
                if (markedPoints[m] == selectedPoints[i]) {
                    marked[m] = selected[i];
                    break;
                }
        markedPoints = marked;
        selectedPoints = selected;
        segmentEndPoints = segmentEnds;
    }

    const CIndexList& getSelectedPoints() const { return selectedPoints; }
    const CIndexList& getMarkedPoints() const { return markedPoints; }
    const CIndexList& getSegmentEndPoints() const { return segmentEndPoints; }
    int getSelectedSegment() const { return selectedSegment; }

private:
    bool isSelectable(const CCSPointIndex& point) const;
    CUIParam* selectionParamOf(int layer) const;

    CIndexList selectedPoints;
    CIndexList segmentEndPoints;
    CIndexList markedPoints;
    CIndexList selectionBeforePress;
    CIndexList selectionBeforeSweep;
    int selectedSegment = -1;
    CControlSurfaceBase* surface = nullptr;
};

} // namespace lumo
