// Every control of the product's windows, found where it is drawn and pressed there: a window is
// opened as a user opens it (by pressing, in turn, the drawn controls that lead to it), then each
// control of its row is found in the window's picture (the pixels that change when it is drawn
// transparent), pressed at the centre of what is drawn (a knob dragged from there, a slider by
// the handle drawn inside it) and checked for what it moved: an engine parameter the host sees,
// the engine's value behind an editor parameter, the instance's state, a stored setting, a window
// opened, or a file chooser asked. A control may lead into the window it opens (a confirmation, a
// preset window), whose controls follow until one closes it. The rows a list draws are found in
// the picture as the runs of pixel rows that hold text: a pop-up list's rows are each picked in
// turn (the list opened again for each), and the control's title must then show what the list
// holds at that place; a window's list rows are each clicked, and must then be drawn as the
// selected row. A window is one row of the table at the end; its controls are named by path below
// the root of the window they are in.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "DrawnControlFinder.h"

#include "FileChooser.h"
#include "bundle/ListProbe.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace dravelhost::test {
namespace {

using namespace lumo;

enum class Gesture {
    Click,       // a press and a release at the middle of what is drawn
    RightClick,  // the same with the right button
    DragUp,      // a knob: pressed at its middle, dragged 24 units up
    DragSlider,  // a slider: its handle (the light pixels drawn inside it) dragged 30 units along
    PickRows,    // a drop-down: each row of the pop-up list a click opens, picked in turn
    PickSubRows, // a menu of sub-lists: each row opens one, each row of which is picked in turn
    ClickRows,   // a list of the window: each row it draws clicked in turn, then drawn as selected
    DoubleClickRows, // the same, each row double-clicked
    DoubleClickEnds, // the same for the first and the last row it draws
    Key,         // the key the path names typed (into the name editor a control opened)
    Tap,         // a key of an on-screen keyboard clicked, found once for the keyboard it is on
    FirstMark,   // a click on the leftmost round mark the view draws (a band's point)
    ChosenRow,   // a pop-up list in front: a click on the row it draws highlighted (the choice in
                 // place), which closes it (path unused)
};

enum class Moves {
    Nothing,   // nothing is checked but where the walk goes on (Flow)
    HostParam, // the host's normalised value of that parameter changes, and no other's
    Program,   // the host's values change: a preset came in
    Kept,      // the host's values stay
    Engine,    // the engine's value of the editor parameter at that path (below the window) changes
    State,     // the instance's state changes
    Stored,    // what the application data holds under that key changes (in any scope)
    Unstored,  // what the application data holds under that key stays
    Window,    // a window opens (it is closed again at once)
    Closes,    // the window closes (the walk goes on in the one below)
    Chooser,   // the file chooser is asked: it answers with the file that names, written with
               // bytes no reader takes, or cancels when it names none
    Typed,     // the window below the one in front looks different (the field a keyboard types in)
    Looks,     // the window in front looks different
    Attr,      // "path name": that attribute changes; a path that starts with "." is below the window
};

// Where the walk goes on after the control.
enum class Flow {
    Stays,  // in the same window
    Enters, // in the window the control opened
    Leaves, // in the window below, the control having closed its own
};

struct WalkControl {
    const char* path; // below the window's root view
    Gesture gesture;
    Moves moves;
    const char* what; // parameter, key, path or attribute the check reads
    Flow flow = Flow::Stays;
};

struct WalkWindow {
    const char* name;
    // The controls pressed, in turn, to open the window, each below the root of the window the
    // one before opened ('>' between them); empty for the main window.
    const char* opener;
    std::vector<WalkControl> controls;
};

constexpr const char* WalkHostIds[] = {"MasterBypassID", "PrEQLo",  "PrEQMid", "PrEQHi",  "Drive",
                                       "SDryMix",        "CabEnab", "CDryMix", "CabIndx", "RevEnab",
                                       "RevPreD",        "RevSpac", "RevTime", "RevWidt", "RevGain",
                                       "OGain",          "GatEnab", "GatThrs", "Mode"};

// What a control may move, taken before it is pressed.
struct WalkBefore {
    std::map<std::string, double> host;
    double engine = 0;
    std::string stored;
    std::vector<unsigned char> state;
    size_t windows = 0, asked = 0;
    PixelSurface below, front;
    std::string attrPath, attrName, attr;
};

// The text before the last separator, as a list shows an item.
std::string walkShownItem(const std::string& item, const std::string& separator)
{
    const size_t cut = separator.empty() ? std::string::npos : item.rfind(separator);
    return cut == std::string::npos ? item : item.substr(0, cut);
}

// Whether a control's title shows the item (the whole title, or its end after a prefix such as
// "Internal: ").
bool walkTitleShows(const std::string& title, const std::string& item)
{
    return !item.empty() && title.size() >= item.size() &&
           title.compare(title.size() - item.size(), item.size(), item) == 0;
}

class EditorControlWalk : public DrawnControlTest, public ::testing::WithParamInterface<WalkWindow> {
protected:
    EditorControlWalk() : DrawnControlTest("dravel-control-walk") { }

    std::map<std::string, double> hostValues()
    {
        std::map<std::string, double> values;
        for (const char* id : WalkHostIds)
            values[id] = normalized(id);
        return values;
    }

    double engineValue(const std::string& path)
    {
        auto param = fixtureEntry<DravelProductParamProc>(DRAVEL_PRODUCT_PARAM);
        DravelProductParamState state;
        if (param == nullptr || !param(session->instance()->editor(), path.c_str(), &state) || state.found == 0)
            return NAN;
        return state.bridge;
    }

    // The bytes of the application-data file of the key, from the test's preference folders.
    std::string stored(const char* key)
    {
        std::error_code error;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(prefs, error))
            if (entry.is_regular_file() && entry.path().filename() == key) {
                std::ifstream in(entry.path(), std::ios::binary);
                return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
        return "<none>";
    }

    std::vector<unsigned char> state()
    {
        std::vector<unsigned char> bytes;
        EXPECT_TRUE(session->instance()->saveState(bytes));
        return bytes;
    }


    void closeWindow(const std::string& root)
    {
        auto runEvent = fixtureEntry<DravelProductRunEventProc>(DRAVEL_PRODUCT_RUN_EVENT);
        ASSERT_NE(runEvent, nullptr);
        ASSERT_TRUE(runEvent(session->instance()->editor(), root.c_str(), "close-window", ""));
        session->advanceFrames(4);
    }

