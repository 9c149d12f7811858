#pragma once
// The record types every part of the equalizer surface shares: where a point lives (layer,
// point), what the surface knows of one point and of one layer, and what its drawing model keeps.
// The class adds no state of its own; it is the scope of the records and the base the surface's
// chain passes through.
//
// Positions are normalised 0..1 with y growing upwards; every value of a point is a copy of an
// element of one of the layer's UI params, read back whenever a param reports a change.
#include "CArray.h"
#include "CInitArray.h"
#include "CBuffer.h"
#include "CColorSwatch.h"
#include "CControlSurfaceExtern.h"
#include "CMinMax.h"
#include "CPoint.h"
#include "CPointInt.h"
#include "CRectangle.h"
#include "CString.h"
#include "CTarget.h"

namespace lumo {

class CColor;
class CUIParam;

class CControlSurfaceStructs : public CControlSurfaceExtern {
public:
    // Farthest a segment may lie from the mouse to be found, in pixels (unscaled).
    static constexpr double MaxDistToSegment = 6.0;
    // Nearer than this to an end the point wins over the segment, in pixels.
    static constexpr double MinDistToSegmentVertex = 12.0;

    struct CCSPointIndex {
        CCSPointIndex() = default;
        CCSPointIndex(int l, int p) : layer(l), point(p) {}
        bool isDefined() const { return layer != -1 && point != -1; }
        bool operator==(const CCSPointIndex& other) const { return layer == other.layer && point == other.point; }
        bool operator!=(const CCSPointIndex& other) const { return !(*this == other); }

        int layer = -1;
        int point = -1;
    };

    struct CCSPointStruct {
        double bandwidth = 0.0;
        int labelBaseChar = '1';
        int colorIndex = 0;
        int dragIndex = 0;
        double dyn = 0.0;
        int filterMode = -1;
        double gluedDragFactor = 1.0;
        double gluedY = 0.0;
        int kindImage = 0;
        bool isFixedX = false;
        bool isFixedY = false;
        double visualX = 0.0;
        double visualY = 0.0;
        double x = 0.0;
        double y = 0.0;
    };

    struct CCSLayerStruct {
        CTarget<CColorSwatch*> colorSwatch;
        CCSPointStruct defaultPoint;
        CString filterModeValueListName;
        double freeformDrawingDistanceThreshold = 0.05;
        int freeformDrawingPointCount = 60;
        bool isInactive = true;
        bool isDragSegments = false;
        bool isEditable = false;
        bool isSorted = false;
        bool isVertical = false;
        bool isVisible = false;
        bool isFreeformDrawing = false;
        bool isPointsHidden = false;
        CString linkedLayerName;
        double minDistance = -1.0;
        CTarget<CMinMax*> minMaxX;
        CTarget<CMinMax*> minMaxY;
        CTarget<CMinMax*> minMaxYAlt;
        CString name;
        int pointCount = 0;
        CArray<int, 32> order;
        CUIParam* paramCount = nullptr;
        CUIParam* paramXY = nullptr;
        CUIParam* paramX = nullptr;
        CUIParam* paramY = nullptr;
        CUIParam* paramBW = nullptr;
        CUIParam* paramDyn = nullptr;
        CUIParam* paramFilterMode = nullptr;
        CUIParam* paramPrevFilterMode = nullptr;
        CUIParam* paramSel = nullptr;
        CUIParam* paramHover = nullptr;
        CUIParam* paramReset = nullptr;
        CUIParam* paramFreeformDrawing = nullptr;
        CUIParam* paramHidePoints = nullptr;
        CInitArray<CCSPointStruct, 32> points;

        // Grows the records to i + 1 from defaultPoint; never shrinks them.
        CCSPointStruct& getPoint(int i)
        {
            while (points.getCount() <= i)
                points.add(defaultPoint);
            return points[i];
        }
    };

    struct CAddBandAutoTypeStruct {
        int filterType = 0;
        int freqFrom = 0;
        int freqTo = 0;
    };

    struct CCSLinkedChangeStruct {
        double deltaX = 0.0;
        double deltaY = 0.0;
        bool changeX = false;
        bool changeY = false;
        CCSPointIndex index;
    };

    struct CCSSegmentStruct {
        const CColor* color = nullptr;
        CCSPointIndex from;
        CCSPointIndex to;
        CBuffer<CPoint, 48> points;
    };

    struct CCSDrawPoint {
        double x = 0.0;
        double y = 0.0;
        CString colorName;
        CPointInt pos;
        bool hasCurrentLine = false;
        int image = 0;
        bool isModeOff = false;
        bool isInRange = false;
        CCSPointIndex index;
        CRectangle area;
    };

    struct CCSDrawPointLast {
        double x = 0.0;
        double y = 0.0;
        CCSPointIndex index;
        bool isHovered = false;
        bool isSelected = false;
    };

    struct CCSSliderBar {
        int imageBase = 0;
        CPointInt endPos;
        int clipRegion = 0;
        CPointInt startPos;
    };
};

} // namespace lumo
