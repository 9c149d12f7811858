// At every scale the settings offer, in the grey scheme and in the light one (every shipped scheme
// in the sweep run by hand), the labels a user reads are drawn whole: the level meter's scale and
// the equalizer display's rulers in the main window, every caption and row of the settings and of
// the colour editor (its colour list scrolled through to its end). A label is present when the
// pixels where it stands change as it is drawn, and whole when it is laid out inside what it may
// show in and (a caption) its strokes span the width its text takes (less the letters' side
// bearings); a ruler's label is as high as most of its ruler's (digits all are, within a row; one
// cut at the top or bottom of what it may show in is lower), and the level meter's scale and the
// equalizer's gain and spectrum rulers label both ends of their ranges.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "DrawnTextFinder.h"

#include "SanitizedBuild.h"
#include "SnapshotFolder.h"

#include "CAppDataLocal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace dravelhost::test {
namespace {

using namespace lumo;

// The scales the settings' "Scale" drop-down offers, as stored.
const char* const LabelScales[] = {"0.8", "0.9", "1.0", "1.1", "1.25", "1.5"};

// The shipped schemes in the drop-down's order.
const char* const LabelSchemes[] = {"Gray",  "Blue",  "Beige", "Red",       "Green",
                                    "Brown", "White", "Cyan",  "Gray Soft", "Beige Soft"};

// The grey scheme and the light one, whose writing is dark, at every scale; under the sanitizers
// (several times slower) the grey one at the scales where labels were lost.
std::vector<const char*> walkedScales()
{
    if (testsupport::SanitizedBuild)
        return {"0.9", "1.1", "1.25"};
    return std::vector<const char*>(std::begin(LabelScales), std::end(LabelScales));
}

std::vector<size_t> walkedSchemes()
{
    if (testsupport::SanitizedBuild)
        return {0};
    return {0, 6};
}

// The strokes of a text inside its box: the pixels that change when it is drawn.
struct Ink {
    PixelBox box;
    int count = 0;
};

Ink inkIn(const PixelBox& area, const PixelSurface& shown, const PixelSurface& without)
{
    Ink ink;
    for (int y = std::max(0, area.top); y < std::min(shown.height(), area.bottom); ++y)
        for (int x = std::max(0, area.left); x < std::min(shown.width(), area.right); ++x)
            if (std::memcmp(shown.pixelAt(x, y), without.pixelAt(x, y), 3) != 0) {
                ink.box.add(x, y);
                ++ink.count;
            }
    return ink;
}

// The run of rows of the box holding changed pixels that passes nearest its middle: from its
// first row to past its last; an empty run at the middle when there is none.
std::pair<int, int> ownRows(const PixelBox& box, const PixelSurface& shown, const PixelSurface& without)
{
    const auto inked = [&](int y) {
        if (y < std::max(0, box.top) || y >= std::min(shown.height(), box.bottom))
            return false;
        for (int x = std::max(0, box.left); x < std::min(shown.width(), box.right); ++x)
            if (std::memcmp(shown.pixelAt(x, y), without.pixelAt(x, y), 3) != 0)
                return true;
        return false;
    };
    const int middle = (box.top + box.bottom) / 2;
    int at = -1;
    for (int d = 0; d <= box.height() && at < 0; ++d)
        for (const int y : {middle - d, middle + d})
            if (at < 0 && inked(y))
                at = y;
    if (at < 0)
        return {middle, middle};
    int from = at, to = at + 1;
    while (inked(from - 1))
        --from;
    while (inked(to))
        ++to;
    return {from, to};
}

// A ruler names its labels "label", "label#1", "label#2"...
bool isRulerLabel(const ListedText& t)
{
    const size_t last = t.path.rfind('.');
    const std::string name = last == std::string::npos ? t.path : t.path.substr(last + 1);
    return t.path.find(".ruler") != std::string::npos && (name == "label" || name.rfind("label#", 0) == 0);
}

// The rulers that label both ends of their range, and the range each shows.
struct EndsLabelled {
    const char* ruler;
    const char* range;
};
const EndsLabelled LabelledRulers[] = {
    {"ui.main-window.meter-column.meters.output-panel.ruler-scale", "ui.main-window.meter-column.meter-min-max-out"},
    {"ui.main-window.eq-display.ruler-gain", "ui.main-window.eq-display.min-max-gain"},
    {"ui.main-window.eq-display.ruler-spectrum", "ui.main-window.eq-display.min-max-spectrum"},
};

class EditorLabelsAtEveryScale : public DrawnTextTest {
protected:
    EditorLabelsAtEveryScale() : DrawnTextTest("dravel-labels-every-scale") { }

