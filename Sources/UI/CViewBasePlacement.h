#pragma once
// The first layer of every view: it owns the view's layout area and turns the placement
// attributes into settings of it, fixes the view's place in the window's drawing order, keeps
// the opacity, draw opacity, disabled, hidden, decorative and dynamic states and passes them
// down the tree, and collects redraw requests for the window renderer. A view without a parent
// view is a root view: it owns the window's sector map and the layout root.
//
// Lengths in attributes are unscaled; they are multiplied by the window's UI scale here.
// Ratios, offsets, percentages and opacities are not. Every attribute handler reads its value
// afresh, so a later change of the attribute takes effect at once.
//
// UI thread only, no locks. Abstract: CView completes it.
#include "CObject.h"
#include "CPtrKeeper.h"
#include "CRectangle.h"
#include "CStructArray.h"
#include "CViewArea.h"
#include "CViewAreaUpdateHandler.h"

#include <cstdint>

namespace lumo {

class CSectorMap;
class CViewInterface;

class CViewBasePlacement : public CObject, public CViewAreaUpdateHandler {
public:
    // Rectangles narrower or lower than this are not worth a redraw.
    static constexpr double MinRedrawExtent = 0.00001;
    // Z-order steps: a static child lies this far above its parent's base, a dynamic one the
    // second; every child of a root view gets a band of its own.
    static constexpr int32_t StaticZStep = 1000;
    static constexpr int32_t DynamicZStep = 1500;
    static constexpr int32_t RootChildZBand = 100000;

    // The layout area's setters of one axis, so that both axes share the size handlers.
    struct CAxisSetters;

    static void registerHandlers(CObjectHandlers& handlers);

    CViewBasePlacement();
    ~CViewBasePlacement() override;

    long init() override;

    // ---- States ----
    virtual long setIsDisabled(bool disabled);
    // True when this view or any ancestor view is disabled.
    bool getIsDisabled() const;
    // Passes the call down to the child views; classes keeping a derived state override it.
    virtual long updateCumulativeDisabledState();
    // Completes the layout and re-evaluates the hovered view after "is-hidden" changed.
    virtual long handleVisibilityUpdate() = 0;

    void setOpacity(double value);
    void setDrawOpacity(double value);
    void updateCumulativeOpacity();
    void updateCumulativeDrawOpacity();
    double getOpacity() const { return opacity; }
    double getDrawOpacity() const { return drawOpacity; }
    double getCumulativeOpacity() const { return cumulativeOpacity; }
    double getCumulativeDrawOpacity() const { return cumulativeDrawOpacity; }

    // ---- Redraw requests ----
    void redrawAll();
    // rect in the view's own coordinates (origin at its draw origin); kept in window pixels.
    void redrawArea(const CRectangle& rect);
    void redrawAllChilds();
    bool getIsRedrawAll() const { return isRedrawAll; }
    const CStructArray<CRectangle, 4>& getDirtyRects() const { return dirtyRects; }
    // The renderer took the requests.
    void clearRedrawRequests()
    {
        isRedrawAll = false;
        dirtyRects.clear();
    }
    int32_t getLastPreparePass() const { return lastPreparePass; }

    // Drains the pending layout of the view's window.
    long updateDelayedOperations();

    // ---- Queries of the layout area ----
    CViewArea* getViewArea() const { return viewArea.get(); }
    CViewArea::EPlacement getPlacement() const;
    const CRectangle& getClipArea() const;
    double getDrawOriginX() const;
    double getDrawOriginY() const;
    double getDrawSizeX() const;
    double getDrawSizeY() const;
    double applyScale(double length) const { return length * uiScale; }
    double removeScale(double length) const { return length / uiScale; }
    CString getHint() const;

