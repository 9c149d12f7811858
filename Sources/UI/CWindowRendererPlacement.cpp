/*
 * Works out where a window goes, keeps it on a screen, and saves and restores its position.
 * Coordinates here count downward from the top, while native frames count upward, so rectangles
 * pass through topDown and single values through flipY. Three origins are kept apart: anchorX and
 * anchorY are the starting point for alignment, windowX and windowY the wanted place, actualX and
 * actualY the measured one. Alignment writes the wanted place, updateWindowBounds flags or applies
 * it, and updateWindowOrigin reads back what the native window has. Saved positions are relative
 * to the parent window and divided by the UI scale.
 */
#include "CWindowRenderer.h"

#include "AppDataWriteError.h"
#include "CAppDataGlobal.h"
#include "CAppDataLocal.h"
#include "CConsole.h"
#include "CEditorContentView.h"
#include "CSectorMap.h"
#include "CView.h"
#include "CViewArea.h"
#include "CWindowSharedData.h"
#include "DoubleEpsilon.h"
#include "ErrorWindowRequest.h"
#include "NativeWindow.h"
#include "WindowSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <vector>

LUMO_SOURCE_FILE("Sources/UI/CWindowRendererPlacement")

namespace lumo {

// ---- Placement ----

void CWindowRenderer::getWindowSize(double& width, double& height) const
{
    // Without a root view the size stays 0 x 0, which callers turn away with their test for at
    // least 1 x 1.
    width = 0.0;
    height = 0.0;
    if (const CViewInterface* root = getRootView()) {
        width = root->getClipRect().width;
        height = root->getClipRect().height;
    }
}

namespace {

// The top edge of a native rectangle is y + height; flipped, it becomes the y of the result. A
// rectangle at y 200 with height 300 has its top at 500, and 500 is what gets flipped.
CRectangle topDown(const WindowSystem& system, const NativeRect& upward)
{
    return CRectangle(upward.x, system.flipY(upward.y + upward.height), upward.width, upward.height);
}

bool differs(double a, double b)
{
    return std::fabs(a - b) > DoubleEpsilon;
}

// How far apart two rectangles lie: 0 when they touch or overlap, else the length of the
// shortest segment between them.
double gap(const NativeRect& a, const NativeRect& b)
{
    const double dx = std::max({0.0, b.x - (a.x + a.width), a.x - (b.x + b.width)});
    const double dy = std::max({0.0, b.y - (a.y + a.height), a.y - (b.y + b.height)});
    return std::hypot(dx, dy);
}

// The screen that holds most of the window, or, for a window dragged past every screen's edge,
// the screen it lies nearest to: keeping such a window where it is would leave it unseen while it
// holds the keyboard. None only without screens.
std::optional<ScreenInfo> screenFor(const NativeWindow& native, const WindowSystem& system)
{
    if (std::optional<ScreenInfo> holding = native.screen())
        return holding;
    std::optional<ScreenInfo> nearest;
    double nearestGap = 0.0;
    for (const ScreenInfo& screen : system.screens()) {
        const double apart = gap(screen.frame, native.frame());
        // The strict comparison keeps the earlier screen when two are equally near.
        if (!nearest || apart < nearestGap)
            nearest = screen, nearestGap = apart;
    }
    return nearest;
}

// A coordinate on a screen as a whole number of points; screens lie well inside an int.
int wholePoints(double value)
{
    return toPixels(value);
}

} // namespace

// The window rectangle is that of the content view, without the title bar, and the desktop is the
// visible part of its screen. Both count downward. Returns false, with both left untouched, when
// there is no native window or no screen.
bool CWindowRenderer::getWindowAndDesktopRect(CRectangle& desktop, CRectangle& window) const
{
    const NativeWindow* native = contentView ? contentView->window() : nullptr;
    const WindowSystem* system = native != nullptr ? native->system() : nullptr;
    if (system == nullptr)
        return false;
    const std::optional<ScreenInfo> screen = screenFor(*native, *system);
    if (!screen)
        return false;
    desktop = topDown(*system, screen->visibleFrame);
    // The converted bounds are relative to the window, so the frame's origin is added to get
    // screen coordinates.
    NativeRect inWindow = contentView->convertToWindow(contentView->bounds());
    inWindow.x += native->frame().x;
    inWindow.y += native->frame().y;
    window = topDown(*system, inWindow);
    return true;
}

bool CWindowRenderer::getDesktopRectAt(const CPoint& point, CRectangle& desktop) const
{
    return desktopRectAt(getWindowSystem(), point, desktop);
}

// Unlike screenFor, this has no nearest screen to fall back on: a point outside all screens gives
// false. It is static so that resolveStoredPosition can work without a renderer.
bool CWindowRenderer::desktopRectAt(const WindowSystem* system, const CPoint& point, CRectangle& desktop)
{
    if (system == nullptr)
        return false;
    const std::optional<ScreenInfo> screen = system->screenContaining(NativePoint{point.x, system->flipY(point.y)});
    if (!screen)
        return false;
    desktop = topDown(*system, screen->visibleFrame);
    return true;
}

bool CWindowRenderer::mainDesktopRect(CRectangle& desktop)
{
    const WindowSystem* system = WindowSystem::current();
    if (system == nullptr)
        return false;
    desktop = topDown(*system, system->mainScreen().visibleFrame);
    return true;
}

// Gives a default rectangle when there is no window system, where mainDesktopRect returns false
// instead.
void CWindowRenderer::getPrimaryDesktopRect(CRectangle& desktop) const
{
    const WindowSystem* system = getWindowSystem();
    desktop = system != nullptr ? topDown(*system, system->mainScreen().visibleFrame) : CRectangle();
}

// Measures where the content's top-left corner really is. With actualOnly just actualX and actualY
// change; otherwise the measured place also becomes the wanted one and goes out to the four
// attributes. Without a native window the last known values are used.
long CWindowRenderer::updateWindowOrigin(bool actualOnly)
{
    const NativeWindow* native = contentView ? contentView->window() : nullptr;
    if (native != nullptr) {
        const NativeRect frame = native->frame();
        const NativePoint topLeft = native->convertToScreen(NativePoint{0.0, frame.height});
        const NativeRect inWindow = contentView->convertToWindow(contentView->bounds());
        actualX = topLeft.x + inWindow.x;
        // The last part is the distance from the window's top to the content's top. With a frame
        // 328 high and content 300 high at the bottom, 328 - 300 puts the content 28 below the
        // window's top edge.
        actualY = flipY(topLeft.y) + frame.height - (inWindow.y + inWindow.height);
        if (!actualOnly) {
            windowX = actualX;
            windowY = actualY;
        }
    }
    if (actualOnly)
        return 0;
    // Passed with false, so that the attributes are stored without moving the window to where it
    // already is.
    if (const long error = setAttribute(CString("actual-x"), actualX, false))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = setAttribute(CString("actual-y"), actualY, false))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = setAttribute(CString("x"), windowX, false))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = setAttribute(CString("y"), windowY, false))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// Measures afresh before answering, so the result is current even if the user has just dragged the
