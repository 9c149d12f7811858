// Where a control of the probed product's editor is drawn, found in the pictures of its window
// rather than computed from the layout: the pixels that change when the control is hidden (or
// drawn transparent) and shown again; and where a list draws each of its rows, found as the runs
// of pixel rows that hold text. Pictures are of one window (the host's view for the main window),
// in pixels from its top-left corner; the boxes they give are in the same pixels.
#pragma once

// First: it names ::testing before the host's headers bring their own namespaces in.
#include "ProbedPopupTest.h"

#include "bundle/ListProbe.h"

#include "NativeView.h"
#include "ViewSnapshot.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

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

// A row of text a list draws: the box around its text, and whether it lies on a background of its
// own (the selected or the hovered row) rather than on the list's.
struct DrawnRow {
    PixelBox box;
    bool highlighted = false;
};

namespace drawnrows {

using Colour = std::uint32_t;

inline Colour colourAt(const lumo::PixelSurface& shot, int x, int y)
{
    const std::uint8_t* p = shot.pixelAt(x, y);
    return static_cast<Colour>(p[0]) << 16 | static_cast<Colour>(p[1]) << 8 | p[2];
}

inline int distance(Colour a, Colour b)
{
    int sum = 0;
    for (int shift : {16, 8, 0})
        sum += std::abs(static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255));
    return sum;
}

// The most common colour of the pixels of the row y from left to right (exclusive). Mostly one
// colour covers more than half of a row (its background), which a majority vote finds in one
// pass; otherwise (a shaded row) its colours are counted.
inline Colour commonColour(const lumo::PixelSurface& shot, int y, int left, int right)
{
    Colour candidate = 0;
    int votes = 0;
    for (int x = left; x < right; ++x) {
        const Colour c = colourAt(shot, x, y);
        if (votes == 0)
            candidate = c, votes = 1;
        else
            votes += c == candidate ? 1 : -1;
    }
    int held = 0;
    for (int x = left; x < right; ++x)
        held += colourAt(shot, x, y) == candidate;
    if (held * 2 > right - left)
        return candidate;
    std::vector<std::pair<Colour, int>> counts;
    Colour best = candidate;
    int most = 0;
    for (int x = left; x < right; ++x) {
        const Colour c = colourAt(shot, x, y);
        auto it = std::find_if(counts.begin(), counts.end(), [c](const auto& entry) { return entry.first == c; });
        if (it == counts.end())
            it = counts.insert(counts.end(), {c, 0});
        if (++it->second > most)
            most = it->second, best = c;
    }
    return best;
}

// A pixel this far (summed over R, G and B) from its row's common colour is text.
constexpr int InkDistance = 60;
// A row whose common colour lies this far from the list's is drawn on a background of its own.
constexpr int BackgroundDistance = 24;
// Fewer pixel rows than this are no row of text.
constexpr int MinRowHeight = 5;

} // namespace drawnrows

