#pragma once
// The editor's input and animation preferences ("ui:global-settings", one per editor as
// "ui.global-settings"). Its attributes are live links to shared attributes of the global
// application data, so a change made in one editor reaches every other; each setter turns its
// attribute into the field that controls read directly.
//
// The precisions are factors made from a normalised x: drag and wheel a·r^x, shift-key
// 1 / (a·r^x), computed as exp(ln a + x·ln r) with the constants below. The stored values are
// shared with other software: an x that is not finite or lies outside ±MaxPrecisionInput is
// replaced by the shared default of that setting, so that no factor becomes infinite or zero.
// Any other x is held to 0..1, the sliders' travel: a value stored past an end (older versions'
// drags could) then acts as the handle shows it, at that end. An empty or unreadable x is 0.
//
// The frame rate is published again as the attribute "fps", sanitised: a stored rate that is not
// a number, is 0 or less, or lies above MaxFramesPerSecond would stop or race every timer that
// follows it, so it becomes DefaultFramesPerSecond (logged). Every timer of the editor that
// runs at the shared rate links to this "fps", never to the stored value.
//
// UI thread only; the setters send nothing and redraw nothing beyond the links of "fps".
#include "CObject.h"

namespace lumo {

class CGlobalSettings : public CObject {
public:
    static constexpr const char* Tag = "ui:global-settings";

    // a and r of the three precisions; r as stored (0.005 / 0.2 rounds one unit below 0.025).
    static constexpr double DragPrecisionA = 0.05;
    static constexpr double DragPrecisionR = 0.02;
    static constexpr double MouseWheelPrecisionA = 0.2;
    static constexpr double MouseWheelPrecisionR = 0.024999999999999998;
    static constexpr double ShiftKeyPrecisionA = 1.5;
    static constexpr double ShiftKeyPrecisionR = 6.666666666666667;
    // The shared defaults of x, also taken for an x out of range.
    static constexpr double DefaultDragPrecision = 0.8;
    static constexpr double DefaultMouseWheelPrecision = 0.5;
    static constexpr double DefaultShiftKeyPrecision = 0.5;
    static constexpr double MaxPrecisionInput = 10.0;
    static constexpr double DefaultFramesPerSecond = 40.0;
    static constexpr double MaxFramesPerSecond = 1000.0;

    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);
    static long _attrDragPrecision(CObject* object, CAttribute& attr);
    static long _attrFramesPerSecond(CObject* object, CAttribute& attr);
    static long _attrIsMouseWheelOnLists(CObject* object, CAttribute& attr);
    static long _attrMouseWheelPrecision(CObject* object, CAttribute& attr);
    static long _attrRadialKnobMode(CObject* object, CAttribute& attr);
    static long _attrShiftKeyPrecision(CObject* object, CAttribute& attr);
    static long _attrShowKnobLabels(CObject* object, CAttribute& attr);
    static long _attrShowVirtualKeyboard(CObject* object, CAttribute& attr);
    static long _attrTabletMode(CObject* object, CAttribute& attr);

    ~CGlobalSettings() override;

    virtual long attrDragPrecision(CAttribute& attr);
    virtual long attrFramesPerSecond(CAttribute& attr);
    virtual long attrIsMouseWheelOnLists(CAttribute& attr);
    virtual long attrMouseWheelPrecision(CAttribute& attr);
    virtual long attrRadialKnobMode(CAttribute& attr);
    virtual long attrShiftKeyPrecision(CAttribute& attr);
    virtual long attrShowKnobLabels(CAttribute& attr);
    virtual long attrShowVirtualKeyboard(CAttribute& attr);
    virtual long attrTabletMode(CAttribute& attr);

    // exp(ln a + x·ln r), with x replaced by fallback when it is not finite or out of range.
    static double interpolate(double a, double r, double x, double fallback);
    // The rate a stored frame-rate text stands for: its number when that lies in
    // (0, MaxFramesPerSecond], else DefaultFramesPerSecond.
    static double sanitiseFramesPerSecond(const CString& text);

    // Read directly. Before the attributes are applied the precisions are 0 and the frame rate
    // is the shared default.
    double dragPrecision = 0.0;
    int32_t framesPerSecond = 40;
    bool isMouseWheelOnLists = false;
    bool isRadialKnobMode = false;
    bool isShowKnobLabels = true;
    bool isShowVirtualKeyboard = true;
    bool isTabletMode = false;
    double mouseWheelPrecision = 0.0;
    double shiftKeyPrecision = 0.0;
};

} // namespace lumo
