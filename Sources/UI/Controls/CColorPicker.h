#pragma once
// The colour picker ("ui:color-picker"): edits one colour of the editor's dynamic palette in the
// HSV model. The hue comes from a vertical strip (hue 1 at its top, 0 at its bottom), saturation
// and brightness from a square field (saturation 0 to 1 left to right, brightness 1 to 0 top to
// bottom); the result is written as six lower-case hexadecimal digits into the read-out and, at
// the next tick of the update timer, into the edited colour's "tone". Two sliders edit the
// colour's contrast (shown as its complement) and opacity, also applied at the next tick.
//
// The parts are named by attributes read in initChilds: "color-fill", "color-list",
// "color-list-object" (the text view listing the palette's editable colours), "color-readout",
// "contrast-param", "grad" (field), "grad-selector" (its marker), "opacity-param", "spec"
// (strip), "spec-selector" (its marker) and "update-timer". Field and strip measure 256 units
// times the layout's UI scale; pointer positions are taken relative to the picture pressed and
// clamped to it.
//
// Selecting a list row, or a palette change from its parameter, imports the row's colour: the
// read-out shows its tone and the markers and sliders follow. Typing in the read-out writes the
// tone at once; a text that is not exactly six hexadecimal digits is not written, the read-out
// shows the colour's tone again and the user is told. Every value goes to the colour only when
// its palette's check takes the theme it makes (checkEdit). A value typed that it refuses leaves
// the colour, and so the read-outs, markers and sliders, as they were; a slider or a marker
// dragged past the last readable value stops there: the colour takes the furthest value on the
// way from its own towards the pointer that the check takes, and the slider or markers show it.
// A refusal is told once a gesture, when no button is held: the part stopped at the last readable
// step if it moved at all in the gesture, else it was kept, and the pair named is the one the step
// past the stop breaks. A picker
// whose fill, list, list view or read-out is missing skips the step that needs it: it logs the
// missing part and changes nothing, rather than write through a null reference.
//
// A tick with work holds the palette's theme store, so that a drag does not write the stored
// theme (a flushed file) on every tick: the hold is released, and the theme stored once, when
// the drag ends with nothing pending, at the first tick without work outside a drag, or when
// the picker goes.
//
// Editor thread only.
#include "CColor.h"
#include "CColorFill.h"
#include "CDynamicColor.h"
#include "CDynamicPalette.h"
#include "CPicture.h"
#include "CPoint.h"
#include "CReadOut.h"
#include "CTarget.h"
#include "CTextView.h"
#include "CUIParam.h"
#include "CUpdateTimer.h"
#include "CValueList.h"
#include "CView.h"

#include <functional>

namespace lumo {

class CColorPicker : public CView {
public:
    static constexpr const char* Tag = "ui:color-picker";
    // Field side and strip height in units, before the UI scale.
    static constexpr double FieldUnits = 256.0;
    // The field marker is centred on the point: its top-left corner sits this far before it.
    static constexpr double FieldMarkerHalf = 15.0;
    static constexpr int ChannelMax = 255;
    // Halvings of the way to the pointer when a drag is held at the last readable value.
    static constexpr int HoldSteps = 10;

    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);

    long initChilds() override;
    long onMouseMove(CAttributeMap& params) override;
    long onMousePress(CAttributeMap& params) override;
    long onMouseRelease(CAttributeMap& params) override;
    // Stores a theme change the picker still holds before the window's parts go.
    void releaseListeners() override;

    virtual long onColorReadOutChanged();
    virtual long onColorIndexUpdate();
    virtual long onContrastUpdate();
    virtual long onOpacityUpdate();
    virtual long onPaletteUpdatedFromParam();
    virtual long onUpdateTimer();

    // p relative to the field: saturation and brightness, and the field marker.
    long setGradientPos(const CPoint& p);
    // p relative to the strip (only y counts): the hue colour, the fill and the strip marker.
    long setSpectrumPos(const CPoint& p);
    // The read-out's "title" from hue, saturation and brightness.
    long updateReadoutFromGradSpec();
    // Hue, saturation, brightness and markers from the read-out's "title".
    long updateGradSpecFromReadout();
    long importValuesFromSelectedColor();