    // Checks the texts of the window (that many places behind the front one) that `keep` takes:
    // each present and whole. Ruler labels are taken away by their ruler's switch, other texts by
    // their opacity, to find what each draws.
    void expectWhole(const std::string& window, size_t behind, const char* what,
                     const std::function<bool(const ListedText&)>& keep)
    {
        SCOPED_TRACE(std::string(what) + " at " + stored + " in " + scheme);
        auto set = fixtureEntry<DravelProductSetProc>(DRAVEL_PRODUCT_SET);
        ASSERT_NE(set, nullptr);
        std::vector<ListedText> texts;
        for (const ListedText& t : listedTexts(window))
            if (keep(t))
                texts.push_back(t);
        ASSERT_FALSE(texts.empty()) << "no text listed";
        session->advanceFrames(2);
        const PixelSurface shown = windowPicture(behind);
        struct Changed {
            std::string path, attribute, was;
        };
        std::vector<Changed> changed;
        std::set<std::string> seenPaths;
        for (const ListedText& t : texts) {
            if (!seenPaths.insert(t.path).second)
                continue;
            // Listed, it is shown: an opacity attribute of 0 is one its view set aside (a ruler
            // shows its labels through the view, not the attribute).
            std::string was = attr(t.path, "opacity");
            if (was == "<missing>" || was.empty() || std::atof(was.c_str()) <= 0)
                was = "1";
            changed.push_back({t.path, "opacity", was});
            set(session->instance()->editor(), t.path.c_str(), "opacity", "0");
        }
        session->advanceFrames(2);
        const PixelSurface without = windowPicture(behind);
        for (const Changed& c : changed)
            set(session->instance()->editor(), c.path.c_str(), c.attribute.c_str(), c.was.c_str());
        session->advanceFrames(2);
        bool failed = false;
        for (const ListedText& t : texts) {
            const Ink ink = inkIn(t.box, shown, without);
            const std::string where = "\"" + t.text + "\" (" + t.path + ", " + std::to_string(t.index) + ") in ("
                + std::to_string(t.box.left) + ", " + std::to_string(t.box.top) + ") - (" + std::to_string(t.box.right)
                + ", " + std::to_string(t.box.bottom) + ")";
            ++measured;
            if (ink.count == 0) {
                ADD_FAILURE() << where << " is not drawn";
                failed = true;
                continue;
            }
            // Laid out inside what it may show in: a row or a caption running past it loses letters.
            if (t.from < t.box.left - Slack || t.to > t.box.right + Slack) {
                ADD_FAILURE() << where << " is cut: laid out from " << t.from << " to " << t.to;
                failed = true;
            }
            // A caption's strokes span its text, less the first and last letters' side bearings,
            // a pixel or two each.
            const double bearings = 1.0 + 2.0 * scale;
            // (An image's own margins are no letters.)
            if (t.state == "caption" && t.text.find("[IMG=") == std::string::npos
                && ink.box.width() < t.to - t.from - bearings) {
                ADD_FAILURE() << where << " is cut: its strokes span " << ink.box.width() << " px of the "
                              << t.to - t.from << " it takes";
                failed = true;
            }
            // A ruler's labels are digits, all as high as each other (within the row round digits
            // overshoot): one whose strokes are lower than most of its ruler's is cut across. Its strokes may run a little past its box (its
            // line is taller than the box), and a neighbour's may reach into it where labels crowd:
            // its own are the run of inked rows through the middle of its box.
            if (isRulerLabel(t)) {
                const int around = static_cast<int>(std::ceil(3 * scale));
                const auto [from, to] =
                    ownRows(PixelBox{t.box.left, t.box.top - around, t.box.right, t.box.bottom + around}, shown, without);
                const int tallest = rulerDigitRows(texts, t, shown, without, around);
                // Round digits overshoot flat ones by a row.
                if (to - from < tallest - 1) {
                    ADD_FAILURE() << where << " is cut across: strokes from " << from << " to " << to << ", "
                                  << to - from << " rows where most of its ruler's labels take " << tallest;
                    failed = true;
                }
            }
        }
        if (failed)
            windowPicture(behind).writePng(
                testsupport::snapshotPath("LabelsAtEveryScale", std::string(what) + " " + stored + " " + scheme + ".png"));
    }

