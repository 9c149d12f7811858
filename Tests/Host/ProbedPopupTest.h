// The product editor in the probed bundle, with a window that a test opens as a product button
// would (a "popup-toggle" on the main window) and then drives with injected input: where the
// window stands and which popup name it got, and the attributes of the editor tree.
#pragma once

// First: it names ::testing before the host's headers bring their own namespaces in.
#include "ProductControlsTest.h"
#include "bundle/BenchProbe.h"
#include "bundle/ProductProbe.h"

#include "EditorSession.h"
#include "NativeWindow.h"
#include "WindowSystem.h"

#include <string>

namespace dravelhost::test {

class ProbedPopupTest : public ProductControlsTest {
protected:
    explicit ProbedPopupTest(const char* prefsName) : ProductControlsTest(prefsName, DRAVEL_TEST_PRODUCT_PROBE_BUNDLE) { }

    // The editor opened again, in a session of its own, at the UI scale stored first ("1.5").
    void reopenAt(const char* uiScale)
    {
        session->close();
        session.reset();
        auto store = fixtureEntry<DravelBenchStoreScaleProc>(DRAVEL_BENCH_STORE_SCALE);
        ASSERT_TRUE(store != nullptr && store(uiScale));
        ASSERT_TRUE(openSession()) << session->error();
        lumo::HostPoint size;
        ASSERT_EQ(session->instance()->editor()->GetViewSize(&size), lumo::HostResults::Ok);
        scale = size.horizontal / 480.0;
        session->advanceFrames(4);
    }

    // The attribute's text; false when the object or the attribute is missing.
    bool probeAttr(const std::string& path, const char* name, std::string& value)
    {
        char text[256] = "";
        auto probe = fixtureEntry<DravelProductAttrProc>(DRAVEL_PRODUCT_ATTR);
        const bool found =
            probe != nullptr && probe(session->instance()->editor(), path.c_str(), name, text, sizeof text);
        value = text;
        return found;
    }
    // The attribute's text, or "<missing>", which no attribute holds, when it is missing.
    std::string attr(const std::string& path, const char* name)
    {
        std::string value;
        return probeAttr(path, name, value) ? value : "<missing>";
    }

    // Opens the window of the tag with the extra "name=value;..." parameters and finds it: the
    // popup's full name is that of the main window's first "popup-N" holding part with the
    // attribute probe; the window's top-left is taken relative to the editor's.
    void openPopup(const std::string& tag, const std::string& params, const std::string& part, const char* probe,
                   std::string& popup)
    {
        auto toggle = fixtureEntry<DravelProductRunEventProc>(DRAVEL_PRODUCT_RUN_EVENT);
        ASSERT_NE(toggle, nullptr);
        const lumo::WindowSystem& system = EditorSession::windowSystem();
        const size_t before = system.orderedWindows().size();
        const std::string all = "popup-tag=" + tag + (params.empty() ? "" : ";" + params);
        ASSERT_TRUE(toggle(session->instance()->editor(), "ui.main-window", "popup-toggle", all.c_str()));
        session->advanceFrames(4);
        ASSERT_EQ(system.orderedWindows().size(), before + 1);
        std::string value;
        for (int serial = 1; serial < 20 && popup.empty(); ++serial) {
            const std::string path = "ui.main-window.popup-" + std::to_string(serial);
            if (probeAttr(path + part, probe, value))
                popup = path;
        }
        ASSERT_FALSE(popup.empty()) << tag;
        const lumo::NativeWindow* window = system.orderedWindows().front();
        double editorLeft = 0.0, editorTop = 0.0;
        session->editorOrigin(editorLeft, editorTop);
        popupLeft = window->frame().x - editorLeft;
        popupTop = system.flipY(window->frame().y + window->frame().height) - editorTop;
    }

    // A point of the popup in units from its top-left, in the script's coordinates.
    std::string at(double x, double y) const
    {
        return std::to_string(popupLeft + x * scale) + " " + std::to_string(popupTop + y * scale);
    }

    double popupLeft = 0.0, popupTop = 0.0;
};

} // namespace dravelhost::test