    // A press (and its release) at a pixel of the window in front, clicks times.
    void pressAt(double x, double y, int clicks = 1, const char* button = "L")
    {
        const std::string at = frontPoint(x, y);
        std::vector<std::string> lines{"move " + at, "frames 1"};
        for (int click = 1; click <= clicks; ++click) {
            lines.push_back(std::string("press ") + button + " " + at + " " + std::to_string(click));
            lines.push_back(std::string("release ") + button + " " + at);
        }
        lines.push_back("frames 2");
        run(lines);
    }

    // Presses the control where it is drawn in the window in front, as the gesture asks.
    void perform(const std::string& full, Gesture gesture)
    {
        PixelBox box;
        if (gesture == Gesture::FirstMark) {
            box = firstMark(full);
        } else if (gesture == Gesture::Tap) {
            // A keyboard's keys stay where they are while it is open.
            if (taps.count(full) == 0)
                taps[full] = drawnBoxInPlace(full);
            box = taps[full];
        } else {
            box = drawnBoxInPlace(full);
        }
        ASSERT_FALSE(box.empty()) << full << " draws nothing";
        double x = box.centreX(), y = box.centreY();
        if (gesture == Gesture::DragSlider) {
            const PixelBox handle = handleIn(box);
            ASSERT_FALSE(handle.empty()) << full << " shows no handle";
            x = handle.centreX(), y = handle.centreY();
        }
        const std::string at = frontPoint(x, y);
        if (gesture == Gesture::Tap) {
            run({"move " + at, "frames 1", "press L " + at, "release L " + at, "frames 2"});
        } else if (gesture == Gesture::Click || gesture == Gesture::RightClick || gesture == Gesture::FirstMark) {
            const std::string button = gesture == Gesture::Click ? "L " : "R ";
            run({"move " + at, "frames 1", "press " + button + at, "release " + button + at, "wait 300"});
        } else if (gesture == Gesture::DragUp) {
            const std::string up = frontPoint(x, y - 12 * scale), further = frontPoint(x, y - 24 * scale);
            run({"move " + at, "frames 1", "press L " + at, "move " + up, "move " + further, "frames 1",
                 "release L " + further, "frames 2"});
        } else {
            // Towards the longer side of the bar, so the value cannot be at its end already.
            const double along = x - box.left < box.right - x ? 30 : -30;
            const std::string half = frontPoint(x + along / 2 * scale, y), end = frontPoint(x + along * scale, y);
            run({"move " + at, "frames 1", "press L " + at, "move " + half, "move " + end, "frames 1",
                 "release L " + end, "frames 2"});
        }
    }

    WalkBefore before(const std::string& root, const WalkControl& control)
    {
        WalkBefore taken;
        taken.host = hostValues();
        if (control.moves == Moves::Engine)
            taken.engine = engineValue(root + "." + control.what);
        if (control.moves == Moves::Stored || control.moves == Moves::Unstored)
            taken.stored = stored(control.what);
        if (control.moves == Moves::State)
            taken.state = state();
        if (control.moves == Moves::Chooser && *control.what != 0) {
            const std::filesystem::path file = prefs / control.what;
            std::ofstream(file, std::ios::binary) << "not a file of the product";
            run({"choose " + file.string()});
        }
        if (control.moves == Moves::Typed)
            taken.below = windowPicture(1);
        if (control.moves == Moves::Looks)
            taken.front = windowPicture(0);
        // Nothing else is queued for the chooser: asked, it answers cancel.
        taken.windows = windowCount();
        taken.asked = EditorSession::windowSystem().fileChooser().requests().size();
        if (control.moves == Moves::Attr) {
            std::stringstream words(control.what);
            words >> taken.attrPath >> taken.attrName;
            if (taken.attrPath.front() == '.')
                taken.attrPath = root + taken.attrPath;
            // An attribute a view writes only once it changes (a scroll offset, from 0) is missing
            // before.
            if (!probeAttr(taken.attrPath, taken.attrName.c_str(), taken.attr))
                taken.attr = "0";
        }
        return taken;
    }

    // What the control moved since `taken`; with `moved` false, that it moved nothing.
    void expectMoves(const std::string& root, const WalkControl& control, const WalkBefore& taken, bool moved = true)
    {
        switch (control.moves) {
        case Moves::Nothing:
            break;
        case Moves::HostParam: {
            const auto hostAfter = hostValues();
            for (const char* id : WalkHostIds)
                if (moved && id == std::string(control.what))
                    EXPECT_NE(hostAfter.at(id), taken.host.at(id)) << id << " stays";
                else
                    EXPECT_EQ(hostAfter.at(id), taken.host.at(id)) << id << " moves too";
            break;
        }
        case Moves::Program:
            if (moved)
                EXPECT_NE(hostValues(), taken.host) << "no preset came in";
            else
                EXPECT_EQ(hostValues(), taken.host) << "a preset came in";
            break;
        case Moves::Kept:
            EXPECT_EQ(hostValues(), taken.host) << "the host's values move";
            break;
        case Moves::Engine: {
            const double after = engineValue(root + "." + control.what);
            ASSERT_FALSE(std::isnan(after)) << control.what << " is no editor parameter with a bridge";
            if (moved)
                EXPECT_NE(after, taken.engine) << control.what << " stays";
            else
                EXPECT_EQ(after, taken.engine) << control.what << " moves";
            break;
        }
        case Moves::State:
            if (moved)
                EXPECT_NE(state(), taken.state) << "the state stays";
            else
                EXPECT_EQ(state(), taken.state) << "the state moves";
            break;
        case Moves::Stored:
            if (moved)
                EXPECT_NE(stored(control.what), taken.stored) << control.what << " stays";
            else
                EXPECT_EQ(stored(control.what), taken.stored) << control.what << " moves";
            break;
        case Moves::Typed:
            EXPECT_FALSE(samePicture(windowPicture(1), taken.below)) << "the field shows nothing typed";
            break;
        case Moves::Looks:
            EXPECT_FALSE(samePicture(windowPicture(0), taken.front)) << "the window looks the same";
            break;
        case Moves::Unstored:
            EXPECT_EQ(stored(control.what), taken.stored) << control.what << " moves";
            break;
        case Moves::Window: {
            ASSERT_EQ(windowCount(), taken.windows + 1) << "no window opened";
            const std::string opened = lastWindow();
            ASSERT_NE(opened, root);
            ASSERT_NO_FATAL_FAILURE(closeWindow(opened));
            EXPECT_EQ(windowCount(), taken.windows);
            break;
        }
        case Moves::Closes:
            EXPECT_EQ(windowCount(), taken.windows - 1) << "the window stays";
            break;
        case Moves::Attr: {
            std::string after;
            EXPECT_TRUE(probeAttr(taken.attrPath, taken.attrName.c_str(), after));
            EXPECT_NE(after, taken.attr) << control.what << " stays";
            break;
        }
        case Moves::Chooser:
            EXPECT_EQ(EditorSession::windowSystem().fileChooser().requests().size(), taken.asked + 1)
                << "no file chooser";
            break;
        }
    }

