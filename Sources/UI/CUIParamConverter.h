#pragma once
// Copies the value of its editor-side parameter (its one CUIParam child) into an attribute of
// another object ("ui:ui-param-converter"), so that a description can drive any attribute from a
// parameter without code: on every change of the handle, "attr" of the object "target" becomes
// the handle's real value plus "incr".
//
// "is-integer": the value is rounded half away from zero and written as an int, incr read as an
// int; with "is-ignore-negative" a sum below 0 is not written. Otherwise the double sum is
// written whatever its sign. A value that is not a number writes nothing in integer mode.
//
// The target is looked up at every update, so a missing one is reported each time and a later
// one is found. The attribute is set plain (no brace expansion) with its handler run at once.
//
// UI thread only.
#include "CObject.h"
#include "CUIParamUpdateHandler.h"

namespace lumo {

class CUIParamConverter : public CObject, public CUIParamUpdateHandler {
public:
    static constexpr const char* Tag = "ui:ui-param-converter";

    static CObject* create();

    ~CUIParamConverter() override;

    // Reads "is-ignore-negative" and "is-integer" once.
    long init() override;

    // Writes the current value again; the element range is not looked at.
    long updateParamState(CUIParam* param, int elementOffset, int elementCount) override;

    bool getIsInteger() const { return isInteger; }
    bool getIsIgnoreNegative() const { return isIgnoreNegative; }

private:
    bool isIgnoreNegative = false;
    bool isInteger = false;
};

} // namespace lumo
