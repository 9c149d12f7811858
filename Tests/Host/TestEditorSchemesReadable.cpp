// Every shipped colour scheme, picked in the settings' drop-down as a user picks it, draws its
// writing readable: each caption, read-out, list row (the selected, the hovered and the faded ones
// too), message, confirmation, name editor and status line of the main window and of the windows
// a user opens from it (the settings and their drop-down, the colour editor, "UI Color Presets",
// the preset manager, the virtual keyboard, the quick preset menu, "What's new", the spectrum
// settings), with the panels flat and shadowed as they open, and shaded without shadows. What is
// measured is what is drawn: a text's pixels are those that change when its view is drawn
// transparent, its ground what lies under it (or, for a selected or hovered row, the fill drawn
// for it), and its contrast (the ratio of relative luminances, each plus 0.05) that of its
// strokes' cores against that ground; every text must reach the palette check's minimum.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "DrawnTextFinder.h"

#include "MainWindowBoxes.h"
#include "SanitizedBuild.h"
#include "SnapshotFolder.h"
#include "ThemeReadability.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace dravelhost::test {
namespace {

using namespace lumo;

// The shipped schemes in the drop-down's order.
const char* const ShippedSchemes[] = {"Gray",  "Blue", "Beige", "Red",       "Green",
                                      "Brown", "White", "Cyan", "Gray Soft", "Beige Soft"};

// The rows of the schemes walked: every one, or under the sanitizers (several times slower) the
// grey scheme and the light one, whose writing is dark.
std::vector<size_t> walkedSchemes()
{
    if (testsupport::SanitizedBuild)
        return {0, 6};
    std::vector<size_t> rows;
    for (size_t row = 0; row < std::size(ShippedSchemes); ++row)
        rows.push_back(row);
    return rows;
}

double channelLinear(int byte)
{
    const double c = byte / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(drawnrows::Colour c)
{
    return 0.2126 * channelLinear(static_cast<int>(c >> 16 & 255))
        + 0.7152 * channelLinear(static_cast<int>(c >> 8 & 255)) + 0.0722 * channelLinear(static_cast<int>(c & 255));
}

double contrast(drawnrows::Colour a, drawnrows::Colour b)
{
    const double x = luminance(a) + 0.05, y = luminance(b) + 0.05;
    return std::max(x, y) / std::min(x, y);
}

// A pixel this far (R, G and B summed) from its ground is writing, once the text changed it.
constexpr int InkFromGround = 12;
// A text's contrast is that of its strokes' cores, where a pixel is all writing: the ratio its
// third best pixel reaches (the others are the strokes' anti-aliased edges).
constexpr size_t CorePixel = 2;

// The contrast of a text in its box: of the pixels that differ between the pictures with and
// without it and stand off their ground. The ground is what lies under the text (the picture
// without it), or, for a selected or hovered row, the fill its view draws for it (the row's most
// common colour in each pixel row). Writing in its ground's own colour changes no pixel: 1.
double measureText(const ListedText& text, const PixelSurface& shown, const PixelSurface& without)
{
    using namespace drawnrows;
    const int left = std::max(0, text.box.left), right = std::min(shown.width(), text.box.right);
    const int top = std::max(0, text.box.top), bottom = std::min(shown.height(), text.box.bottom);
    const bool filled = text.state == "selected" || text.state == "hovered";
    std::vector<double> ratios;
    for (int y = top; y < bottom; ++y) {
        const Colour fill = filled ? commonColour(shown, y, left, right) : 0;
        for (int x = left; x < right; ++x) {
            const Colour c = colourAt(shown, x, y);
            const Colour under = colourAt(without, x, y);
            const Colour ground = filled ? fill : under;
            if (c != under && distance(c, ground) > InkFromGround)
                ratios.push_back(contrast(c, ground));
        }
    }
    if (ratios.empty())
        return 1.0;
    std::sort(ratios.begin(), ratios.end(), std::greater<>());
    return ratios[std::min(CorePixel, ratios.size() - 1)];
}

class EditorSchemesReadable : public DrawnTextTest {
protected:
    EditorSchemesReadable() : DrawnTextTest("dravel-schemes-readable") { }

    // Every text the window draws, with its contrast; it lies that many places behind the front.
    std::vector<std::pair<ListedText, double>> measureWindow(const std::string& window, size_t behind)
    {
        auto set = fixtureEntry<DravelProductSetProc>(DRAVEL_PRODUCT_SET);
        EXPECT_NE(set, nullptr);
        const std::vector<ListedText> texts = listedTexts(window);
        EXPECT_FALSE(texts.empty()) << window;
        session->advanceFrames(2);
        const PixelSurface shown = windowPicture(behind);
        std::vector<std::string> views, opacities;
        for (const ListedText& t : texts) {
            if (!views.empty() && views.back() == t.path)
                continue;
            views.push_back(t.path);
            opacities.push_back(attr(t.path, "opacity"));
            set(session->instance()->editor(), t.path.c_str(), "opacity", "0");
        }
        session->advanceFrames(2);
        const PixelSurface without = windowPicture(behind);
        for (size_t i = 0; i < views.size(); ++i)
            set(session->instance()->editor(), views[i].c_str(), "opacity",
                opacities[i] == "<missing>" || opacities[i].empty() ? "1" : opacities[i].c_str());
        session->advanceFrames(2);
        std::vector<std::pair<ListedText, double>> measured;
        for (const ListedText& t : texts)
            measured.emplace_back(t, measureText(t, shown, without));
        return measured;
    }

    void expectReadable(const std::string& window, const char* what, size_t behind = 0)
    {
        SCOPED_TRACE(what);
        bool failed = false;
        for (const auto& [text, ratio] : measureWindow(window, behind)) {
            seen.insert(text.state);
            seen.insert(text.path.substr(text.path.rfind('.') + 1));
            failed = failed || ratio < themereadability::MinContrastRatio;
            EXPECT_GE(ratio, themereadability::MinContrastRatio)
                << text.path << " (" << text.state << ") in " << text.colour << " at (" << text.box.left << ", "
                << text.box.top << ")";
        }
        // The picture for people, when a text fails.
        if (failed)
            windowPicture(behind).writePng(testsupport::snapshotPath("SchemesReadable", scheme + " " + what + ".png"));
    }

    // The settings opened, the scheme of that row picked in the drop-down.
    void pickScheme(size_t row, std::string& settings)
    {
        ASSERT_NO_FATAL_FAILURE(openByChain("title-frame.settings-button", settings));
        const std::string selector = settings + ".c.color-scheme.selector";
        const size_t windows = windowCount();
        ASSERT_NO_FATAL_FAILURE(clickDrawn(selector));
        ASSERT_EQ(windowCount(), windows + 1) << "the drop-down";
        const std::vector<DrawnRow> rows = popupRows(lastWindow());
        ASSERT_EQ(rows.size(), std::size(ShippedSchemes));
        const PixelBox& box = rows[row].box;
        const std::string at = frontPoint(box.centreX(), box.centreY());
        run({"move " + at, "frames 1", "press L " + at, "release L " + at, "frames 6"});
        ASSERT_EQ(attr(selector, "title"), ShippedSchemes[row]);
    }

    // What each scheme's walk met: so that a walk that no longer reaches them fails.
    void expectSeen(const std::vector<const char*>& wanted)
    {
        for (const char* what : wanted)
            EXPECT_EQ(seen.count(what), 1u) << "no " << what << " measured";
        seen.clear();
    }

    std::string scheme;
    // The states and the view names (the last part of their paths) of the texts measured.
    std::set<std::string> seen;
};

TEST_F(EditorSchemesReadable, EveryShippedSchemeDrawsEveryTextReadable)
{
    // Hints are on: the status line shows the hint of what the pointer is over.
    ASSERT_EQ(attr("ui.main-window", "is-show-hints"), "true");
    for (const size_t row : walkedSchemes()) {
        scheme = ShippedSchemes[row];
        SCOPED_TRACE(scheme);
        std::string settings;
        ASSERT_NO_FATAL_FAILURE(pickScheme(row, settings));
        restAway();
        expectReadable(settings, "settings");
        {
            // The drop-down again: the scheme's row selected, the one below it hovered.
            const std::string selector = settings + ".c.color-scheme.selector";
            ASSERT_NO_FATAL_FAILURE(clickDrawn(selector));
            const std::string list = lastWindow();
            const std::vector<DrawnRow> rows = popupRows(list);
            ASSERT_EQ(rows.size(), std::size(ShippedSchemes));
            const PixelBox& hovered = rows[(row + 1) % rows.size()].box;
            run({"move " + frontPoint(hovered.centreX(), hovered.centreY()), "frames 2"});
            expectReadable(list, "drop-down");
            // Closed by a press on the scheme in use.
            const std::string at = frontPoint(rows[row].box.centreX(), rows[row].box.centreY());
            run({"move " + at, "frames 1", "press L " + at, "release L " + at, "frames 6"});
            ASSERT_EQ(framesUntilWindows(2), 2u);
        }
        std::string editor;
        {
            const size_t windows = windowCount();
            ASSERT_NO_FATAL_FAILURE(clickDrawn(settings + ".c.color-scheme.edit"));
            ASSERT_EQ(windowCount(), windows + 1);
            editor = lastWindow();
            // "Text" selected, the row below it hovered.
            const std::vector<DrawnRow> rows = drawnRows(editor + ".picker.color-selector.list");
            ASSERT_GT(rows.size(), 6u);
            const std::string at = frontPoint(rows[4].box.centreX(), rows[4].box.centreY());
            run({"move " + at, "frames 1", "press L " + at, "release L " + at, "frames 2",
                 "move " + frontPoint(rows[5].box.centreX(), rows[5].box.centreY()), "frames 2"});
            expectReadable(editor, "colour editor");
        }
        {
            const size_t windows = windowCount();
            ASSERT_NO_FATAL_FAILURE(clickDrawn(editor + ".schemes.presets"));
            ASSERT_EQ(windowCount(), windows + 1);
            restAway();
            expectReadable(lastWindow(), "UI Color Presets");
            ASSERT_NO_FATAL_FAILURE(clickDrawn(lastWindow() + ".title-frame.close-button"));
            ASSERT_EQ(framesUntilWindows(windows), windows);
        }
        {
            // A message: a tone of five digits typed in the colour editor's field.
            const size_t windows = windowCount();
            ASSERT_NO_FATAL_FAILURE(clickDrawn(editor + ".picker.color-frame.editbox.readout"));
            run({"key end", "key backspace", "key return", "frames 4"});
            ASSERT_EQ(framesUntilWindows(windows + 1), windows + 1);
            restAway();
            expectReadable(lastWindow(), "message");
            ASSERT_NO_FATAL_FAILURE(clickDrawn(lastWindow() + ".content.buttons.close"));
            ASSERT_EQ(framesUntilWindows(windows), windows);
        }
        ASSERT_NO_FATAL_FAILURE(clickDrawn(editor + ".title-frame.close-button"));
        ASSERT_NO_FATAL_FAILURE(clickDrawn(settings + ".title-frame.close-button"));
        ASSERT_EQ(framesUntilWindows(1), 1u);
        {
            // The main window with the pointer on the Settings button: its hint on the status line.
            const PixelBox box = drawnBox("ui.main-window.title-frame.settings-button");
            run({"move " + frontPoint(box.centreX(), box.centreY()), "wait 500"});
            expectReadable("ui.main-window", "main window");
            // Band 2 selected by a press on its marker (its read-outs on the frame in the band's
            // colour), the Pre-EQ low knob hovered (its ring of values).
            const auto units = [this](double x, double y) {
                return std::to_string(x * scale) + " " + std::to_string(y * scale);
            };
            const std::string marker = units(132, 111);
            const Box& knob = mainwindow::Knobs[0].box;
            run({"move " + marker, "frames 1", "press L " + marker, "release L " + marker, "frames 2",
                 "move " + units(knob.centreX(), knob.top + 0.45 * knob.height), "wait 500"});
            ASSERT_EQ(attr("ui.main-window.band-frame.band-sel-switch", "element"), "1");
            expectReadable("ui.main-window", "main window, band and knob");
        }
        {
            std::string manager;
            ASSERT_NO_FATAL_FAILURE(openByChain("title-frame.preset-manager-button", manager));
            expectReadable(manager, "preset manager");
            // A new bank's name editor, in its row, with the virtual keyboard beside it.
            ASSERT_NO_FATAL_FAILURE(clickDrawn(manager + ".c.banks.buttons.add"));
            ASSERT_EQ(framesUntilWindows(3), 3u);
            expectReadable(lastWindow(), "virtual keyboard");
            expectReadable(manager, "name editor", 1);
            run({"key escape", "frames 4"});
            ASSERT_EQ(framesUntilWindows(2), 2u);
            // The new bank's deletion asked to be confirmed; cancelled.
            ASSERT_NO_FATAL_FAILURE(clickDrawn(manager + ".c.banks.buttons.delete"));
            ASSERT_EQ(framesUntilWindows(3), 3u);
            restAway();
            const std::string confirmation = lastWindow();
            expectReadable(confirmation, "confirmation");
            ASSERT_NO_FATAL_FAILURE(clickDrawn(confirmation + ".content.buttons.cancel"));
            ASSERT_EQ(framesUntilWindows(2), 2u);
            ASSERT_NO_FATAL_FAILURE(clickDrawn(manager + ".title-frame.close-button"));
            ASSERT_EQ(framesUntilWindows(1), 1u);
        }
        for (const char* opener : {"whats-new-button", "eq-display.spectrum-settings-button"}) {
            std::string window;
            ASSERT_NO_FATAL_FAILURE(openByChain(opener, window));
            expectReadable(window, opener);
            ASSERT_NO_FATAL_FAILURE(clickDrawn(window + ".title-frame.close-button"));
            ASSERT_EQ(framesUntilWindows(1), 1u);
        }
        {
            std::string menu;
            ASSERT_NO_FATAL_FAILURE(openByChain("title-frame.button-popup-presets-quick", menu));
            const std::vector<ListedText> rows = listedTexts(menu);
            ASSERT_GT(rows.size(), 1u);
            run({"move " + frontPoint(rows[1].box.centreX(), rows[1].box.centreY()), "frames 2"});
            expectReadable(menu, "quick preset menu");
            // Closed by a press beside it.
            const std::string aside =
                std::to_string(mainwindow::RestX * scale) + " " + std::to_string(mainwindow::RestY * scale);
            run({"move " + aside, "frames 1", "press L " + aside, "release L " + aside, "frames 4"});
            ASSERT_EQ(framesUntilWindows(1), 1u);
        }
        // The rows in each state, the status line's hint, the band's and the knob's read-outs
        // and the name editor's field, the message.
        expectSeen({"selected", "hovered", "disabled", "hint", "freq", "readout", "message"});
    }
}

// The same with the panels shaded and drawn without shadows (the A|B letters then lie on the
// title bar): the settings and the main window.
TEST_F(EditorSchemesReadable, EveryShippedSchemeDrawsEveryTextReadableWithShadedPanelsWithoutShadows)
{
    std::string settings;
    ASSERT_NO_FATAL_FAILURE(openByChain("title-frame.settings-button", settings));
    for (const char* box : {"c.ui-flat-panels", "c.ui-shadows"}) {
        ASSERT_EQ(attr(settings + "." + box, "is-active"), "true") << box;
        ASSERT_NO_FATAL_FAILURE(clickDrawn(settings + "." + box));
        ASSERT_EQ(attr(settings + "." + box, "is-active"), "false") << box;
    }
    ASSERT_NO_FATAL_FAILURE(clickDrawn(settings + ".title-frame.close-button"));
    for (const size_t row : walkedSchemes()) {
        scheme = ShippedSchemes[row];
        SCOPED_TRACE(scheme);
        ASSERT_NO_FATAL_FAILURE(pickScheme(row, settings));
        restAway();
        expectReadable(settings, "settings, shaded");
        ASSERT_NO_FATAL_FAILURE(clickDrawn(settings + ".title-frame.close-button"));
        ASSERT_EQ(framesUntilWindows(1), 1u);
        restAway();
        expectReadable("ui.main-window", "main window, shaded");
        // The A|B letters.
        expectSeen({"a", "b"});
    }
}

} // namespace
} // namespace dravelhost::test
