#pragma once
// dravel-host's editor run: an instance of the bundle's effect with its editor opened in a host
// window on the host's headless window system, driven on the main thread's loop by script
// commands, shown as PNGs. What the run sees (keys passed to the host, the open windows) is
// printed to the given stream.
//
// Time: with a manual clock (the default) time moves only when the run lets it, one render
// period at most per step, each step followed by a pump of the loop and a display pass; without
// one (real time) the loop is served for that long. Main thread only.
#include "CallLog.h"
#include "EditorScript.h"
#include "HostedInstance.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lumo {
class MainLoop;
class ManualLoopClock;
class NativeView;
class WindowSystem;
} // namespace lumo

namespace dravelhost {

class EditorSession {
public:
    // The frame rate the editor's update timers run at unless the user changed it.
    static constexpr double DefaultFramesPerSecond = 40.0;

    // The loop must be the calling thread's and the process's main loop; `clock` is the loop's
    // manual clock, or null when the loop reads the monotonic clock.
    EditorSession(CallLog& log, const RecordedEffect& effect, lumo::MainLoop& loop, lumo::ManualLoopClock* clock,
                  std::FILE* out);
    ~EditorSession();
    EditorSession(const EditorSession&) = delete;
    EditorSession& operator=(const EditorSession&) = delete;

    // The whole milliseconds of one render period at a frame rate, as the update timers round
    // them: the rate clamped to 0.001 .. 1000, 1000 / rate rounded half away from zero.
    static int renderPeriodMs(double framesPerSecond);
    void setFramesPerSecond(double framesPerSecond) { periodMs = renderPeriodMs(framesPerSecond); }
    int renderPeriod() const { return periodMs; }

    // Makes the instance (with the state bytes restored first, when given) and opens its editor
    // in a host window of the size GetViewSize gives, then lets the first frame be drawn. False
    // with error() set when the state is refused or the editor shows nothing.
    bool open(const std::vector<unsigned char>* initialState = nullptr);
    // Before open(): the editor opens on this instance instead of one of its own; it must outlive
    // the session's close().
    void useInstance(HostedInstance& instance) { borrowed = &instance; }
    // Called with each piece of time the session lets pass, after the clock moved and before the
    // loop runs what became due, so that audio fed there reaches the editor's next frame. Null
    // to stop.
    void setTimeFeed(std::function<void(std::int64_t ms)> feed) { timeFeed = std::move(feed); }
    // Closes the editor (DeleteViewContainer) and lets one period pass, so that what the closing
    // posted runs; then the instance goes.
    void close();

    // One command; false with error() set when it fails (the fault names its line).
    bool run(const EditorCommand& command);
    // Lets the time pass (manual clock: in steps of at most one period).
    void advanceMs(std::int64_t ms);
    void advanceFrames(std::int64_t frames);

    bool writeEditorPng(const std::string& path);
    bool writeScreenPng(const std::string& path);
    // The visible windows, front to back, in screen points from the main display's top-left.
    void printWindows();
    // Whether the editor asked the application to end since the session opened.
    bool terminationRequested() const;

    const std::string& error() const { return lastError; }
    HostedInstance* instance() const { return hosted; }
    // The host's view (the editor's parent), or null before open().
    lumo::NativeView* hostView() const;
    // The editor's top-left corner on the main display, top-down.
    void editorOrigin(double& x, double& y) const;
    static lumo::WindowSystem& windowSystem();

private:
    bool fail(const std::string& message);
    void settle();
    // The script's await: prints that it waits, then waits for a file at path; where names the line.
    bool awaitFile(const std::string& path, const std::string& where);

    CallLog& log;
    const RecordedEffect& effect;
    lumo::MainLoop& loop;
    lumo::ManualLoopClock* clock;
    std::FILE* out;
    int periodMs;
    int terminationBase = 0;
    std::unique_ptr<HostedInstance> owned;
    HostedInstance* borrowed = nullptr;
    HostedInstance* hosted = nullptr;
    std::function<void(std::int64_t)> timeFeed;
    std::string lastError;
};

} // namespace dravelhost
