// The product's main window and every window template on a real instance in the host: each
// window opens as a product button opens it, with its renderer's timers, a valid alignment, the
// blocker of a dialog, the deactivation timer of a popup, the hint object it names, and passed
// values shown over the template's; no name the description lacks reaches the log, every bridge
// finds its engine parameter and every editor-side parameter its bridge or shared attribute.
// Then the colour schemes: the settings window's drop-down holds the ten, and a pick recolours
// the palette.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "ProbedPopupTest.h"

#include "CAppDataLocal.h"
#include "CAppDataGlobal.h"
#include "CAudioParamCollectorSharedParam.h"
#include "FileChooser.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace dravelhost::test {
namespace {

using namespace lumo;

struct WindowTemplateCase {
    const char* tag;
    const char* params;
    bool isPopup;  // a popup list or label window: closes itself when it loses the focus
    bool isDialog; // a window that a modal child may block
    // An attribute the passed parameters set: path below the window, name, value ("" for none).
    const char* shownPath;
    const char* shownName;
    const char* shownValue;
};

const WindowTemplateCase WindowTemplateCases[] = {
    {"ui:win-error-message", "is-popup-toggle-always-create=1;title=Cabinet;title-message=No impulse here.", false, true,
     ".content.message", "title", "No impulse here."},
    {"ui:win-error-message", "is-popup-toggle-always-create=1;title=Cabinet;title-message=No impulse here.", false, true,
     "", "title", "Cabinet"},
    {"ui:win-message", "title=Loading CSV file;title-message=File open error.", false, true, ".content.message",
     "title", "File open error."},
    {"ui:win-confirm", "title=Delete bank?;title-message=Are you sure?", false, true, "", "title", "Delete bank?"},
    {"ui:win-whatsnew", "", false, true, "", "", ""},
    {"ui:win-global-settings", "", false, true, "", "", ""},
    {"ui:uicolor-editor",
     "store-name=uicolor-presets;store-name-user=uicolor-presets-user;param-registry=plugin.param-registry-uicolor",
     false, true, "", "store-name", "uicolor-presets"},
    {"ui:win-preset-manager", "", false, true, "", "", ""},
    {"ui:presets",
     "title=UI Color Presets;store-name=uicolor-presets;store-name-user=uicolor-presets-user;"
     "param-registry=plugin.param-registry-uicolor",
     false, true, "", "title", "UI Color Presets"},
    {"ui:spectrum-editor", "", false, true, "", "", ""},
    {"ui:window-app-popup-list", "popup-text-source=ui.palette.color-list;popup-text-sep=;", true, false, ".list",
     "text-source", "ui.palette.color-list"},
    {"ui:label-copy-paste", "", true, false, "", "", ""},
    {"ui:virtual-keyboard", "", false, false, "", "", ""},
    {"ui:virtual-keyboard-digital", "", false, false, "", "", ""},
    {"ui:virtual-keyboard-freq", "", false, false, "", "", ""},
};

class WindowTemplates : public ProbedPopupTest {
protected:
    WindowTemplates() : ProbedPopupTest("dravel-window-templates") { }

    // What DravelProductUnresolved lists: one line per name that does not resolve.
    std::string unresolved()
    {
        auto probe = fixtureEntry<DravelProductUnresolvedProc>(DRAVEL_PRODUCT_UNRESOLVED);
        static char text[16384];
        text[0] = 0;
        EXPECT_NE(probe, nullptr);
        if (probe == nullptr || !probe(session->instance()->editor(), text, sizeof text))
            return "<no probe>";
        return text;
    }

    // The log lines since the capture began that name something missing or a wrong colour slot
    // or alignment; the capture starts again.
    Lines windowFaults()
    {
        Lines faults;
        for (const std::string& line : complaints.finish())
            for (const char* fault : {"Color not found", "WRONG SLOT INDEX", "Target object not found",
                                      "Creating CObject", "Invalid window alignment", "Unable to find window status",
                                      "Errors in caption"})
                if (line.find(fault) != std::string::npos)
                    faults.push_back(line);
        EXPECT_TRUE(complaints.start());
        return faults;
    }


