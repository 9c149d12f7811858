#pragma once
// The view ("ui:view"): what every control, display and window of the editor is made of. It
// ties a view to its window (the window manager, the root view, the window renderer), gives it
// its colour tables, keeps its clip and total areas as the layout reports them, files itself in
// the window's sector map, tells interested objects when its area changes, and draws itself
// into 128 × 128 sectors through the drawing services below. A view without a parent view is a
// root view: it owns the sector map and speaks for the window to its renderer.
//
// Drawing: getIsPrepareDraw runs once per frame on the UI thread and resolves everything a
// frame draws (the disabled state, the colours of the looks drawn, Disabled included);
// drawAll and the services may then run for several sectors of one view at once on worker
// threads and only read the view. Which look a draw call paints is told by the raster the
// sector hands it (the second morph raster: the next look), never by switching shared state.
//
// Everything else runs on the UI thread, without locks.
#include "CArray.h"
#include "CBuffer.h"
#include "CColor.h"
#include "CMap.h"
#include "CPoint.h"
#include "CPointInt.h"
#include "CRectangle.h"
#include "CRectangleInt.h"
#include "CStructArray.h"
#include "CViewBase.h"
#include "CViewClipRegion.h"
#include "CViewInterface.h"
#include "CViewStateInterface.h"

namespace lumo {

class CBrush;
class CBrushSet;
struct CHIDInfo;
class CImage;
class CImageLayer;
class CImageSet;
class CSector;
class CViewColors;
class CWaveform;
class CWindowRenderer;
class CWindowSharedData;

class CView : public CViewBase, public CViewInterface, public CViewStateInterface {
public:
    static constexpr const char* Tag = "ui:view";
    // A clip area this thin or thinner draws nothing.
    static constexpr double MinDrawExtent = 0.1;
    static constexpr double MinDrawOpacity = 0.001;
    // Below this the view is blended into the sector through the translucency raster.
    static constexpr double OpaqueOpacity = 0.999;
    // A look weighing no more than this in a morph is not drawn.
    static constexpr double MinMorphWeight = 0.01;
    // Auto ratios above this snap to 1.
    static constexpr double RatioSnap = 0.99;
    // The sector's scratch rasters, by use.
    static constexpr int TranslucencyRaster = 0;
    static constexpr int MorphRasterA = 1;
    static constexpr int MorphRasterB = 2;
    // The looks a frame may draw: the current one and, during a morph, the next one.
    static constexpr int LookCount = 2;

    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);

    CView();
    ~CView() override;

    long init() override;
    long initAttrs() override;
    long initChilds() override;
    void performRelease() override;

    // ---- Layout reports ----
    long handleViewAreaUpdate(const CRectangle& total, const CRectangle& clip) override;
    long handleVisibilityUpdate() override;
    virtual long onRequestViewAreaUpdates();
    double getTime() override;

    // ---- Window lookups ----
    CWindowSharedData* getWindowManager() const { return windowManager; }
    CHIDInfo* getHIDInfo() const;
    // Writes the subtree below object to the log, one opening and one closing line per object,
    // indented by four blanks per level.
    long debugObjects(CObject* object, int level);
    CView* getRootView() const { return rootViewTyped; }
    CView* getParentViewTyped() const { return parentViewTyped; }
    // The object the root view's "window" names, whatever its type; null for none.
    CObject* getWindowObject() const;
    // The renderer named by the root view's "window"; null when it names none.
    CWindowRenderer* getWindowRenderer() const;
    // The root view of the outermost window of the chain of opening windows (a window opened
    // from a view hangs below that view); null without a renderer.
    CView* getMainWindowRootView() const;
    // The view that tells the user a message for this one: itself, or the main window's root view
    // while its own window is closing (a message opened over it would go with it).
    CView* getMessageView();
    // The renderer's own native window; null for an embedded view or without a renderer.
    void* getBaseWindow() const;
    // The renderer's native window record (the editor's window around its content view); null
    // for an embedded view, before the window exists or without a renderer.
    void* getWindowOSData() const;

    // ---- CViewInterface ----
    CObject* getViewObject() override { return this; }
    CViewInterface* getParentView() const override { return parentViewTyped; }
    int32_t getZIndex() const override { return zIndex; }
    bool getIsDynamic() const override { return isDynamic; }
    bool getIsDecorative() const override { return isDecorative; }
    bool getIsCumulativeVisible() const override;
    const CRectangle& getClipRect() const override { return clipArea; }
    const CRectangle& getLayoutRect() const override { return totalArea; }
    void getInnerBorders(double& bottom, double& left, double& right, double& top) const override;
    CString getHint() const override { return CViewBasePlacement::getHint(); }
    CString getRedirectGetViewAt() const override { return hitTestRedirect; }

    // ---- CViewStateInterface ----
    CViewColors* getViewColors() override { return colors; }
    bool getIsDisabled() const override { return CViewBasePlacement::getIsDisabled(); }
    long setIsDisabled(bool disabled) override { return CViewBasePlacement::setIsDisabled(disabled); }

