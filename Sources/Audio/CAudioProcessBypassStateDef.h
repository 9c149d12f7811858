#pragma once
// A named condition on one or two parameters ("audio:process-bypass-state") under which a
// container leaves out the children and links that name its id. Each parameter is tested
// against a value (within 0.1, bounds included) or, when given, a range on a grid; the result
// may be inverted. Built once with the shared tree.
#include "CObject.h"

namespace lumo {

class CAudioProcessBypassStateDef : public CObject {
public:
    static constexpr double ValueTolerance = 0.1;

    // "[lo;hi]", "(lo;hi)" or mixed, optionally "[lo;hi;step]"; "*" leaves an end open. The ends
    // are kept as whole numbers of steps, and values are rounded to the grid before comparing.
    // Nested so that it does not meet the image sets' lumo::CRange.
    class CRange {
    public:
        static constexpr double DefaultStep = 0.01;

        // False for a malformed text, a step of 0 or below (which would divide by zero) and an
        // upper end below the lower; the record may then be partly filled, isValid stays false.
        bool parseRangeStr(const CString& text);
        bool isInRange(double x) const;

        bool isValid = false;
        int low = 0;
        bool isLowOpen = false;
        bool isLowInclusive = false;
        int high = 0;
        bool isHighOpen = false;
        bool isHighInclusive = false;
        double step = DefaultStep;
    };

    static CObject* create();

    // "id", "param" (required), "range" or else "value", "and-range" or else "and-value",
    // "and-param", "is-inverted".
    long init() override;

    // The first parameter's value against range; x against range and y against andRange.
    bool isInRange(double x) const { return range.isInRange(x); }
    bool isInRange2(double x, double y) const { return range.isInRange(x) && andRange.isInRange(y); }

    int id = 0;
    // Relative to the container node.
    CString paramName;
    double value = 0.0;
    CRange range;
    CString andParamName;
    double andValue = 0.0;
    CRange andRange;
    bool isInverted = false;
};

} // namespace lumo