    bool runOn(const std::string& path, const char* event, const std::string& params)
    {
        auto run = fixtureEntry<DravelProductRunEventProc>(DRAVEL_PRODUCT_RUN_EVENT);
        return run != nullptr && run(session->instance()->editor(), path.c_str(), event, params.c_str());
    }
};

TEST_F(WindowTemplates, TheMainWindowsBridgesAndParametersAllResolve)
{
    session->advanceFrames(8);
    EXPECT_EQ(unresolved(), "");
    EXPECT_EQ(windowFaults(), Lines());
    // The probe does see a bridge: the output gain's is bound to its engine parameter.
    std::string value;
    EXPECT_TRUE(probeAttr("ui.outgain-bridge", "param", value));
}

TEST_F(WindowTemplates, EveryWindowOpensWithItsPartsAndShowsWhatItWasPassed)
{
    const std::set<std::string> alignments{"bottom", "bottom-center", "bottom-local-center", "center",
                                           "center-overlay", "left", "right", "cursor"};
    for (const WindowTemplateCase& entry : WindowTemplateCases) {
        SCOPED_TRACE(entry.tag);
        std::string popup;
        ASSERT_NO_FATAL_FAILURE(
            openPopup(entry.tag, entry.params, ".window-renderer.render-timer", "order-asc", popup));
        EXPECT_EQ(attr(popup + ".window-renderer.render-timer", "order-asc"), "1000");
        EXPECT_NE(attr(popup + ".window-renderer.update-actual-pos-timer", "interval"), "<missing>");
        EXPECT_EQ(alignments.count(attr(popup, "window-alignment")), 1u) << attr(popup, "window-alignment");
        EXPECT_EQ(attr(popup + ".window-renderer.deactivate-timer", "fps") != "<missing>", entry.isPopup);
        if (entry.isDialog) {
            EXPECT_EQ(attr(popup + ".window-blocker", "color"), "WindowBlocker");
            const std::string status = attr(popup, "window-status-path");
            EXPECT_EQ(attr(popup + "." + status, "placement"), "overlay") << status;
        }
        if (*entry.shownName != 0) {
            EXPECT_EQ(attr(popup + entry.shownPath, entry.shownName), entry.shownValue);
        }

        // The pointer crosses the window, so its views set and clear their hints.
        for (double y : {10.0, 40.0, 80.0})
            run({"move " + at(30, y), "frames 2"});
        session->advanceFrames(4);
        EXPECT_EQ(unresolved(), "");
        EXPECT_EQ(windowFaults(), Lines());
        EXPECT_TRUE(runOn(popup, "close-window", ""));
        session->advanceFrames(4);
        run({"move " + restPoint(), "frames 2"});
    }
}

// The settings window's colour-scheme drop-down holds the ten schemes; each pick makes that
// scheme the engine's and recolours the editor's palette; an eleventh row does not exist.
TEST_F(WindowTemplates, TheColourSchemeDropDownHoldsTheTenSchemes)
{
    std::string popup;
    ASSERT_NO_FATAL_FAILURE(openPopup("ui:win-global-settings", "", ".c.color-scheme.selector", "title", popup));
    const std::string selector = popup + ".c.color-scheme.selector";
    EXPECT_EQ(attr("ui.palette.Panel", "tone"), "454545");

    const char* const names[] = {"Gray", "Blue",  "Beige", "Red",       "Green",
                                 "Brown", "White", "Cyan",  "Gray Soft", "Beige Soft"};
    std::map<std::string, std::string> panelTones;
    for (int i = 9; i >= 0; --i) {
        SCOPED_TRACE(names[i]);
        ASSERT_TRUE(runOn(selector, "popup-result", "selected-list=preset-list;selected-index=" + std::to_string(i)));
        session->advanceFrames(6);
        EXPECT_EQ(attr(selector, "title"), names[i]);
        panelTones[names[i]] = attr("ui.palette.Panel", "tone");
    }
    // "Gray" is the embedded theme; the tinted and the light schemes differ from it and from
    // each other; the soft one keeps Gray's tones and lowers the contrast.
    EXPECT_EQ(panelTones["Gray"], "454545");
    EXPECT_EQ(panelTones["Gray Soft"], "454545");
    std::set<std::string> distinct;
    for (const char* name : {"Gray", "Blue", "Beige", "Red", "Green", "Brown", "White", "Cyan"})
        distinct.insert(panelTones[name]);
    EXPECT_EQ(distinct.size(), 8u);

    ASSERT_TRUE(runOn(selector, "popup-result", "selected-list=preset-list;selected-index=8"));
    session->advanceFrames(6);
    EXPECT_EQ(std::atof(attr("ui.palette.Panel", "contrast").c_str()), 0.35);
    ASSERT_TRUE(runOn(selector, "popup-result", "selected-list=preset-list;selected-index=10"));
    session->advanceFrames(6);
    EXPECT_EQ(attr(selector, "title"), "Gray Soft");
    EXPECT_EQ(windowFaults(), Lines());
}

// The colour-scheme row's Save and Load through the scripted file chooser: a scheme saved to a
// file comes back from it after another scheme was picked.
TEST_F(WindowTemplates, AColourSchemeSavedToAFileLoadsBack)
{
    std::string popup;
    ASSERT_NO_FATAL_FAILURE(openPopup("ui:win-global-settings", "", ".c.color-scheme.selector", "title", popup));
    const std::string selector = popup + ".c.color-scheme.selector";
    ASSERT_TRUE(runOn(selector, "popup-result", "selected-list=preset-list;selected-index=1"));
    session->advanceFrames(6);
    const std::string blue = attr("ui.palette.Panel", "tone");
    ASSERT_NE(blue, "454545");

    const std::string file = (prefs / "Blue scheme.ccf").string();
    FileChooser& chooser = EditorSession::windowSystem().fileChooser();
    chooser.queueChoice(file);
    ASSERT_TRUE(runOn(selector, "save-preset", ""));
    session->advanceFrames(8);
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_GT(std::filesystem::file_size(file), 16u);
    ASSERT_FALSE(chooser.requests().empty());
    EXPECT_EQ(chooser.requests().back().mode, FileChooserMode::Save);
    EXPECT_EQ(chooser.requests().back().allowedExtensions, std::vector<std::string>{"ccf"});

    ASSERT_TRUE(runOn(selector, "popup-result", "selected-list=preset-list;selected-index=3"));
    session->advanceFrames(6);
    ASSERT_NE(attr("ui.palette.Panel", "tone"), blue);
    chooser.queueChoice(file);
    ASSERT_TRUE(runOn(selector, "load-preset", ""));
    session->advanceFrames(8);
    EXPECT_EQ(attr("ui.palette.Panel", "tone"), blue);
    EXPECT_EQ(attr(selector, "title"), "Blue");
    EXPECT_EQ(windowFaults(), Lines());
}

// A virtual keyboard opened by a text field, as the field opens it: its keys reach the field that
// opened it, which switches the keyboard's caps key on and off.
TEST_F(WindowTemplates, AVirtualKeyboardsCapsKeyReachesTheFieldThatOpenedIt)
{
    const std::string field = "ui.main-window.band-frame.freq";
    const lumo::WindowSystem& system = EditorSession::windowSystem();
    for (const char* tag : {"ui:virtual-keyboard", "ui:virtual-keyboard-digital", "ui:virtual-keyboard-freq"}) {
        SCOPED_TRACE(tag);
        const size_t before = system.orderedWindows().size();
        ASSERT_TRUE(runOn(field, "popup-toggle",
                          std::string("popup-tag=") + tag +
                              ";is-popup-toggle-always-create=1;window-alignment=bottom-local-center"));
        session->advanceFrames(4);
        ASSERT_EQ(system.orderedWindows().size(), before + 1);
        std::string keyboard, value;
        for (int serial = 1; serial < 20 && keyboard.empty(); ++serial)
            if (probeAttr(field + ".popup-" + std::to_string(serial) + ".keys-5.CAPS", "title", value))
                keyboard = field + ".popup-" + std::to_string(serial);
        ASSERT_FALSE(keyboard.empty());
        const std::string caps = keyboard + ".keys-5.CAPS";
        // An authored "false" is not stored on a button that did not have the attribute.
        EXPECT_NE(attr(caps, "is-active"), "true");

        // The caps key is the first of the last row, below four rows of keys 24 units high.
        double left = 0, top = 0;
        frontOrigin(left, top);
        const std::string at = std::to_string(left + (4 + 24) * scale) + " " + std::to_string(top + (4 + 4 * 24 + 11) * scale);
        for (const char* expected : {"true", "false"}) {
            run({"move " + at, "frames 1", "press L " + at, "release L " + at, "frames 4"});
            EXPECT_EQ(attr(caps, "is-active"), expected);
        }
        EXPECT_TRUE(runOn(keyboard, "close-window", ""));
        session->advanceFrames(4);
        EXPECT_EQ(system.orderedWindows().size(), before);
    }
    EXPECT_EQ(windowFaults(), Lines());
}

// The label copy window opened by a text field: its Copy and Paste buttons run on the field that
// opened it and close the window.
TEST_F(WindowTemplates, TheLabelCopyWindowsButtonsRunOnItsOpenerAndCloseIt)
{
    const std::string field = "ui.main-window.band-frame.freq";
    const lumo::WindowSystem& system = EditorSession::windowSystem();
    const struct {
        const char* button;
        double top; // of the button's middle, in units below the window's top
    } buttons[] = {{"copy", 4 + 11}, {"paste", 4 + 24 + 11}};
    for (const auto& entry : buttons) {
        SCOPED_TRACE(entry.button);
        const size_t before = system.orderedWindows().size();
        ASSERT_TRUE(runOn(field, "popup-toggle", "popup-tag=ui:label-copy-paste;is-popup-toggle-always-create=1"));
        session->advanceFrames(4);
        ASSERT_EQ(system.orderedWindows().size(), before + 1);
        double left = 0, top = 0;
        frontOrigin(left, top);
        const std::string at = std::to_string(left + 44 * scale) + " " + std::to_string(top + entry.top * scale);
        run({"move " + at, "frames 1", "press L " + at, "release L " + at, "frames 4"});
        EXPECT_EQ(system.orderedWindows().size(), before);
        run({"move " + restPoint(), "frames 2"});
    }
    EXPECT_EQ(windowFaults(), Lines());
}

// The spectrum editor's four arrays set the analyser's parameters through their bridges: a pick in
// an array's drop-down reaches the engine and comes back to the bridge.
TEST_F(WindowTemplates, TheSpectrumEditorsArraysSetTheAnalysersParameters)
{
    std::string popup;
    ASSERT_NO_FATAL_FAILURE(openPopup("ui:spectrum-editor", "", ".content.type-array", "object-tag", popup));
    auto param = fixtureEntry<DravelProductParamProc>(DRAVEL_PRODUCT_PARAM);
    ASSERT_NE(param, nullptr);
    const struct {
        const char* array;
        int pick; // the row picked in the drop-down
        double before; // normalised defaults: "RT Avg" of 5, "RT Max" of 5, "2048" of 11, "Off" of 14
        double after;
    } cases[] = {
        {"type-array", 2, 0.0, 2.0 / 4.0},                // "Avg"
        {"sectype-array", 4, 3.0 / 4.0, 1.0},             // "RT Sigma"
        {"block-size-array", 7, 5.0 / 10.0, 7.0 / 10.0},  // "8192"
        {"smoothing-array", 4, 0.0, 4.0 / 13.0},          // "1/3 oct"
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.array);
        const std::string array = popup + ".content." + entry.array;
        DravelProductParamState state;
        ASSERT_TRUE(param(session->instance()->editor(), (array + ".ui-param-values").c_str(), &state));
        ASSERT_EQ(state.found, 1);
        EXPECT_NEAR(state.bridge, entry.before, 1e-9);
        ASSERT_TRUE(runOn(array, "popup-result", "index=" + std::to_string(entry.pick)));
        session->advanceFrames(6);
        ASSERT_TRUE(param(session->instance()->editor(), (array + ".ui-param-values").c_str(), &state));
        EXPECT_NEAR(state.bridge, entry.after, 1e-9);
    }

