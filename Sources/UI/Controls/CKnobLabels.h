#pragma once
// The ring of scale values around a knob ("ui:knob-labels"): one caption per display value of
// the child list ".scale", made from the run-time template "knob-labels-label-tag" and placed on
// an arc of 0.7 of a turn clockwise from the lower left, matching the knob's sweep. The picture
// (the "LabelBG" range in the product) is the background, not drawn with "use-small-circles",
// which also labels only every third value.
//
// The labels are rebuilt at initChilds and whenever the list sends "values-changed"; they are
// placed at every layout pass. Editor thread only.
#include "CArray.h"
#include "CPicture.h"
#include "CTarget.h"

namespace lumo {

class CValueList;

class CKnobLabels : public CPicture {
public:
    static constexpr const char* Tag = "ui:knob-labels";

    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);
    static long _onScaleValuesChange(CObject* object);

    ~CKnobLabels() override;

    long initChilds() override;
    long handleViewAreaUpdate(const CRectangle& total, const CRectangle& clip) override;
    void draw(const CSector& sector) const override;

    virtual long onScaleValuesChange();

    // The offsets of the label of slot i among n from the view's origin, for a view of width
    // by height, labels of labelWidth by labelHeight and the radius, all in pixels.
    static void labelOffset(int i, int n, double width, double height, double labelWidth, double labelHeight,
                            double radius, double& left, double& top);

    int getLabelCount() const { return labels.getCount(); }
    // Null for a slot left empty.
    CView* getLabel(int i) const { return labels[i]; }

private:
    double labelRadius = 0.0;
    double labelWidth = 0.0;
    double labelHeight = 0.0;
    CArray<CView*> labels;
    CTarget<CValueList*> scaleList;
    bool isSmallCircles = false;
};

} // namespace lumo
