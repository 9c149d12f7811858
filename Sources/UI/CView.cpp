/*
 * Gives a node of the UI tree its colours, clip regions and link to the window, and keeps them
 * current as layout, visibility and palettes change. init has to come first: it finds the window's
 * shared data, creates a colour table or borrows another view's, and resolves the typed root and
 * parent that later calls rely on. A root view, one without a parent, also takes the palette and
 * tells its window about finished content and new bounds. Layout reports enter through
 * handleViewAreaUpdate, which updates the clip regions and the root's sector map before it sends
 * events and adjusts scrolling.
 */
#include "CView.h"

#include "CBrushSetObject.h"
#include "CConsole.h"
#include "CDynamicPalette.h"
#include "CHIDInfo.h"
#include "CImageSetObject.h"
#include "CPalette.h"
#include "CPaletteObject.h"
#include "CSectorMap.h"
#include "CViewColors.h"
#include "CWindowRenderer.h"
#include "CWindowSharedData.h"
#include "DoubleEpsilon.h"
#include "ViewHandlers.h"

#include <algorithm>
#include <cmath>

LUMO_SOURCE_FILE("Sources/UI/CView")

namespace lumo {

namespace {

// Compares each component with a tolerance of DoubleEpsilon, so that rounding noise between two
// layout passes does not count as a change.
bool differs(const CRectangle& a, const CRectangle& b)
{
    return std::fabs(a.x - b.x) > DoubleEpsilon || std::fabs(a.y - b.y) > DoubleEpsilon ||
           std::fabs(a.width - b.width) > DoubleEpsilon || std::fabs(a.height - b.height) > DoubleEpsilon;
}

} // namespace

CObject* CView::create()
{
    return new CView;
}

void CView::registerHandlers(CObjectHandlers& handlers)
{
    CViewBaseCtlEvents::registerHandlers(handlers);
    using Forward = viewhandlers::Forwarders<LUMO_SOURCE_FILE_NAME>;
    handlers.regAttribute(CString("brush-set"), &Forward::attr<CView, &CView::attrBrushSet>);
    handlers.regAttribute(CString("color"), &Forward::attr<CView, &CView::attrColor>);
    handlers.regAttribute(CString("image-set"), &Forward::attr<CView, &CView::attrImageSet>);
    handlers.regAttribute(CString("image-set-range"), &Forward::attr<CView, &CView::attrImageSetRange>);
    handlers.regAttribute(CString("is-gradient-animated"), &Forward::attr<CView, &CView::attrIsGradientAnimated>);
    handlers.regAttribute(CString("palette"), &Forward::attr<CView, &CView::attrPalette>);
    handlers.regEvent(CString("close-window"), &Forward::plain<CView, &CView::onCloseWindow>);
    // Only a root view without a palette of its own subscribes to this, in init.
    handlers.regEvent(CString("dynamic-palette-updated"), &Forward::plain<CView, &CView::onDynamicPaletteUpdated>);
    // This name is reached through the window's "render" event, which attrIsGradientAnimated maps
    // to it; there is no separate timer.
    handlers.regEvent(CString("gradient-timer"), &Forward::plain<CView, &CView::onGradientTimer>);
    handlers.regEvent(CString("pre-close-window"), &Forward::params<CView, &CView::onPreCloseWindow>);
    handlers.regEvent(CString("popup-closed"), &Forward::plain<CView, &CView::onPopupClosed>);
    handlers.regEvent(CString("popup-created"), &Forward::params<CView, &CView::onPopupCreated>);
    handlers.regEvent(CString("popup-result"), &Forward::params<CView, &CView::onPopupResult>);
    handlers.regEvent(CString("popup-toggle"), &Forward::params<CView, &CView::onPopupToggle>);
    handlers.regEvent(CString("request-view-area-updates"), &Forward::plain<CView, &CView::onRequestViewAreaUpdates>);
}

CView::CView() = default;

CView::~CView()
{
    hitTestRedirect = CString();
    localPopupWindow.reset();
    popupWindowsByTag.clear();
    // The array holds raw pointers that this view owns, so each region is deleted before the array
    // is cleared.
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
    // An own table left from an earlier run is freed, while a borrowed one is just forgotten. Both
    // fields are reset before the lookup below, so an error return leaves neither a dangling
    // pointer nor a wrong owner flag.
    if (!isColorsShared && colors != nullptr)
        delete colors;
    colors = nullptr;
    isColorsShared = false;
    if (parentView != nullptr && !sharedPath.isEmpty()) {
        // The view that owns the table must have created it by now, so its init has to run before
        // this one; otherwise this is an error, not a fallback to an own table.
        auto* owner = dynamic_cast<CView*>(findObjectInternal(sharedPath));
        if (owner == nullptr || owner->colors == nullptr)
            return LUMO_ERROR(0, getFullName(), "@lumostr_CView_init_NoSharedColor Unable to find shared color.");
        // Only the pointer is borrowed: isColorsShared stops the destructor and performRelease
        // from deleting it, and the owner has to keep the table alive while this view uses it.
        colors = owner->colors;
        isColorsShared = true;
    } else
        colors = new CViewColors;
    const CString& disabledName = getStringAttribute(CString("disabled-color"));
    if (!disabledName.isEmpty())
        colors->setDisabledColorNames(disabledName);

    // The cast results are kept so that window lookups and palette code can reach CView members
    // without casting again.
    rootViewTyped = dynamic_cast<CView*>(rootView);
    if (rootViewTyped == nullptr)
        return LUMO_ERROR(0, getFullName(), "@lumostr_CView_init_NoRootView Unable to find root view.");
    if (parentView != nullptr) {
        parentViewTyped = dynamic_cast<CView*>(getParent());
        if (parentViewTyped == nullptr)
            return LUMO_ERROR(0, getFullName(), "@lumostr_CView_init_NoSectorMap Unable to find sector map.");
    } else {
        parentViewTyped = nullptr;
        // A root with a "palette" attribute uses that named palette; otherwise it follows the
        // dynamic one. Either way the colour table must exist already, which is why it is created
        // further up.
        if (!getStringAttribute(CString("palette")).isEmpty()) {
            if (long error = updatePalette())
                return LUMO_ERROR_PASS(error, getFullName());
        } else {
            cptr<CDynamicPalette*> palette;
            if (long error = findObjectChecked(palette, CString("ui.palette")))
                return LUMO_ERROR_PASS(error, getFullName());
            colors->setDynamicPalette(palette);
            // Later changes of the dynamic palette arrive in onDynamicPaletteUpdated, which marks
            // the colours dirty and redraws.
            listenObject(palette->getFullName(), CString("dynamic-palette-updated"), CString("dynamic-palette-updated"));
        }
        isWindowDraggable = getBoolAttribute(CString("is-window-draggable"));
    }

    // The order of the two calls matters: handleViewAreaUpdate writes the visible part into region
    // 0 and the total area into region fullAreaIndex.
    fullAreaIndex = 0;
    addClipRegion();
    fullAreaIndex = addClipRegion();

    // A borrowed table keeps the root colours, base name, state and slots that its owner gave it.
    if (!isColorsShared) {
        colors->setRootColors(rootViewTyped->colors);
        colors->setBaseColorName(CString("Panel"));
        colors->setColorState(getStateData() != nullptr ? getStateData()->baseMorphState.colorState : CString());
        // Slots are separated by '|' and a single dot stands for an empty name: "Red|.|Blue" sets
        // slot 0 to Red, slot 1 to an empty name and slot 2 to Blue.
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

// The order is base children first, then for a root the delayed operations and the window's
// "content-ready", and last "view-ready" for this view. A root without a "window" attribute, or
// whose window is not found, skips "content-ready" without an error.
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

// Clearing colors here keeps the destructor from deleting the table a second time. The sector map
// entry is removed before the base class is released, because that step still reads rootView and
// viewArea.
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
    // Without both regions there is nothing to update, as in a report that comes before init has
    // added them.
    if (clipRegions.getCount() > fullAreaIndex) {
        clipRegions[0]->requestedArea.importRound(clip);
        clipRegions[fullAreaIndex]->requestedArea.importRound(total);
        for (int i = 0; i < clipRegions.getCount(); ++i)
            clipRegions[i]->doUpdate();
    }
    // The map needs the old and the new rectangle, so this has to run before clipArea is
    // overwritten; the same holds for the comparison in the next statement.
    if (rootView != nullptr && rootView->getSectorMap() != nullptr)
        rootView->getSectorMap()->moveView(this, clipArea, clip);
    const bool changed = differs(clipArea, clip) || differs(totalArea, total);
    clipArea = clip;
    totalArea = total;
    // The root passes this on with each report, even when neither rectangle changed.
    if (parentView == nullptr) {
        if (CWindowRenderer* renderer = getWindowRenderer())
            if (long error = renderer->runEvent(CString("update-window-bounds")))
                return LUMO_ERROR_PASS(error, getFullName());
    }
    // Needs a real change and an earlier "request-view-area-updates"; without that request the
    // event is not sent.
    if (changed && isAreaUpdatesRequested)
        if (long error = sendEvent(CString("view-area-update"), false))
            return LUMO_ERROR_PASS(error, getFullName());
    if (!isScrollable)
        return 0;
    if (isAutoRatio && viewArea) {
        // Gives the visible share of the content, from 0 to 1. Content smaller than 1 counts as
        // fully visible, which also avoids a division by zero, and a share above RatioSnap becomes
        // exactly 1. With 200 visible of 800 the share is 0.25, provided RatioSnap is not lower.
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
        // An offset can be at most the share that is out of view. With a ratio of 0.25, an offset
        // of 0.9 is pulled back to 0.75 and one of 0.5 stays; a ratio of 1 forces a positive
        // offset to 0.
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

// After a change of visibility, the view now found under the pointer becomes the hover view at
// once, without waiting for the pointer to move. Before init there is no windowManager, and only
// the delayed operations run.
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

// Elapsed time from the window's shared data, or 0 before init has found it.
double CView::getTime()
{
    return windowManager != nullptr ? windowManager->getElapsedTime() : 0.0;
}

// Points at the shared data's own record, not at a copy, so the caller must not delete it or keep
// it longer than windowManager lives. Null before init.
CHIDInfo* CView::getHIDInfo() const
{
    return windowManager != nullptr ? &windowManager->getHIDInfo() : nullptr;
}

// Searches again on each call, using the name in the root view's "window" attribute. The result is
// null before init, when the attribute is empty or when no such object exists.
CObject* CView::getWindowObject() const
{
    if (rootViewTyped == nullptr)
        return nullptr;
    const CString& window = rootViewTyped->getStringAttribute(CString("window"));
    return window.isEmpty() ? nullptr : findObjectInternal(window);
}

// Also null when the window object is not a CWindowRenderer, so callers have to test the result.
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

// Logs the tree below object as nested tags, without object itself, indented by four spaces per
// level: level 2 gives eight. An error in a subtree ends the whole dump.
long CView::debugObjects(CObject* object, int level)
{
    CString indent;
    for (int i = 0; i < level; ++i)
        indent += "    ";
    // Kept in a local variable because the log calls use a raw pointer into it; tagText is kept
    // for the same reason and is needed again for the closing tag after the recursion.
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
    // All four are zeroed first, so a view without a viewArea reports no borders. Mind the order:
    // this method takes bottom, left, right, top, while the viewArea call takes left, top, right,
    // bottom.
    bottom = left = right = top = 0.0;
    if (viewArea)
        viewArea->getInnerBorder(left, top, right, bottom);
}

// ---- Attributes and events ----

long CView::attrBrushSet(CAttribute&)
{
    // The handler ignores its argument and resolves the view's own attribute instead. If the
    // lookup succeeds without an object, the brush set is cleared.
    cptr<CBrushSetObject*> found;
    if (long error = findObjectByAttr(found, CString("brush-set"), false))
        return LUMO_ERROR_PASS(error, getFullName());
    brushSet = found != nullptr ? static_cast<CBrushSetObject*>(found)->getBrushSet() : nullptr;
    redrawAll();
    return 0;
}

long CView::attrColor(CAttribute& attr)
{
    // A borrowed table belongs to another view, so this view's colour name must not change it.
    // Before init there is no table and the call has no effect.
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
    // Setting the same value again must not restart the animation or subscribe a second time.
    if (animated == isGradientAnimated)
        return 0;
    isGradientAnimated = animated;
    // Only the start is handled here. Switching off leaves the subscription in place, so that
    // onGradientTimer can run once more, reset the position and unsubscribe.
    if (animated) {
        gradientStart = getTime();
        if (rootViewTyped != nullptr) {
            const CString& window = rootViewTyped->getStringAttribute(CString("window"));
            if (!window.isEmpty())
                listenObject(window, CString("render"), CString("gradient-timer"));
        }
    }
    // The value is passed down the tree through each child's own attribute. Children that are not
    // a CView are skipped, and nothing below them is reached from here.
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
    // Only the root takes a palette by name; on other views the attribute has no effect.
    if (parentView != nullptr)
        return 0;
    if (long error = updatePalette())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CView::onDynamicPaletteUpdated()
{
    // Marked before the redraw is requested, so that drawing does not use colours from the old
    // palette state.
    if (colors != nullptr)
        colors->markDirty();
    redrawAll();
    return 0;
}

// A sine wave moved into the range 0 to 1 and shifted to start at its lowest point. Elapsed 0
// gives sin(-Pi/2) = -1 and so 0; the peak of 1 comes at about 0.49 and the next 0 at about 0.99,
// in the units of getTime.
double CView::getGradientPosition(double elapsed)
{
    constexpr double Pi = 3.141592653589793;
    return 0.5 + 0.5 * std::sin(elapsed * 20.0 / Pi - Pi / 2.0);
}

long CView::onGradientTimer()
{
    if (colors != nullptr) {
        // While animated, the position follows the time since gradientStart, and differences
        // within DoubleEpsilon are not written. Once switched off, it is set back to 0.
        if (isGradientAnimated) {
            const double position = getGradientPosition(getTime() - gradientStart);
            if (std::fabs(position - colors->getGradientPosition()) > DoubleEpsilon)
                colors->setGradientPosition(position);
        } else if (colors->getGradientPosition() != 0.0)
            colors->setGradientPosition(0.0);
    }
    // This is the delayed end of the animation: the first render after switching off removes the
    // subscription, and the redraw below shows the reset position.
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
    // An empty name is not an error and leaves the current palette as it is.
    const CString name = getStringAttribute(CString("palette"));
    if (name.isEmpty())
        return 0;
    const CObject* shared = CObject::SharedObject.get();
    // Palettes are looked up in the shared object tree under a "pal." prefix, so the name "dark"
    // searches for "pal.dark". A missing shared tree ends in the same error as a missing palette
    // object.
    auto* holder = shared != nullptr ? dynamic_cast<CPaletteObject*>(shared->findObjectInternal(CString("pal.") + name))
                                     : nullptr;
    if (holder == nullptr)
        return LUMO_ERROR(0, getFullName(), "@lumostr_CView_updatePalette_NoObject Unable to find palette object '%1'.",
                          name);
    CPalette* palette = holder->getPalette();
    if (palette == nullptr)
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CView_updatePalette_NoPalette Unable to find palette in palette object '%1'.", name);
    // An unchanged palette is not set again, but the redraw below is requested in both cases.
    if (colors != nullptr && colors->getPalette() != palette)
        colors->setPalette(palette);
    redrawAll();
    return 0;
}

} // namespace lumo
