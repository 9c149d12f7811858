#include "EditorSession.h"

#include "InputInjector.h"
#include "MainLoop.h"
#include "ManualLoopClock.h"
#include "NativeModifiers.h"
#include "NativeView.h"
#include "NativeWindow.h"
#include "ScriptWords.h"
#include "ViewSnapshot.h"
#include "WindowSystem.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

namespace dravelhost {

using namespace lumo;

namespace {

// A key's characters as printable UTF-8; control and private-use characters as \uXXXX.
std::string printable(const std::u16string& characters)
{
    std::string text;
    for (size_t i = 0; i < characters.size(); ++i) {
        char32_t c = characters[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < characters.size() && characters[i + 1] >= 0xDC00 &&
            characters[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (characters[i + 1] - 0xDC00);
            ++i;
        }
        if (c < 0x20 || c == 0x7F || c == '"' || c == '\\' || (c >= 0xD800 && c < 0xF900)) {
            char escaped[12];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(c));
            text += escaped;
        } else {
            appendScriptUtf8(text, c);
        }
    }
    return text;
}

std::string modifierNames(std::uint32_t flags)
{
    std::string names;
    if ((flags & NativeModifiers::Shift) != 0)
        names += " shift";
    if ((flags & NativeModifiers::Command) != 0)
        names += " cmd";
    if ((flags & NativeModifiers::Option) != 0)
        names += " alt";
    if ((flags & NativeModifiers::Control) != 0)
        names += " ctrl";
    return names;
}

const char* levelName(WindowLevel level)
{
    switch (level) {
    case WindowLevel::Normal:
        return "normal";
    case WindowLevel::ModalPanel:
        return "modal panel";
    case WindowLevel::PopUpMenu:
        return "pop-up menu";
    }
    return "?";
}

} // namespace

EditorSession::EditorSession(CallLog& log, const RecordedEffect& effect, MainLoop& loop, ManualLoopClock* clock,
                             std::FILE* out)
    : log(log), effect(effect), loop(loop), clock(clock), out(out), periodMs(renderPeriodMs(DefaultFramesPerSecond))
{
}

EditorSession::~EditorSession()
{
    close();
}

WindowSystem& EditorSession::windowSystem()
{
    return RecordingViewContainer::windowSystem();
}

int EditorSession::renderPeriodMs(double framesPerSecond)
{
    double fps = std::isnan(framesPerSecond) ? 0.0 : framesPerSecond;
    fps = std::min(std::max(fps, 0.001), 1000.0);
    // std::round rounds halves away from zero.
    return static_cast<int>(std::round(1000.0 / fps));
}

bool EditorSession::fail(const std::string& message)
{
    lastError = message;
    return false;
}

NativeView* EditorSession::hostView() const
{
    return hosted ? hosted->view().hostView() : nullptr;
}

bool EditorSession::open(const std::vector<unsigned char>* initialState)
{
    if (hosted)
        return true;
    if (borrowed != nullptr) {
        hosted = borrowed;
    } else {
        if (effect.components.empty())
            return fail("the effect has no component");
        // The stereo component when there is one, as a host's usual insert.
        const RecordedComponent& component = effect.components[effect.components.size() > 1 ? 1 : 0];
        owned = std::make_unique<HostedInstance>(log, effect, component, 48000.0f);
        if (!owned->create()) {
            const std::string reason = owned->error();
            owned.reset();
            return fail("no instance could be made: " + reason);
        }
        hosted = owned.get();
    }
    if (initialState != nullptr && !hosted->loadState(*initialState)) {
        const std::string reason = hosted->error();
        hosted = nullptr;
        owned.reset();
        return fail("the state was refused: " + reason);
    }
    WindowSystem& system = windowSystem();
    terminationBase = system.terminationRequests();
    system.setDisplayLoop(&loop);
    system.setHostKeySink([this](const NativeKeyEvent& event) {
        // A session without output (the tests') lets the keys go unreported.
        if (out == nullptr)
            return;
        std::fprintf(out, "Key passed to the host: code %u \"%s\"%s\n", static_cast<unsigned>(event.keyCode),
                     printable(event.characters).c_str(), modifierNames(event.modifierFlags).c_str());
    });
    if (!hosted->openEditor())
        return fail(hosted->error());
    NativeView* view = hostView();
    if (view == nullptr || view->subviews().empty())
        return fail("its main window shows nothing in the host's view");
    settle();
    return true;
}

void EditorSession::close()
{
    if (!hosted)
        return;
    hosted->closeEditor();
    advanceMs(periodMs);
    WindowSystem& system = windowSystem();
    // The window system keeps the views that hold the pointer as weak references; those of the
    // editor's views were made in the bundle, whose code must still be there when the last
    // reference goes. Buttons still held are let go and the pointer is tracked afresh, as the
    // next real input would, while the bundle is loaded.
    InputInjector input(system);
    for (int button = 0; button <= PointerDevice::MaxButton; ++button)
        if (system.pointer().isButtonDown(button))
            input.release(button);
    const NativePoint at = system.pointer().location();
    input.moveTo(at.x, at.y);
    system.setHostKeySink(nullptr);
    system.setDisplayLoop(nullptr);
    hosted = nullptr;
    owned.reset();
}

void EditorSession::settle()
{
    // As an event loop does before the next input event: what the input posted runs, and what
    // that posted in turn (a click opens the file chooser in one pass, its answer comes in the
    // next), so that no step of the input's own work waits for the next input. A task that keeps
    // posting itself is left after a few passes.
    constexpr int MaxPasses = 8;
    for (int pass = 0; pass < MaxPasses && loop.pump() > 0; ++pass) {
    }
    windowSystem().displayAll();
}

void EditorSession::advanceMs(std::int64_t ms)
{
    if (clock == nullptr) {
        if (ms <= 0) {
            settle();
            return;
        }
        // Real time: the audio of the whole wait comes first, at once.
        if (timeFeed)
            timeFeed(ms);
        MainLoop::TimerId id = 0;
        loop.installTimer(static_cast<double>(ms) / 1000.0, 0.0, [this] { loop.stop(); }, id);
        loop.run();
        windowSystem().displayAll();
        return;
    }
    do {
        const std::int64_t step = std::min<std::int64_t>(ms, periodMs);
        clock->advanceMs(static_cast<std::uint64_t>(std::max<std::int64_t>(step, 0)));
        ms -= step;
        if (timeFeed && step > 0)
            timeFeed(step);
        settle();
    } while (ms > 0);
}

void EditorSession::advanceFrames(std::int64_t frames)
{
    for (std::int64_t i = 0; i < frames; ++i)
        advanceMs(periodMs);
}

void EditorSession::editorOrigin(double& x, double& y) const
{
    x = 0.0;
    y = 0.0;
    const NativeView* view = hostView();
    if (view == nullptr || hosted->view().window() == nullptr)
        return;
    const WindowSystem& system = windowSystem();
    const NativeRect frame = hosted->view().window()->frame();
    x = frame.x;
    y = system.flipY(frame.y + frame.height);
    if (!view->subviews().empty()) {
        // View frames grow upward inside their superview.
        const NativeRect editor = view->subviews().front()->frame();
        x += editor.x;
        y += view->frame().height - (editor.y + editor.height);
    }
}

bool EditorSession::run(const EditorCommand& command)
{
    using Kind = EditorCommand::Kind;
    if (!hosted)
        return fail("line " + std::to_string(command.line) + ": the editor is not open");
    WindowSystem& system = windowSystem();
    InputInjector input(system);
    double left = 0.0, top = 0.0;
    editorOrigin(left, top);
    const std::string where = "line " + std::to_string(command.line) + ": ";
    // The keys are held for this command only; commands without modifier words hold none.
    input.setModifiers(command.modifiers);
    switch (command.kind) {
    case Kind::Move:
        input.moveTo(left + command.x, top + command.y);
        break;
    case Kind::Press:
        input.moveTo(left + command.x, top + command.y);
        input.press(command.button, command.clicks);
        break;
    case Kind::Release:
        input.moveTo(left + command.x, top + command.y);
        input.release(command.button);
        break;
    case Kind::Wheel:
        input.moveTo(left + command.x, top + command.y);
        input.wheel(command.delta);
        break;
    case Kind::Key:
        input.key(command.keyCode, command.characters);
        break;
    case Kind::Wait:
        advanceMs(command.amount);
        return true;
    case Kind::Frames:
        advanceFrames(command.amount);
        return true;
    case Kind::Png:
        if (!writeEditorPng(command.path))
            return fail(where + lastError);
        return true;
    case Kind::Choose:
        system.fileChooser().queueChoice(command.path);
        return true;
    case Kind::Cancel:
        system.fileChooser().queueCancel();
        return true;
    case Kind::Await:
        return awaitFile(command.path, where);
    }
    input.setModifiers(0);
    // What the input posted runs, as an event loop would run it before the next event.
    settle();
    return true;
}

bool EditorSession::awaitFile(const std::string& path, const std::string& where)
{
    if (out != nullptr) {
        std::fprintf(out, "Awaiting %s.\n", path.c_str());
        std::fflush(out);
    }
    // Real time, not the editor's: the file comes from another program, which this one waits for
    // as a user would, doing nothing.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(EditorScript::MaxAwaitMs);
    std::error_code error;
    while (!std::filesystem::exists(path, error)) {
        if (std::chrono::steady_clock::now() >= end)
            return fail(where + "nothing came to " + path + " in " + std::to_string(EditorScript::MaxAwaitMs / 1000) +
                        " s");
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

bool EditorSession::writeEditorPng(const std::string& path)
{
    NativeView* view = hostView();
    if (view == nullptr)
        return fail("the editor is not open");
    windowSystem().displayAll();
    std::string problem;
    if (!writeViewSnapshot(*view, path, &problem))
        return fail(path + ": " + problem);
    return true;
}

bool EditorSession::writeScreenPng(const std::string& path)
{
    WindowSystem& system = windowSystem();
    system.displayAll();
    std::string problem;
    if (!writeDisplaySnapshot(system, path, &problem))
        return fail(path + ": " + problem);
    return true;
}

void EditorSession::printWindows()
{
    const WindowSystem& system = windowSystem();
    const std::vector<NativeWindow*>& windows = system.orderedWindows();
    if (out == nullptr)
        return;
    std::fprintf(out, "Open windows, front to back (%zu):\n", windows.size());
    const NativeWindow* host = hosted ? hosted->view().window().get() : nullptr;
    for (const NativeWindow* window : windows) {
        const NativeRect frame = window->frame();
        std::fprintf(out, "  %g x %g at %g, %g; level %s%s%s\n", frame.width, frame.height, frame.x,
                     system.flipY(frame.y + frame.height), levelName(window->level()),
                     window->isKey() ? "; key window" : "", window == host ? "; the host's window" : "");
    }
}

bool EditorSession::terminationRequested() const
{
    return windowSystem().terminationRequests() > terminationBase;
}

} // namespace dravelhost
