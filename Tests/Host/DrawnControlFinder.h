// Where a control of the probed product's editor is drawn, found in the pictures of its window
// rather than computed from the layout: the pixels that change when the control is hidden and
// shown again. Pictures are of one window (the host's view for the main window), in pixels from
// its top-left corner; the boxes they give are in the same pixels.
#pragma once

// First: it names ::testing before the host's headers bring their own namespaces in.
#include "ProbedPopupTest.h"

#include "NativeView.h"
#include "ViewSnapshot.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>

namespace dravelhost::test {

// A rectangle of pixels; empty when nothing was found.
struct PixelBox {
    int left = 0, top = 0, right = 0, bottom = 0; // right and bottom exclusive
    bool empty() const { return right <= left || bottom <= top; }
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    double centreX() const { return (left + right) / 2.0; }
    double centreY() const { return (top + bottom) / 2.0; }
    void add(int x, int y)
    {
        if (empty()) {
            left = x, top = y, right = x + 1, bottom = y + 1;
            return;
        }
        left = std::min(left, x), top = std::min(top, y);
        right = std::max(right, x + 1), bottom = std::max(bottom, y + 1);
    }
};

// The box around the pixels of `area` (the whole picture when empty) for which `keep` holds.
inline PixelBox pixelsWhere(const lumo::PixelSurface& shot, const PixelBox& area,
                            const std::function<bool(const std::uint8_t*)>& keep)
{
    PixelBox whole{0, 0, shot.width(), shot.height()};
    const PixelBox& a = area.empty() ? whole : area;
    PixelBox found;
    for (int y = std::max(0, a.top); y < std::min(shot.height(), a.bottom); ++y)
        for (int x = std::max(0, a.left); x < std::min(shot.width(), a.right); ++x)
            if (keep(shot.pixelAt(x, y)))
                found.add(x, y);
    return found;
}

// The box around the pixels of `after` that differ from `before`, two pictures of one window; a
// window that grew (a pop-up sized to what it shows) differs wherever `before` has no pixel.
inline PixelBox changedBox(const lumo::PixelSurface& before, const lumo::PixelSurface& after)
{
    PixelBox found;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x)
            if (x >= before.width() || y >= before.height() ||
                std::memcmp(before.pixelAt(x, y), after.pixelAt(x, y), 3) != 0)
                found.add(x, y);
    return found;
}

class DrawnControlTest : public ProbedPopupTest {
protected:
    explicit DrawnControlTest(const char* prefsName) : ProbedPopupTest(prefsName) { }

    // The picture of the window in front (the host's view when only the main window is open).
    lumo::PixelSurface frontPicture()
    {
        const lumo::WindowSystem& system = EditorSession::windowSystem();
        if (system.orderedWindows().size() <= 1)
            return picture();
        return lumo::composeView(*system.orderedWindows().front()->contentView());
    }

    // Where the view at the full path is drawn in the window in front: the pixels that change
    // when it is hidden. Empty when it draws nothing or is not there.
    PixelBox drawnBox(const std::string& path)
    {
        lumo::PixelSurface without, with;
        return drawnBox(path, without, with);
    }
    // The same, with the pictures without and with the view.
    PixelBox drawnBox(const std::string& path, lumo::PixelSurface& without, lumo::PixelSurface& with)
    {
        auto set = fixtureEntry<DravelProductSetProc>(DRAVEL_PRODUCT_SET);
        if (set == nullptr || !set(session->instance()->editor(), path.c_str(), "is-hidden", "true"))
            return PixelBox{};
        session->advanceFrames(2);
        without = frontPicture();
        set(session->instance()->editor(), path.c_str(), "is-hidden", "false");
        session->advanceFrames(2);
        with = frontPicture();
        return changedBox(without, with);
    }

    // A script point of the window in front for a pixel of its picture.
    std::string frontPoint(double px, double py)
    {
        double left = 0, top = 0;
        frontOrigin(left, top);
        return std::to_string(left + px / scale) + " " + std::to_string(top + py / scale);
    }

    // The pointer away from every window, and time for the looks it leaves (a knob's read-out
    // fades) to end, so that nothing changes in the next pictures but what a test does.
    void restAway() { run({"move 1200 900", "wait 500"}); }

    // The light pixels inside a slider's drawn box: its handle on the dark bar.
    PixelBox handleIn(const PixelBox& slider)
    {
        return pixelsWhere(frontPicture(), slider,
                           [](const std::uint8_t* p) { return std::min({p[0], p[1], p[2]}) >= 150; });
    }

    // A click at the middle of what the view at the full path draws in the window in front.
    void clickDrawn(const std::string& path)
    {
        const PixelBox box = drawnBox(path);
        ASSERT_FALSE(box.empty()) << path << " draws nothing";
        const std::string at = frontPoint(box.centreX(), box.centreY());
        run({"move " + at, "frames 1", "press L " + at, "release L " + at, "wait 300"});
    }

    // The root view of the newest open window of the editor; empty when there is none.
    std::string lastWindow()
    {
        char text[256] = "";
        auto probe = fixtureEntry<DravelProductLastWindowProc>(DRAVEL_PRODUCT_LAST_WINDOW);
        return probe != nullptr && probe(session->instance()->editor(), text, sizeof text) ? text : "";
    }

    // Opens a window as a user does: presses, in turn, the controls of the chain where they are
    // drawn, each below the root of the window the one before opened ('>' between them; the
    // first below the main window's). The last window's root goes to `root`.
    void openByChain(const std::string& opener, std::string& root)
    {
        root = "ui.main-window";
        std::stringstream chain(opener);
        std::string step, text;
        while (std::getline(chain, step, '>')) {
            SCOPED_TRACE("opening with " + step);
            const size_t before = windowCount();
            ASSERT_NO_FATAL_FAILURE(clickDrawn(root + "." + step));
            ASSERT_EQ(windowCount(), before + 1);
            root = lastWindow();
            ASSERT_FALSE(root.empty());
            // A pop-up list closes when the pointer leaves for good; other windows stay.
            if (probeAttr(root, "is-popup-window", text) && text == "true")
                run({"frames 2"});
            else
                restAway();
        }
    }
};

} // namespace dravelhost::test
