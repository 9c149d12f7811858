#pragma once
// A view for the window-system tests: it records every draw and every event it gets, under its
// name, into a log that several views may share, and fills what it draws with its colour.
#include "NativeView.h"

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace lumo::testsupport {

struct ViewLogEntry {
    std::string view;
    std::string what; // "draw", "press", "release", "drag", "move", "enter", "exit", "wheel", "key"
    NativeMouseEvent mouse;
    NativeKeyEvent key;
    NativeRect rect; // draw: the rectangle asked for
};

using ViewLog = std::vector<ViewLogEntry>;

class RecordingView : public NativeView {
public:
    RecordingView(std::string name, const NativeRect& frame, std::shared_ptr<ViewLog> log, std::uint8_t shade = 0)
        : NativeView(frame), name_(std::move(name)), log_(std::move(log)), shade_(shade)
    {
    }

    bool takesFocus = false;
    bool takesMouse = true; // false: mouse events go on to the superview
    bool takesKeys = true;  // false: keys go on to the superview

    bool acceptsFocus() const override { return takesFocus; }

    // Fills the rectangle (upward) with (shade, row, column, 0xEE) so that pictures show where
    // each pixel came from.
    void draw(const NativeRect& rect) override
    {
        log_->push_back({name_, "draw", {}, {}, rect});
        const int h = surface().height();
        const int x0 = toPixels(rect.x), x1 = toPixels(rect.maxX());
        const int y0 = h - toPixels(rect.maxY()), y1 = h - toPixels(rect.y);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                std::uint8_t* p = surface().pixels() + (static_cast<size_t>(y) * surface().width() + x) * 4;
                p[0] = shade_, p[1] = static_cast<std::uint8_t>(y), p[2] = static_cast<std::uint8_t>(x), p[3] = 0xEE;
            }
    }

    void onPress(const NativeMouseEvent& e) override { mouse("press", e); }
    void onRelease(const NativeMouseEvent& e) override { mouse("release", e); }
    void onDrag(const NativeMouseEvent& e) override { mouse("drag", e); }
    void onMove(const NativeMouseEvent& e) override { mouse("move", e); }
    void onEnter(const NativeMouseEvent& e) override { mouse("enter", e); }
    void onExit(const NativeMouseEvent& e) override { mouse("exit", e); }
    void onWheel(const NativeMouseEvent& e) override { mouse("wheel", e); }
    void onKey(const NativeKeyEvent& e) override
    {
        if (!takesKeys) {
            passKeyOn(e);
            return;
        }
        ViewLogEntry entry{name_, "key", {}, e, {}};
        log_->push_back(entry);
    }

    const std::string& name() const { return name_; }

private:
    void mouse(const char* what, const NativeMouseEvent& e)
    {
        if (!takesMouse) {
            passMouseOn(e);
            return;
        }
        log_->push_back({name_, what, e, {}, {}});
    }

    std::string name_;
    std::shared_ptr<ViewLog> log_;
    std::uint8_t shade_;
};

// "view:what" for each entry, joined by blanks: compact to compare.
inline std::string summary(const ViewLog& log)
{
    std::ostringstream out;
    for (size_t i = 0; i < log.size(); ++i)
        out << (i ? " " : "") << log[i].view << ':' << log[i].what;
    return out.str();
}

} // namespace lumo::testsupport
