// The host's window for an editor: opened on the main screen at the size the editor gives before
// it is handed the view, its content view is the native view the editor builds into, it follows
// the sizes the editor asks for with its top-left corner kept, and it closes with the editor.
#include "HostFixture.h"
#include "NativeView.h"
#include "NativeWindow.h"
#include "WindowSystem.h"

namespace dravelhost::test {
namespace {

using namespace lumo;

TEST_F(FixtureBundle, TheEditorsViewIsAHostWindowOnTheMainScreen)
{
    auto instance = makeInstance(2);
    ASSERT_TRUE(instance->openEditor()) << instance->error();
    const std::shared_ptr<NativeWindow>& window = instance->view().window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    WindowSystem& system = RecordingViewContainer::windowSystem();
    EXPECT_EQ(window->system(), &system);
    // The fixture's editor asked for 320 × 200 and then, through the instance, for twice that:
    // the window's top-left corner stays at the main screen's.
    const double top = system.mainScreen().frame.height;
    EXPECT_EQ(window->frame(), (NativeRect{0.0, top - 400.0, 640.0, 400.0}));
    EXPECT_EQ(window->contentView()->frame().width, 640.0);
    EXPECT_EQ(instance->view().nativeView(), static_cast<void*>(window->contentView().get()));

    NativeWindow* shown = window.get();
    instance->closeEditor();
    EXPECT_EQ(instance->view().window(), nullptr);
    EXPECT_EQ(system.orderIndex(shown), WindowSystem::NotFound);

    // A size that is no positive number opens no window; the handle stays opaque.
    RecordingViewContainer container(log);
    EXPECT_FALSE(container.openWindow(HostPoint{0.0f, 10.0f}));
    EXPECT_EQ(container.window(), nullptr);
    EXPECT_NE(container.nativeView(), nullptr);
}

} // namespace
} // namespace dravelhost::test
