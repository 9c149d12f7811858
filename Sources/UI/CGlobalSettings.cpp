/*
 * Turns each preference attribute into a plain field that other code can read without parsing. An
 * attribute change arrives at a static thunk, which casts the object and calls the virtual setter
 * for that attribute. The three precision setters share interpolate(), and the switches are stored
 * as read, with false for a value that gives no boolean. The frame rate takes a second step:
 * besides filling its field, its setter checks the stored text and sets the result as a further
 * attribute, whose followers run before the setter returns.
 */
#include "CGlobalSettings.h"

#include "CConsole.h"
#include "ErrorCodes.h"

#include <algorithm>
#include <cmath>

LUMO_SOURCE_FILE("Sources/UI/CGlobalSettings")

namespace lumo {

CObject* CGlobalSettings::create()
{
    return new CGlobalSettings;
}

void CGlobalSettings::registerHandlers(CObjectHandlers& handlers)
{
    CObject::registerHandlers(handlers);
    handlers.regAttribute(CString("drag-precision"), &_attrDragPrecision);
    handlers.regAttribute(CString("frames-per-second"), &_attrFramesPerSecond);
    handlers.regAttribute(CString("is-mouse-wheel-on-lists"), &_attrIsMouseWheelOnLists);
    handlers.regAttribute(CString("mouse-wheel-precision"), &_attrMouseWheelPrecision);
    handlers.regAttribute(CString("radial-knob-mode"), &_attrRadialKnobMode);
    handlers.regAttribute(CString("shift-key-precision"), &_attrShiftKeyPrecision);
    handlers.regAttribute(CString("show-knob-labels"), &_attrShowKnobLabels);
    handlers.regAttribute(CString("show-virtual-keyboard"), &_attrShowVirtualKeyboard);
    handlers.regAttribute(CString("tablet-mode"), &_attrTabletMode);
}

// The thunks pass a setter's error on with their own position and no object name.
#define LUMO_SETTINGS_THUNK(thunk, setter)                                                                             \
    long CGlobalSettings::thunk(CObject* object, CAttribute& attr)                                                     \
    {                                                                                                                  \
        if (const long error = static_cast<CGlobalSettings*>(object)->setter(attr))                                    \
            return LUMO_ERROR_PASS(error, CString());                                                                  \
        return 0;                                                                                                      \
    }

// Each expansion defines one static function for the handler table. The setter is virtual, so an
// override in a subclass is reached too; the cast is unchecked and relies on the object being a
// CGlobalSettings.
LUMO_SETTINGS_THUNK(_attrDragPrecision, attrDragPrecision)
LUMO_SETTINGS_THUNK(_attrFramesPerSecond, attrFramesPerSecond)
LUMO_SETTINGS_THUNK(_attrIsMouseWheelOnLists, attrIsMouseWheelOnLists)
LUMO_SETTINGS_THUNK(_attrMouseWheelPrecision, attrMouseWheelPrecision)
LUMO_SETTINGS_THUNK(_attrRadialKnobMode, attrRadialKnobMode)
LUMO_SETTINGS_THUNK(_attrShiftKeyPrecision, attrShiftKeyPrecision)
LUMO_SETTINGS_THUNK(_attrShowKnobLabels, attrShowKnobLabels)
LUMO_SETTINGS_THUNK(_attrShowVirtualKeyboard, attrShowVirtualKeyboard)
LUMO_SETTINGS_THUNK(_attrTabletMode, attrTabletMode)

#undef LUMO_SETTINGS_THUNK

CGlobalSettings::~CGlobalSettings() = default;

// Moves geometrically from a at x = 0 to a·r at x = 1, so equal steps of x change the factor by
// equal ratios. Both a and r must be above 0, or their logarithms are not finite.
double CGlobalSettings::interpolate(double a, double r, double x, double fallback)
{
    // The stored x is shared with other software: a wild one would make the factor 0 or infinite.
    if (!std::isfinite(x) || x < -MaxPrecisionInput || x > MaxPrecisionInput)
        x = fallback;
    // This must follow the range test: 1.5 is held to 1, while 12 has already become the fallback
    // and not the upper end.
    x = std::clamp(x, 0.0, 1.0);
    return std::exp(std::log(a) + x * std::log(r));
}

long CGlobalSettings::attrDragPrecision(CAttribute& attr)
{
    // The factor falls as x rises: 0.05 at x = 0, about 0.0022 at the default 0.8, and 0.001 at x
    // = 1.
    dragPrecision = interpolate(DragPrecisionA, DragPrecisionR, attr.getDouble(0.0), DefaultDragPrecision);
    return 0;
}

double CGlobalSettings::sanitiseFramesPerSecond(const CString& text)
{
    // NAN as the default makes unreadable text fail the test below. So "25" gives 25, while "0",
    // "-5" and "1200" all give 40.
    const double fps = text.getDouble(NAN);
    return std::isfinite(fps) && fps > 0.0 && fps <= MaxFramesPerSecond ? fps : DefaultFramesPerSecond;
}

long CGlobalSettings::attrFramesPerSecond(CAttribute& attr)
{
    // The field takes the stored integer as it stands; the checked rate goes out only through
    // "fps".
    framesPerSecond = attr.getInt(0);
    const CString text = attr.getString();
    const double fps = sanitiseFramesPerSecond(text);
    // NaN differs from every number, so this also holds for unreadable text, not only for a number
    // that was replaced.
    if (fps != text.getDouble(NAN))
        CConsole::log(getFullName(), "Frame rate '%s' is no number in 0 ... 1000: the editor runs at 40 per second",
                      text.convertToASCII().getASCIIPtr());
    // Published after the field is set: the followers' handlers run inside this call.
    if (const long error = setAttribute(CString("fps"), fps, true))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CGlobalSettings::attrIsMouseWheelOnLists(CAttribute& attr)
{
    isMouseWheelOnLists = attr.getBool(false);
    return 0;
}

long CGlobalSettings::attrMouseWheelPrecision(CAttribute& attr)
{
    mouseWheelPrecision =
        interpolate(MouseWheelPrecisionA, MouseWheelPrecisionR, attr.getDouble(0.0), DefaultMouseWheelPrecision);
    return 0;
}

long CGlobalSettings::attrRadialKnobMode(CAttribute& attr)
{
    isRadialKnobMode = attr.getBool(false);
    return 0;
}

long CGlobalSettings::attrShiftKeyPrecision(CAttribute& attr)
{
    // The reciprocal turns the rising curve 1.5 to 10 into a falling factor: about 0.67 at x = 0,
    // 0.26 at 0.5 and 0.1 at x = 1.
    shiftKeyPrecision =
        1.0 / interpolate(ShiftKeyPrecisionA, ShiftKeyPrecisionR, attr.getDouble(0.0), DefaultShiftKeyPrecision);
    return 0;
}

long CGlobalSettings::attrShowKnobLabels(CAttribute& attr)
{
    isShowKnobLabels = attr.getBool(false);
    return 0;
}

long CGlobalSettings::attrShowVirtualKeyboard(CAttribute& attr)
{
    isShowVirtualKeyboard = attr.getBool(false);
    return 0;
}

long CGlobalSettings::attrTabletMode(CAttribute& attr)
{
    isTabletMode = attr.getBool(false);
    return 0;
}

} // namespace lumo
