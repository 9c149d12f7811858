#pragma once
// The value converter of one component of a parameter: an object of the shared tree that a
// description names per component. It maps between three forms of a value:
//   real        the double stored in the parameter (a linear gain, hertz, seconds, an index, a key);
//   automation  a position from 0 (the minimum) to 1 (the maximum), for controls and the host;
//   display     the number a read-out shows, and the text of the real value.
// The range of a component is the description's minimum (lo) and maximum (hi) of it; lo may be
// above hi (a falling range). Converters are built once with the shared tree and constant
// afterwards: any thread may call the conversions without a lock.
//
// Text formats: 0 the editor's text, 1 a compact text for value lists, 2 the host read-out, 3 a
// precise text for export; any other code behaves like 0.
//
// This base maps linearly and leaves the text conversions to the creatable converters; it has
// no tag of its own.
#include "CAudioParamData.h"
#include "CObject.h"

namespace lumo {

class CAudioParamInfo;

class CAudioParamConverter : public CObject {
public:
    static void registerHandlers(CObjectHandlers& handlers);

    // Reads "label" and "is-discrete" after the base's initialisation.
    long initChilds() override;

    // A typed text: clamped into the range; when the text cannot be read, the converter's own
    // fallback, with ok (may be null) set to false.
    virtual double convertStringToReal(const CAudioParamInfo& info, int component, const CString& text,
                                       bool* ok) const = 0;
    // A text read before the range is known (the description's bounds): no clamping, a fixed
    // fallback.
    virtual double convertStringToRealInit(const CAudioParamInfo& info, int component, const CString& text,
                                           bool* ok) const = 0;
    // The text of a real value in a format; data is the item table of the values shown.
    virtual CString convertRealToString(const CAudioParamInfo& info, int component, double value,
                                        const CAudioParamData* data, int format) const = 0;
    // lo + (hi - lo) x automation; neither direction clamps.
    virtual double convertAutomationToReal(const CAudioParamInfo& info, int component, double automation) const;
    // (value - lo) / (hi - lo); 0 for a zero-width range.
    virtual double convertRealToAutomation(const CAudioParamInfo& info, int component, double value) const;
    // The display value; the real value unless a converter shows another unit.
    virtual double convertAutomationToDisplay(const CAudioParamInfo& info, int component, double automation) const;

    // The component's range; 0 and 0 for a component the description does not bound.
    static void getRange(const CAudioParamInfo& info, int component, double& lo, double& hi);
    // value clamped into the closed range between lo and hi, whichever is larger being the upper
    // bound; NaN stays NaN.
    static double clampToRange(double value, double lo, double hi);
    // A real value made fit for a logarithm or a reciprocal: one at or below 0 or not finite is
    // clamped into the range (NaN to lo); when the range itself holds no such value the result
    // is kept within the positive finite doubles, so that no conversion yields a non-finite
    // number.
    static double toPositiveReal(double value, double lo, double hi);
    // Whether a logarithmic mapping between lo and hi exists: both above 0, finite and apart.
    static bool isLogRange(double lo, double hi);

protected:
    // The text as a number clamped into the component's range; lo when unread.
    double readClamped(const CAudioParamInfo& info, int component, const CString& text, bool* ok) const;
    // The integer round(scaled) written with that many decimals: scaled / 10^decimals. Rounds
    // through the saturating core rounding.
    static CString roundedText(double scaled, int decimals);
    // value with that many decimals (0 to 10): round(value x 10^decimals) written so, or
    // round(value) as an integer for 0.
    static CString fixedText(double value, int decimals);

public:
    // The unit label (attribute "label"), e.g. "dB"; the host shows component 0's.
    CString label;
    // Whether the value takes steps (attribute "is-discrete").
    bool isDiscrete = false;
};

} // namespace lumo
