#pragma once
// The ruler ("ui:ruler"): the value scale beside another view (the ruled view), along one of its
// edges. It labels the values of a range object ("min-max"), draws tick hairlines, places the
// two optional read-outs over the labels at the range ends, can write the current channel names
// into its hint, and hands graphs the positions of its grid hairlines (getLineCoords).
//
// Where labels and hairlines fall is the embedded calculator's (calc). Every change that moves
// them (range, stepping, format, sizes, titles, read-out state, hover, ruled view) only asks for
// a layout update; the layout pass (handleViewAreaUpdate) rebuilds everything from scratch and
// announces the new hairlines with "hairlines-update". Label views are made from the run-time
// template "label-tag" when more are needed, and hidden (opacity 0), never released, when fewer.
//
// Owners may fix the scale's ends themselves: set calc.coordMax, calc.coordMin and
// isEndsSetByOwner, then request a layout update.
//
// "ruler-stepping" is blank-separated items of three "/"-separated steps (fine, labelled,
// major); two steps "a/b" stand for "a/a/b", empty fields are dropped ("1//3" is 1/1/3), "N%"
// is N hundredths of the range. Any other field count makes the whole text invalid.
//
// UI thread only; draw reads what prepareDraw and the last layout pass left.
#include <map>

#include "CArray.h"
#include "CPointInt.h"
#include "CRulerCalc.h"
#include "CStructArray.h"
#include "CTarget.h"
#include "CUIParamUpdateHandler.h"
#include "CView.h"
#include "cptr.h"

namespace lumo {

class CMinMax;
class CValueList;

class CRuler : public CView, public CUIParamUpdateHandler {
public:
    static constexpr const char* Tag = "ui:ruler";
    static constexpr const char* ScaleParamName = ".ui-param-ruler-scale";
    static constexpr const char* SteppingParamName = ".ui-param-ruler-stepping";
    // "hairline-lengths" holds one length per hairline level.
    static constexpr int HairlineLevels = 4;
    // The label's extent along the axis that keeps two labels apart, in label sizes.
    static constexpr double MinLabelDistanceFactor = 1.6;

    using Stepping = CArray<CRulerCalc::CRulerSteppingItem, 32>;
    using Points = CArray<CPointInt, 32>;

    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);

    CRuler();
    ~CRuler() override;

    long init() override;
    long initChilds() override;
    long onMouseEnter() override;
    long onMouseExit() override;
    long handleViewAreaUpdate(const CRectangle& total, const CRectangle& clip) override;
    bool prepareDraw() override;
    void draw(const CSector& sector) const override;
    long handleUIParam(const CUIParamChangeData& change) override;

    virtual long attrLabelFormat(CAttribute& attr);
    virtual long attrLabelShift(CAttribute& attr);
    virtual long attrLabelSize(CAttribute& attr);
    virtual long attrMinMax(CAttribute& attr);
    virtual long attrRulerStepping(CAttribute& attr);
    virtual long onReadoutEditboxShown();
    virtual long onReadoutEditboxHidden();
    virtual long onTitlesUpdate();
    virtual long onUpdateHint();
    virtual long onUpdateRuler();

    // The stepping grammar above; on failure the list is left empty.
    static bool parseRulerStepping(const CString& text, Stepping& out);
    // "N%" as the fraction N / 100 (0 when N is not a number).
    static double convertPercentStep(const CString& text);
    // The positions of the visible grid hairlines, 0 at the top or left edge of the ruled view's
    // full area and 1 at the other; fine hairlines are left out.
    void getLineCoords(CArray<double, 32>& out);
    // Marks the ruler's layout area so that the next layout drain runs the pass.
    void requestLayoutUpdate();

    bool getIsVertical() const { return isVertical; }
    const std::map<int, Points>& getHairlinePoints() const { return hairlinePoints; }
    const CArray<int, 32>& getHairlineLengths() const { return hairlineLengths; }
    int getLabelViewCount() const { return labelViews.getCount(); }
    CView* getLabelView(int i) const { return labelViews[i]; }
    const CString& getHintTemplate() const { return hintTemplate; }

    CRulerCalc calc;
    bool isEndsSetByOwner = false;

private:
    static long _attrLabelFormat(CObject* object, CAttribute& attr);
    static long _attrLabelShift(CObject* object, CAttribute& attr);
    static long _attrLabelSize(CObject* object, CAttribute& attr);
    static long _attrMinMax(CObject* object, CAttribute& attr);
    static long _attrRulerStepping(CObject* object, CAttribute& attr);
    static long _onReadoutEditboxShown(CObject* object);
    static long _onReadoutEditboxHidden(CObject* object);
    static long _onTitlesUpdate(CObject* object);
    static long _onUpdateHint(CObject* object);
    static long _onUpdateRuler(CObject* object);

    long badSteppingError();
    // Makes label views until there are count of them.
    long growLabelViews(int count);
    // Places label i, or hides it when its coordinate lies outside the visible part.
    long placeLabel(int i, const CRectangle& r, const CRectangle& v, bool& minShown, bool& maxShown);
    const CRectangle* labelClip() const;

    CTarget<CValueList*> routingLabels;
    const CColor* hairlineColor = nullptr;
    std::map<int, Points> hairlinePoints;
    std::map<int, Points> gridPoints;
    CArray<int, 32> hairlineLengths;
    CString hintTemplate;
    bool isExportChannelsToHint = false;
    bool isShowHairlines = false;
    bool isReadoutEditboxShown = false;
    bool isMouseInside = false;
    bool isShowLabels = false;
    bool isVertical = true;
    double labelFontHeight = 0.0;
    CArray<cptr<CView*>, 32> labelViews;
    double labelShift = 0.0;
    CString labelTag;
    CStructArray<CString, 32> labelTitles;
    CTarget<CMinMax*> minMax;
    CTarget<CView*> readoutMax;
    CTarget<CView*> readoutMaxTitle;
    CTarget<CView*> readoutMin;
    CTarget<CView*> readoutMinTitle;
    CTarget<CView*> ruledView;
    double rulerSize = 0.0;
    int scaleParamSlot = -1;
    int steppingParamSlot = -1;
    // "label-format" as last set, before the calculator's check.
    CString labelFormatGiven;
};

} // namespace lumo
