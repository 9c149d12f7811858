// The product's editor opened in the host with a manual clock and its own preference folders, for
// tests that drive it with injected pointer input and read the engine back through the host. On
// closing it fails the test for any line saying the description named something that is not there.
#pragma once

// First: it names ::testing before the host's headers bring their own namespaces in.
#include "TestAppDataFolders.h"

#include "EditorPictureBox.h"
#include "LogCapture.h"
#include "MainWindowBoxes.h"
#include "ProductEditorTest.h"
#include "NativeWindow.h"
#include "ViewSnapshot.h"
#include "WindowSystem.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace dravelhost::test {

class ProductControlsTest : public ProductEditorTest {
protected:
    using Lines = std::vector<std::string>;

    explicit ProductControlsTest(const char* prefsName, const char* bundlePath = DRAVEL_TEST_PRODUCT_BUNDLE)
        : ProductEditorTest(prefsName, bundlePath)
    {
    }

    void SetUp() override
    {
        ProductEditorTest::SetUp();
        if (HasFatalFailure())
            return;
        beforeOpening();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(complaints.start());
        ASSERT_TRUE(openSession()) << session->error();
        lumo::HostPoint size;
        ASSERT_EQ(session->instance()->editor()->GetViewSize(&size), lumo::HostResults::Ok);
        scale = size.horizontal / 480.0;
        session->advanceFrames(4);
    }
    // Runs once the preference folders exist, before the editor opens: what a test stores there
    // is what the product finds.
    virtual void beforeOpening() { }

    void TearDown() override
    {
        if (session != nullptr) {
            session->close();
            session.reset();
            Lines missing;
            for (const std::string& line : complaints.finish())
                if (namesSomethingMissing(line))
                    missing.push_back(line);
            EXPECT_EQ(missing, Lines());
        }
        ProductEditorTest::TearDown();
    }

    static bool namesSomethingMissing(const std::string& line)
    {
        for (const char* complaint : {"Color not found", "Creating CObject", "Target object not found"})
            if (line.find(complaint) != std::string::npos)
                return true;
        return false;
    }

    // Where the pointer rests between steps, as script coordinates.
    static std::string restPoint()
    {
        return std::to_string(mainwindow::RestX) + " " + std::to_string(mainwindow::RestY);
    }

    // The text typed key by key into what has the keyboard, then (unless told not to) Return.
    void typeText(const std::string& text, bool withReturn = true)
    {
        Lines lines;
        for (char c : text)
            lines.push_back(std::string("key ") + c);
        if (withReturn)
            lines.push_back("key return");
        lines.push_back("frames 4");
        run(lines);
    }

    // A left click in the middle of the box; the pointer then leaves, so no hover look stays.
    void click(const Box& box)
    {
        const std::string at = std::to_string(box.centreX()) + " " + std::to_string(box.centreY());
        run({"move " + at, "frames 1", "press L " + at, "release L " + at, "frames 4", "move " + restPoint(), "frames 2"});
    }

    // The engine's value of a host parameter, normalised.
    double normalized(const char* id)
    {
        double value = -1.0;
        EXPECT_EQ(session->instance()->parameters()->GetParameterNormalizedValue(id, &value), lumo::HostResults::Ok) << id;
        return value;
    }

    // What the host recorded since the log was last cleared is one gesture on one parameter: a
    // Touch, one value and a Release.
    void expectOneGesture(const std::string& id, const std::string& value)
    {
        EXPECT_EQ(log.linesStartingWith("Parameter.Touch"), Lines{"Parameter.Touch(" + id + ")"});
        EXPECT_EQ(log.linesStartingWith("Parameter.Release"), Lines{"Parameter.Release(" + id + ")"});
        EXPECT_EQ(log.linesStartingWith("Parameter.SetNormalizedValue"),
                  Lines{"Parameter.SetNormalizedValue(" + id + ", " + value + ")"});
    }

    lumo::PixelSurface picture() { return composeView(*session->hostView()); }

    size_t windowCount() { return EditorSession::windowSystem().orderedWindows().size(); }

    // The front window's top-left in editor points.
    void frontOrigin(double& x, double& y)
    {
        const lumo::WindowSystem& system = EditorSession::windowSystem();
        const lumo::NativeRect frame = system.orderedWindows().front()->frame();
        double ex = 0, ey = 0;
        session->editorOrigin(ex, ey);
        x = frame.x - ex;
        y = system.flipY(frame.y + frame.height) - ey;
    }

    // A left click at a point of the front window, in units from its top-left corner, and the
    // step that lets it settle.
    void clickFront(double x, double y, const std::string& settle = "frames 4")
    {
        double left = 0, top = 0;
        frontOrigin(left, top);
        const std::string at = std::to_string(left + x * scale) + " " + std::to_string(top + y * scale);
        run({"move " + at, "frames 1", "press L " + at, "release L " + at, settle});
    }

    LogCapture complaints;
    double scale = 1.0;
};

} // namespace dravelhost::test
