// The product's editor object opened by a host: embedded in the host's view at the size it
// gives, drawn by the host's main loop, seen as a picture, and closed without a trace.
#include "HostFixture.h"
#include "LogCapture.h"
#include "NativeView.h"
#include "NativeWindow.h"
#include "PngWriter.h"
#include "SnapshotFolder.h"
#include "ViewSnapshot.h"
#include "WindowSystem.h"

#include <algorithm>

namespace dravelhost::test {
namespace {

using namespace lumo;

TEST_F(WrapperBundle, TheEditorOpensEmbeddedInTheHostsViewAndClosesWithoutATrace)
{
    auto instance = makeInstance(2);
    const size_t idleTimers = loop.timerCount();
    ASSERT_TRUE(instance->openEditor()) << instance->error();
    HostPoint size;
    ASSERT_EQ(instance->editor()->GetViewSize(&size), HostResults::Ok);
    EXPECT_EQ(size.horizontal, 480.0f);
    EXPECT_EQ(size.vertical, 646.0f);

    // The host window took that size; the editor's content view fills it from its corner.
    const std::shared_ptr<NativeWindow> window = instance->view().window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->frame().width, 480.0);
    EXPECT_EQ(window->frame().height, 646.0);
    NativeView* hostView = instance->view().hostView();
    ASSERT_NE(hostView, nullptr);
    ASSERT_EQ(hostView->subviews().size(), 1u);
    const std::shared_ptr<NativeView> content = hostView->subviews().front();
    EXPECT_EQ(content->frame(), (NativeRect{0.0, 0.0, 480.0, 646.0}));
    const DravelFixtureEditorState opened = probeEditor(*instance);
    EXPECT_EQ(opened.hasWindowRenderer, 1);
    EXPECT_EQ(opened.isEmbedded, 1);
    // The embedded view is no window of the editor's own.
    EXPECT_EQ(RecordingViewContainer::windowSystem().windows().size(), 1u);

    // The host paints its window after the first render pass, and again after render ticks on
    // its loop. A marker left in the surface shows what the second paint did not reach.
    LogCapture paintLog;
    ASSERT_TRUE(paintLog.start());
    RecordingViewContainer::windowSystem().displayAll();
    const std::vector<std::string> painted = paintLog.finish();
    // Each rectangle painted before the second render pass says so.
    ASSERT_FALSE(painted.empty());
    for (const std::string& line : painted)
        EXPECT_EQ(line.rfind("First paint on: ", 0), 0u) << line;
    advanceFrame(2);
    PixelSurface& surface = content->surface();
    ASSERT_EQ(surface.width(), 480);
    ASSERT_EQ(surface.height(), 646);
    // The marker is a colour no view of the grey editor draws: a grey of 5A may well be painted.
    const std::uint8_t marker[3] = {0x5A, 0x01, 0xA5};
    for (std::uint8_t* p = surface.pixels(); p < surface.pixels() + surface.stride() * surface.height(); p += 4)
        std::copy(marker, marker + 3, p);
    content->invalidateAll();
    RecordingViewContainer::windowSystem().displayAll();
    int unpainted = 0;
    for (int y = 0; y < surface.height(); ++y)
        for (int x = 0; x < surface.width(); ++x)
            unpainted += std::equal(marker, marker + 3, surface.pixelAt(x, y));
    EXPECT_EQ(unpainted, 0);

    const std::string path = testsupport::snapshotPath("EditorInHost", "main-window.png");
    std::string error;
    ASSERT_TRUE(writeViewSnapshot(*hostView, path, &error)) << error;
    PngImage image;
    ASSERT_TRUE(readPng(path, image, &error)) << error;
    ASSERT_EQ(image.width, 480);
    ASSERT_EQ(image.height, 646);
    ASSERT_EQ(image.format, PngPixels::Rgb);
    int differing = 0;
    for (int y = 0; y < 646; ++y)
        for (int x = 0; x < 480; ++x) {
            const std::uint8_t* want = surface.pixelAt(x, y);
            const std::uint8_t* got = image.pixels.data() + (static_cast<size_t>(y) * 480 + x) * 3;
            if (got[0] != want[0] || got[1] != want[1] || got[2] != want[2])
                if (differing++ == 0)
                    ADD_FAILURE() << "first differing pixel at " << x << ", " << y;
        }
    EXPECT_EQ(differing, 0);

    const std::shared_ptr<NativeView> hostContent = window->contentView();
    // Closing releases the whole tree: nothing is logged, the content view leaves the host's
    // view and every timer leaves the loop.
    LogCapture capture;
    ASSERT_TRUE(capture.start());
    instance->closeEditor();
    advanceFrame();
    const std::vector<std::string> lines = capture.finish();
    EXPECT_EQ(lines, std::vector<std::string>());
    EXPECT_TRUE(hostContent->subviews().empty());
    EXPECT_EQ(content->superview(), nullptr);
    EXPECT_EQ(loop.timerCount(), idleTimers);
}

// Without its main window's renderer the editor shows nothing: the tree is let go at once, the
// host keeps an empty view and no error code, and nothing of the editor stays on the loop.
TEST_F(NoWindowBundle, AnEditorDescriptionWithoutAMainWindowIsLetGo)
{
    auto instance = makeInstance(2);
    const size_t idleTimers = loop.timerCount();
    LogCapture capture;
    ASSERT_TRUE(capture.start());
    const bool opened = instance->openEditor();
    advanceFrame();
    const std::vector<std::string> lines = capture.finish();
    ASSERT_TRUE(opened) << instance->error();
    // The description itself loaded cleanly.
    for (const std::string& line : lines)
        EXPECT_EQ(line.rfind("loadXMLData \"UserInterface.xml\" init time: ", 0), 0u) << line;
    const DravelFixtureEditorState state = probeEditor(*instance);
    EXPECT_EQ(state.hasEditorRoot, 0);
    EXPECT_EQ(state.hasWindowRenderer, 0);
    ASSERT_NE(instance->view().hostView(), nullptr);
    EXPECT_TRUE(instance->view().hostView()->subviews().empty());
    EXPECT_EQ(loop.timerCount(), idleTimers);
    instance->closeEditor();
}

} // namespace
} // namespace dravelhost::test