    // The picture of the window at that place from the front.
    PixelSurface windowPicture(size_t place)
    {
        const auto& windows = EditorSession::windowSystem().orderedWindows();
        if (place >= windows.size())
            return PixelSurface{};
        // The host's window holds the editor's view among its own.
        if (place + 1 == windows.size())
            return picture();
        return composeView(*windows[place]->contentView());
    }

    static bool samePicture(const PixelSurface& a, const PixelSurface& b)
    {
        return a.width() == b.width() && a.height() == b.height() &&
               std::equal(a.pixels(), a.pixels() + a.stride() * a.height(), b.pixels());
    }

    // The leftmost round mark inside what the view at the full path draws: the first run of its
    // columns drawn at least MarkHeight pixels tall (lines drawn with it are thinner).
    PixelBox firstMark(const std::string& full)
    {
        static constexpr int MarkHeight = 7;
        auto set = fixtureEntry<DravelProductSetProc>(DRAVEL_PRODUCT_SET);
        if (set == nullptr || !set(session->instance()->editor(), full.c_str(), "opacity", "0"))
            return PixelBox{};
        session->advanceFrames(2);
        const PixelSurface without = frontPicture();
        set(session->instance()->editor(), full.c_str(), "opacity", "1");
        session->advanceFrames(2);
        const PixelSurface with = frontPicture();
        PixelBox mark;
        for (int x = 0; x < with.width(); ++x) {
            PixelBox column;
            for (int y = 0; y < with.height(); ++y)
                if (std::memcmp(without.pixelAt(x, y), with.pixelAt(x, y), 3) != 0)
                    column.add(x, y);
            if (column.height() >= MarkHeight)
                mark.add(x, column.top), mark.add(x, column.bottom - 1);
            else if (!mark.empty())
                break;
        }
        return mark;
    }

    // Whether the window in front is a pop-up, which the pointer leaving for good closes.
    bool frontIsPopup(const std::string& root)
    {
        return attr(root, "is-popup-window") == "true";
    }

    // The items of the list that the list view at the full path shows (its first rows unscrolled).
    std::vector<std::string> listItems(const std::string& full)
    {
        auto items = fixtureEntry<DravelListItemsProc>(DRAVEL_LIST_ITEMS);
        std::vector<std::string> held;
        char text[16384] = "";
        if (items != nullptr &&
            items(session->instance()->editor(), attr(full, "text-source").c_str(), 0, text, sizeof text)) {
            std::stringstream lines(text);
            for (std::string line; std::getline(lines, line);)
                held.push_back(line);
        }
        return held;
    }

    // The items of the list a pop-up shows, as its rows show them.
    std::vector<std::string> popupItems(const std::string& popup)
    {
        const std::string list = popup + ".list";
        const std::string separator = attr(list, "separator-char");
        std::vector<std::string> shown = listItems(list);
        for (std::string& item : shown)
            item = walkShownItem(item, separator);
        return shown;
    }

    // Opens the drop-down of the control at the full path as a user does, and finds the rows it
    // draws; `first` is the item its first row shows: 0 when every item shows, else the selected
    // item (the one the control's title shows) less the rows drawn above its highlighted row.
    void openList(const std::string& full, const PixelBox& opener, std::string& popup, std::vector<DrawnRow>& rows,
                  std::vector<std::string>& items, int& first)
    {
        const size_t windows = windowCount();
        ASSERT_NO_FATAL_FAILURE(pressAt(opener.centreX(), opener.centreY()));
        ASSERT_EQ(framesUntilWindows(windows + 1), windows + 1) << full << " opens no list";
        popup = lastWindow();
        rows = popupRows(popup);
        items = popupItems(popup);
        ASSERT_FALSE(rows.empty()) << full << "'s list draws no row";
        ASSERT_LE(rows.size(), items.size()) << full << "'s list draws more rows than it holds";
        first = 0;
        if (rows.size() == items.size())
            return;
        int highlighted = -1, selected = -1;
        for (size_t r = 0; r < rows.size(); ++r)
            if (rows[r].highlighted) {
                ASSERT_EQ(highlighted, -1) << full << "'s list highlights two rows";
                highlighted = static_cast<int>(r);
            }
        const std::string title = attr(full, "title");
        for (size_t i = 0; i < items.size() && selected < 0; ++i)
            if (walkTitleShows(title, items[i]))
                selected = static_cast<int>(i);
        ASSERT_GE(highlighted, 0) << full << "'s list scrolled, with no selected row drawn";
        ASSERT_GE(selected, 0) << full << "'s title \"" << title << "\" is no item of its list";
        first = selected - highlighted;
    }

    // Each row the control's drop-down draws when it first opens, picked in turn: the list opened
    // again before each pick, the row found again in it; the pick moves what the control moves
    // (unless it was the choice already) and the control's title then shows the row's item.
    void pickRows(const std::string& root, const WalkControl& control)
    {
        const std::string full = root + "." + control.path;
        const PixelBox opener = drawnBoxInPlace(full);
        ASSERT_FALSE(opener.empty()) << full << " draws nothing";
        int target = 0, end = 0;
        for (int k = 0;; ++k) {
            SCOPED_TRACE("row " + std::to_string(k));
            std::string popup;
            std::vector<DrawnRow> rows;
            std::vector<std::string> items;
            int first = 0;
            ASSERT_NO_FATAL_FAILURE(openList(full, opener, popup, rows, items, first));
            if (k == 0)
                target = first, end = first + static_cast<int>(rows.size());
            if (target >= end) {
                ASSERT_NO_FATAL_FAILURE(closeWindow(popup));
                break;
            }
            const int row = target - first;
            ASSERT_TRUE(row >= 0 && row < static_cast<int>(rows.size())) << "item " << target << " is not drawn";
            const bool chosen = walkTitleShows(attr(full, "title"), items[static_cast<size_t>(target)]);
            const WalkBefore taken = before(root, control);
            ASSERT_NO_FATAL_FAILURE(pressAt(rows[static_cast<size_t>(row)].box.centreX(),
                                            rows[static_cast<size_t>(row)].box.centreY()));
            EXPECT_EQ(framesUntilWindows(taken.windows - 1), taken.windows - 1) << "the list stays";
            // Picking the choice again may apply it again: only its title is checked then.
            if (!chosen)
                expectMoves(root, control, taken);
            EXPECT_TRUE(walkTitleShows(attr(full, "title"), items[static_cast<size_t>(target)]))
                << "\"" << attr(full, "title") << "\" after a pick of \"" << items[static_cast<size_t>(target)] << "\"";
            ++target;
        }
    }