    // The scheme of that row picked in the drop-down of the settings open at `settings`.
    void pickScheme(const std::string& settings, size_t row)
    {
        const std::string selector = settings + ".c.color-scheme.selector";
        const size_t windows = windowCount();
        ASSERT_NO_FATAL_FAILURE(clickDrawn(selector));
        ASSERT_EQ(windowCount(), windows + 1) << "the drop-down";
        // The row where the list draws the scheme's name.
        PixelBox box;
        for (const ListedText& t : listedTexts(lastWindow()))
            if (t.index >= 0 && t.text == LabelSchemes[row])
                box = t.box;
        ASSERT_FALSE(box.empty()) << LabelSchemes[row] << " is not listed";
        const std::string at = frontPoint(box.centreX(), box.centreY());
        run({"move " + at, "frames 1", "press L " + at, "release L " + at, "frames 6"});
        ASSERT_EQ(framesUntilWindows(windows), windows);
        ASSERT_EQ(attr(selector, "title"), LabelSchemes[row]);
    }

    // The colour editor's list scrolled by the wheel over it, its rows checked on each page, until
    // its last row has shown.
    void expectColourListWhole(const std::string& editor)
    {
        const std::string list = editor + ".picker.color-selector.list";
        const PixelBox area = drawnBoxInPlace(list);
        ASSERT_FALSE(area.empty());
        const std::string over = frontPoint(area.centreX(), area.centreY());
        std::string lastShown;
        for (int page = 0; page < 12; ++page) {
            expectWhole(editor, 0, "colour list", [&](const ListedText& t) { return t.path == list; });
            std::string last;
            for (const ListedText& t : listedTexts(editor))
                if (t.path == list)
                    last = t.text;
            if (last == lastShown)
                return;
            lastShown = last;
            run({"move " + over, "wheel -1 " + over, "wheel -1 " + over, "wheel -1 " + over, "frames 2"});
        }
        ADD_FAILURE() << "the colour list never reached its end";
    }

    // The height most labels of t's ruler take in rows (the median of their runs of strokes).
    static int rulerDigitRows(const std::vector<ListedText>& texts, const ListedText& t, const PixelSurface& shown,
                              const PixelSurface& without, int around)
    {
        const std::string ruler = t.path.substr(0, t.path.rfind('.'));
        std::vector<int> heights;
        for (const ListedText& other : texts)
            if (isRulerLabel(other) && other.path.substr(0, other.path.rfind('.')) == ruler) {
                const PixelBox box{other.box.left, other.box.top - around, other.box.right, other.box.bottom + around};
                const auto [from, to] = ownRows(box, shown, without);
                heights.push_back(to - from);
            }
        std::sort(heights.begin(), heights.end());
        return heights.empty() ? 0 : heights[heights.size() / 2];
    }

    // Both ends of every labelled ruler's range are among its labels shown (the check above then
    // found them drawn whole).
    void expectRangeEndsLabelled()
    {
        SCOPED_TRACE("rulers' ends at " + stored + " in " + scheme);
        const std::vector<ListedText> texts = listedTexts("ui.main-window");
        for (const EndsLabelled& r : LabelledRulers) {
            for (const char* end : {"min", "max"}) {
                const std::string value = attr(r.range, end);
                ASSERT_NE(value, "<missing>") << r.range;
                char title[32];
                std::snprintf(title, sizeof title, "%.0f", std::atof(value.c_str()));
                const bool shown = std::any_of(texts.begin(), texts.end(), [&](const ListedText& t) {
                    return isRulerLabel(t) && t.path.rfind(std::string(r.ruler) + ".", 0) == 0 && t.text == title;
                });
                EXPECT_TRUE(shown) << r.ruler << " does not show its " << end << " \"" << title << "\"";
            }
        }
    }

    // The walk: the editor opened at each scale, each scheme picked in the settings, every window
    // checked.
    void walk(const std::vector<const char*>& scales, const std::vector<size_t>& schemes);

    // Half a pixel of rounding on each end of a laid-out text.
    static constexpr double Slack = 0.5;