// The rows of text drawn inside `area` of the picture, top to bottom. Text is told from the
// background pixel row by pixel row (a pixel far from its row's most common colour), so that the
// text of a highlighted row counts and its background does not; a row of text is a run of pixel
// rows holding text. The area must leave out what draws beside the rows (a scroll bar). The
// list's own background is the most common colour of the pixel rows of its columns, taken over
// the whole picture's height, where a short list shows more of it than of its rows.
inline std::vector<DrawnRow> drawnRowsIn(const lumo::PixelSurface& shot, const PixelBox& area)
{
    using namespace drawnrows;
    const int left = std::max(0, area.left), right = std::min(shot.width(), area.right);
    const int top = std::max(0, area.top), bottom = std::min(shot.height(), area.bottom);
    std::vector<DrawnRow> rows;
    if (right <= left || bottom <= top)
        return rows;
    // Every pixel row of the area; outside it every fourth is enough for the list's colour.
    std::vector<Colour> common, columnColours;
    for (int y = 0; y < shot.height(); ++y) {
        const bool inside = y >= top && y < bottom;
        if (!inside && y % 4 != 0)
            continue;
        columnColours.push_back(commonColour(shot, y, left, right));
        if (inside)
            common.push_back(columnColours.back());
    }
    std::sort(columnColours.begin(), columnColours.end());
    Colour listColour = 0;
    for (size_t i = 0, most = 0; i < columnColours.size();) {
        const size_t run = static_cast<size_t>(
            std::upper_bound(columnColours.begin() + static_cast<long>(i), columnColours.end(), columnColours[i]) -
            columnColours.begin()) - i;
        if (run > most)
            most = run, listColour = columnColours[i];
        i += run;
    }
    // Far from its pixel row's colour, and from the list's: the list's background beside a
    // highlighted row is no text.
    const int width = right - left;
    std::vector<char> ink(static_cast<size_t>(width) * static_cast<size_t>(bottom - top));
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const Colour c = colourAt(shot, x, y);
            ink[static_cast<size_t>(y - top) * static_cast<size_t>(width) + static_cast<size_t>(x - left)] =
                distance(c, common[static_cast<size_t>(y - top)]) > InkDistance && distance(c, listColour) > InkDistance;
        }
    const auto isInk = [&](int x, int y) {
        return ink[static_cast<size_t>(y - top) * static_cast<size_t>(width) + static_cast<size_t>(x - left)] != 0;
    };
    // Columns that stand out of nearly every pixel row are a frame's edge or a track, not text.
    std::vector<bool> textColumn(static_cast<size_t>(width));
    for (int x = left; x < right; ++x) {
        int inked = 0;
        for (int y = top; y < bottom; ++y)
            inked += isInk(x, y);
        textColumn[static_cast<size_t>(x - left)] = inked * 5 < (bottom - top) * 4;
    }
    const int columns = static_cast<int>(std::count(textColumn.begin(), textColumn.end(), true));
    DrawnRow row;
    for (int y = top; y <= bottom; ++y) {
        PixelBox line;
        for (int x = left; y < bottom && x < right; ++x)
            if (textColumn[static_cast<size_t>(x - left)] && isInk(x, y))
                line.add(x, y);
        // A pixel row inked nearly across is a rule or a frame's edge, which ends a row of text.
        int inked = 0;
        for (int x = line.left; x < line.right; ++x)
            inked += textColumn[static_cast<size_t>(x - left)] && isInk(x, y);
        if (!line.empty() && inked * 10 < columns * 9) {
            row.box.add(line.left, y);
            row.box.add(line.right - 1, y);
            continue;
        }
        // Slivers (a corner, a row scrolled nearly out) are no row a press can find.
        if (row.box.height() < MinRowHeight) {
            row = DrawnRow{};
            continue;
        }
        const Colour middle = common[static_cast<size_t>((row.box.top + row.box.bottom) / 2 - top)];
        row.highlighted = distance(middle, listColour) > BackgroundDistance;
        rows.push_back(row);
        row = DrawnRow{};
    }
    return rows;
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

    // The engine's value behind the parameter view at the full path, normalised, as its bridge
    // holds it (element 0, group 0); NaN when there is none.
    double bridgedValue(const std::string& path)
    {
        auto param = fixtureEntry<DravelProductParamProc>(DRAVEL_PRODUCT_PARAM);
        DravelProductParamState state;
        if (param == nullptr || !param(session->instance()->editor(), path.c_str(), &state) || state.found == 0)
            return NAN;
        return state.bridge;
    }

    // Where the view at the full path is drawn, found without moving its neighbours: the pixels
    // that change when it is drawn fully transparent (hiding a view of a row that lays its
    // views out one after another moves the ones after it). Empty when it draws nothing.
    PixelBox drawnBoxInPlace(const std::string& path)
    {
        auto set = fixtureEntry<DravelProductSetProc>(DRAVEL_PRODUCT_SET);
        std::string opacity;
        if (!probeAttr(path, "opacity", opacity) || opacity.empty())
            opacity = "1";
        if (set == nullptr || !set(session->instance()->editor(), path.c_str(), "opacity", "0"))
            return PixelBox{};
        // Two frames: the editor may draw at half the session's rate (20 frames a second).
        session->advanceFrames(2);
        const lumo::PixelSurface without = frontPicture();
        set(session->instance()->editor(), path.c_str(), "opacity", opacity.c_str());
        session->advanceFrames(2);
        return changedBox(without, frontPicture());
    }

    // A script point of the window in front for a pixel of its picture (a pixel is a point).
    std::string frontPoint(double px, double py)
    {
        double left = 0, top = 0;
        frontOrigin(left, top);
        return std::to_string(left + px) + " " + std::to_string(top + py);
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

    // A click at the middle of row `row` (0: the first drawn) of the list view at the full path,
    // its rows `rowPoints` points apart.
    void clickListRow(const std::string& list, int row, double rowPoints)
    {
        const PixelBox box = drawnBox(list);
        ASSERT_FALSE(box.empty()) << list << " draws nothing";
        const std::string at = frontPoint(box.centreX(), box.top + (row + 0.5) * rowPoints * scale);
        run({"move " + at, "frames 1", "press L " + at, "release L " + at, "wait 300"});
    }

    // How many rows the value list at the full path holds, its placeholder aside.
    int listedRows(const std::string& valueList)
    {
        auto items = fixtureEntry<DravelListItemsProc>(DRAVEL_LIST_ITEMS);
        std::vector<char> text(1 << 16);
        EXPECT_TRUE(items != nullptr &&
                    items(session->instance()->editor(), valueList.c_str(), 0, text.data(), static_cast<int>(text.size())));
        const std::string rows(text.data());
        return static_cast<int>(std::count(rows.begin(), rows.end(), '\n'));
    }

    // Where the list view at the full path draws its rows in the window in front: its drawn box,
    // less its scroll bar's.
    PixelBox rowsArea(const std::string& list)
    {
        // A pop-up sized to its list shows nothing else: hiding the list may not redraw it.
        PixelBox area = drawnBox(list);
        if (area.empty())
            area = PixelBox{0, 0, frontPicture().width(), frontPicture().height()};
        const PixelBox bar = drawnBox(list + ".scroller-v");
        if (!bar.empty() && bar.left > area.left)
            area.right = std::min(area.right, bar.left);
        return area;
    }

    // The rows of text the list view at the full path draws in the window in front.
    std::vector<DrawnRow> drawnRows(const std::string& list) { return drawnRowsIn(frontPicture(), rowsArea(list)); }

    // The rows the pop-up list whose root is at the full path draws: its list fills it, less the
    // scroll bar when that shows.
    std::vector<DrawnRow> popupRows(const std::string& popup)
    {
        session->advanceFrames(1);
        const lumo::PixelSurface shot = frontPicture();
        PixelBox area{0, 0, shot.width(), shot.height()};
        const std::string bar = popup + ".list.scroller-v";
        std::string width;
        if (probeAttr(bar, "width", width) && std::atof(width.c_str()) > 0) {
            const PixelBox drawn = drawnBoxInPlace(bar);
            if (!drawn.empty())
                area.right = drawn.left;
        }
        return drawnRowsIn(shot, area);
    }

    // Lets frames pass, one at a time, until the editor has that many windows (at most a second's
    // worth); the count it ended with.
    size_t framesUntilWindows(size_t count)
    {
        for (int frame = 0; frame < 40 && windowCount() != count; ++frame)
            session->advanceFrames(1);
        return windowCount();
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

    // A slider as a user finds it: the window its opener chain opens, then where the slider below
    // that window's root draws its strip, and its handle at rest in it.
    struct FoundSlider {
        std::string path;
        PixelBox strip, handle;
    };
    void findSlider(const std::string& opener, const std::string& below, FoundSlider& found)
    {
        std::string root;
        ASSERT_NO_FATAL_FAILURE(openByChain(opener, root));
        found.path = root + "." + below;
        found.strip = drawnBox(found.path);
        ASSERT_FALSE(found.strip.empty()) << "the slider draws nothing";
        found.handle = handleIn(found.strip);
        ASSERT_GE(found.handle.width(), 8 * scale) << "no handle drawn";
    }
};

} // namespace dravelhost::test