    // Each row of the list at the full path, as it draws them, clicked (or double-clicked) in
    // turn: it is then drawn as the selected row (a disabled one, such as a heading, leaves the
    // selection where it was), and the click moves what the control moves.
    void clickRows(const std::string& root, const WalkControl& control)
    {
        const std::string full = root + "." + control.path;
        const PixelBox area = rowsArea(full);
        const std::vector<DrawnRow> rows = drawnRowsIn(frontPicture(), area);
        ASSERT_FALSE(rows.empty()) << full << " draws no row";
        const std::vector<std::string> items = listItems(full);
        const auto disabled = [&](size_t k) { return k < items.size() && items[k].rfind("[N/A]", 0) == 0; };
        size_t selected = rows.size();
        for (size_t r = 0; r < rows.size(); ++r)
            if (rows[r].highlighted)
                selected = r;
        const int clicks = control.gesture == Gesture::ClickRows ? 1 : 2;
        for (size_t k = 0; k < rows.size(); ++k) {
            if (control.gesture == Gesture::DoubleClickEnds && k != 0 && k + 1 != rows.size())
                continue;
            SCOPED_TRACE("row " + std::to_string(k));
            const WalkBefore taken = before(root, control);
            ASSERT_NO_FATAL_FAILURE(pressAt(rows[k].box.centreX(), rows[k].box.centreY(), clicks));
            // Away, so that no row is drawn hovered.
            run({"move 1200 900", "frames 3"});
            expectMoves(root, control, taken);
            const std::vector<DrawnRow> after = drawnRowsIn(frontPicture(), area);
            ASSERT_EQ(after.size(), rows.size());
            if (!disabled(k))
                selected = k;
            for (size_t r = 0; r < after.size(); ++r)
                EXPECT_EQ(after[r].highlighted, r == selected) << "row " << r;
        }
    }

    // Each row of the menu the control opens leads to a sub-list, each row of which is picked
    // in turn (the menu and the sub-list opened again for each) and moves what the control moves.
    // A sub-list's rows go from the last up, so that each pick follows another one (the first
    // row may be what is in place already).
    void pickSubRows(const std::string& root, const WalkControl& control)
    {
        const std::string full = root + "." + control.path;
        const PixelBox opener = drawnBoxInPlace(full);
        ASSERT_FALSE(opener.empty()) << full << " draws nothing";
        const size_t windows = windowCount();
        for (size_t bank = 0;; ++bank) {
            int count = -1;
            for (int k = 0; k < count || count < 0; ++k) {
                SCOPED_TRACE("row " + std::to_string(bank) + "." + std::to_string(k));
                std::string menu, sub;
                std::vector<DrawnRow> rows, subRows;
                std::vector<std::string> items;
                int first = 0;
                ASSERT_NO_FATAL_FAILURE(openList(full, opener, menu, rows, items, first));
                if (bank >= rows.size()) {
                    ASSERT_NO_FATAL_FAILURE(closeWindow(menu));
                    return;
                }
                ASSERT_NO_FATAL_FAILURE(pressAt(rows[bank].box.centreX(), rows[bank].box.centreY()));
                ASSERT_EQ(framesUntilWindows(windows + 2), windows + 2) << items[bank] << " opens no sub-list";
                sub = lastWindow();
                subRows = popupRows(sub);
                if (count < 0)
                    count = static_cast<int>(subRows.size());
                ASSERT_EQ(static_cast<int>(subRows.size()), count);
                if (count == 0) {
                    ASSERT_NO_FATAL_FAILURE(closeWindow(sub));
                    ASSERT_NO_FATAL_FAILURE(closeWindow(menu));
                    break;
                }
                const DrawnRow& row = subRows[static_cast<size_t>(count - 1 - k)];
                const WalkBefore taken = before(root, control);
                ASSERT_NO_FATAL_FAILURE(pressAt(row.box.centreX(), row.box.centreY()));
                EXPECT_EQ(framesUntilWindows(windows), windows) << "the menu stays";
                expectMoves(root, control, taken);
            }
        }
    }

    void clickChosenRow(const std::string& popup)
    {
        const std::vector<DrawnRow> rows = popupRows(popup);
        const auto chosen = std::find_if(rows.begin(), rows.end(), [](const DrawnRow& row) { return row.highlighted; });
        ASSERT_NE(chosen, rows.end()) << popup << " draws no chosen row";
        ASSERT_NO_FATAL_FAILURE(pressAt(chosen->box.centreX(), chosen->box.centreY()));
        framesUntilWindows(windowCount() - 1);
    }

    void walk(std::vector<std::string>& roots, const WalkControl& control)
    {
        SCOPED_TRACE(control.path);
        const std::string root = roots.back();
        switch (control.gesture) {
        case Gesture::PickRows:
            ASSERT_NO_FATAL_FAILURE(pickRows(root, control));
            return;
        case Gesture::PickSubRows:
            ASSERT_NO_FATAL_FAILURE(pickSubRows(root, control));
            return;
        case Gesture::ClickRows:
        case Gesture::DoubleClickRows:
        case Gesture::DoubleClickEnds:
            ASSERT_NO_FATAL_FAILURE(clickRows(root, control));
            return;
        default:
            break;
        }
        const WalkBefore taken = before(root, control);
        if (control.gesture == Gesture::Key)
            run({std::string("key ") + control.path, "frames 4"});
        else if (control.gesture == Gesture::ChosenRow)
            ASSERT_NO_FATAL_FAILURE(clickChosenRow(root));
        else
            ASSERT_NO_FATAL_FAILURE(perform(root + "." + control.path, control.gesture));
        expectMoves(root, control, taken);
        if (control.flow == Flow::Enters) {
            ASSERT_EQ(windowCount(), taken.windows + 1) << "no window opened";
            roots.push_back(lastWindow());
            ASSERT_NE(roots.back(), root);
            if (frontIsPopup(roots.back())) {
                run({"frames 2"});
                return;
            }
        } else if (control.flow == Flow::Leaves) {
            ASSERT_EQ(windowCount(), taken.windows - 1) << "the window stays";
            roots.pop_back();
            taps.clear();
        } else if (control.gesture == Gesture::Tap) {
            return;
        }
        // A drag leaves a knob's read-out fading; a click's looks follow the pointer at once.
        if (control.gesture == Gesture::DragUp || control.gesture == Gesture::DragSlider)
            restAway();
        else
            run({"move 1200 900", "frames 3"});
    }

