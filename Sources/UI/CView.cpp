#include "CView.h"

#include "CBrush.h"
#include "CBrushSet.h"
#include "CBrushSetObject.h"
#include "CConsole.h"
#include "CDynamicPalette.h"
#include "CHIDInfo.h"
#include "CImage.h"
#include "CImageSet.h"
#include "CImageSetObject.h"
#include "CLinearBitmap.h"
#include "CPalette.h"
#include "CPaletteObject.h"
#include "CSector.h"
#include "CSectorMap.h"
#include "CViewColors.h"
#include "CWaveform.h"
#include "CWindowRenderer.h"
#include "CWindowSharedData.h"
#include "ViewHandlers.h"
#include "WindowSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

LUMO_SOURCE_FILE("Sources/UI/CView")

namespace lumo {

namespace {

bool differs(const CRectangle& a, const CRectangle& b)
{
    return std::fabs(a.x - b.x) > CView::AreaEpsilon || std::fabs(a.y - b.y) > CView::AreaEpsilon ||
           std::fabs(a.width - b.width) > CView::AreaEpsilon || std::fabs(a.height - b.height) > CView::AreaEpsilon;
}

// round(round(v × 10) × 0.1), halves away from zero.
double roundViaTenth(double v)
{
    return std::round(std::round(v * 10.0) * 0.1);
}

void ensureSectorSize(CLinearBitmap& raster)
{
    if (raster.getWidth() != CSector::SectorSize || raster.getHeight() != CSector::SectorSize)
        raster.resize(CSector::SectorSize, CSector::SectorSize);
}

} // namespace

CObject* CView::create()
{
    return new CView;
}

void CView::registerHandlers(CObjectHandlers& handlers)
{
    CViewBaseCtlEvents::registerHandlers(handlers);
    using namespace viewhandlers;
    handlers.regAttribute(CString("brush-set"), &attr<CView, &CView::attrBrushSet>);
    handlers.regAttribute(CString("color"), &attr<CView, &CView::attrColor>);
    handlers.regAttribute(CString("image-set"), &attr<CView, &CView::attrImageSet>);
    handlers.regAttribute(CString("image-set-range"), &attr<CView, &CView::attrImageSetRange>);
    handlers.regAttribute(CString("is-gradient-animated"), &attr<CView, &CView::attrIsGradientAnimated>);
    handlers.regAttribute(CString("palette"), &attr<CView, &CView::attrPalette>);
    handlers.regEvent(CString("close-window"), &plain<CView, &CView::onCloseWindow>);
    handlers.regEvent(CString("dynamic-palette-updated"), &plain<CView, &CView::onDynamicPaletteUpdated>);
    handlers.regEvent(CString("gradient-timer"), &plain<CView, &CView::onGradientTimer>);
    handlers.regEvent(CString("pre-close-window"), &params<CView, &CView::onPreCloseWindow>);
    handlers.regEvent(CString("popup-closed"), &plain<CView, &CView::onPopupClosed>);
    handlers.regEvent(CString("popup-created"), &params<CView, &CView::onPopupCreated>);
    handlers.regEvent(CString("popup-result"), &params<CView, &CView::onPopupResult>);
    handlers.regEvent(CString("popup-toggle"), &params<CView, &CView::onPopupToggle>);
    handlers.regEvent(CString("request-view-area-updates"), &plain<CView, &CView::onRequestViewAreaUpdates>);
}

CView::CView() = default;

CView::~CView()
{
    hitTestRedirect = CString();
    localPopupWindow.reset();
    popupWindowsByTag.clear();
    for (int i = clipRegions.getCount() - 1; i >= 0; --i)
        delete clipRegions[i];
    clipRegions.clear();
    // performRelease frees an own colour table; a view destroyed without release still does.
    if (!isColorsShared)
        delete colors;
    colors = nullptr;
}

// ---- Initialisation ----

long CView::init()
{
    if (long error = CViewBaseCtlEvents::init())
        return LUMO_ERROR_PASS(error, getFullName());
    cptr<CWindowSharedData*> manager;
    if (long error = findObjectChecked(manager, CString("ui.window-shared-data")))
        return LUMO_ERROR_PASS(error, getFullName());
    windowManager = manager;
    hitTestRedirect = getStringAttribute(CString("redirect-get-view-at"));
    isAutoRatio = getBoolAttribute(CString("is-auto-ratio"));
    isDebugArea = getBoolAttribute(CString("debug-area"));

    const CString sharedPath = getStringAttribute(CString("shared-color"));
    if (!isColorsShared && colors != nullptr)
        delete colors;
    colors = nullptr;
    isColorsShared = false;
    if (parentView != nullptr && !sharedPath.isEmpty()) {
        auto* owner = dynamic_cast<CView*>(findObjectInternal(sharedPath));
        if (owner == nullptr || owner->colors == nullptr)
            return LUMO_ERROR(0, getFullName(), "@lumostr_CView_init_NoSharedColor Unable to find shared color.");
        colors = owner->colors;
        isColorsShared = true;
    } else
        colors = new CViewColors;
    const CString& disabledName = getStringAttribute(CString("disabled-color"));
    if (!disabledName.isEmpty())
        colors->setDisabledColorNames(disabledName);

    rootViewTyped = dynamic_cast<CView*>(rootView);
    if (rootViewTyped == nullptr)
        return LUMO_ERROR(0, getFullName(), "@lumostr_CView_init_NoRootView Unable to find root view.");
    if (parentView != nullptr) {
        parentViewTyped = dynamic_cast<CView*>(getParent());
        if (parentViewTyped == nullptr)
            return LUMO_ERROR(0, getFullName(), "@lumostr_CView_init_NoSectorMap Unable to find sector map.");
    } else {
        parentViewTyped = nullptr;
        if (!getStringAttribute(CString("palette")).isEmpty()) {
            if (long error = updatePalette())
                return LUMO_ERROR_PASS(error, getFullName());
        } else {
            cptr<CDynamicPalette*> palette;
            if (long error = findObjectChecked(palette, CString("ui.palette")))
                return LUMO_ERROR_PASS(error, getFullName());
            colors->setDynamicPalette(palette);
            listenObject(palette->getFullName(), CString("dynamic-palette-updated"), CString("dynamic-palette-updated"));
        }
        isWindowDraggable = getBoolAttribute(CString("is-window-draggable"));
    }

    fullAreaIndex = 0;
    addClipRegion();
    fullAreaIndex = addClipRegion();

    if (!isColorsShared) {
        colors->setRootColors(rootViewTyped->colors);
        colors->setBaseColorName(CString("Panel"));
        colors->setColorState(getStateData() != nullptr ? getStateData()->baseMorphState.colorState : CString());
        CStructArray<CString, 32> slots;
        getStringAttribute(CString("color-slots")).split(slots, '|', true, true);
        for (int i = 0; i < slots.getCount(); ++i)
            colors->setSlotColor(i, slots[i] == "." ? CString() : slots[i]);
    }
    return 0;
}

long CView::initAttrs()
{
    if (long error = CViewBaseCtlEvents::initAttrs())
        return LUMO_ERROR_PASS(error, getFullName());
    if (long error = updateCompactSize())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CView::initChilds()
{
    if (long error = CViewBaseCtlEvents::initChilds())
        return LUMO_ERROR_PASS(error, getFullName());
    if (parentView == nullptr) {
        if (long error = updateDelayedOperations())
            return LUMO_ERROR_PASS(error, getFullName());
        const CString& window = getStringAttribute(CString("window"));
        if (CObject* renderer = window.isEmpty() ? nullptr : findObjectInternal(window))
            if (long error = renderer->runEvent(CString("content-ready")))
                return LUMO_ERROR_PASS(error, getFullName());
    }
    if (long error = sendEvent(CString("view-ready"), false))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

void CView::performRelease()
{
    if (!isColorsShared)
        delete colors;
    colors = nullptr;
    isColorsShared = false;
    if (rootView != nullptr && rootView->getSectorMap() != nullptr && viewArea)
        rootView->getSectorMap()->deleteView(this, viewArea->getClipRect());
    CViewBaseCtlEvents::performRelease();
}

// ---- Layout reports ----

long CView::handleViewAreaUpdate(const CRectangle& total, const CRectangle& clip)
{
    if (long error = CViewAreaUpdateHandler::handleViewAreaUpdate(total, clip))
        return LUMO_ERROR_PASS(error, getFullName());
    if (clipRegions.getCount() > fullAreaIndex) {
        clipRegions[0]->requestedArea.importRound(clip);
        clipRegions[fullAreaIndex]->requestedArea.importRound(total);
        for (int i = 0; i < clipRegions.getCount(); ++i)
            clipRegions[i]->doUpdate();
    }
    if (rootView != nullptr && rootView->getSectorMap() != nullptr)
        rootView->getSectorMap()->moveView(this, clipArea, clip);
    const bool changed = differs(clipArea, clip) || differs(totalArea, total);
    clipArea = clip;
    totalArea = total;
    if (parentView == nullptr) {
        if (CWindowRenderer* renderer = getWindowRenderer())
            if (long error = renderer->runEvent(CString("update-window-bounds")))
                return LUMO_ERROR_PASS(error, getFullName());
    }
    if (changed && isAreaUpdatesRequested)
        if (long error = sendEvent(CString("view-area-update"), false))
            return LUMO_ERROR_PASS(error, getFullName());
    if (!isScrollable)
        return 0;
    if (isAutoRatio && viewArea) {
        auto ratioOf = [](double visible, double content) {
            if (content < 1.0)
                return 1.0;
            const double r = std::clamp(visible / content, 0.0, 1.0);
            return r > RatioSnap ? 1.0 : r;
        };
        const double ratioX = ratioOf(clip.width, viewArea->getValue(CViewArea::CompactSizeX));
        const double ratioY = ratioOf(clip.height, viewArea->getValue(CViewArea::CompactSizeY));
        const double offsetX = getDoubleAttribute(CString("offset-x"));
        const double offsetY = getDoubleAttribute(CString("offset-y"));
        if (long error = setAttribute(CString("ratio-x"), ratioX, true))
            return LUMO_ERROR_PASS(error, getFullName());
        if (long error = setAttribute(CString("ratio-y"), ratioY, true))
            return LUMO_ERROR_PASS(error, getFullName());
        if (offsetX > 1.0 - ratioX)
            if (long error = setAttribute(CString("offset-x"), 1.0 - ratioX, true))
                return LUMO_ERROR_PASS(error, getFullName());
        if (offsetY > 1.0 - ratioY)
            if (long error = setAttribute(CString("offset-y"), 1.0 - ratioY, true))
                return LUMO_ERROR_PASS(error, getFullName());
    }
    if (long error = redrawScrollers())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CView::handleVisibilityUpdate()
{
    if (long error = updateDelayedOperations())
        return LUMO_ERROR_PASS(error, getFullName());
    if (windowManager == nullptr)
        return 0;
    const CHIDInfo& hid = windowManager->getHIDInfo();
    if (windowManager->getViewAt(hid.x, hid.y, false) == static_cast<CViewInterface*>(this))
        if (long error = windowManager->setHoverView(this))
            return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CView::onRequestViewAreaUpdates()
{
    isAreaUpdatesRequested = true;
    return 0;
}

double CView::getTime()
{
    return windowManager != nullptr ? windowManager->getElapsedTime() : 0.0;
}

CHIDInfo* CView::getHIDInfo() const
{
    return windowManager != nullptr ? &windowManager->getHIDInfo() : nullptr;
}

CObject* CView::getWindowObject() const
{
    if (rootViewTyped == nullptr)
        return nullptr;
    const CString& window = rootViewTyped->getStringAttribute(CString("window"));
    return window.isEmpty() ? nullptr : findObjectInternal(window);
}

CWindowRenderer* CView::getWindowRenderer() const
{
    return dynamic_cast<CWindowRenderer*>(getWindowObject());
}

CView* CView::getMainWindowRootView() const
{
    CWindowRenderer* window = getWindowRenderer();
    return window != nullptr ? window->getMainWindow()->getRootViewTyped() : nullptr;
}

void* CView::getBaseWindow() const
{
    const CWindowRenderer* window = getWindowRenderer();
    return window != nullptr ? window->getOwnWindow().get() : nullptr;
}

void* CView::getWindowOSData() const
{
    const CWindowRenderer* window = getWindowRenderer();
    return window != nullptr ? window->getEditorWindow() : nullptr;
}

long CView::debugObjects(CObject* object, int level)
{
    CString indent;
    for (int i = 0; i < level; ++i)
        indent += "    ";
    const CString indentText = indent.convertToASCII();
    const CChildArray& children = object->getChilds();
    for (int i = 0; i < children.getCount(); ++i) {
        CObject* child = children[i];
        const CString tagText = child->getTag().convertToASCII();
        CConsole::log(getFullName(), "%s<%s>    ", indentText.getASCIIPtr(), tagText.getASCIIPtr());
        if (long error = debugObjects(child, level + 1))
            return LUMO_ERROR_PASS(error, getFullName());
        CConsole::log(getFullName(), "%s</%s>    ", indentText.getASCIIPtr(), tagText.getASCIIPtr());
    }
    return 0;
}

bool CView::getIsCumulativeVisible() const
{
    return viewArea && viewArea->isCumulativelyVisible();
}

void CView::getInnerBorders(double& bottom, double& left, double& right, double& top) const
{
    bottom = left = right = top = 0.0;
    if (viewArea)
        viewArea->getInnerBorder(left, top, right, bottom);
}

// ---- Frame ----

void CView::draw(const CSector&) const {}

bool CView::prepareDraw()
{
    return true;
}

bool CView::getIsPrepareDraw(int frame)
{
    if (frame > lastPreparePass) {
        lastPreparePass = frame;
        isDisabledCached = getIsDisabled();
        if (colors != nullptr && !isColorsShared)
            colors->setColorState(getCurrentColorState());
        resolveDrawColors();
        prepareResult = prepareDraw();
    }
    return prepareResult;
}

// Every ramp a draw call of this frame may ask for, so that drawing threads only read.
void CView::resolveDrawColors()
{
    for (CLookColors& look : lookColors)
        look.colors.clear();
    disabledColor = disabledTextColor = nullptr;
    if (colors == nullptr)
        return;
    disabledColor = colors->getDisabledColor();
    disabledTextColor = colors->getDisabledTextColor();
    const CStateData* data = getStateData();
    const CString states[LookCount] = {getCurrentColorState(),
                                       data != nullptr ? data->morphTransition.next.colorState : CString()};
    const int looks = data != nullptr && data->morphRunning ? LookCount : 1;
    for (int look = 0; look < looks; ++look)
        for (int i = 0; i < colors->getColorNameCount(); ++i)
            lookColors[look].colors.add(colors->getColorForState(i, states[look]));
}

int CView::getDrawLook(const CSector& sector)
{
    // A sector's scratch rasters are its own; only the address is compared.
    auto& mutableSector = const_cast<CSector&>(sector);
    return sector.getTargetRaster() == &mutableSector.getTempRaster(MorphRasterB) ? 1 : 0;
}

const CColor* CView::getDrawColor(const CSector& sector, int index) const
{
    const CLookColors& look = lookColors[getDrawLook(sector)];
    if (index < 0 || index >= look.colors.getCount() || look.colors[index] == nullptr)
        return &CViewColors::getFallbackColor();
    return look.colors[index];
}

void CView::drawAll(CSector& sector)
{
    if (clipArea.width <= MinDrawExtent || clipArea.height <= MinDrawExtent || cumulativeOpacity < MinDrawOpacity)
        return;
    CLinearBitmap* target = sector.getTargetRaster();
    if (target == nullptr)
        return;
    // Every service keeps within the visible region, so the copies and merges need cover only
    // its part of the dirty area: outside it the scratch rasters equal the target, and merging
    // equal bytes changes nothing. A sector where the view shows nothing costs nothing.
    CRectangleInt dirty;
    if (!getSectorDrawArea(sector, 0, dirty) || dirty.width <= 0 || dirty.height <= 0)
        return;
    const bool translucent = cumulativeOpacity < OpaqueOpacity;
    CLinearBitmap* working = target;
    if (translucent) {
        CLinearBitmap& scratch = sector.getTempRaster(TranslucencyRaster);
        ensureSectorSize(scratch);
        scratch.copyFromArea(*target, dirty);
        sector.setTargetRaster(&scratch);
        working = &scratch;
    }
    const CStateData* data = getStateData();
    if (data != nullptr && data->morphRunning) {
        const CMorphTransition& morph = data->morphTransition;
        CLinearBitmap& lookA = sector.getTempRaster(MorphRasterA);
        ensureSectorSize(lookA);
        lookA.copyFromArea(*working, dirty);
        sector.setTargetRaster(&lookA);
        sector.getStateName() = morph.current.imageSetRange;
        const double currentWeight = 1.0 - morph.blendFactor;
        if (currentWeight > MinMorphWeight) {
            draw(sector);
            working->mergeFromArea(lookA, currentWeight, dirty);
        }
        CLinearBitmap& lookB = sector.getTempRaster(MorphRasterB);
        ensureSectorSize(lookB);
        lookB.copyFromArea(*working, dirty);
        sector.setTargetRaster(&lookB);
        sector.getStateName() = morph.next.imageSetRange;
        if (morph.blendFactor > MinMorphWeight) {
            draw(sector);
            working->mergeFromArea(lookB, morph.blendFactor, dirty);
        }
        sector.setTargetRaster(working);
    } else {
        sector.getStateName() = getCurrentImageSetRange();
        draw(sector);
    }
    sector.setTargetRaster(target);
    if (isDebugArea)
        drawInvertedRect(sector, fullAreaIndex);
    if (translucent)
        target->mergeFromArea(sector.getTempRaster(TranslucencyRaster), cumulativeOpacity, dirty);
}

// ---- Clip regions ----

int CView::addClipRegion()
{
    auto* region = new CViewClipRegion;
    if (!clipRegions.isEmpty())
        region->parentRegion = clipRegions[0];
    clipRegions.add(region);
    return clipRegions.getCount() - 1;
}

const CViewClipRegion* CView::getClipRegion(int index) const
{
    return index >= 0 && index < clipRegions.getCount() ? clipRegions[index] : nullptr;
}

void CView::changeClipRegion(int index, const CRectangle& area)
{
    if (index <= fullAreaIndex || index >= clipRegions.getCount())
        return;
    CRectangleShort rounded;
    rounded.importRound(area);
    CViewClipRegion& region = *clipRegions[index];
    region.requestedArea = rounded;
    // The position as last reported, which the full-area region follows too.
    region.requestedArea.x = static_cast<int16_t>(rounded.x + roundViaTenth(totalArea.x));
    region.requestedArea.y = static_cast<int16_t>(rounded.y + roundViaTenth(totalArea.y));
    region.doUpdate();
}

void CView::clearClipRegion(int index)
{
    if (index <= fullAreaIndex || index >= clipRegions.getCount())
        return;
    clipRegions[index]->requestedArea = CRectangleShort();
    clipRegions[index]->doUpdate();
}

bool CView::getSectorDrawArea(const CSector& sector, int clipIndex, CRectangleInt& area) const
{
    const CViewClipRegion* region = getClipRegion(clipIndex);
    if (region == nullptr)
        return false;
    auto& s = const_cast<CSector&>(sector);
    return region->getSectorDrawArea(s.getIndex().x, s.getIndex().y, s.getLocalDirtyArea(), area);
}

// ---- Drawing services ----

const CColor* CView::disabledOr(const CColor* color, bool textColor) const
{
    if (!isDisabledCached)
        return color;
    const CColor* replacement = textColor ? disabledTextColor : disabledColor;
    return replacement != nullptr ? replacement : &CViewColors::getFallbackColor();
}

void CView::drawFilledRect(const CSector& sector, int clipIndex, const CColor* color, int shade) const
{
    CRectangleInt area;
    if (!getSectorDrawArea(sector, clipIndex, area))
        return;
    color = disabledOr(color, false);
    if (color == nullptr)
        return;
    sector.getTargetRaster()->drawFilledRect(area, color, shade, cumulativeDrawOpacity);
}

void CView::drawInvertedRect(const CSector& sector, int clipIndex) const
{
    CRectangleInt area;
    if (!getSectorDrawArea(sector, clipIndex, area))
        return;
    sector.getTargetRaster()->drawInvertedRect(area, 255, 255, 255, 64, 0.0);
}

void CView::drawImageLayer(const CSector& sector, CImageLayer* layer, const CPointInt& position, int clipIndex,
                           const CColor* color, double opacity, bool textColor, bool fullStrength) const
{
    CRectangleInt area;
    if (layer == nullptr || !getSectorDrawArea(sector, clipIndex, area))
        return;
    auto& s = const_cast<CSector&>(sector);
    color = disabledOr(color, textColor);
    const double scale = windowManager != nullptr ? windowManager->getVisualScale() : 1.0;
    sector.getTargetRaster()->drawImageLayer(layer, position.x - s.getArea().x, position.y - s.getArea().y, area,
                                             color, opacity * cumulativeDrawOpacity, fullStrength, scale);
}

void CView::drawSimpleLine(const CSector& sector, const CPointInt& from, const CPointInt& to, double opacity,
                           const CColor* color, int shade) const
{
    if (color == nullptr)
        return;
    const int weight = static_cast<int>(std::round(opacity * color->getOpacity() * 65536.0));
    if (weight == 0)
        return;
    CRectangleInt area;
    if (!getSectorDrawArea(sector, fullAreaIndex, area))
        return;
    int r, g, b;
    color->getRGB(r, g, b, shade);
    auto& s = const_cast<CSector&>(sector);
    const int originX = s.getArea().x;
    const int originY = s.getArea().y;
    const int areaRight = area.x + area.width;
    const int areaBottom = area.y + area.height;
    if (from.x == to.x) {
        const int x = to.x - originX;
        if (x < area.x || x >= areaRight)
            return;
        const int y0 = std::min(from.y, to.y) - originY;
        const int y1 = std::max(from.y, to.y) - originY;
        if (y1 < area.y || y0 >= areaBottom)
            return;
        sector.getTargetRaster()->drawLineV(x, std::max(y0, area.y), std::min(y1, areaBottom - 1), r, g, b, weight);
    } else {
        const int y = from.y - originY;
        if (y < area.y || y >= areaBottom)
            return;
        const int x0 = std::min(from.x, to.x) - originX;
        const int x1 = std::max(from.x, to.x) - originX;
        if (x1 < area.x || x0 >= areaRight)
            return;
        sector.getTargetRaster()->drawLineH(std::max(x0, area.x), std::min(x1, areaRight - 1), y, r, g, b, weight);
    }
}

void CView::drawPolyLine(const CSector& sector, const CBuffer<CPoint, 48>& points, const CBrush* brush,
                         double opacity, const CColor* color, int shade, bool onePointPerColumn) const
{
    const int count = points.getCapacity();
    if (brush == nullptr || count <= 0 || color == nullptr)
        return;
    CRectangleInt area;
    if (!getSectorDrawArea(sector, fullAreaIndex, area))
        return;
    auto& s = const_cast<CSector&>(sector);
    const int originX = s.getArea().x;
    const int originY = s.getArea().y;
    int first = 0;
    int used = count;
    if (onePointPerColumn) {
        const int margin = static_cast<int>(std::ceil(0.5 * brush->width)) + 1;
        const int leftLimit = area.x + originX - margin;
        const int rightLimit = area.x + area.width + originX + margin + 1;
        const int x0 = static_cast<int>(std::floor(points[0].x));
        if (x0 >= rightLimit)
            return;
        if (x0 < leftLimit) {
            first = leftLimit - x0;
            used = count - first;
            if (used <= 0)
                return;
        }
        if (x0 + first + used > rightLimit)
            used = rightLimit - x0 - first;
        if (used <= 0)
            return;
    }
    sector.getTargetRaster()->drawPolyLine(points.getPtr() + first, used, -originX, -originY, brush, area, color,
                                           shade, opacity * cumulativeDrawOpacity);
}

namespace {

// The points of a one-point-per-column list near the area: one beyond each edge is kept.
bool cutColumns(const CBuffer<CPoint, 48>& points, int originX, const CRectangleInt& area, int& first, int& used)
{
    const int count = points.getCapacity();
    first = 0;
    used = count;
    const int x0 = static_cast<int>(std::floor(points[0].x - originX));
    const int right = area.x + area.width;
    if (x0 >= right)
        return false;
    if (x0 < area.x - 1) {
        first = area.x - x0 - 1;
        used = count - first;
        if (used <= 0)
            return false;
    }
    // Columns x0 + first ... up to column right inclusive.
    const int last = right - (x0 + first);
    if (used > last + 1)
        used = last + 1;
    return used > 0;
}

} // namespace

void CView::drawPolyLineFast(const CSector& sector, const CBuffer<CPoint, 48>& points, double opacity,
                             const CColor* color, int shade, bool onePointPerColumn, bool filled, double edgeValue,
                             double baseValue, bool gradientAsOpacity, double baseLevel) const
{
    const int count = points.getCapacity();
    if (count <= 0 || color == nullptr)
        return;
    CRectangleInt area;
    if (!getSectorDrawArea(sector, fullAreaIndex, area))
        return;
    auto& s = const_cast<CSector&>(sector);
    const int originX = s.getArea().x;
    const int originY = s.getArea().y;
    int first = 0;
    int used = count;
    if (onePointPerColumn && !cutColumns(points, originX, area, first, used))
        return;
    const CPoint* pts = points.getPtr() + first;
    const double weight = opacity * cumulativeDrawOpacity;
    CLinearBitmap* raster = sector.getTargetRaster();
    if (!filled) {
        if (onePointPerColumn)
            raster->drawPolyLineFastPerPixel(pts, used, -originX, -originY, area, color, shade, weight);
        else
            raster->drawPolyLineFast(pts, used, -originX, -originY, area, color, shade, weight);
        return;
    }
    const double top = totalArea.y;
    const double height = totalArea.height;
    raster->drawPolyLineFilled(pts, used, -originX, -originY, area, color, shade, weight, baseLevel * height + 1.0,
                               top, edgeValue, baseValue, gradientAsOpacity, false);
    if (std::fabs(baseLevel - 1.0) > AreaEpsilon)
        raster->drawPolyLineFilled(pts, used, -originX, -originY, area, color, shade, weight,
                                   (1.0 - baseLevel) * height, top + baseLevel * height, baseValue, edgeValue,
                                   gradientAsOpacity, true);
}

void CView::drawPolyLineFast2(const CSector& sector, const CBuffer<CPoint, 48>& upper,
                              const CBuffer<CPoint, 48>& lower, double opacity, const CColor* color, int shade,
                              bool onePointPerColumn, double topValue, double bottomValue,
                              bool gradientAsOpacity) const
{
    const int count = upper.getCapacity();
    if (count <= 0 || lower.getCapacity() != count || color == nullptr)
        return;
    CRectangleInt area;
    if (!getSectorDrawArea(sector, fullAreaIndex, area))
        return;
    auto& s = const_cast<CSector&>(sector);
    const int originX = s.getArea().x;
    const int originY = s.getArea().y;
    int first = 0;
    int used = count;
    if (onePointPerColumn && !cutColumns(upper, originX, area, first, used))
        return;
    sector.getTargetRaster()->drawPolyLineFilled2(upper.getPtr() + first, lower.getPtr() + first, used, -originX,
                                                  -originY, area, color, shade, opacity * cumulativeDrawOpacity,
                                                  totalArea.height + 1.0, totalArea.y, topValue, bottomValue,
                                                  gradientAsOpacity);
}

const CBrush* CView::getBrush(double width) const
{
    if (brushSet == nullptr)
        return nullptr;
    const CBrush* best = nullptr;
    double bestDistance = 99999.0;
    for (int i = 0; i < brushSet->getBrushCount(); ++i) {
        const CBrush* brush = brushSet->getBrush(i);
        const double distance = std::fabs(brush->width - width);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = brush;
        }
    }
    return best;
}

void CView::drawWaveform(const CSector& sector, const CRectangle& rect, const CWaveform& waveform,
                         const CBrush* brush, const CColor* color, int shade, const CColor* markerColor,
                         int markerShade, bool columnMode) const
{
    CRectangleInt area;
    if (brush == nullptr || !getSectorDrawArea(sector, fullAreaIndex, area))
        return;
    auto& s = const_cast<CSector&>(sector);
    waveform.drawWaveform(rect, sector.getTargetRaster(), -s.getArea().x, -s.getArea().y, area, color, shade,
                          cumulativeDrawOpacity, markerColor, markerShade, brush, columnMode);
}

long CView::redrawScrollers()
{
    if (long error = sendEvent(CString("update-scroller"), false))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// ---- Attributes and events ----

long CView::attrBrushSet(CAttribute&)
{
    cptr<CBrushSetObject*> found;
    if (long error = findObjectByAttr(found, CString("brush-set"), false))
        return LUMO_ERROR_PASS(error, getFullName());
    brushSet = found != nullptr ? static_cast<CBrushSetObject*>(found)->getBrushSet() : nullptr;
    redrawAll();
    return 0;
}

long CView::attrColor(CAttribute& attr)
{
    if (isColorsShared || colors == nullptr)
        return 0;
    CString name;
    attr.getStringConst(name, CString());
    colors->setBaseColorName(name);
    redrawAll();
    return 0;
}

long CView::attrImageSet(CAttribute&)
{
    cptr<CImageSetObject*> found;
    if (long error = findObjectByAttr(found, CString("image-set"), false))
        return LUMO_ERROR_PASS(error, getFullName());
    imageSet = found != nullptr ? static_cast<CImageSetObject*>(found)->getImageSet() : nullptr;
    redrawAll();
    return 0;
}

long CView::attrImageSetRange(CAttribute&)
{
    // The range itself is read at every lookup; controls follow their image's size.
    if (long error = updateCompactSize())
        return LUMO_ERROR_PASS(error, getFullName());
    redrawAll();
    return 0;
}

long CView::attrIsGradientAnimated(CAttribute& attr)
{
    const bool animated = attr.getBool(false);
    if (animated == isGradientAnimated)
        return 0;
    isGradientAnimated = animated;
    if (animated) {
        gradientStart = getTime();
        if (rootViewTyped != nullptr) {
            const CString& window = rootViewTyped->getStringAttribute(CString("window"));
            if (!window.isEmpty())
                listenObject(window, CString("render"), CString("gradient-timer"));
        }
    }
    const CChildArray& children = getChilds();
    for (int i = 0; i < children.getCount(); ++i) {
        auto* child = dynamic_cast<CView*>(children[i].get());
        if (child == nullptr)
            continue;
        CAttribute value;
        value.assignBool(animated);
        if (long error = child->setAttribute(CString("is-gradient-animated"), value, true))
            return LUMO_ERROR_PASS(error, getFullName());
    }
    return 0;
}

long CView::attrPalette(CAttribute&)
{
    if (parentView != nullptr)
        return 0;
    if (long error = updatePalette())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CView::onDynamicPaletteUpdated()
{
    if (colors != nullptr)
        colors->markDirty();
    redrawAll();
    return 0;
}

double CView::getGradientPosition(double elapsed)
{
    constexpr double Pi = 3.141592653589793;
    return 0.5 + 0.5 * std::sin(elapsed * 20.0 / Pi - Pi / 2.0);
}

long CView::onGradientTimer()
{
    if (colors != nullptr) {
        if (isGradientAnimated) {
            const double position = getGradientPosition(getTime() - gradientStart);
            if (std::fabs(position - colors->getGradientPosition()) > AreaEpsilon)
                colors->setGradientPosition(position);
        } else if (colors->getGradientPosition() != 0.0)
            colors->setGradientPosition(0.0);
    }
    if (!isGradientAnimated && rootViewTyped != nullptr) {
        const CString& window = rootViewTyped->getStringAttribute(CString("window"));
        if (!window.isEmpty())
            unlistenObject(window, CString("render"));
    }
    redrawAll();
    return 0;
}

long CView::updatePalette()
{
    const CString name = getStringAttribute(CString("palette"));
    if (name.isEmpty())
        return 0;
    const CObject* shared = CObject::SharedObject.get();
    auto* holder = shared != nullptr ? dynamic_cast<CPaletteObject*>(shared->findObjectInternal(CString("pal.") + name))
                                     : nullptr;
    if (holder == nullptr)
        return LUMO_ERROR(0, getFullName(), "@lumostr_CView_updatePalette_NoObject Unable to find palette object '%1'.",
                          name);
    CPalette* palette = holder->getPalette();
    if (palette == nullptr)
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CView_updatePalette_NoPalette Unable to find palette in palette object '%1'.", name);
    if (colors != nullptr && colors->getPalette() != palette)
        colors->setPalette(palette);
    redrawAll();
    return 0;
}

// ---- Images ----

CImage* CView::getImageNoContext(int index, bool useRange) const
{
    if (imageSet == nullptr)
        return nullptr;
    if (useRange) {
        CString range = getCurrentImageSetRange();
        if (range.isEmpty())
            range = getStringAttribute(CString("image-set-range"));
        index += imageSet->getRangeStartIndex(range);
    }
    return imageSet->getImage(index);
}

void CView::prepareDrawImage(int index, bool useRange, CPreparedColors& prepared)
{
    prepared.clear();
    const CImage* image = getImageNoContext(index, useRange);
    if (image == nullptr || colors == nullptr)
        return;
    for (int k = 0; k < image->getLayerCount(); ++k) {
        if (isDisabledCached) {
            prepared.add(colors->getDisabledColor());
            continue;
        }
        const int slot = image->getLayer(k).colorSlot;
        if (colors->isSlotResolved(slot)) {
            prepared.add(colors->getSlotColor(slot));
            continue;
        }
        CConsole::log(getFullName(), "WRONG SLOT INDEX %i", slot);
        prepared.add(colors->getPaletteDefaultColor());
    }
}

void CView::drawImage(const CSector& sector, int index, bool useRange, const CPreparedColors& prepared,
                      const CPointInt& position, int clipIndex, double opacity, bool tileX, bool tileY,
                      bool fullStrength) const
{
    if (imageSet == nullptr)
        return;
    auto& s = const_cast<CSector&>(sector);
    if (useRange) {
        CString range = s.getStateName();
        if (range.isEmpty())
            range = getStringAttribute(CString("image-set-range"));
        index += imageSet->getRangeStartIndex(range);
    }
    CImage* image = imageSet->getImage(index);
    if (image == nullptr || image->getLayerCount() == 0)
        return;
    if (image->getLayerCount() != prepared.getCount()) {
        CConsole::log(getFullName(), "PreparedColors mismatch");
        return;
    }
    CRectangleInt area;
    if (!getSectorDrawArea(sector, clipIndex, area))
        return;

    // One axis of the tile grid: the first tile at or before the sector's start, and the count
    // reaching past its end.
    struct CAxis {
        int first = 0;
        int count = 1;
    };
    auto grid = [](int p, int pitch, int start, bool tiled) {
        CAxis axis{p, 1};
        if (!tiled)
            return axis;
        if (p < start)
            p += (start - p) / pitch * pitch;
        while (p > start)
            p -= pitch;
        axis.first = p;
        axis.count = 1;
        while (p + axis.count * pitch < start + CSector::SectorSize)
            ++axis.count;
        return axis;
    };
    const double scale = windowManager != nullptr ? windowManager->getVisualScale() : 1.0;
    int pitchX = 0, pitchY = 0;
    if (tileX || tileY) {
        const CImageLayer* first = image->getFirstLayer();
        pitchX = first->primary.getDrawWidth(scale);
        pitchY = first->primary.getDrawHeight(scale);
        if (pitchX <= 0 || pitchY <= 0)
            return;
    }
    const CAxis xs = grid(position.x, pitchX, s.getArea().x, tileX);
    const CAxis ys = grid(position.y, pitchY, s.getArea().y, tileY);
    for (int k = 0; k < image->getLayerCount(); ++k) {
        if (prepared[k] == nullptr)
            continue;
        for (int row = 0; row < ys.count; ++row)
            for (int column = 0; column < xs.count; ++column)
                drawImageLayer(sector, &image->getLayer(k),
                               CPointInt{xs.first + column * pitchX, ys.first + row * pitchY}, clipIndex, prepared[k],
                               opacity, false, fullStrength);
    }
}

void CView::getFirstLayerSize(int index, bool useRange, double& width, double& height)
{
    width = height = 0.0;
    const CImage* image = getImageNoContext(index, useRange);
    const CImageLayer* first = image != nullptr ? image->getFirstLayer() : nullptr;
    if (first == nullptr)
        return;
    const double scale = windowManager != nullptr ? windowManager->getVisualScale() : 1.0;
    width = first->primary.getDrawWidth(scale);
    height = first->primary.getDrawHeight(scale);
}

void CView::getFirstLayerColor(int index, bool useRange, const CColor*& color, int& shade)
{
    color = nullptr;
    shade = 0;
    const CImage* image = getImageNoContext(index, useRange);
    const CImageLayer* first = image != nullptr ? image->getFirstLayer() : nullptr;
    if (first == nullptr || colors == nullptr)
        return;
    color = colors->getColor(first->colorSlot);
    shade = static_cast<int>((static_cast<long long>(first->primary.meanShade) * 8388480) >> 23);
}

void CView::getAlignedImageCoords(int index, bool useRange, int alignX, int alignY, int clipIndex,
                                  CPointInt& position)
{
    if (clipIndex == 0)
        CConsole::log(getFullName(), "getAlignedImageCoords CLIP 0");
    const CImage* image = getImageNoContext(index, useRange);
    const CImageLayer* first = image != nullptr ? image->getFirstLayer() : nullptr;
    const CViewClipRegion* region = getClipRegion(clipIndex);
    if (first == nullptr || region == nullptr)
        return;
    const double scale = windowManager != nullptr ? windowManager->getVisualScale() : 1.0;
    const CRectangleShort& r = region->requestedArea;
    auto align = [](int start, int extent, int size, int mode) {
        if (mode == 0)
            return start + static_cast<int>(std::round((extent - size) * 0.5));
        if (mode == 1)
            return start + extent - size;
        return start;
    };
    position.x = align(r.x, r.width, first->primary.getDrawWidth(scale), alignX);
    position.y = align(r.y, r.height, first->primary.getDrawHeight(scale), alignY);
}

namespace {

CAttribute* paramOf(CObject::CAttributeMap& params, const char* name)
{
    return CObject::valueOf(params, CString(name));
}

bool paramBool(CObject::CAttributeMap& params, const char* name)
{
    CAttribute* value = paramOf(params, name);
    return value != nullptr && value->getBool(false);
}

double paramDouble(CObject::CAttributeMap& params, const char* name)
{
    CAttribute* value = paramOf(params, name);
    return value != nullptr ? value->getDouble(0.0) : 0.0;
}

CString paramString(CObject::CAttributeMap& params, const char* name)
{
    CAttribute* value = paramOf(params, name);
    return value != nullptr ? CString(value->getString()) : CString();
}

// The names a popup result has passed through, one per line, so that a forwarding cycle of any
// length ends at the first view met twice.
const char* const ResultHopsKey = "popup-result-hops";

bool hopsContain(const CString& hops, const CString& name)
{
    CStructArray<CString, 32> names;
    hops.split(names, '\n', true, true);
    for (int i = 0; i < names.getCount(); ++i)
        if (names[i] == name)
            return true;
    return false;
}

} // namespace

long CView::onCloseWindow()
{
    CWindowRenderer* window = getWindowRenderer();
    if (window == nullptr)
        return 0;
    if (const long error = window->runEvent(CString("close-window")))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CView::onPreCloseWindow(CAttributeMap& params)
{
    if (const long error = confirmCloseWindow(params, true, false))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CView::onPopupClosed()
{
    return 0;
}

long CView::onPopupCreated(CAttributeMap& params)
{
    if (paramBool(params, "is-local-popup")) {
        const CString window = paramString(params, "window");
        if (window.isEmpty())
            localPopupWindow = nullptr;
        else
            localPopupWindow = new CString(window);
        isPopupOpen = true;
        return 0;
    }
    CView* mainRoot = getMainWindowRootView();
    if (mainRoot == nullptr)
        return 0;
    mainRoot->popupWindowsByTag[paramString(params, "window-tag")] = paramString(params, "window");
    return 0;
}

long CView::onPopupToggle(CAttributeMap& params)
{
    const bool alwaysCreate = paramBool(params, "is-popup-toggle-always-create");
    const CString popupTag = paramString(params, "popup-tag");
    CString closedName;

    if (localPopupWindow.get() != nullptr) {
        CObject* local = findObject(*localPopupWindow.get());
        if (local != nullptr) {
            closedName = local->getFullName();
            if (const long error = local->runEvent(CString("close-window")))
                return LUMO_ERROR_PASS(error, getFullName());
        }
        if (local == nullptr || !alwaysCreate) {
            localPopupWindow = nullptr;
            isPopupOpen = false;
            if (local != nullptr)
                return 0;
        }
    }

    CView* mainRoot = getMainWindowRootView();
    if (mainRoot != nullptr) {
        if (const CString* path = valueOf(mainRoot->popupWindowsByTag, popupTag)) {
            if (auto* shared = dynamic_cast<CWindowRenderer*>(findObject(*path))) {
                closedName = shared->getFullName();
                if (const long error = shared->runEvent(CString("close-window")))
                    return LUMO_ERROR_PASS(error, getFullName());
                if (!alwaysCreate)
                    return 0;
            }
        }
    }

    if (popupTag.isEmpty())
        return 0;
    CWindowRenderer* window = getWindowRenderer();
    if (window == nullptr || windowManager == nullptr)
        return 0;
    const double ax = window->getDoubleAttribute(CString("actual-x"));
    const double ay = window->getDoubleAttribute(CString("actual-y"));
    const bool showErrors = paramBool(params, "do-showerror");

    CAttributeMap attrs(params);
    for (const char* key : {"do-showerror", "is-manual-coords", "is-same-width", "shift-x", "shift-y", "tag",
                            "width-modif"})
        attrs.erase(CString(key));
    attrs[CString("opener")] = getFullName();
    const double scale = getViewArea() != nullptr ? getViewArea()->getUIScale() : 1.0;
    const CRectangle& area = getLayoutRect();
    const double shiftX = paramDouble(params, "shift-x") * scale;
    const double shiftY = paramDouble(params, "shift-y") * scale;
    if (paramBool(params, "is-manual-coords")) {
        attrs[CString("window-x")] = ax + shiftX;
        attrs[CString("window-y")] = ay + shiftY;
        attrs[CString("is-manual-coords")] = 1;
    } else {
        attrs[CString("window-x")] = ax + area.x + shiftX;
        attrs[CString("window-y")] = ay + area.y + area.height + shiftY;
    }
    if (paramBool(params, "is-same-width") && scale != 0.0)
        attrs[CString("popup-width")] = (paramDouble(params, "width-modif") * scale + area.width) / scale;
    else
        attrs[CString("popup-width")] = "compact";
    attrs[CString("window-tag")] = popupTag;

    char number[32];
    std::snprintf(number, sizeof number, "popup-%d", windowManager->nextPopupSerial());
    CObject* owner = this;
    if (popupTag == "ui:spectrum-editor" && mainRoot != nullptr)
        owner = mainRoot;
    if (const long error = windowManager->openWindowDelayed(owner->getFullName(), popupTag, CString(number), attrs,
                                                            closedName, showErrors))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CView::onPopupResult(CAttributeMap& params)
{
    const CString hops = paramString(params, ResultHopsKey);
    if (paramString(params, "source") == getFullName() || hopsContain(hops, getFullName())) {
        CConsole::log(getFullName(), "Infinite loop caused by popup-result-target");
        return 0;
    }
    if (const long error = runCommand(CString("popup-result"), &params))
        return LUMO_ERROR_PASS(error, getFullName());
    const CString& targetPath = getStringAttribute(CString("popup-result-target"));
    if (!targetPath.isEmpty()) {
        if (CObject* target = findObject(targetPath)) {
            CAttributeMap forwarded(params);
            forwarded[CString("source")] = getFullName();
            CString chain = hops;
            if (!chain.isEmpty())
                chain += '\n';
            chain += getFullName();
            forwarded[CString(ResultHopsKey)] = chain;
            if (const long error = target->runEvent(CString("popup-result"), forwarded))
                return LUMO_ERROR_PASS(error, getFullName());
        }
    }
    if (CWindowRenderer* window = getWindowRenderer())
        if (const long error = window->runEvent(CString("popup-close")))
            return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CView::confirmCloseWindow(CAttributeMap& params, bool answer, bool bridged)
{
    const CString closerPath = paramString(params, "window-closer");
    CObject* closer = findObject(closerPath);
    if (closer == nullptr)
        return LUMO_ERROR(0, getFullName(), "Unable to find object '%1' ('%2')", closerPath,
                          buildObjectName(closerPath));
    CAttributeMap answerParams;
    CAttribute* queueId = paramOf(params, "queue-id");
    answerParams[CString("queue-id")] = queueId != nullptr ? queueId->getInt(0) : 0;
    answerParams[CString("window")] = getFullName();
    const CString event(answer ? "confirm-close-window" : "deny-close-window");
    if (bridged) {
        closer->runEventBridged(getFullName(), event, answerParams);
        return 0;
    }
    if (const long error = closer->runEvent(event, answerParams))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

void CView::showError(const CString& message, const CString& title, bool allowCopy)
{
    CAttributeMap params;
    params[CString("do-showerror")] = 0;
    params[CString("is-popup-toggle-always-create")] = 1;
    const CString& tag = getStringAttribute(CString("win-error-message-tag"));
    params[CString("popup-tag")] = tag.isEmpty() ? CString("ui:win-error-message") : tag;
    if (!title.isEmpty())
        params[CString("title")] = title.trim();
    params[CString("is-copy-to-clipboard-hidden")] = allowCopy ? 0 : 1;
    params[CString("title-message")] = message.trim();
    params[CString("owner-window")] = getRootView() != nullptr ? getRootView()->getFullName() : getFullName();
    if (const long error = runEvent(CString("popup-toggle"), params))
        echoErrorChain(error);
}

bool CView::showError(long error, const CString& title, bool allowCopy)
{
    CString text;
    if (!isError(error, text, CConsole::LogFileName[0] != 0))
        return false;
    showError(text, title, allowCopy);
    return true;
}

long CView::resendWheelEventToScroller(CAttributeMap& params)
{
    if (!getIsScrollable())
        return 0;
    auto* bar = dynamic_cast<CView*>(findObject(CString(".scroller-v.bar")));
    if (bar == nullptr)
        return 0;
    if (const long error = bar->runEvent(CString("mouse-wheel"), params))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

void CView::removePopupWindow(const CString& rendererPath)
{
    for (auto it = popupWindowsByTag.begin(); it != popupWindowsByTag.end();) {
        auto next = it;
        ++next;
        if (it.value() == rendererPath)
            popupWindowsByTag.erase(it);
        it = next;
    }
}

bool CView::getCursorCoords(CPoint& out, bool visibleArea)
{
    CWindowRenderer* renderer = getWindowRenderer();
    const CHIDInfo* hid = getHIDInfo();
    if (renderer == nullptr || hid == nullptr || !renderer->getIsWindowCreated()) {
        out = CPoint(-1.0, -1.0);
        return false;
    }
    if (long error = renderer->updateWindowOrigin(true))
        echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
    const CRectangle& area = visibleArea ? clipArea : totalArea;
    out = CPoint(hid->x - renderer->getActualX() - area.x, hid->y - renderer->getActualY() - area.y);
    constexpr double Tolerance = 0.01;
    return out.x > -Tolerance && out.y > -Tolerance && out.x < area.width + Tolerance &&
           out.y < area.height + Tolerance;
}

namespace {

void warpTo(CObject* renderer, const CString& viewName, double x, double y)
{
    CObject::CAttributeMap params;
    params[CString("x")] = x;
    params[CString("y")] = y;
    if (long error = renderer->runEvent(CString("move-mouse-cursor"), params))
        echoErrorChain(LUMO_ERROR_PASS(error, viewName));
}

} // namespace

void CView::moveCursorInView(const CPoint& position)
{
    CObject* renderer = getWindowObject();
    if (renderer == nullptr)
        return;
    if (long error = renderer->runEvent(CString("update-window-origin")))
        echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
    warpTo(renderer, getFullName(), renderer->getDoubleAttribute(CString("actual-x")) + position.x + totalArea.x,
           renderer->getDoubleAttribute(CString("actual-y")) + position.y + totalArea.y);
}

void CView::moveCursor(const CPoint& position)
{
    if (CObject* renderer = getWindowObject())
        warpTo(renderer, getFullName(), position.x, position.y);
}

void CView::showCursor(bool show)
{
    CHIDInfo* hid = getHIDInfo();
    if (hid == nullptr)
        return;
    hid->cursorHideCount += show ? -1 : 1;
    if (hid->cursorHideCount < 0) {
        // A surplus show would leave the next hide unable to hide: counted as nothing.
        CConsole::log(getFullName(), "ERROR: Number of cursor hide/show calls mismatch");
        hid->cursorHideCount = 0;
    }
    WindowSystem* system = WindowSystem::current();
    if (hid->cursorHideCount == 0 && hid->cursorHidden) {
        if (system != nullptr)
            system->pointer().showCursor();
        hid->cursorHidden = false;
    } else if (hid->cursorHideCount > 0 && !hid->cursorHidden) {
        if (system != nullptr)
            system->pointer().hideCursor();
        hid->cursorHidden = true;
    }
}

} // namespace lumo
