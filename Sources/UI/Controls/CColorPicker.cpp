/*
 * Turns clicks and drags in a hue strip and a saturation and brightness field, typed hex digits
 * and two sliders into edits of the palette colour selected in a list. Mouse and slider input only
 * moves markers and raises changed flags; the timer tick then writes what is pending, while a
 * typed tone is written at once. Before each write the palette is asked about the new values, and
 * a refused drag is cut back towards the last value it admits. Selecting another colour, or a
 * change of the palette, runs the other way: the colour's values are imported into the read-out,
 * sliders and markers. The palette's store is held while edits go on and released once they stop.
 */
#include "CColorPicker.h"

#include "CColorFill.h"
#include "CConsole.h"
#include "CDynamicColor.h"
#include "CPicture.h"
#include "CReadOut.h"
#include "CTextView.h"
#include "CUIParam.h"
#include "CUpdateTimer.h"
#include "CValueList.h"
#include "CViewArea.h"
#include "CWindowSharedData.h"
#include "EventParams.h"
#include "ViewHandlers.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>

LUMO_SOURCE_FILE("Sources/UI/Controls/CColorPicker")

namespace lumo {

namespace {

// A NaN comes out as 1, because std::min keeps its first argument when the comparison fails;
// applySlider therefore tests for NaN before it clamps.
double clampUnit(double v)
{
    return std::max(0.0, std::min(1.0, v));
}

// The division by the field's 256 units, as a multiplication.
constexpr double PerUnit = 0.00390625;

// The contrast and opacity of the fill's ramp: with these, shade 255 is the colour itself.
constexpr double FillContrast = 0.5;
constexpr double FillOpacity = 1.0;
constexpr double FillBrightness = 0.0;

// The target, or false after logging its null use: a step whose part is missing is skipped, so
// that a window with a part left out still opens and the rest of the picker works.
template <class T>
bool present(CTarget<T*>& target, T*& out)
{
    out = target.operator->();
    return out != nullptr;
}

} // namespace

CObject* CColorPicker::create()
{
    return new CColorPicker;
}

void CColorPicker::registerHandlers(CObjectHandlers& handlers)
{
    CView::registerHandlers(handlers);
    using Forward = viewhandlers::Forwarders<LUMO_SOURCE_FILE_NAME>;
    using P = CColorPicker;
    // The names registered here are the ones initChilds passes to its listen calls, so a name
    // changed in one place must be changed in the other or the event no longer finds its handler.
    handlers.regEvent(CString("color-index-update"), &Forward::plain<P, &P::onColorIndexUpdate>);
    handlers.regEvent(CString("color-readout-changed"), &Forward::plain<P, &P::onColorReadOutChanged>);
    handlers.regEvent(CString("contrast-update"), &Forward::plain<P, &P::onContrastUpdate>);
    handlers.regEvent(CString("opacity-update"), &Forward::plain<P, &P::onOpacityUpdate>);
    handlers.regEvent(CString("palette-updated-from-param"), &Forward::plain<P, &P::onPaletteUpdatedFromParam>);
    handlers.regEvent(CString("update-timer"), &Forward::plain<P, &P::onUpdateTimer>);
}

// Falls back to 1 without a view area or with a scale that is not positive, since setSpectrumPos
// and setGradientPos divide by the result.
double CColorPicker::getScale() const
{
    const CViewArea* area = getViewArea();
    return area != nullptr && area->getUIScale() > 0.0 ? area->getUIScale() : 1.0;
}

long CColorPicker::initChilds()
{
    if (long error = CView::initChilds())
        return LUMO_ERROR_PASS(error, getFullName());
    // The three changed flags start raised. The import at the end of this method lowers them when
    // it gets through; if it stops early, the first tick treats tone, contrast and opacity as
    // pending.
    isToneWriteGuard = false;
    isDraggingGrad = false;
    isDraggingSpec = false;
    isColorChanged = true;
    isContrastChanged = true;
    isOpacityChanged = true;
    isHoldingThemeStore = false;

    colorFill.bindRequired(this, CString(), CString(), nullptr, CString("color-fill"));
    colorList.bindRequired(this, CString(), CString(), nullptr, CString("color-list"));
    listView.bindRequired(this, CString(), CString(), nullptr, CString("color-list-object"));
    readOut.bindRequired(this, CString(), CString(), nullptr, CString("color-readout"));
    contrastParam.bindRequired(this, CString(), CString(), nullptr, CString("contrast-param"));
    gradPicture.bindRequired(this, CString(), CString(), nullptr, CString("grad"));
    gradSelector.bindRequired(this, CString(), CString(), nullptr, CString("grad-selector"));
    opacityParam.bindRequired(this, CString(), CString(), nullptr, CString("opacity-param"));
    specPicture.bindRequired(this, CString(), CString(), nullptr, CString("spec"));
    specSelector.bindRequired(this, CString(), CString(), nullptr, CString("spec-selector"));
    updateTimer.bindRequired(this, CString(), CString(), nullptr, CString("update-timer"));

    // Both calls move bound parts, so they come after the binding. The point (0, 0) gives hue 1,
    // saturation 0 and brightness 1, the state that stays if no colour can be imported.
    if (long error = setGradientPos(CPoint(0.0, 0.0)))
        return LUMO_ERROR_PASS(error, getFullName());
    if (long error = setSpectrumPos(CPoint(0.0, 0.0)))
        return LUMO_ERROR_PASS(error, getFullName());

    listView.listen(CString("selected-paragraph-changed"), CString("color-index-update"));
    readOut.listen(CString("text-changed"), CString("color-readout-changed"));
    contrastParam.listen(CString("value-changed"), CString("contrast-update"));
    opacityParam.listen(CString("value-changed"), CString("opacity-update"));
    updateTimer.listen(CString("tick"), CString("update-timer"));

    // Loads the selected colour straight away, because the listeners above only report later
    // changes of the selection.
    if (long error = onColorIndexUpdate())
        return LUMO_ERROR_PASS(error, getFullName());
    listenObject(CString("ui.palette"), CString("palette-updated-from-param"), CString("palette-updated-from-param"));
    return 0;
}

// ---- Positions ----

long CColorPicker::setSpectrumPos(const CPoint& p)
{
    // Takes pixels relative to the strip, of which only y counts, with hue 1 at the top and 0 at
    // the bottom. At scale 2, y = 128 is 64 units, a quarter of the way down, so hue becomes 0.75.
    // A point beyond either end is clamped to that end.
    const double scale = getScale();
    hue = 1.0 - clampUnit(p.y / scale * PerUnit);
    CColor::getSpectrumColor(hue, hueColor);
    CColorFill* fill = nullptr;
    if (present(colorFill, fill)) {
        CColor::CColorRGBInt rgb;
        hueColor.convertToRGBInt(rgb);
        fill->getColor().assign(rgb.R, rgb.G, rgb.B, FillContrast, FillOpacity, FillBrightness);
        fill->redrawAll();
    }
    // The marker's top border runs from 0 at hue 0 to minus the whole strip height at hue 1, so
    // the marker is placed upwards from the bottom end.
    if (CPicture* marker = specSelector.get())
        if (CViewArea* area = marker->getViewArea())
            area->setOuterBorderTop(-FieldUnits * hue * scale);
    return 0;
}

long CColorPicker::setGradientPos(const CPoint& p)
{
    // Saturation grows to the right and brightness towards the top. At scale 1.5 the point (96,
    // 288) is (64, 192) in units, which gives saturation 0.25 and brightness 1 - 0.75 = 0.25.
    const double scale = getScale();
    saturation = clampUnit(p.x / scale * PerUnit);
    brightness = 1.0 - clampUnit(p.y / scale * PerUnit);
    if (CPicture* marker = gradSelector.get()) {
        if (CViewArea* area = marker->getViewArea()) {
            // Half the marker's size is taken off in both directions so that its centre, not its
            // corner, lies on the chosen point.
            area->setOuterBorderLeft((FieldUnits * saturation - FieldMarkerHalf) * scale);
            area->setOuterBorderTop((FieldUnits * (1.0 - brightness) - FieldMarkerHalf) * scale);
        }
    }
    return 0;
}

// ---- Read-out ----

CString CColorPicker::formatTone(const CColor::CColorRGB& hue, double s, double v)
{
    // Each hue component is first mixed with white by 1 - s, then darkened by v. For the hue (1,
    // 0, 0) with s = 0.5 and v = 1 the components are 1, 0.5 and 0.5, which with a channel maximum
    // of 255 round to 255, 128 and 128, written "ff8080".
    int channels[3];
    const double components[3] = {hue.R, hue.G, hue.B};
    for (int i = 0; i < 3; ++i) {
        const double c = components[i];
        channels[i] = static_cast<int>(std::round(clampUnit(c + (1.0 - c) * (1.0 - s)) * v * ChannelMax));
    }
    char text[16];
    std::snprintf(text, sizeof text, "%02x%02x%02x", channels[0], channels[1], channels[2]);
    return CString(text);
}

long CColorPicker::updateReadoutFromGradSpec()
{
    CReadOut* box = nullptr;
    if (!present(readOut, box))
        return 0;
    if (long error = box->setAttribute(CString("title"), formatTone(hueColor, saturation, brightness), true))
        return LUMO_ERROR_PASS(error, getFullName());
    // Lowered only once the read-out holds the new tone, so without a read-out the change stays
    // pending for the next tick.
    isColorChanged = false;
    return 0;
}

long CColorPicker::updateGradSpecFromReadout()
{
    // A tone being stored by writeTone can come back here through the palette's event and the
    // import. The markers must then stay where the drag put them, because a rounded tone cannot
    // give every position back: a grey, for instance, has no hue.
    if (isToneWriteGuard)
        return 0;
    CReadOut* box = nullptr;
    if (!present(readOut, box))
        return 0;
    // The reverse of formatTone. For "6c82ad" the channels are 108, 130 and 173, so brightness is
    // 173 / 255 = 0.678 and saturation 1 - 108 / 173 = 0.376, which puts the field marker about 96
    // units right and 82 down. Text that yields no colour (-1) leaves the markers alone.
    const int tone = CColor::convertHexToColor(box->getStringAttribute(CString("title")));
    if (tone == -1)
        return 0;
    CColor::CColorRGB rgb;
    rgb.R = ((tone >> 16) & 0xFF) / double(ChannelMax);
    rgb.G = ((tone >> 8) & 0xFF) / double(ChannelMax);
    rgb.B = (tone & 0xFF) / double(ChannelMax);
    CColor::CColorHSV hsv;
    rgb.convertToHSV(hsv);
    const double scale = getScale();
    if (long error = setSpectrumPos(CPoint(0.0, (1.0 - hsv.H) * FieldUnits * scale)))
        return LUMO_ERROR_PASS(error, getFullName());
    if (long error = setGradientPos(CPoint(hsv.S * FieldUnits * scale, (1.0 - hsv.V) * FieldUnits * scale)))
        return LUMO_ERROR_PASS(error, getFullName());
    holdPosition();
    return 0;
}

// Remembers the position that matches the stored colour. writeTone starts from it when it looks
// for the last admitted step, so it is taken after an import or a successful write and not while a
// drag merely moves the markers.
void CColorPicker::holdPosition()
{
    heldHue = hue;
    heldSaturation = saturation;
    heldBrightness = brightness;
}

// Turns fractions back into the pixel points the two setters expect, which divide by the same
// scale again. It leaves isColorChanged alone, so moving the markers this way does not ask for
// another write.
long CColorPicker::moveTo(double toHue, double toSaturation, double toBrightness)
{
    const double scale = getScale();
    if (long error = setSpectrumPos(CPoint(0.0, (1.0 - toHue) * FieldUnits * scale)))
        return LUMO_ERROR_PASS(error, getFullName());
    const CPoint field(toSaturation * FieldUnits * scale, (1.0 - toBrightness) * FieldUnits * scale);
    if (long error = setGradientPos(field))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// Neither end is tested here: the caller must already have seen 1 refused, and 0 is assumed to be
// fine. If values are admitted up to 0.3, the probes 0.5, 0.25 and 0.375 give refused, taken and
// refused, and the two bounds close in on 0.3 from both sides. This relies on refusals starting at
// a single point of the way. A result of 0 means that no probe was admitted.
double CColorPicker::furthestReadable(const std::function<bool(double)>& admits, double& firstRefused)
{
    // The way from the colour's own value (0, taken) towards the one asked for (1, refused) is
    // halved down to a step of 1/1024.
    double taken = 0.0, refused = 1.0;
    for (int i = 0; i < HoldSteps; ++i) {
        const double middle = 0.5 * (taken + refused);
        (admits(middle) ? taken : refused) = middle;
    }
    firstRefused = refused;
    return taken;
}

// An empty result means the values are admitted, which is also the answer for a colour that
// belongs to no palette.
CString CColorPicker::refusalOf(const CDynamicColor& color, const CDynamicPalette::CThemeRecord& values) const
{
    const CDynamicPalette* palette = color.getPalette();
    CString text;
    if (palette != nullptr && isError(palette->checkEdit(color, values), text, false))
        return text.trim();
    return CString();
}

// ---- Import ----

long CColorPicker::importValuesFromSelectedColor()
{
    CValueList* list = nullptr;
    if (!present(colorList, list))
        return 0;
    CTextView* view = nullptr;
    if (!present(listView, view))
        return 0;
    // With nothing selected, or a position past the list, the text is empty and does not split
    // into two pieces. The method then returns and the colour bound before stays the edited one.
    const int position = view->getSelectedParagraph();
    const CValueList::Strings& entries = list->getValues(true);
    const CString text = position >= 0 && position < entries.getCount() ? entries[position] : CString();
    CStructArray<CString, 32> pieces;
    text.split(pieces, ';', false, true);
    if (pieces.getCount() != 2)
        return 0;

    // The second piece of the entry names the colour: "Frame;frame" would bind "ui.palette.frame".
    // From here on every edit goes to that colour.
    editedColor.bindRequired(this, CString("ui.palette.") + pieces[1], CString(), nullptr, CString());
    CDynamicColor* color = nullptr;
    if (!present(editedColor, color))
        return 0;
    CReadOut* box = nullptr;
    if (!present(readOut, box))
        return 0;
    // The new colour must be bound before its tone is shown: onColorReadOutChanged then finds the
    // text equal to the colour's tone and returns, instead of taking it for a typed edit.
    if (long error = box->setAttribute(CString("title"), color->getStringAttribute(CString("tone")), true))
        return LUMO_ERROR_PASS(error, getFullName());
    CUIParam* contrast = nullptr;
    if (!present(contrastParam, contrast))
        return 0;
    // The contrast slider runs opposite to the stored value, so a contrast of 0.3 is shown as 0.7;
    // applySlider turns it back when it writes.
    if (long error = contrast->setAttribute(CString("shared-attribute-value"),
                                            1.0 - color->getDoubleAttribute(CString("contrast")), true))
        return LUMO_ERROR_PASS(error, getFullName());
    CUIParam* opacity = nullptr;
    if (!present(opacityParam, opacity))
        return 0;
    if (long error = opacity->setAttribute(CString("shared-attribute-value"),
                                           color->getDoubleAttribute(CString("opacity")), true))
        return LUMO_ERROR_PASS(error, getFullName());
    if (long error = updateGradSpecFromReadout())
        return LUMO_ERROR_PASS(error, getFullName());
    // Lowered last, because filling the sliders can raise their value-changed events and with them
    // the flags. What is shown now is the colour's own state, so there is nothing to write back.
    isColorChanged = false;
    isContrastChanged = false;
    isOpacityChanged = false;
    return 0;
}

long CColorPicker::onColorIndexUpdate()
{
    return importValuesFromSelectedColor();
}

long CColorPicker::onPaletteUpdatedFromParam()
{
    return importValuesFromSelectedColor();
}

bool CColorPicker::isToneText(const CString& text)
{
    // Codes from 128 up are replaced by 0, which is no digit, before the cast. A code such as
    // 0x141 would otherwise be cut to 0x41 and pass as the letter A.
    if (text.getLength() != 6)
        return false;
    for (int i = 0; i < 6; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(text[i] < 128 ? text[i] : 0)))
            return false;
    return true;
}

long CColorPicker::onColorReadOutChanged()
{
    CReadOut* box = nullptr;
    if (!present(readOut, box))
        return 0;
    CDynamicColor* color = nullptr;
    if (!present(editedColor, color))
        return 0;
    const CString typed = box->getStringAttribute(CString("title"));
    // The picker's own read-outs of the colour come back here too.
    if (typed == color->getStringAttribute(CString("tone")))
        return 0;
    // Anything but six digits would be cut, read as a number past 0xFFFFFF, or leave the colour
    // without a tone: the field shows the colour's tone again and the user is told.
    if (!isToneText(typed)) {
        keepRefusal("A colour is six hexadecimal digits (0-9 and a-f), such as 6c82ad: '" + typed
                    + "' was not taken.", "colour", false, true);
        return showStoredColor();
    }
    // The check works on a copy of the colour's values in which only the tone is replaced, so a
    // refused edit leaves the colour untouched.
    CDynamicPalette::CThemeRecord values = CDynamicPalette::recordOf(*color);
    values.tone = CColor::convertHexToColor(typed);
    if (!admitEdit(*color, values))
        return showStoredColor();
    if (long error = color->setAttribute(CString("tone"), typed, true))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

bool CColorPicker::admitEdit(const CDynamicColor& color, const CDynamicPalette::CThemeRecord& values)
{
    const CString refused = refusalOf(color, values);
    if (refused.isEmpty())
        return true;
    keepRefusal(refused, "colour", false, true);
    return false;
}

// Within one gesture the latest text and part replace the earlier ones, while held stays true once
// any step got through. The console gets every refusal; the message box gets one per gesture.
void CColorPicker::keepRefusal(const CString& text, const char* part, bool held, bool isTyped)
{
    CConsole::logText(getFullName(), text.convertToASCII().getASCIIPtr());
    // A drag is refused at tick after tick, first where it stops and then at every push past that
    // point: the gesture is told once, when the button is up, by what the colour did over all of
    // it and by the pair that stopped its last step.
    isRefusalWaiting = true;
    waitingRefusal = text;
    waitingRefusalPart = part;
    isRefusalHeld = isRefusalHeld || held;
    // A typed value is its own gesture: told now (the editor holds it while a button is down).
    tellRefusalAfterGesture(isTyped);
}

void CColorPicker::tellRefusalAfterGesture(bool evenDuringIt)
{
    if (!isRefusalWaiting)
        return;
    // Without a window manager no button can be seen as pressed, so the message is shown at once.
    const CWindowSharedData* manager = getWindowManager();
    if (!evenDuringIt && manager != nullptr && manager->getPressedButton() != CWindowSharedData::NoButton)
        return;
    const CString what(waitingRefusalPart);
    const CString said = isRefusalHeld
        ? "The " + what + " stopped at the last step that keeps the writing readable.\n"
        : "The " + what + " was kept as it is.\n";
    const CString text = waitingRefusal;
    // The waiting state is emptied before showError, which is why the text is copied first: a call
    // arriving while the message is being shown then finds nothing waiting and cannot tell it
    // twice.
    isRefusalWaiting = false;
    isRefusalHeld = false;
    waitingRefusal = CString();
    showError(said + text, CString("Color scheme"), false);
}

long CColorPicker::showStoredColor()
{
    // Read-outs, markers and sliders show what the colour holds, not the value refused.
    if (long error = importValuesFromSelectedColor())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CColorPicker::onContrastUpdate()
{
    // Only the flag is raised. The next tick reads the slider itself, so several moves between two
    // ticks end in one write.
    isContrastChanged = true;
    return 0;
}

long CColorPicker::onOpacityUpdate()
{
    isOpacityChanged = true;
    return 0;
}

// ---- Timer ----

void CColorPicker::logTargetNull() const
{
    CConsole::logText(getFullName(), "target null");
}

// Expects the read-out to hold the tone of the current markers, which updateReadoutFromGradSpec
// has just written. An admitted tone is stored as it is; a refused one is replaced by the last
// admitted tone on the way from the held position, and if there is none the stored colour is shown
// again.
long CColorPicker::writeTone()
{
    CReadOut* box = nullptr;
    if (!present(readOut, box))
        return 0;
    CDynamicColor* color = nullptr;
    if (!present(editedColor, color))
        return 0;
    CString tone = box->getStringAttribute(CString("title"));
    CDynamicPalette::CThemeRecord values = CDynamicPalette::recordOf(*color);
    values.tone = CColor::convertHexToColor(tone);
    if (const CString refused = refusalOf(*color, values); !refused.isEmpty()) {
        // A drag past the last readable colour stops there: the furthest point on the way from
        // the colour's own position towards the pointer that the check takes.
        const auto toneAt = [this](double t) {
            // The way is a straight line in hue, saturation and brightness, not in red, green and
            // blue. At t = 0 it is the held position and at t = 1 the pointer's; from hue 0.2 to
            // 0.6, t = 0.5 tries hue 0.4.
            CColor::CColorRGB rgb;
            CColor::getSpectrumColor(heldHue + (hue - heldHue) * t, rgb);
            return formatTone(rgb, heldSaturation + (saturation - heldSaturation) * t,
                              heldBrightness + (brightness - heldBrightness) * t);
        };
        double stopped = 1.0;
        const double t = furthestReadable([&](double at) {
            values.tone = CColor::convertHexToColor(toneAt(at));
            return refusalOf(*color, values).isEmpty();
        }, stopped);
        tone = toneAt(t);
        // A small t can still round to the six digits the colour already has. That counts as no
        // movement, so the stored colour is shown instead of being written again.
        const bool held = t > 0.0 && tone != color->getStringAttribute(CString("tone"));
        // The pair named is the one the first step past the stop breaks, not the first of those
        // the pointer's own colour would break.
        values.tone = CColor::convertHexToColor(toneAt(stopped));
        const CString stoppedBy = refusalOf(*color, values);
        keepRefusal(stoppedBy.isEmpty() ? refused : stoppedBy, "colour", held);
        if (!held)
            return showStoredColor();
        if (long error = moveTo(heldHue + (hue - heldHue) * t, heldSaturation + (saturation - heldSaturation) * t,
                                heldBrightness + (brightness - heldBrightness) * t))
            return LUMO_ERROR_PASS(error, getFullName());
        // The guard keeps events set off by this write from moving the markers through
        // updateGradSpecFromReadout. It is lowered before the error is looked at, so that a failed
        // write cannot leave it raised and block later imports.
        isToneWriteGuard = true;
        const long error = box->setAttribute(CString("title"), tone, true);
        isToneWriteGuard = false;
        if (error != 0)
            return LUMO_ERROR_PASS(error, getFullName());
    }
    isToneWriteGuard = true;
    const long error = color->setAttribute(CString("tone"), tone, true);
    isToneWriteGuard = false;
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    // The position just written, which after a refusal is the stop and not the pointer, becomes
    // the start for the next search.
    holdPosition();
    return 0;
}

// Writes one slider's value to the edited colour if its flag is raised. The ended result is set
// only when no colour is bound, which tells applyPendingWork not to go on to the next slider.
long CColorPicker::applySlider(bool& changed, CTarget<CUIParam*>& param, const char* attribute, bool complement,
                               bool& ended)
{
    ended = false;
    if (!changed)
        return 0;
    // Lowered before the work, so a missing slider or a refused value is not tried again on every
    // tick; the next move of the slider raises it anew.
    changed = false;
    CDynamicColor* color = editedColor.get();
    if (color == nullptr) {
        logTargetNull();
        ended = true;
        return 0;
    }
    CUIParam* slider = nullptr;
    if (!present(param, slider))
        return 0;
    const double shown = slider->getDoubleAttribute(CString("shared-attribute-value"));
    // A slider's value is a fraction: held at the end it passed, and never stored unless a number.
    if (std::isnan(shown))
        return showStoredColor();
    double value = complement ? 1.0 - clampUnit(shown) : clampUnit(shown);
    CDynamicPalette::CThemeRecord values = CDynamicPalette::recordOf(*color);
    // A reference into the record: each assignment to field below changes the values that
    // refusalOf is given. Any attribute name other than "contrast" selects the opacity.
    double& field = std::strcmp(attribute, "contrast") == 0 ? values.contrast : values.opacity;
    const double from = field;
    field = value;
    if (const CString refused = refusalOf(*color, values); !refused.isEmpty()) {
        // A drag past the last readable value stops there, and the slider shows it.
        double stopped = 1.0;
        // Here t is a share of the way from the stored value, not the value itself. From 0.4
        // towards 0.8 with refusals above 0.5, t ends at about 0.25, which gives 0.4 + 0.4 × 0.25
        // = 0.5.
        const double t = furthestReadable([&](double at) {
            field = from + (value - from) * at;
            return refusalOf(*color, values).isEmpty();
        }, stopped);
        field = from + (value - from) * stopped;
        const CString stoppedBy = refusalOf(*color, values);
        keepRefusal(stoppedBy.isEmpty() ? refused : stoppedBy, attribute, t > 0.0);
        if (t <= 0.0)
            return showStoredColor();
        value = from + (value - from) * t;
        if (long error = slider->setAttribute(CString("shared-attribute-value"), complement ? 1.0 - value : value, true))
            return LUMO_ERROR_PASS(error, getFullName());
        // Setting the slider back can raise its value-changed event and, with it, this same flag.
        // Left up, it would make the next tick apply the value again and put off the idle tick
        // that releases the store.
        changed = false;
    }
    if (long error = color->setAttribute(CString(attribute), value, true))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

CDynamicPalette* CColorPicker::editedPalette()
{
    CDynamicColor* color = editedColor.get();
    return color != nullptr ? color->getPalette() : nullptr;
}

// Does nothing unless applyPendingWork has taken the hold, so the idle tick, the end of a drag and
// the closing of the window can each call it without knowing about the others.
long CColorPicker::releaseThemeStore()
{
    if (!isHoldingThemeStore)
        return 0;
    isHoldingThemeStore = false;
    if (CDynamicPalette* palette = editedPalette())
        if (long error = palette->releaseThemeStore())
            return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CColorPicker::onUpdateTimer()
{
    const long error = applyPendingWork();
    // Runs after the work, so that a refusal from this very tick is included, and before the error
    // is passed on, so that a failed write does not suppress the message.
    tellRefusalAfterGesture();
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// One tick's work: hold the store, then write tone, contrast and opacity in that order. With
// nothing pending it releases the store instead, except during a drag, where a pointer at rest
// does not yet mean the end of the gesture.
long CColorPicker::applyPendingWork()
{
    if (!hasPendingWork()) {
        // Changes have stopped: the gesture's result is stored once.
        if (isDraggingGrad || isDraggingSpec)
            return 0;
        if (long error = releaseThemeStore())
            return LUMO_ERROR_PASS(error, getFullName());
        return 0;
    }
    if (CDynamicPalette* palette = editedPalette()) {
        palette->holdThemeStore();
        isHoldingThemeStore = true;
    }
    if (isColorChanged) {
        if (long error = updateReadoutFromGradSpec())
            return LUMO_ERROR_PASS(error, getFullName());
        // The read-out follows the markers even when no colour is bound; only the writing is left
        // out. The slider flags are not touched, so those changes stay pending.
        if (editedColor.get() == nullptr) {
            logTargetNull();
            return 0;
        }
        if (long error = writeTone())
            return LUMO_ERROR_PASS(error, getFullName());
    }
    bool ended = false;
    if (long error = applySlider(isContrastChanged, contrastParam, "contrast", true, ended))
        return LUMO_ERROR_PASS(error, getFullName());
    if (ended)
        return 0;
    if (long error = applySlider(isOpacityChanged, opacityParam, "opacity", false, ended))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// ---- Mouse ----

bool CColorPicker::pointInPicture(CPicture* picture, double x, double y, CPoint& relative)
{
    // The point comes relative to this view, so its own origin is added and the picture's taken
    // off: x = 50 in a view at 100 is 20 inside a picture at 130. For an existing picture,
    // relative is filled even when the answer is false, which onMouseMove depends on. The right
    // and bottom edges count as outside.
    if (picture == nullptr)
        return false;
    const CRectangle& own = getLayoutRect();
    const CRectangle& area = picture->getLayoutRect();
    relative = CPoint(x + own.x - area.x, y + own.y - area.y);
    return relative.x >= 0.0 && relative.y >= 0.0 && relative.x < area.width && relative.y < area.height;
}

long CColorPicker::pickAt(bool inField, const CPoint& relative)
{
    if (long error = inField ? setGradientPos(relative) : setSpectrumPos(relative))
        return LUMO_ERROR_PASS(error, getFullName());
    // The tone itself is written by the next tick, so a fast drag costs one palette check and
    // write per tick and not one per mouse move.
    isColorChanged = true;
    return 0;
}

long CColorPicker::onMousePress(CAttributeMap& params)
{
    const double x = paramDouble(params, "x"), y = paramDouble(params, "y");
    CPoint relative;
    // A press in either picture starts its drag and is not handed on to CView; the flag set here
    // decides which picture later moves are measured against.
    if (pointInPicture(gradPicture.get(), x, y, relative)) {
        isDraggingGrad = true;
        return pickAt(true, relative);
    }
    if (pointInPicture(specPicture.get(), x, y, relative)) {
        isDraggingSpec = true;
        return pickAt(false, relative);
    }
    if (long error = CView::onMousePress(params))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CColorPicker::onMouseMove(CAttributeMap& params)
{
    if (isDraggingGrad || isDraggingSpec) {
        // Beyond its picture the drag keeps the marker at the nearest edge.
        CPoint relative;
        // The answer is ignored on purpose, since only relative is needed and the setters clamp
        // it: at scale 1, x = 300 in the field still gives saturation 1.
        pointInPicture(isDraggingGrad ? gradPicture.get() : specPicture.get(), paramDouble(params, "x"),
                       paramDouble(params, "y"), relative);
        return pickAt(isDraggingGrad, relative);
    }
    if (long error = CView::onMouseMove(params))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CColorPicker::onMouseRelease(CAttributeMap& params)
{
    // Read before the flags are lowered. They have to go down here, because an idle tick keeps the
    // store held as long as one of them is up.
    const bool wasDragging = isDraggingGrad || isDraggingSpec;
    isDraggingGrad = false;
    isDraggingSpec = false;
    // With the last position already written, the drag's colour is stored now; else the tick
    // that writes it is followed by an idle one that stores it.
    if (wasDragging && !hasPendingWork())
        if (long error = releaseThemeStore())
            return LUMO_ERROR_PASS(error, getFullName());
    if (long error = CView::onMouseRelease(params))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// A refusal still waiting is told and the store released before CView drops the listeners, since
// no tick will do either afterwards. The method returns nothing, so an error is echoed here and
// the base call still runs.
void CColorPicker::releaseListeners()
{
    // A window closed in the middle of a drag: the message waits for the button in the editor's
    // queue instead of here.
    tellRefusalAfterGesture(true);
    if (long error = releaseThemeStore())
        echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
    CView::releaseListeners();
}

} // namespace lumo