    CViewBasePlacement* getParentViewBase() const { return parentView; }
    CViewBasePlacement* getRootViewBase() const { return rootView; }
    CSectorMap* getSectorMap() const { return sectorMap.get(); }
    int32_t getZIndexValue() const { return zIndex; }
    bool getIsDynamicFlag() const { return isDynamic; }
    bool getIsDecorativeFlag() const { return isDecorative; }
    bool getIsScrollable() const { return isScrollable; }
    bool getIsOwnDisabled() const { return isDisabled; }

    // ---- Text conversions ----
    // The border syntax: tokens at blanks, each side letters (L T R B, any case, none = all),
    // "*" for additive, then a number. A bad character logs and stops the parse.
    void convertStringToBorders(const CString& text, double& left, double& top, double& right, double& bottom,
                                bool rounded, bool scaled) const;
    // "50%" gives 0.5; a number part that does not read gives 0.
    double convertStringToPercents(const CString& text) const;

    // ---- Attribute handlers ----
    virtual long attrAlignmentH(CAttribute& attr);
    virtual long attrAlignmentV(CAttribute& attr);
    virtual long attrCompactWidth(CAttribute& attr);
    virtual long attrCompactHeight(CAttribute& attr);
    virtual long attrDrawOpacity(CAttribute& attr);
    virtual long attrInlineAlignmentH(CAttribute& attr);
    virtual long attrInlineAlignmentV(CAttribute& attr);
    virtual long attrInnerBorder(CAttribute& attr);
    virtual long attrIsDisabled(CAttribute& attr);
    virtual long attrIsHidden(CAttribute& attr);
    virtual long attrIsInlineVertical(CAttribute& attr);
    virtual long attrIsNewInlineRow(CAttribute& attr);
    virtual long attrIsVisible(CAttribute& attr);
    virtual long attrMaxWidth(CAttribute& attr);
    virtual long attrMaxHeight(CAttribute& attr);
    virtual long attrMinRatioX(CAttribute& attr);
    virtual long attrMinRatioY(CAttribute& attr);
    virtual long attrMinWidth(CAttribute& attr);
    virtual long attrMinHeight(CAttribute& attr);
    virtual long attrOffsetX(CAttribute& attr);
    virtual long attrOffsetY(CAttribute& attr);
    virtual long attrOpacity(CAttribute& attr);
    virtual long attrOuterBorder(CAttribute& attr);
    virtual long attrPlacement(CAttribute& attr);
    virtual long attrRatioX(CAttribute& attr);
    virtual long attrRatioY(CAttribute& attr);
    virtual long attrScrollerWidth(CAttribute& attr);
    virtual long attrScrollerHeight(CAttribute& attr);
    virtual long attrSpread(CAttribute& attr);
    virtual long attrWidth(CAttribute& attr);
    virtual long attrHeight(CAttribute& attr);

protected:
    // The view as the sector map files it (CView).
    CViewInterface* asViewInterface();
    // A text read completely as a number, else def.
    static double readNumber(const CString& text, double def, bool* ok = nullptr);
    static bool isPercentage(const CString& text);

    int32_t lastPreparePass = 0;
    CPtrKeeper<CSectorMap*> sectorMap;
    CStructArray<CRectangle, 4> dirtyRects;
    double drawOpacity = 1.0;
    double cumulativeDrawOpacity = 1.0;
    bool isDecorative = false;
    bool isDisabled = false;
    bool isDynamic = false;
    bool isRedrawAll = false;
    bool isScrollable = false;
    double opacity = 1.0;
    double cumulativeOpacity = 1.0;
    CViewBasePlacement* parentView = nullptr;
    CViewBasePlacement* rootView = nullptr;
    CPtrKeeper<CViewArea*> viewArea;
    int32_t zIndex = 0;
    double uiScale = 1.0;

private:
    long setSize(const CAttribute& attr, const CAxisSetters& axis);
    long setMinSize(const CAttribute& attr, const CAxisSetters& axis);
    long setMaxSize(const CAttribute& attr, const CAxisSetters& axis);
    long setAlignment(const CAttribute& attr, void (CViewArea::*set)(int), bool vertical, const char* message);
    void computeZIndex();
};

} // namespace lumo