    // ---- Drawing: the frame ----
    // Draws the view into the sector's current raster; this view draws nothing.
    virtual void draw(const CSector& sector) const;
    // Once per frame before any sector is drawn; false leaves the view out of the frame.
    virtual bool prepareDraw();
    void drawAll(CSector& sector);
    bool getIsPrepareDraw(int frame);
    // The part of the sector (sector-local) that drawAll paints over whatever lies below: views
    // drawn before this one need not draw there. False when there is none.
    bool getSectorCover(const CSector& sector, CRectangleInt& area) const;

    // ---- Clip regions ----
    int addClipRegion();
    // area in view coordinates; only regions after the full-area region.
    void changeClipRegion(int index, const CRectangle& area);
    void clearClipRegion(int index);
    int getClipRegionCount() const { return clipRegions.getCount(); }
    const CViewClipRegion* getClipRegion(int index) const;
    int getFullAreaIndex() const { return fullAreaIndex; }
    // The region's drawable part of the sector; false for an index that names no region.
    bool getSectorDrawArea(const CSector& sector, int clipIndex, CRectangleInt& area) const;

    // ---- Drawing services ----
    void drawFilledRect(const CSector& sector, int clipIndex, const CColor* color, int shade) const;
    // The area drawFilledRect with these arguments paints over whatever lies below; false when
    // it blends or draws nothing.
    bool getFilledRectCover(const CSector& sector, int clipIndex, const CColor* color, CRectangleInt& area) const;
    void drawInvertedRect(const CSector& sector, int clipIndex) const;
    void drawImageLayer(const CSector& sector, CImageLayer* layer, const CPointInt& position, int clipIndex,
                        const CColor* color, double opacity, bool textColor, bool fullStrength) const;
    void drawSimpleLine(const CSector& sector, const CPointInt& from, const CPointInt& to, double opacity,
                        const CColor* color, int shade) const;
    void drawPolyLine(const CSector& sector, const CBuffer<CPoint, 48>& points, const CBrush* brush, double opacity,
                      const CColor* color, int shade, bool onePointPerColumn) const;
    void drawPolyLineFast(const CSector& sector, const CBuffer<CPoint, 48>& points, double opacity,
                          const CColor* color, int shade, bool onePointPerColumn, bool filled, double edgeValue,
                          double baseValue, bool gradientAsOpacity, double baseLevel) const;
    void drawPolyLineFast2(const CSector& sector, const CBuffer<CPoint, 48>& upper, const CBuffer<CPoint, 48>& lower,
                           double opacity, const CColor* color, int shade, bool onePointPerColumn, double topValue,
                           double bottomValue, bool gradientAsOpacity) const;
    const CBrush* getBrush(double width) const;
    // The prepared picture of a waveform in rect (window pixels), clipped to the full area;
    // nothing without a brush.
    void drawWaveform(const CSector& sector, const CRectangle& rect, const CWaveform& waveform, const CBrush* brush,
                      const CColor* color, int shade, const CColor* markerColor, int markerShade,
                      bool columnMode) const;
    long redrawScrollers();

    // The colour index's ramp in the look the sector is drawing, as resolved for this frame;
    // the fallback ramp for an index the view has no colour for.
    const CColor* getDrawColor(const CSector& sector, int index) const;
    // 0 for the current look, 1 for the next look of a morph.
    static int getDrawLook(const CSector& sector);
    bool getIsDisabledForDraw() const { return isDisabledCached; }
    bool getIsDebugArea() const { return isDebugArea; }
    bool getIsColorsShared() const { return isColorsShared; }
    bool getIsAreaUpdatesRequested() const { return isAreaUpdatesRequested; }
    bool getIsWindowDraggable() const { return isWindowDraggable; }
    bool getIsAutoRatio() const { return isAutoRatio; }

    // What draw paints over whatever lies below when drawn straight into the raster (no
    // translucency, no cross-fade); this view paints nothing.
    virtual bool getOpaqueDrawArea(const CSector& sector, CRectangleInt& area) const;