    // ---- State, read by tests ----
    double getSaturation() const { return saturation; }
    double getBrightness() const { return brightness; }
    const CColor::CColorRGB& getHueColor() const { return hueColor; }
    bool getIsColorChanged() const { return isColorChanged; }
    bool getIsContrastChanged() const { return isContrastChanged; }
    bool getIsOpacityChanged() const { return isOpacityChanged; }
    bool getIsDraggingField() const { return isDraggingGrad; }
    bool getIsDraggingStrip() const { return isDraggingSpec; }
    CDynamicColor* getEditedColor() { return editedColor.get(); }
    // The UI scale of the picker's layout area (1 without one).
    double getScale() const;

    // "%02x%02x%02x" of the colour that hue colour, saturation and brightness make.
    static CString formatTone(const CColor::CColorRGB& hue, double saturation, double brightness);
    // Exactly six hexadecimal digits, either case.
    static bool isToneText(const CString& text);

private:
    // p relative to the picture, in the picker's coordinates p; false when outside it.
    bool pointInPicture(CPicture* picture, double x, double y, CPoint& relative);
    // Moves the field's (or the strip's) marker to a pointed position; the colour follows at the
    // next tick.
    long pickAt(bool inField, const CPoint& relative);
    // Logs "target null" (with the picker's name when it has one).
    void logTargetNull() const;
    long writeTone();
    // Whether the colour may take the values; a refusal is told (once a gesture) and false.
    bool admitEdit(const CDynamicColor& color, const CDynamicPalette::CThemeRecord& values);
    // Why the check refuses the values, told to no one; empty when it takes them.
    CString refusalOf(const CDynamicColor& color, const CDynamicPalette::CThemeRecord& values) const;
    // How far (0 to 1) the way from a taken value to a refused one may go and stay taken;
    // firstRefused is the nearest point past it that is refused.
    static double furthestReadable(const std::function<bool(double)>& admits, double& firstRefused);
    // The colour holds the tone of the markers' position now.
    void holdPosition();
    // Markers, hue and the field's values to a position.
    long moveTo(double toHue, double toSaturation, double toBrightness);
    // Keeps a refusal of a change to the part ("colour", "contrast", "opacity") for the message
    // of its gesture; held when the part moved towards the pointer and stopped at the limit. A
    // typed value's refusal is told at once.
    void keepRefusal(const CString& text, const char* part, bool held = false, bool isTyped = false);
    // Tells the gesture's refusal once no mouse button is held: whether the part moved at all in
    // the gesture, and the pair that stopped its last step. evenDuringIt tells it now (the
    // editor's message queue then holds it until the button is up).
    void tellRefusalAfterGesture(bool evenDuringIt = false);
    // A tick's work: the pending tone and slider values into the colour, or the store's release.
    long applyPendingWork();
    // The edited colour's values back into the read-outs, markers and sliders.
    long showStoredColor();
    bool hasPendingWork() const { return isColorChanged || isContrastChanged || isOpacityChanged; }
    // The palette of the edited colour, null without one.
    CDynamicPalette* editedPalette();
    // Stores what this picker's ticks held back; holdingPalette is cleared.
    long releaseThemeStore();
    // A pending slider value into the edited colour's attribute (its complement when asked);
    // ended when the colour is missing and the tick ends.
    long applySlider(bool& changed, CTarget<CUIParam*>& param, const char* attribute, bool complement, bool& ended);

    CTarget<CColorFill*> colorFill;
    CTarget<CValueList*> colorList;
    CTarget<CTextView*> listView;
    CTarget<CReadOut*> readOut;
    CTarget<CUIParam*> contrastParam;
    CTarget<CPicture*> gradPicture;
    CTarget<CPicture*> gradSelector;
    double saturation = 0.0;
    double brightness = 1.0;
    bool isToneWriteGuard = false;
    bool isDraggingGrad = false;
    bool isDraggingSpec = false;
    CTarget<CUIParam*> opacityParam;
    bool isColorChanged = true;
    bool isContrastChanged = true;
    bool isOpacityChanged = true;
    CTarget<CPicture*> specPicture;
    double hue = 1.0;
    // The position whose tone the colour holds: where a drag held at the limit starts from.
    double heldHue = 1.0;
    double heldSaturation = 0.0;
    double heldBrightness = 1.0;
    CColor::CColorRGB hueColor;
    CTarget<CPicture*> specSelector;
    CTarget<CDynamicColor*> editedColor;
    CTarget<CUpdateTimer*> updateTimer;
    // Set while this picker holds its palette's theme store.
    bool isHoldingThemeStore = false;
    // The refusal of the gesture under way, told when it ends.
    bool isRefusalWaiting = false;
    bool isRefusalHeld = false;
    CString waitingRefusal;
    const char* waitingRefusalPart = "colour";
};

} // namespace lumo
