#pragma once
// The equalizer's response curves ("ui:graph"): a transparent view over the equalizer surface
// that draws one curve per band, the summary of all bands, optional weighted curves and the
// curves of two optional alternative evaluators, all read from CFilterResponse. The bands the
// surface selects are highlighted; a new selection fades in over "fade-time" seconds on the
// editor clock while the former one fades out. The surface (CControlSurfaceExtern) reads curve
// heights and its snap point back after every rebuild.
//
// Geometry: A is the visible rectangle (getClipRect), V the full one (getLayoutRect); curves are
// built in window pixels, one point per visible column. The lower end of the gain range lies on
// V's bottom edge, the upper end on its top edge. A value that is not finite, or lies far outside
// the range, is clamped ClampSpan view heights beyond the edge it passes, so no coordinate the
// drawing turns into an integer is out of bounds.
//
// Curves and draw lists change only in prepareDraw (UI thread); draw only reads them and may run
// for several sectors at once on renderer threads.
#include "CArray.h"
#include "CBuffer.h"
#include "CColorizedBandColor.h"
#include "CControlSurfaceExtern.h"
#include "CFilterResponse.h"
#include "CMinMax.h"
#include "CPoint.h"
#include "CStructArray.h"
#include "CTarget.h"
#include "CUpdateTimer.h"
#include "CView.h"
#include "DoubleEpsilon.h"

namespace lumo {

class CBrush;

class CGraph : public CView {
public:
    static constexpr const char* Tag = "ui:graph";
    static constexpr double Epsilon = DoubleEpsilon;
    // A rectangle narrower or lower than this has no curves.
    static constexpr double MinExtent = 1e-5;
    // A selection change this soon after a group change shows at once.
    static constexpr double GroupChangeQuietTime = 0.1;
    // "band-mode-changed" ignores band reports for this many inactive timeouts.
    static constexpr double BandModeHoldFactor = 1.1;
    // Opacity of unselected bands while all bands are shown.
    static constexpr double ShowAllOpacity = 0.5;
    // How far beyond V's edges, in view heights, a curve point may lie.
    static constexpr double ClampSpan = 1.0;

    // Colour slots, one per curve kind.
    enum EKind { KindCurrent = 0, KindCurrentAlt = 1, KindSummary = 2, KindSummaryAlt = 3, KindWeighted = 4, KindLine = 5 };
    static constexpr int KindCount = 6;
    static constexpr const char* ColorAttributes[KindCount] = {"current-color",  "current-alt-color", "summary-color",
                                                               "summary-alt-color", "weighted-color", "line-color"};

    using CPoints = CBuffer<CPoint, 48>;
    using CIndexList = CArray<int, 32>;

    struct CGraphStruct {
        double previousOpacity = 1.0;
        double currentOpacity = 1.0;
        double brushSize = 1.5;
        int kind = KindLine;
        bool isAlternative = false;
        bool isFlat = false;
        bool isHighlighted = false;
        bool onePointPerColumn = true;
        bool isSummary = false;
        int bandIndex = -1;
        CPoints points;
        CPoints gluePoints;
    };

    struct CDrawData {
        CArray<const CBrush*, 32> brushes;
        CArray<const CColor*, 32> colors;
        CArray<double, 32> fillOpacities;
    };

    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);

    CGraph();
    ~CGraph() override;

    long init() override;
    long initChilds() override;
    long handleViewAreaUpdate(const CRectangle& total, const CRectangle& clip) override;
    bool prepareDraw() override;
    void draw(const CSector& sector) const override;

    // ---- Dynamic attributes ----
    virtual long attrCurrentAltFilter(CAttribute& attr);
    virtual long attrCurrentAltGroup(CAttribute& attr);
    virtual long attrCurrentGraph(CAttribute& attr);
    virtual long attrIsGluedMode(CAttribute& attr);
    virtual long attrIsShowAllGraphs(CAttribute& attr);
    virtual long attrSummaryAltGroup(CAttribute& attr);
    // ---- Events ----
    virtual long onBandModeChanged(CAttributeMap& params);
    virtual long onColorizedBandsEnableChanged();
    virtual long onFadeTimer();
    virtual long onFilterResponseChange();
    virtual long onGroupChange();
    virtual long onMinMaxFreqUpdate();
    virtual long onMinMaxGainUpdate();

    // The height of a band's curve (-1: the summary) at x, 0..1 across V, as a fraction of V's
    // height from its bottom; def and *found = false when there is none.
    double getValueAtPosition(double x, double def, int band, bool* found) const;
    // The main summary's point nearest to p (pixels from V's origin) within distance (scaled by
    // the layout scale), relative to V's origin; (0, 0) for none.
    void findNearestPoint(const CPoint& p, CPoint& nearest, double distance) const;
    // Rebuilds the curve list, then lets the surface read it back.
    long updateGraphs();
    void updateSingleGraph(CFilterResponse* response, int plot, bool weighted, int bandIndex);
    void updateArea();
    void handleAttrCurrentGraph(int graph);

    // The curve's opacity at the current fade position.
    double getCurveOpacity(const CGraphStruct& curve) const;

    const CStructArray<CGraphStruct, 32>& getCurves() const { return curves; }
    const CDrawData& getDrawData() const { return drawData; }
    double getFadePosition() const { return fade; }
    bool getIsFading() const { return isFading; }
    double getZeroLevel() const { return zeroLevel; }
    int getCurrentGraph() const { return currentGraph; }
    int getPreviousGraph() const { return previousGraph; }
    const CIndexList& getCurrentList() const { return currentList; }
    const CIndexList& getPreviousList() const { return previousList; }

private:
    // The view's own "current-graph" attribute; -1 when unset.
    int ownCurrentGraph() const;
    // y of value v (clamped; see the header) in window pixels.
    double valueToY(double v, double lo, double r) const;
    const CColor* findModifierColor() const;
    void buildDrawLists();
    void markCurvesDirty();

    CTarget<CControlSurfaceExtern*> surface;
    CTarget<CUpdateTimer*> fadeTimer;
    CTarget<CMinMax*> minMaxFreq;
    CTarget<CMinMax*> minMaxGain;
    CTarget<CFilterResponse*> response;
    CTarget<CFilterResponse*> responseAltCurrent;
    CTarget<CFilterResponse*> responseAltSummary;
    CTarget<CView*> zeroLevelRuler;

    double brushSizeCurrent = 0.0;
    double brushSizeSummary = 0.0;
    double brushSizeWeighted = 0.0;
    double colorizedOpacity = 1.0;
    double colorizedDamping = 0.0;
    CString modifierColorName;
    double fadeTime = 0.0;
    bool isUseWeights = false;
    bool isEmptyShown = false;
    int currentAltFilter = -1;
    int currentAltGroup = -1;
    int summaryAltGroup = -1;
    bool isGluedMode = false;
    bool isShowAllGraphs = false;

    int currentGraph = -1;
    int previousGraph = -1;
    CIndexList currentList;
    CIndexList previousList;
    double fade = 0.0;
    double fadeStart = 0.0;
    double groupChangeTime = 0.0;
    bool isFading = false;
    bool isAreaDirty = true;
    bool isCurvesDirty = true;
    double zeroLevel = 0.5;
    CPoint origin;
    CStructArray<CGraphStruct, 32> curves;
    CDrawData drawData;
    CStructArray<CColorizedBandColor, 32> bandColors;
};

} // namespace lumo