    std::string stored, scheme;
    size_t measured = 0;
};

void EditorLabelsAtEveryScale::walk(const std::vector<const char*>& scales, const std::vector<size_t>& schemes)
{
    for (const char* at : scales) {
        stored = at;
        ASSERT_NO_FATAL_FAILURE(reopenAt(at));
        for (const size_t row : schemes) {
            scheme = LabelSchemes[row];
            std::string settings;
            ASSERT_NO_FATAL_FAILURE(openByChain("title-frame.settings-button", settings));
            ASSERT_NO_FATAL_FAILURE(pickScheme(settings, row));
            restAway();
            expectWhole(settings, 0, "settings", [](const ListedText&) { return true; });

            const size_t windows = windowCount();
            ASSERT_NO_FATAL_FAILURE(clickDrawn(settings + ".c.color-scheme.edit"));
            ASSERT_EQ(windowCount(), windows + 1);
            const std::string editor = lastWindow();
            restAway();
            const std::string list = editor + ".picker.color-selector.list";
            expectWhole(editor, 0, "colour editor", [&](const ListedText& t) { return t.path != list; });
            ASSERT_NO_FATAL_FAILURE(expectColourListWhole(editor));

            ASSERT_NO_FATAL_FAILURE(clickDrawn(editor + ".title-frame.close-button"));
            ASSERT_NO_FATAL_FAILURE(clickDrawn(settings + ".title-frame.close-button"));
            ASSERT_EQ(framesUntilWindows(1), 1u);

            restAway();
            // Every text of the main window: its captions, its buttons' and its rulers' labels.
            expectWhole("ui.main-window", 0, "main window", [](const ListedText&) { return true; });
            expectRangeEndsLabelled();
        }
    }
    EXPECT_GT(measured, 100u);
}

TEST_F(EditorLabelsAtEveryScale, EveryLabelIsDrawnWholeAtEveryScaleInTheDarkAndTheLightScheme)
{
    walk(walkedScales(), walkedSchemes());
}

// A screen too small for the stored scale lowers it to the largest the settings offer at which the
// editor fits (0.625 once, where the equalizer's "Spectrum" lost its last letters and the meter's
// "-60" ran into "-inf"), or, on a screen smaller than the editor at the smallest, to that one:
// the labels are whole there as at the scale a user picks.
TEST_F(EditorLabelsAtEveryScale, AScaleLoweredToFitTheScreenIsOneOfferedAndItsLabelsAreWhole)
{
    struct Lowered {
        const char* stored;
        double screenWidth, screenHeight;
        double scale;
    };
    const Lowered cases[] = {
        {"1.0", 480, 404, 0.8}, {"1.5", 800, 600, 0.9}, {"1.5", 1366, 768, 1.1}, {"1.25", 320, 240, 0.8},
    };
    WindowSystem& system = EditorSession::windowSystem();
    const std::vector<ScreenInfo> before = system.screens();
    std::vector<Lowered> run(std::begin(cases), std::end(cases));
    // Under the sanitizers: the case that once drew at 0.625.
    if (testsupport::SanitizedBuild)
        run = {cases[0]};
    for (const Lowered& c : run) {
        SCOPED_TRACE(std::string("stored ") + c.stored + " on a screen " + std::to_string(int(c.screenWidth)) + " x " +
                     std::to_string(int(c.screenHeight)));
        const NativeRect screen{0.0, 0.0, c.screenWidth, c.screenHeight};
        system.setScreens({ScreenInfo{screen, screen}});
        walk({c.stored}, {0});
        EXPECT_DOUBLE_EQ(scale, c.scale) << "the editor opened at " << scale;
        if (HasFailure())
            break;
    }
    system.setScreens(before);
}

// A scale another program stored outside those the settings offer (below 80 %, between two, past
// 150 %) opens the editor at the nearest offered one, where every label is whole, the settings'
// scale button included; the stored text is kept until the user picks a scale.
TEST_F(EditorLabelsAtEveryScale, AStoredScaleNotOfferedOpensAtTheNearestOfferedOne)
{
    struct Nearest {
        const char* stored;
        double scale;
    };
    std::vector<Nearest> run = {{"0.5", 0.8}, {"1.2", 1.25}, {"7", 1.5}};
    if (testsupport::SanitizedBuild)
        run.resize(1);
    for (const Nearest& c : run) {
        SCOPED_TRACE(std::string("stored ") + c.stored);
        walk({c.stored}, {0});
        EXPECT_DOUBLE_EQ(scale, c.scale) << "the editor opened at " << scale;
        // Read from its file, as the editor left it.
        AppDataLocal.reset();
        EXPECT_EQ(AppDataLocal.getString(CString("ui-scale"), CString()), c.stored) << "the stored scale kept";
        if (HasFailure())
            break;
    }
}

// The same in all ten shipped schemes (about 30 s): run by hand when a scheme or a layout changes.
TEST_F(EditorLabelsAtEveryScale, DISABLED_EveryLabelIsDrawnWholeAtEveryScaleInEveryScheme)
{
    std::vector<size_t> every;
    for (size_t row = 0; row < std::size(LabelSchemes); ++row)
        every.push_back(row);
    walk(std::vector<const char*>(std::begin(LabelScales), std::end(LabelScales)), every);
}

} // namespace
} // namespace dravelhost::test