// window. An error is echoed rather than returned, and the last known origin is given.
CPoint CWindowRenderer::getWindowActualOrigin()
{
    if (const long error = updateWindowOrigin(true))
        echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
    return CPoint(actualX, actualY);
}

// Reads both coordinates whichever of them changed, so one that was merely stored before is taken
// along and the window moves once. Alignment in updateWindowBounds can still replace the result.
long CWindowRenderer::attrOrigin(CAttribute&)
{
    const int y = getIntAttribute(CString("y"));
    const int x = getIntAttribute(CString("x"));
    windowX = x;
    windowY = y;
    if (const long error = updateWindowBounds(true))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// Brings sector map, alignment and native bounds in line with the content's size. With applyNow
// false a window of its own is just flagged through isBoundsPending; an embedded view is applied
// at once in either case. Does nothing before the renderer is ready, below 1 x 1, or after a
// refused size.
long CWindowRenderer::updateWindowBounds(bool applyNow)
{
    if (getInitState() <= 3 || rootView == nullptr || sectorMap == nullptr)
        return 0;
    double width = 0.0, height = 0.0;
    getWindowSize(width, height);
    if (!(width >= 1.0 && height >= 1.0) || isSizeRefused)
        return 0;
    if (const long error = sectorMap->resize(rootView, width, height))
        return refuseWindowSize(LUMO_ERROR_PASS(error, getFullName()));
    if (isEmbedded) {
        // No place of its own: only the view's size follows the content.
        isBoundsPending = true;
        if (const long error = updateWindowBoundsReal())
            return LUMO_ERROR_PASS(error, getFullName());
        return 0;
    }
    // Comes before the bounds are flagged, because a popup that grew may now have to open upward
    // and needs a new windowY.
    if (const long error = updateWindowAlignmentVertical())
        return LUMO_ERROR_PASS(error, getFullName());
    if (rootView->getBoolAttribute(CString("is-window-alignment-auto")))
        if (const long error = updateWindowAlignment())
            return LUMO_ERROR_PASS(error, getFullName());
    isBoundsPending = true;
    if (applyNow)
        if (const long error = updateWindowBoundsReal())
            return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// Normally just flags the bounds. With "is-winsize" set it carries the whole change through:
// render, apply, then pull the window back onto the screen, in that order because the last step
// measures the new size.
long CWindowRenderer::onUpdateWindowBounds(CAttributeMap& params)
{
    if (const long error = updateWindowBounds(false))
        return LUMO_ERROR_PASS(error, getFullName());
    CAttribute* winsize = valueOf(params, CString("is-winsize"));
    if (winsize == nullptr || !winsize->getBool(false))
        return 0;
    // updateWindowBounds can return before it raises this flag, so it is raised here again.
    isBoundsPending = true;
    if (isWindowCreated)
        if (const long error = render())
            return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = updateWindowBoundsReal())
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = constrainWindowToScreen(false))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// Looks the opener up by its path on each call and keeps no pointer, so an opener that has gone
// cannot be left dangling here. Null when there is no path or the object found is not a view.
CView* CWindowRenderer::findOpener() const
{
    if (rootView == nullptr)
        return nullptr;
    const CString& path = rootView->getStringAttribute(CString("opener"));
    return path.isEmpty() ? nullptr : dynamic_cast<CView*>(findObjectInternal(path));
}

// Stores a coordinate without applying it; the caller has already set windowX or windowY.
long CWindowRenderer::setOriginDeferred(const char* name, double value)
{
    if (const long error = setAttribute(CString(name), value, false))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// Sets windowX and windowY from the root view's "window-alignment". An unknown mode is an error.
// "bottom" has no formula of its own: the window stays at the anchor unless
// updateWindowAlignmentVertical turns it upward.
long CWindowRenderer::updateWindowAlignment()
{
    double pw = 0.0, ph = 0.0;
    getWindowSize(pw, ph);
    if (!(pw >= 1.0 && ph >= 1.0) || rootView == nullptr)
        return 0;
    const CString alignment = rootView->getStringAttribute(CString("window-alignment"));
    static const char* const Modes[] = {"bottom", "bottom-center", "bottom-local-center", "center",
                                        "center-overlay", "left", "right", "cursor"};
    bool known = false;
    for (const char* mode : Modes)
        known = known || alignment == mode;
    if (!known)
        return LUMO_ERROR(0, getFullName(), "@lumostr_CWindow_createWindow_InvalidWinAlign Invalid window alignment '%1'",
                          alignment);
    // Starts from the anchor and not from the previous result, so repeated calls do not add up.
    windowX = anchorX;
    windowY = anchorY;
    // Returns here, so neither the vertical flip nor the centring of the main window applies to
    // this mode.
    if (alignment == "cursor") {
        CWindowSharedData* manager = windowManager.get();
        windowX = (manager != nullptr ? manager->getHIDInfo().x : 0.0) + CursorOffsetX;
        windowY = (manager != nullptr ? manager->getHIDInfo().y : 0.0) + CursorOffsetY;
        if (const long error = setOriginDeferred("x", windowX))
            return error;
        return setOriginDeferred("y", windowY);
    }
    if (CView* opener = findOpener()) {
        const CRectangle& o = opener->getLayoutRect();
        const CView* openerRoot = opener->getRootView();
        const double openerWidth = openerRoot != nullptr ? openerRoot->getLayoutRect().width : 0.0;
        const double openerHeight = openerRoot != nullptr ? openerRoot->getLayoutRect().height : 0.0;
        const double wx = anchorX, wy = anchorY;
        bool setX = false, setY = false;
        // Here the anchor counts as the opener's bottom-left corner, so wx - o.x is the left edge
        // of the opener's window. With wx 500, o.x 100, a window 800 wide and pw 300, the result
        // is 500 + 400 - 100 - 150 = 650: the popup covers 650 to 950, centred on 800 like the
        // window at 400 to 1200.
        if (alignment == "bottom-center" || alignment == "center") {
            windowX = wx + openerWidth / 2.0 - o.x - pw / 2.0;
            setX = true;
        }
        if (alignment == "bottom-local-center") {
            windowX = wx + o.width / 2.0 - pw / 2.0;
            setX = true;
        }
        if (alignment == "center") {
            windowY = wy + openerHeight / 2.0 - o.y - o.height - ph / 2.0;
            setY = true;
        }
        // Centres on the opener itself instead of its window, with anchorY as the opener's top
        // edge. With wy 200, a height of 20 and ph 100, windowY is 160 and both are centred on
        // 210.
        if (alignment == "center-overlay") {
            windowX = wx + o.width / 2.0 - pw / 2.0;
            windowY = wy + o.height / 2.0 - ph / 2.0;
            setX = setY = true;
        }
        // The popup's right edge meets the left edge of the opener's window; "right" is the mirror
        // case, with the popup starting at that window's right edge.
        if (alignment == "left") {
            windowX = wx - o.x - pw;
            setX = true;
        }
        if (alignment == "right") {
            windowX = wx + openerWidth - o.x;
            setX = true;
            // Past the screen's right edge, the screen would push the window back over the list
            // that opened it: it opens on that window's left instead when there is more room there,
            // overlapping it as much as it would have on the right.
            CWindowRenderer* openerWindow = opener->getWindowRenderer();
            CRectangle desktop, beside;
            if (openerWindow != nullptr && openerWindow->getWindowAndDesktopRect(desktop, beside)) {
                const double roomRight = desktop.x + desktop.width - (beside.x + beside.width);
                const double roomLeft = beside.x - desktop.x;
                // Say the opener's window covers 900 to 1300 on a desktop 1440 wide, windowX is
                // 1290 and pw 300. 1590 is past the edge, and 900 on the left beats 140 on the
                // right, so windowX becomes 900 - 300 + 10 = 610. The popup ends at 910 and keeps
                // its overlap of 10.
                if (windowX + pw > desktop.x + desktop.width && roomLeft > roomRight)
                    windowX = beside.x - pw + (beside.x + beside.width - windowX);
            }
        }
        if (alignment == "left" || alignment == "right") {
            // Lines the popup up with the top of the opener's window: with wy 250, o.y 30 and
            // height 20 that is 200.
            windowY = wy - o.y - o.height;
            setY = true;
        }
        // An axis no mode has computed keeps the anchor value in windowX or windowY, and its
        // attribute is not rewritten.
        if (setX)
            if (const long error = setOriginDeferred("x", windowX))
                return error;
        if (setY)
            if (const long error = setOriginDeferred("y", windowY))
                return error;
    }
    if (const long error = updateWindowAlignmentVertical())
        return LUMO_ERROR_PASS(error, getFullName());
    // Centres the main window on the visible part of the main screen, replacing whatever the
    // alignment gave. An embedded one has no place of its own.
    if (isMainWindow && !isEmbedded) {
        CRectangle desktop;
        getPrimaryDesktopRect(desktop);
        windowX = desktop.x + (desktop.width - std::round(pw)) / 2.0;
        windowY = desktop.y + (desktop.height - std::round(ph)) / 2.0;
        if (const long error = setOriginDeferred("x", windowX))
            return error;
        if (const long error = setOriginDeferred("y", windowY))
            return error;
    }
    return 0;
}

// Opens a "bottom" or "bottom-local-center" popup above its opener when there is too little room
// below. Other modes, windows that are not popups, and popups whose opener window cannot be
// measured keep their windowY.
long CWindowRenderer::updateWindowAlignmentVertical()
{
    double pw = 0.0, ph = 0.0;
    getWindowSize(pw, ph);
    if (!isPopupWindow || rootView == nullptr || !(pw >= 1.0 && ph >= 1.0))
        return 0;
    const CString alignment = rootView->getStringAttribute(CString("window-alignment"));
    if (!(alignment == "bottom" || alignment == "bottom-local-center"))
        return 0;
    CView* opener = findOpener();
    CWindowRenderer* openerWindow = opener != nullptr ? opener->getWindowRenderer() : nullptr;
    CRectangle desktop, window;
    if (openerWindow == nullptr || !openerWindow->getWindowAndDesktopRect(desktop, window))
        return 0;
    const double limit = desktop.y + desktop.height - FlipMargin;
    const CRectangle& o = opener->getLayoutRect();
    double flipped = 0.0;
    bool flip = false;
    if (rootView->getBoolAttribute(CString("is-manual-coords"))) {
        // With manual coordinates the anchor is the reference in place of the opener: the popup
        // would end where it would otherwise have started.
        flipped = anchorY - ph;
        flip = anchorY + ph > limit;
    } else {
        const CView* openerRoot = opener->getRootView();
        const double openerHeight = openerRoot != nullptr ? openerRoot->getLayoutRect().height : 0.0;
        // The flipped popup ends at the opener's top edge. With window.y 100, o.y 500 and ph 200
        // it covers 400 to 600. It flips when the opener's middle lies in the lower half of its
        // window, here 510 against 300 for heights of 20 and 600, or when the popup would pass the
        // limit below.
        flipped = window.y + o.y - ph;
        flip = o.y + o.height / 2.0 > openerHeight / 2.0 || windowY + ph > limit;
    }
    // Without enough room above either, the popup stays below.
    if (!flip || desktop.y + FlipMargin > flipped)
        return 0;
    windowY = flipped;
    return setOriginDeferred("y", windowY);
}

// Moves a window that sticks out of the visible desktop back onto it, and leaves one that already
// fits alone. The argument has no effect.
long CWindowRenderer::constrainWindowToScreen(bool)
{
    CRectangle desktop, window;
    if (isEmbedded || !contentView || !getWindowAndDesktopRect(desktop, window))
        return 0;
    // The upper bound is applied first and the lower one last, so a window larger than the desktop
    // keeps its left and top edges in view. At x 50, width 1600 and a desktop from 0 to 1440, min
    // gives -160 and max then 0.
    const double x = std::max(std::min(window.x, desktop.x + desktop.width - window.width), desktop.x);
    const double y = std::max(std::min(window.y, desktop.y + desktop.height - window.height), desktop.y);
    const bool moveX = differs(x, window.x);
    const bool moveY = differs(y, window.y);
    // Both at once: the first is only stored, so the window moves once.
    if (moveX)
        if (const long error = setAttribute(CString("x"), x, !moveY))
            return LUMO_ERROR_PASS(error, getFullName());
    if (moveY)
        if (const long error = setAttribute(CString("y"), y, true))
            return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CWindowRenderer::onConstrainWindow()
{
    if (const long error = constrainWindowToScreen(false))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// Refreshes the measured origin and leaves the wanted place and the attributes alone.
long CWindowRenderer::onUpdateActualPosTimer()
{
    if (const long error = updateWindowOrigin(true))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// Takes the measured place over as the wanted one, so later bounds updates start from where the
// window really is.
long CWindowRenderer::onUpdateWindowOrigin()
{
    if (const long error = updateWindowOrigin(false))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// Falls back to 1 when there is no view area or the scale is zero, negative or not finite, so
// callers can divide by the result.
double CWindowRenderer::getUIScale() const
{
    const CViewArea* area = rootView != nullptr ? rootView->getViewArea() : nullptr;
    const double scale = area != nullptr ? area->getUIScale() : 1.0;
    return std::isfinite(scale) && scale > 0.0 ? scale : 1.0;
}

// Storing and restoring both build the key here, so they agree. With the ids "main" for the parent
// and "list" for this window it is "winpos-main-list", and without a parent "winpos-list". One
// parent level goes in, so the same window keeps a separate place under each parent id.
CString CWindowRenderer::getWindowPositionKey() const
{
    CString key("winpos-");
    if (const CWindowRenderer* parent = getParentWindow())
        if (const CObject* parentRoot = parent->getRootViewObject())
            key = key + parentRoot->getStringAttribute(CString("window-position-id")) + CString("-");
    if (rootView != nullptr)
        key = key + rootView->getStringAttribute(CString("window-position-id"));
    return key;
}

CString CWindowRenderer::formatWindowPosition(double x, double y, double scale)
{
    if (!(std::isfinite(scale) && scale > 0.0))
        scale = 1.0;
    char text[32];
    std::snprintf(text, sizeof text, "%d %d", toPixels(x / scale), toPixels(y / scale));
    return CString(text);
}

namespace {

// A whole token of decimal digits with an optional sign, inside the int range.
bool readInteger(const std::string& token, int& out)
{
    // An empty token and a lone sign both end up with i equal to the size and are refused. The
    // limit of 11 digits keeps value far inside long long, so the range test below sees the true
    // number.
    size_t i = token.size() > 0 && (token[0] == '-' || token[0] == '+') ? 1 : 0;
    if (i == token.size() || token.size() - i > 11)
        return false;
    long long value = 0;
    for (size_t k = i; k < token.size(); ++k) {
        if (token[k] < '0' || token[k] > '9')
            return false;
        value = value * 10 + (token[k] - '0');
    }
    if (token[0] == '-')
        value = -value;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return false;
    out = static_cast<int>(value);
    return true;
}

} // namespace

// The reverse of formatWindowPosition: "200 100" at scale 2 gives 400, 200. Extra blanks are
// skipped, but there must be exactly two integers. On failure out keeps its value.
bool CWindowRenderer::parseWindowPosition(const CString& text, double scale, CPoint& out)
{
    if (!(std::isfinite(scale) && scale > 0.0))
        scale = 1.0;
    const std::string value(text.convertToASCII().getASCIIPtr());
    std::vector<std::string> pieces;
    size_t at = 0;
    while (at < value.size()) {
        const size_t blank = value.find(' ', at);
        const size_t end = blank == std::string::npos ? value.size() : blank;
        if (end > at)
            pieces.push_back(value.substr(at, end - at));
        at = end + 1;
    }
    int x = 0, y = 0;
    if (pieces.size() != 2 || !readInteger(pieces[0], x) || !readInteger(pieces[1], y))
        return false;
    out = CPoint(x * scale, y * scale);
    return true;
}

// Leaves the size as it is and moves the point. As in constrainWindowToScreen, the left and top
// edges win when the rectangle is larger than the desktop.
CRectangle CWindowRenderer::clampIntoDesktop(const CPoint& point, const CRectangle& desktop, double width,
                                             double height)
{
    CRectangle placed(point.x, point.y, width, height);
    placed.x = std::max(std::min(point.x, desktop.x + desktop.width - width), desktop.x);
    placed.y = std::max(std::min(point.y, desktop.y + desktop.height - height), desktop.y);
    return placed;
}

// Turns a stored entry into a place on today's screens, or returns false with out untouched when
// the entry is empty or malformed, or no screen is found. "50 30" at scale 1 with the parent at
// 1000, 200 gives 1050, 230; a window 500 wide on a desktop ending at 1440 is then pulled back to
// x 940.
bool CWindowRenderer::resolveStoredPosition(const WindowSystem* system, const CString& entry, double scale,
                                            const CPoint* parentOrigin, double width, double height, CPoint& out)
{
    CPoint point;
    if (entry.isEmpty() || !parseWindowPosition(entry, scale, point))
        return false;
    if (parentOrigin != nullptr) {
        point.x += parentOrigin->x;
        point.y += parentOrigin->y;
    }
    CRectangle desktop;
    // With a parent its origin picks the screen, so the window stays on the parent's screen even
    // if the offset leads off it. Without one the stored point itself has to lie on a screen.
    if (!desktopRectAt(system, parentOrigin != nullptr ? *parentOrigin : point, desktop))
        return false;
    const CRectangle placed = clampIntoDesktop(point, desktop, width, height);
    out = CPoint(wholePoints(placed.x), wholePoints(placed.y));
    return true;
}

// Saves the measured origin relative to the parent window, for windows that keep their position
// and have had mouse input. A failed write is logged and shown, yet 0 is returned.
long CWindowRenderer::storeWindowPosition()
{
    if (!isPositionStored || !hasMouseInput)
        return 0;
    const CString key = getWindowPositionKey();
    const CPoint origin = getWindowActualOrigin();
    CPoint parentOrigin;
    if (CWindowRenderer* parent = getParentWindow())
        parentOrigin = parent->getWindowActualOrigin();
    const CString value = formatWindowPosition(origin.x - parentOrigin.x, origin.y - parentOrigin.y, getUIScale());
    // The cast gives both branches the same type, so the reference binds to the chosen store
    // itself.
    CAppData& store = isPositionStoredGlobally ? static_cast<CAppData&>(AppDataGlobal) : AppDataLocal;
    // A window that stays where it opened has nothing new to keep, and nothing to fail.
    if (store.getString(key, CString()) == value || store.setString(key, value, this))
        return 0;
    const CString text = appDataWriteErrorText(store);
    CConsole::logText(getFullName(), text.convertToASCII().getASCIIPtr());
    // The user moved this window, which is closing: the main window tells, once the close is
    // over, and only while the editor stays open (a bridged event finds nothing once it went).
    CView* root = rootViewOf();
    CView* mainRoot = root != nullptr ? root->getMainWindowRootView() : nullptr;
    // Without a separate main window there is nowhere to show the message, and the log entry has
    // to do.
    if (mainRoot == nullptr || mainRoot == root)
        return 0;
    CAttributeMap params = errorWindowRequest(CString("Window position"), text, mainRoot->getFullName());
    mainRoot->runEventBridged(mainRoot->getFullName(), CString("popup-toggle"), params);
    return 0;
}

// Runs while the window is being created, after the alignment. Returning 0 without a usable entry
// therefore leaves the aligned place in force. A parent without an id is just logged, but a
// missing id on a window that asks for storing is an error.
long CWindowRenderer::restoreWindowPosition()
{
    if (!isPositionStored || rootView == nullptr ||
        !rootView->getBoolAttribute(CString("is-window-position-storing-enabled")))
        return 0;
    CWindowRenderer* parent = getParentWindow();
    if (parent != nullptr) {
        const CObject* parentRoot = parent->getRootViewObject();
        if (parentRoot == nullptr || parentRoot->getStringAttribute(CString("window-position-id")).isEmpty()) {
            CConsole::log(getFullName(), "Parent window position ID is empty.");
            return 0;
        }
    }
    if (rootView->getStringAttribute(CString("window-position-id")).isEmpty())
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CWindowRenderer_restoreWindowPosition_NoWinPosId Window position ID is empty.");
    CAppData& store = isPositionStoredGlobally ? static_cast<CAppData&>(AppDataGlobal) : AppDataLocal;
    const CString entry = store.getString(getWindowPositionKey(), CString());
    CPoint parentOrigin;
    if (parent != nullptr)
        parentOrigin = parent->getWindowActualOrigin();
    double width = 0.0, height = 0.0;
    getWindowSize(width, height);
    CPoint placed;
    if (!resolveStoredPosition(getWindowSystem(), entry, getUIScale(), parent != nullptr ? &parentOrigin : nullptr,
                               width, height, placed))
        return 0;
    // x is stored first and y applied second, so the two take effect together.
    if (const long error = setAttribute(CString("x"), wholePoints(placed.x), false))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = setAttribute(CString("y"), wholePoints(placed.y), true))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

} // namespace lumo
