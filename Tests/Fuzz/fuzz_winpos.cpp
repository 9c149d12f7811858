// Reads a stored window position as restoring does, at a UI scale taken from the input (zero,
// negative, infinite and NaN included), for a window of a size from the input, with and
// without a parent window, on a desktop of two screens. Restoring either leaves the window
// where it was or puts it, in whole points, inside the visible frame of a screen (against its
// left or top edge when the window is larger).
#include "CWindowRenderer.h"
#include "WindowSystem.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

using namespace lumo;

namespace {

double readDouble(const std::uint8_t*& data, size_t& size)
{
    double value = 1.0;
    if (size >= sizeof value) {
        std::memcpy(&value, data, sizeof value);
        data += sizeof value;
        size -= sizeof value;
    }
    return value;
}

bool inside(const WindowSystem& system, const CPoint& p, double width, double height)
{
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || p.x != std::floor(p.x) || p.y != std::floor(p.y))
        return false;
    for (const ScreenInfo& screen : system.screens()) {
        const NativeRect& v = screen.visibleFrame;
        const double top = system.flipY(v.y + v.height);
        const bool xFits = width <= v.width ? p.x >= v.x && p.x + width <= v.x + v.width + 0.5 : p.x == std::round(v.x);
        const bool yFits = height <= v.height ? p.y >= top && p.y + height <= top + v.height + 0.5
                                              : p.y == std::round(top);
        if (xFits && yFits)
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    static WindowSystem* system = [] {
        auto* made = new WindowSystem;
        made->setScreens({ScreenInfo{{0, 0, 1920, 1080}, {0, 0, 1920, 1055}},
                          ScreenInfo{{1920, 100, 1280, 1024}, {1920, 100, 1280, 1000}}});
        return made;
    }();
    const double scale = readDouble(data, size);
    const std::uint8_t shape = size > 0 ? data[0] : 0;
    if (size > 0) {
        ++data;
        --size;
    }
    const double width = 1 + (shape & 0x0f) * 150.0;
    const double height = 1 + (shape >> 4) * 90.0;
    std::string text(reinterpret_cast<const char*>(data), size);
    const CString entry(text.c_str());
    const CPoint parent(2000.0, 300.0);
    for (const CPoint* parentOrigin : {static_cast<const CPoint*>(nullptr), &parent}) {
        CPoint out(-12345.0, -12345.0);
        if (!CWindowRenderer::resolveStoredPosition(system, entry, scale, parentOrigin, width, height, out)) {
            if (out.x != -12345.0 || out.y != -12345.0)
                __builtin_trap();
            continue;
        }
        if (!inside(*system, out, width, height))
            __builtin_trap();
    }
    return 0;
}