    // ---- Images ----
    // One ramp per layer of one image, in layer order; room for 32 layers allocates nothing.
    using CPreparedColors = CArray<const CColor*, 32>;
    // Image indexes with useRange count from the first image of a range: the look's range,
    // else "image-set-range". A range the set lacks is logged and counts from 0.
    CImage* getImageNoContext(int index, bool useRange) const;
    // On the UI thread, before the frame's sectors: the ramp of every layer (all "Disabled"
    // while the view is disabled).
    void prepareDrawImage(int index, bool useRange, CPreparedColors& colors);
    // Every layer at position (window pixels), or tiled along an axis over the whole sector on
    // a grid through position; with useRange the range is the sector's look's. Only reads.
    void drawImage(const CSector& sector, int index, bool useRange, const CPreparedColors& colors,
                   const CPointInt& position, int clipIndex, double opacity, bool tileX, bool tileY,
                   bool fullStrength) const;
    // The index of the first image of the range drawImage's useRange takes in this sector (the
    // sector's look's, else "image-set-range"), for a view drawing many images of one range.
    int getDrawRangeStart(const CSector& sector) const;
    // The first layer's drawn size at the visual scale; 0 × 0 without one.
    void getFirstLayerSize(int index, bool useRange, double& width, double& height);
    // The colour-list ramp of the first layer's slot and its mean coverage less one; none and 0
    // without a first layer.
    void getFirstLayerColor(int index, bool useRange, const CColor*& color, int& shade);
    // The first layer aligned in the region's requested area: align 0 centred, 1 right or
    // bottom, anything else left or top. Unchanged without a first layer.
    void getAlignedImageCoords(int index, bool useRange, int alignX, int alignY, int clipIndex, CPointInt& position);
    CImageSet* getImageSet() const { return imageSet; }

    // ---- Attributes and events ----
    virtual long attrBrushSet(CAttribute& attr);
    virtual long attrColor(CAttribute& attr);
    virtual long attrImageSet(CAttribute& attr);
    virtual long attrImageSetRange(CAttribute& attr);
    // Spreads to every descendant view.
    virtual long attrIsGradientAnimated(CAttribute& attr);
    // Root views only.
    virtual long attrPalette(CAttribute& attr);
    virtual long onDynamicPaletteUpdated();
    // The window's "render" under another name while the gradient is animated.
    virtual long onGradientTimer();
    // The root's "palette": the palette object "pal.<name>" of the shared tree.
    long updatePalette();
    bool getIsGradientAnimated() const { return isGradientAnimated; }
    // The animation's position: 0.5 + 0.5 sin(t · 20/π − π/2), t seconds since switched on.
    static double getGradientPosition(double elapsed);
    // Popups and window closing complete these.
    virtual long onCloseWindow();
    virtual long onPreCloseWindow(CAttributeMap& params);
    virtual long onPopupClosed();
    virtual long onPopupCreated(CAttributeMap& params);
    virtual long onPopupToggle(CAttributeMap& params);
    virtual long onPopupResult(CAttributeMap& params);
    long confirmCloseWindow(CAttributeMap& params, bool answer, bool bridged);
    void showError(const CString& message, const CString& title, bool allowCopy);
    bool showError(long error, const CString& title, bool allowCopy);
    // Hands a wheel turn the view does not use to its vertical scroller's bar.
    long resendWheelEventToScroller(CAttributeMap& params);
    // The open shared popups of the main window, popup tag to renderer path; a renderer going
    // away takes its entries out.
    const CMap<CString, CString>& getPopupWindowsByTag() const { return popupWindowsByTag; }
    void removePopupWindow(const CString& rendererPath);
    bool getIsPopupOpen() const { return isPopupOpen; }
    // ---- The cursor ----
    // The latest pointer position in the view's visible or full area; true when it lies inside
    // (within 0.01). (−1, −1) and false without a renderer whose window exists.
    bool getCursorCoords(CPoint& out, bool visibleArea);
    // Warps the pointer to a point of the view, or to a global (top-down) point, through the
    // window renderer; errors are logged.
    void moveCursorInView(const CPoint& position);
    void moveCursor(const CPoint& position);
    // One counted hide or show of the system cursor, shared by the views of the editor: hidden
    // from the first hide until as many shows. A surplus show is logged and counts nothing.
    void showCursor(bool show);

    const CBrushSet* getBrushSet() const { return brushSet; }

protected:
    // The ramps resolved for one look of the frame.
    struct CLookColors {
        CArray<const CColor*, 16> colors;
    };

    void resolveDrawColors();
    const CColor* disabledOr(const CColor* color, bool textColor) const;

    bool isDebugArea = false;
    int32_t fullAreaIndex = 0;
    CWindowSharedData* windowManager = nullptr;
    const CBrushSet* brushSet = nullptr;
    CArray<CViewClipRegion*, 4> clipRegions;
    CViewColors* colors = nullptr;
    double gradientStart = 0.0;
    CImageSet* imageSet = nullptr;
    bool isAutoRatio = false;
    bool isWindowDraggable = false;
    bool isColorsShared = false;
    bool isDisabledCached = false;
    bool isGradientAnimated = false;
    bool isPopupOpen = false;
    bool prepareResult = false;
    bool isAreaUpdatesRequested = false;
    CRectangle clipArea;
    CRectangle totalArea;
    CMap<CString, CString> popupWindowsByTag;
    CView* parentViewTyped = nullptr;
    CPtrKeeper<CString*> localPopupWindow;
    CString hitTestRedirect;
    CView* rootViewTyped = nullptr;
    // Resolved in getIsPrepareDraw, read by the drawing threads.
    CLookColors lookColors[LookCount];
    const CColor* disabledColor = nullptr;
    const CColor* disabledTextColor = nullptr;
};

} // namespace lumo