    std::map<std::string, PixelBox> taps;
};

TEST_P(EditorControlWalk, EachControlAnswersAPressWhereItIsDrawn)
{
    const WalkWindow& window = GetParam();
    std::vector<std::string> roots(1);
    ASSERT_NO_FATAL_FAILURE(openByChain(window.opener, roots.back()));
    for (size_t i = 0; i < window.controls.size(); ++i) {
        SCOPED_TRACE("control " + std::to_string(i));
        ASSERT_NO_FATAL_FAILURE(walk(roots, window.controls[i]));
    }
}

void PrintTo(const WalkWindow& window, std::ostream* out)
{
    *out << window.name;
}

// Each key tapped on an on-screen keyboard, and Backspace after it, so that the field, which takes
// a few characters only, shows every key; Backspace is checked after the first.
std::vector<WalkControl> walkKeys(std::initializer_list<const char*> keys)
{
    std::vector<WalkControl> taps;
    for (const char* key : keys) {
        taps.push_back({key, Gesture::Tap, Moves::Typed, ""});
        taps.push_back({"keys-5.Bkspace", Gesture::Tap, taps.size() == 1 ? Moves::Typed : Moves::Nothing, ""});
    }
    return taps;
}

std::vector<WalkControl> walkJoin(std::initializer_list<std::vector<WalkControl>> parts)
{
    std::vector<WalkControl> all;
    for (const std::vector<WalkControl>& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

const WalkWindow WalkWindows[] = {
    {"MainWindow",
     "",
     {
         {"knob-panel.pre-eq-low.knob-base", Gesture::DragUp, Moves::HostParam, "PrEQLo"},
         {"knob-panel.pre-eq-mid.knob-base", Gesture::DragUp, Moves::HostParam, "PrEQMid"},
         {"knob-panel.pre-eq-high.knob-base", Gesture::DragUp, Moves::HostParam, "PrEQHi"},
         // The tube stage shows in Type 1, the saturation stage in Type 2, each with its own
         // knobs, which edit the engine's stage parameters (no host parameters); Drive feeds the
         // saturation stage only, so it takes input there.
         {"tube-panel.rezuze-mode.selector", Gesture::PickRows, Moves::State, ""},
         {"tube-knobs.in-gain.knob-base", Gesture::DragUp, Moves::Engine, "tube-knobs.in-gain.knob-base.ui-param"},
         {"tube-knobs.in-bias.knob-base", Gesture::DragUp, Moves::Engine, "tube-knobs.in-bias.knob-base.ui-param"},
         {"tube-knobs.loadline1-bias.knob-base", Gesture::DragUp, Moves::Engine,
          "tube-knobs.loadline1-bias.knob-base.ui-param"},
         {"tube-knobs.loadline2-gain.knob-base", Gesture::DragUp, Moves::Engine,
          "tube-knobs.loadline2-gain.knob-base.ui-param"},
         {"amp-mode-panel.mode-array.object0.button", Gesture::Click, Moves::HostParam, "Mode"},
         {"saturation-panel.satbeta-mode.selector", Gesture::PickRows, Moves::State, ""},
         {"saturation-knobs.sat-bias.knob-base", Gesture::DragUp, Moves::Engine,
          "saturation-knobs.sat-bias.knob-base.ui-param"},
         {"saturation-knobs.hardness.knob-base", Gesture::DragUp, Moves::Engine,
          "saturation-knobs.hardness.knob-base.ui-param"},
         {"saturation-knobs.drive-level.knob-base", Gesture::DragUp, Moves::Engine,
          "saturation-knobs.drive-level.knob-base.ui-param"},
         {"saturation-knobs.low-pass.knob-base", Gesture::DragUp, Moves::Engine,
          "saturation-knobs.low-pass.knob-base.ui-param"},
         {"knob-panel.drive.knob-base", Gesture::DragUp, Moves::HostParam, "Drive"},
         {"knob-panel.sat-drymix.knob-base", Gesture::DragUp, Moves::HostParam, "SDryMix"},
         {"knob-panel.cab-drymix.knob-base", Gesture::DragUp, Moves::HostParam, "CDryMix"},
         // The reverb's knobs take input while it is on.
         {"cabinet-panel.reverb-enable", Gesture::Click, Moves::HostParam, "RevEnab"},
         {"knob-panel.reverb-predelay.knob-base", Gesture::DragUp, Moves::HostParam, "RevPreD"},
         {"knob-panel.reverb-space.knob-base", Gesture::DragUp, Moves::HostParam, "RevSpac"},
         {"knob-panel.reverb-time.knob-base", Gesture::DragUp, Moves::HostParam, "RevTime"},
         {"knob-panel.reverb-width.knob-base", Gesture::DragUp, Moves::HostParam, "RevWidt"},
         {"knob-panel.reverb-gain.knob-base", Gesture::DragUp, Moves::HostParam, "RevGain"},
         {"knob-panel.outgain.knob-base", Gesture::DragUp, Moves::HostParam, "OGain"},
         {"gate-panel.gate-threshold", Gesture::DragSlider, Moves::HostParam, "GatThrs"},
         // Undo takes the threshold back, Redo brings it again.
         {"title-frame.history.button-undo", Gesture::Click, Moves::HostParam, "GatThrs"},
         {"title-frame.history.button-redo", Gesture::Click, Moves::HostParam, "GatThrs"},
         // A/B swaps to B (this state's copy at first), where the output gain moves; A/B brings A
         // back. Once the copy button has copied A over B, the swap keeps the values.
         {"title-frame.button-ab", Gesture::Click, Moves::Engine, "title-frame.button-ab.ui-param-ab-state"},
         {"knob-panel.outgain.knob-base", Gesture::DragUp, Moves::HostParam, "OGain"},
         {"title-frame.button-ab", Gesture::Click, Moves::Program, ""},
         {"title-frame.ab-copy", Gesture::Click, Moves::Nothing, ""},
         {"title-frame.button-ab", Gesture::Click, Moves::Kept, ""},
         {"title-frame.button-ab", Gesture::Click, Moves::Engine, "title-frame.button-ab.ui-param-ab-state"},
         // The impulse selector before the cabinet's switch, which turns it off.
         {"cabinet-panel.cab-selector.next-button", Gesture::Click, Moves::HostParam, "CabIndx"},
         {"cabinet-panel.cab-selector.prev-button", Gesture::Click, Moves::HostParam, "CabIndx"},
         {"cabinet-panel.cab-selector.file-button", Gesture::Click, Moves::Chooser, ""},
         {"switches-panel.gate-enable", Gesture::Click, Moves::HostParam, "GatEnab"},
         {"switches-panel.bypass-enable", Gesture::Click, Moves::HostParam, "MasterBypassID"},
         {"cabinet-panel.cab-enable", Gesture::Click, Moves::HostParam, "CabEnab"},
         // Hints off and on again, each stored for every editor.
         {"title-frame.show-hints", Gesture::Click, Moves::Stored, "show-hints"},
         {"title-frame.show-hints", Gesture::Click, Moves::Stored, "show-hints"},
         {"title-frame.preset-manager-button", Gesture::Click, Moves::Window, ""},
         {"title-frame.settings-button", Gesture::Click, Moves::Window, ""},
         {"eq-display.spectrum-settings-button", Gesture::Click, Moves::Window, ""},
         {"whats-new-button", Gesture::Click, Moves::Window, ""},
     }},
    // The main window's long lists: the impulses and the quick preset menu's banks and presets.
    {"MainWindowLists",
     "",
     {
         // The engine's impulse, not the host's step: the host's steps leave out impulses that no
         // factory preset uses, so some picks leave "CabIndx" where it was.
         {"cabinet-panel.cab-selector.dropdown-button", Gesture::PickRows, Moves::Engine,
          "cabinet-panel.cab-selector.ui-param-cab-index"},
         {"title-frame.button-popup-presets-quick", Gesture::PickSubRows, Moves::Program, ""},
     }},
    {"Settings",
     "title-frame.settings-button",
     {
         {"c.mouse-wheel-precision", Gesture::DragSlider, Moves::Stored, "mouse-wheel-precision"},
         {"c.shift-key-precision", Gesture::DragSlider, Moves::Stored, "shift-key-precision"},
         {"c.drag-precision", Gesture::DragSlider, Moves::Stored, "drag-precision"},
         {"c.is-mouse-wheel-on-lists", Gesture::Click, Moves::Stored, "is-mouse-wheel-on-lists"},
         {"c.radial-knob-mode", Gesture::Click, Moves::Stored, "radial-knob-mode"},
         {"c.show-knob-labels", Gesture::Click, Moves::Stored, "show-knob-labels"},
         {"c.show-virtual-keyboard", Gesture::Click, Moves::Stored, "show-virtual-keyboard"},
         {"c.tablet-mode", Gesture::Click, Moves::Stored, "tablet-mode"},
         {"c.ui-flat-panels", Gesture::Click, Moves::Stored, "ui-flat-panels"},
         {"c.ui-shadows", Gesture::Click, Moves::Stored, "ui-shadows"},
         {"c.ui-spotlight", Gesture::Click, Moves::Stored, "ui-spotlight"},
         {"c.ui-textures", Gesture::Click, Moves::Stored, "ui-textures"},
         // The engine's switch, which every instance shares through the group's stored data.
         {"c.denorm-enable", Gesture::Click, Moves::Stored, "denorm-enable"},
         // The rate buttons, "40" (the rate in use) last.
         {"c.selector-fps.button0", Gesture::Click, Moves::Stored, "frames-per-second"},
         {"c.selector-fps.button1", Gesture::Click, Moves::Stored, "frames-per-second"},
         {"c.selector-fps.button3", Gesture::Click, Moves::Stored, "frames-per-second"},
         {"c.selector-fps.button4", Gesture::Click, Moves::Stored, "frames-per-second"},
         {"c.selector-fps.button2", Gesture::Click, Moves::Stored, "frames-per-second"},
         {"c.ui-scale-selector2.button", Gesture::PickRows, Moves::Stored, "ui-scale"},
         {"c.color-scheme.selector", Gesture::PickRows, Moves::Stored, "uicolor-palette"},
         {"c.color-scheme.save", Gesture::Click, Moves::Chooser, ""},
         {"c.color-scheme.load", Gesture::Click, Moves::Chooser, ""},
         {"c.color-scheme.edit", Gesture::Click, Moves::Window, ""},
         {"title-frame.close-button", Gesture::Click, Moves::Closes, ""},
     }},
    {"ColorEditor",
     "title-frame.settings-button>c.color-scheme.edit",
     {
         {"picker.color-selector.list", Gesture::Click, Moves::Attr, ".picker.color-frame.editbox.readout title"},
         {"picker.color-selector.list", Gesture::ClickRows, Moves::Nothing, ""},
         {"picker.grad-frame.grad", Gesture::Click, Moves::Attr, ".picker.color-frame.editbox.readout title"},
         {"picker.spec-frame.spec", Gesture::Click, Moves::Attr, ".picker.color-frame.editbox.readout title"},
         {"picker.color-frame.contrast-slider", Gesture::DragSlider, Moves::Attr,
          ".picker.color-frame.contrast-slider.ui-param shared-attribute-value"},
         {"picker.color-frame.opacity-slider", Gesture::DragSlider, Moves::Attr,
          ".picker.color-frame.opacity-slider.ui-param shared-attribute-value"},
         {"schemes.selector", Gesture::PickRows, Moves::Stored, "uicolor-palette"},
         // "UI Color Presets": a scheme stored, the colours edited and stored again; each stored
         // scheme then brought back by a double click, and, after a deletion, by Activate.
         {"schemes.presets", Gesture::Click, Moves::Nothing, "", Flow::Enters},
         {"c.presets.buttons.add", Gesture::Click, Moves::Stored, "uicolor-presets-user"},
         {"return", Gesture::Key, Moves::Nothing, ""},
         {"title-frame.close-button", Gesture::Click, Moves::Closes, "", Flow::Leaves},
         {"picker.grad-frame.grad", Gesture::Click, Moves::Stored, "uicolor-palette"},
         {"schemes.presets", Gesture::Click, Moves::Nothing, "", Flow::Enters},
         {"c.presets.buttons.add", Gesture::Click, Moves::Stored, "uicolor-presets-user"},
         {"return", Gesture::Key, Moves::Nothing, ""},
         {"c.presets.frame.list", Gesture::ClickRows, Moves::Nothing, ""},
         {"c.presets.frame.list", Gesture::DoubleClickRows, Moves::Stored, "uicolor-palette"},
         {"c.presets.buttons.delete", Gesture::Click, Moves::Nothing, "", Flow::Enters},
         {"content.buttons.confirm", Gesture::Click, Moves::Stored, "uicolor-presets-user", Flow::Leaves},
         {"c.presets.buttons.activate", Gesture::Click, Moves::Stored, "uicolor-palette"},
         {"title-frame.close-button", Gesture::Click, Moves::Closes, "", Flow::Leaves},
         {"title-frame.close-button", Gesture::Click, Moves::Closes, ""},
     }},
    {"SpectrumSettings",
     "eq-display.spectrum-settings-button",
     {
         {"content.spectrum-mode.selector", Gesture::PickRows, Moves::State, ""},
         // The last spectrum mode ("Avg+Max") shows the second curve, whose type takes input then.
         {"content.sectype-array.object0.button", Gesture::PickRows, Moves::Engine,
          "content.sectype-array.ui-param-values"},
         {"content.second-spectrum", Gesture::Click, Moves::Engine, "content.second-spectrum.ui-param-activity"},
         {"content.block-size-array.object0.button", Gesture::PickRows, Moves::Engine,
          "content.block-size-array.ui-param-values"},
         {"content.smoothing-array.object0.button", Gesture::PickRows, Moves::Engine,
          "content.smoothing-array.ui-param-values"},
         {"content.slope", Gesture::DragSlider, Moves::Engine, "content.slope.ui-param"},
         {"content.range-min", Gesture::DragSlider, Moves::Engine, "content.range-min.ui-param"},
         {"content.range-max", Gesture::DragSlider, Moves::Engine, "content.range-max.ui-param"},
         // "Spectrum Mode Presets": two modes stored (the second inserted before the first),
         // the type changed, the first replaced by it; a double click on each brings it back, and
         // after the second is deleted, Activate the first.
         {"content.presets", Gesture::Click, Moves::Nothing, "", Flow::Enters},
         {"c.presets.buttons.add", Gesture::Click, Moves::Stored, "spectrum-presets-user"},
         {"return", Gesture::Key, Moves::Nothing, ""},
         {"c.presets.buttons.add", Gesture::RightClick, Moves::Stored, "spectrum-presets-user"},
         {"return", Gesture::Key, Moves::Nothing, ""},
         {"c.presets.frame.list", Gesture::ClickRows, Moves::Nothing, ""},
         {"title-frame.close-button", Gesture::Click, Moves::Closes, "", Flow::Leaves},
         {"content.type-array.object0.button", Gesture::PickRows, Moves::Engine, "content.type-array.ui-param-values"},
         {"content.presets", Gesture::Click, Moves::Nothing, "", Flow::Enters},
         {"c.presets.frame.list", Gesture::ClickRows, Moves::Nothing, ""},
         {"c.presets.buttons.replace", Gesture::Click, Moves::Nothing, "", Flow::Enters},
         {"content.buttons.cancel", Gesture::Click, Moves::Unstored, "spectrum-presets-user", Flow::Leaves},
         {"c.presets.buttons.replace", Gesture::Click, Moves::Nothing, "", Flow::Enters},
         {"content.buttons.confirm", Gesture::Click, Moves::Stored, "spectrum-presets-user", Flow::Leaves},
         {"c.presets.frame.list", Gesture::DoubleClickRows, Moves::State, ""},
         {"c.presets.buttons.delete", Gesture::Click, Moves::Nothing, "", Flow::Enters},
         {"title-frame.close-button", Gesture::Click, Moves::Unstored, "spectrum-presets-user", Flow::Leaves},
         {"c.presets.buttons.delete", Gesture::Click, Moves::Nothing, "", Flow::Enters},
         {"content.buttons.confirm", Gesture::Click, Moves::Stored, "spectrum-presets-user", Flow::Leaves},
         {"c.presets.buttons.activate", Gesture::Click, Moves::State, ""},
         {"title-frame.close-button", Gesture::Click, Moves::Closes, "", Flow::Leaves},
         {"content.reset", Gesture::Click, Moves::Engine, "content.reset.ui-param-activity"},
         {"title-frame.close-button", Gesture::Click, Moves::Closes, ""},
     }},
    {"WhatsNew",
     "whats-new-button",
     {
         {"content.history.scroller-v.arrow-next", Gesture::Click, Moves::Attr, ".content.history offset-y"},
         {"content.history.scroller-v.arrow-prev", Gesture::Click, Moves::Attr, ".content.history offset-y"},
         {"title-frame.close-button", Gesture::Click, Moves::Closes, ""},
     }},
    // The preset manager, opened from the main window: files it cannot read; the factory presets
    // each selected, brought in by Activate and by a double click, one made the default; a bank
    // and two presets added (the second inserted), named through the on-screen keyboard, the
    // first replaced after the output gain moved (the manager closed meanwhile, so that the knob
    // takes the press); deletions cancelled, withdrawn through the title bar and confirmed.
    {"PresetManager",
     "",
     walkJoin({
         {
         {"title-frame.preset-manager-button", Gesture::Click, Moves::Nothing, "", Flow::Enters},
         {"c.banks.buttons.load", Gesture::Click, Moves::Chooser, ""},
         {"c.banks.buttons.save", Gesture::Click, Moves::Chooser, ""},
         {"c.presets.buttons.load", Gesture::Click, Moves::Chooser, ""},
         {"c.presets.buttons.save", Gesture::Click, Moves::Chooser, ""},
         // Files no reader takes: each load tells so in a message window.
         {"c.presets.buttons.load", Gesture::Click, Moves::Chooser, "damaged.cpf", Flow::Enters},
         {"content.buttons.close", Gesture::Click, Moves::Closes, "", Flow::Leaves},
         {"c.banks.buttons.load", Gesture::Click, Moves::Chooser, "damaged.cbf", Flow::Enters},
         {"title-frame.close-button", Gesture::Click, Moves::Closes, "", Flow::Leaves},
         {"c.banks.frame.list", Gesture::ClickRows, Moves::Nothing, ""},
         {"c.presets.frame.list", Gesture::ClickRows, Moves::Nothing, ""},
         // Each factory preset comes in from the quick preset menu too: here a double click on the
         // first and the last row.
         {"c.presets.buttons.activate", Gesture::Click, Moves::Program, ""},
         {"c.presets.frame.list", Gesture::DoubleClickEnds, Moves::Program, ""},
         {"c.presets.buttons.set-default", Gesture::Click, Moves::Nothing, "", Flow::Enters},
         {"content.buttons.confirm", Gesture::Click, Moves::Stored, "default-preset", Flow::Leaves},
         // A new bank's name editor opens with the on-screen keyboard; its keys type into it,
         // OK keeps the name (Tab moves along a tab group, which the name editor is in none of).
         // The first preset's keyboard is cancelled, and Return keeps its name.
         {"c.banks.buttons.add", Gesture::Click, Moves::Stored, "shared-banks", Flow::Enters},
         },
         walkKeys({"keys-1.1", "keys-1.2", "keys-1.3", "keys-1.4", "keys-1.5", "keys-1.6", "keys-1.7", "keys-1.8",
                   "keys-1.9", "keys-1.0", "keys-1.key-2d", "keys-1.key-3d", "keys-2.Q", "keys-2.W", "keys-2.E",
                   "keys-2.R", "keys-2.T", "keys-2.Y", "keys-2.U", "keys-2.I", "keys-2.O", "keys-2.P",
                   "keys-2.key-28", "keys-2.key-29", "keys-3.A", "keys-3.S", "keys-3.D", "keys-3.F", "keys-3.G",
                   "keys-3.H", "keys-3.J", "keys-3.K", "keys-3.L", "keys-3.key-3b", "keys-3.key-27", "keys-4.Z",
                   "keys-4.X", "keys-4.C", "keys-4.V", "keys-4.B", "keys-4.N", "keys-4.M", "keys-4.key-2c",
                   "keys-4.key-2e", "keys-4.key-2f", "keys-4.space"}),
         {
         {"keys-5.CAPS", Gesture::Tap, Moves::Looks, ""},
         {"keys-2.Q", Gesture::Tap, Moves::Typed, ""},
         {"keys-5.OK", Gesture::Tap, Moves::Stored, "shared-banks", Flow::Leaves},
         {"c.presets.buttons.add", Gesture::Click, Moves::Stored, "shared-banks", Flow::Enters},
         {"keys-5.Cancel", Gesture::Tap, Moves::Nothing, "", Flow::Leaves},
         {"return", Gesture::Key, Moves::Nothing, ""},
         {"c.presets.buttons.add", Gesture::RightClick, Moves::Stored, "shared-banks", Flow::Enters},
         {"keys-5.OK", Gesture::Tap, Moves::Nothing, "", Flow::Leaves},
         {"c.presets.frame.list", Gesture::ClickRows, Moves::Nothing, ""},
         {"title-frame.close-button", Gesture::Click, Moves::Closes, "", Flow::Leaves},
         {"knob-panel.outgain.knob-base", Gesture::DragUp, Moves::HostParam, "OGain"},
         {"title-frame.preset-manager-button", Gesture::Click, Moves::Nothing, "", Flow::Enters},
         {"c.presets.buttons.replace", Gesture::Click, Moves::Nothing, "", Flow::Enters},
         {"content.buttons.confirm", Gesture::Click, Moves::Stored, "shared-banks", Flow::Leaves},
         {"c.presets.buttons.delete", Gesture::Click, Moves::Nothing, "", Flow::Enters},
         {"content.buttons.cancel", Gesture::Click, Moves::Unstored, "shared-banks", Flow::Leaves},
         {"c.presets.buttons.delete", Gesture::Click, Moves::Nothing, "", Flow::Enters},
         {"title-frame.close-button", Gesture::Click, Moves::Unstored, "shared-banks", Flow::Leaves},
         {"c.presets.buttons.delete", Gesture::Click, Moves::Nothing, "", Flow::Enters},
         {"content.buttons.confirm", Gesture::Click, Moves::Stored, "shared-banks", Flow::Leaves},
         {"c.banks.buttons.delete", Gesture::Click, Moves::Nothing, "", Flow::Enters},
         {"content.buttons.confirm", Gesture::Click, Moves::Stored, "shared-banks", Flow::Leaves},
         {"title-frame.close-button", Gesture::Click, Moves::Closes, "", Flow::Leaves},
         }})},
    // The frame band's read-outs, shown once a band's point is chosen: the copy window of one
    // copies its value, that of another pastes it there; a click opens a read-out's on-screen
    // keyboard, whose keys type into it where it was clicked and whose OK enters the value (a
    // digit more, another number), Cancel leaving it.
    {"FrameBand",
     "",
     walkJoin({
         {
         // A click on the band's point chooses it and opens its filter types; a click on the
         // type in place closes them and changes nothing.
         {"eq-display.main-container.cs-container.control-surface", Gesture::FirstMark, Moves::Attr,
          ".band-frame.band-sel-switch element", Flow::Enters},
         {"", Gesture::ChosenRow, Moves::Kept, "", Flow::Leaves},
         {"band-frame.freq", Gesture::RightClick, Moves::Nothing, "", Flow::Enters},
         {"copy", Gesture::Click, Moves::Closes, "", Flow::Leaves},
         {"band-frame.bw", Gesture::RightClick, Moves::Nothing, "", Flow::Enters},
         {"paste", Gesture::Click, Moves::State, "", Flow::Leaves},
         {"band-frame.gain", Gesture::Click, Moves::Nothing, "", Flow::Enters},
         },
         walkKeys({"keys-1.7", "keys-1.8", "keys-1.9", "keys-2.4", "keys-2.5", "keys-2.6", "keys-3.1", "keys-3.2",
                   "keys-3.3", "keys-4.0", "keys-4.key-2e", "keys-4.key-2d"}),
         {
         {"keys-5.CAPS", Gesture::Tap, Moves::Looks, ""},
         {"keys-3.3", Gesture::Tap, Moves::Typed, ""},
         {"keys-5.OK", Gesture::Tap, Moves::State, "", Flow::Leaves},
         {"band-frame.bw", Gesture::Click, Moves::Nothing, "", Flow::Enters},
         {"keys-5.Cancel", Gesture::Tap, Moves::Nothing, "", Flow::Leaves},
         {"band-frame.freq", Gesture::Click, Moves::Nothing, "", Flow::Enters},
         },
         walkKeys({"keys-1.7", "keys-1.8", "keys-1.9", "keys-1.k", "keys-2.4", "keys-2.5", "keys-2.6",
                   "keys-2.key-2e", "keys-3.1", "keys-3.2", "keys-3.3", "keys-3.key-2d", "keys-4.0"}),
         {
         {"keys-5.CAPS", Gesture::Tap, Moves::Looks, ""},
         {"keys-3.2", Gesture::Tap, Moves::Typed, ""},
         {"keys-5.OK", Gesture::Tap, Moves::State, "", Flow::Leaves},
         }})},
};

INSTANTIATE_TEST_SUITE_P(Product, EditorControlWalk, ::testing::ValuesIn(WalkWindows),
                         [](const ::testing::TestParamInfo<WalkWindow>& info) { return std::string(info.param.name); });

} // namespace
} // namespace dravelhost::test