    // The mode drop-down: "High Res" analyses blocks of 16384, and its name becomes the title.
    const std::string selector = popup + ".content.spectrum-mode.selector";
    ASSERT_TRUE(runOn(selector, "popup-result", "selected-list=preset-list;selected-index=3"));
    session->advanceFrames(6);
    EXPECT_EQ(attr(selector, "title"), "High Res");
    DravelProductParamState state;
    ASSERT_TRUE(param(session->instance()->editor(), (popup + ".content.block-size-array.ui-param-values").c_str(), &state));
    EXPECT_NEAR(state.bridge, 8.0 / 10.0, 1e-9);
    EXPECT_EQ(windowFaults(), Lines());
}

// A damaged stored theme (the user's colours, cut inside its second record) opens the editor in
// the authored colours: the record read before the damage is not applied either, and the
// damage is reported.
class WindowTemplatesDamagedTheme : public WindowTemplates {
protected:
    // As ProductControlsTest::SetUp, with the damaged theme stored once the preference folders
    // are the test's own and before the editor opens.
    void SetUp() override
    {
        AppDataGlobal.reset();
        AppDataLocal.reset();
        ProductEditorTest::SetUp();
        if (HasFatalFailure())
            return;
        // Version 1, a whole "Panel" record in red, then "Text" cut after its brightness.
        std::string form("\x01\x00\x00\x00\x05\x00\x00\x00Panel", 13);
        const double numbers[] = {0.0, 0.5, 1.0};
        form.append(reinterpret_cast<const char*>(numbers), sizeof numbers);
        const int tones[] = {0xFF0000, -1, -1};
        form.append(reinterpret_cast<const char*>(tones), sizeof tones);
        form.append(std::string("\x04\x00\x00\x00Text", 8));
        form.append(reinterpret_cast<const char*>(numbers), sizeof(double));
        CAppData::CByteBuffer bytes;
        bytes.allocinit(static_cast<int>(form.size()));
        std::memcpy(bytes.getPtr(), form.data(), form.size());
        AppDataLocal.setData(CString("uicolor-palette"), bytes, nullptr, CAudioParamCollector::CSharedParam::RawDataTag);
        ASSERT_TRUE(complaints.start());
        ASSERT_TRUE(openSession()) << session->error();
        session->advanceFrames(4);
    }
    void TearDown() override
    {
        WindowTemplates::TearDown();
        AppDataGlobal.reset();
        AppDataLocal.reset();
    }
};

TEST_F(WindowTemplatesDamagedTheme, OpensInTheAuthoredColours)
{
    session->advanceFrames(4);
    EXPECT_EQ(attr("ui.palette.Panel", "tone"), "454545");
    EXPECT_EQ(attr("ui.palette.Text", "tone"), "E6E6E6");
    bool reported = false;
    for (const std::string& line : complaints.finish())
        reported = reported || line.find("ui.palette") != std::string::npos;
    EXPECT_TRUE(complaints.start());
    EXPECT_TRUE(reported);
}

} // namespace
} // namespace dravelhost::test
