#pragma once
// One layer of points of the equalizer surface ("ui:control-surface-layer"), a child of the
// surface. It registers the layer with the surface, turns its attributes into the surface's layer
// record, holds the layer's UI params by child name, builds the layer's fixed points (from
// "ui:cs-point" children, or "point-count" copies of its template) and passes every parameter
// report on with its layer index. It draws nothing and keeps no point values.
//
// Editor thread only.
#include "CControlSurfaceStructs.h"
#include "CInitArray.h"
#include "CObject.h"
#include "CUIParamUpdateHandler.h"

namespace lumo {

class CControlSurfaceBase;

class CControlSurfaceLayer : public CObject, public CUIParamUpdateHandler {
public:
    static constexpr const char* Tag = "ui:control-surface-layer";
    static constexpr const char* PointTag = "ui:cs-point";
    using CCSPointStruct = CControlSurfaceStructs::CCSPointStruct;
    using CPoints = CInitArray<CCSPointStruct, 32>;

    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);
    static long _attrBasePointNum(CObject* object, CAttribute& attr);
    static long _attrColor(CObject* object, CAttribute& attr);
    static long _attrColorSwatch(CObject* object, CAttribute& attr);
    static long _attrFreeformDrawingDistanceThreshold(CObject* object, CAttribute& attr);
    static long _attrFreeformDrawingPointCount(CObject* object, CAttribute& attr);
    static long _attrIsBalanced(CObject* object, CAttribute& attr);
    static long _attrIsDragSegments(CObject* object, CAttribute& attr);
    static long _attrIsEditable(CObject* object, CAttribute& attr);
    static long _attrIsFixedX(CObject* object, CAttribute& attr);
    static long _attrIsFixedY(CObject* object, CAttribute& attr);
    static long _attrIsSorted(CObject* object, CAttribute& attr);
    static long _attrIsVertical(CObject* object, CAttribute& attr);
    static long _attrIsHidden(CObject* object, CAttribute& attr);
    static long _attrLinkedLayer(CObject* object, CAttribute& attr);
    static long _attrKind(CObject* object, CAttribute& attr);
    static long _attrMinDistance(CObject* object, CAttribute& attr);
    static long _attrMinMaxX(CObject* object, CAttribute& attr);
    static long _attrMinMaxY(CObject* object, CAttribute& attr);
    static long _attrMinMaxYAlt(CObject* object, CAttribute& attr);

    CControlSurfaceLayer();
    ~CControlSurfaceLayer() override;

    long init() override;
    long initChilds() override;
    // A param child that leaves takes its slot in the layer record with it.
    void removeChild(CObject* child) override;

    void registerParam(CUIParam* param) override;
    void activateParam(CUIParam* param) override;
    void deactivateParam(CUIParam* param) override;
    long updateParamState(CUIParam* param, int first, int count) override;

    virtual long attrBasePointNum(CAttribute& attr);
    virtual long attrColor(CAttribute& attr);
    virtual long attrColorSwatch(CAttribute& attr);
    virtual long attrFreeformDrawingDistanceThreshold(CAttribute& attr);
    virtual long attrFreeformDrawingPointCount(CAttribute& attr);
    virtual long attrIsBalanced(CAttribute& attr);
    virtual long attrIsDragSegments(CAttribute& attr);
    virtual long attrIsEditable(CAttribute& attr);
    virtual long attrIsFixedX(CAttribute& attr);
    virtual long attrIsFixedY(CAttribute& attr);
    virtual long attrIsSorted(CAttribute& attr);
    virtual long attrIsVertical(CAttribute& attr);
    virtual long attrIsHidden(CAttribute& attr);
    virtual long attrLinkedLayer(CAttribute& attr);
    virtual long attrKind(CAttribute& attr);
    virtual long attrMinDistance(CAttribute& attr);
    virtual long attrMinMaxX(CAttribute& attr);
    virtual long attrMinMaxY(CAttribute& attr);
    virtual long attrMinMaxYAlt(CAttribute& attr);

    // "anchor" 3, "point" 0; any other text keeps the template's kind.
    int getImageFromKind(const CString& text) const;
    long rebuildPoints();

    const CCSPointStruct& getTemplatePoint() const { return templatePoint; }
    int getLayerIndex() const { return layerIndex; }
    CControlSurfaceBase* getSurface() const { return surface; }

private:
    // The layer record, or null before init.
    CControlSurfaceStructs::CCSLayerStruct* record() const;
    // Stores value and rebuilds the points when it changed.
    template <class T>
    long storeAndRebuild(T& field, T value);
    long bindMinMax(CTarget<CMinMax*>& target, const char* attrName, bool listenUpdates);

    CCSPointStruct templatePoint;
    CControlSurfaceBase* surface = nullptr;
    bool isBalanced = false;
    bool isVertical = false;
    int layerIndex = -1;
    CUIParam* countParam = nullptr;
};

} // namespace lumo
