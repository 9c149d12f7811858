#pragma once
// A value range ("ui:min-max"): the displayed minimum and maximum of a scale, whether the scale
// is logarithmic and the power applied to positions. Meters, rulers, graphs and the equalizer
// surface name it by path, map positions through it and redraw on "min-max-update".
//
// The range is fixed by "min" and "max", or follows handles that name it as their owner (known by
// the last component of their full name): "ui-param-param-min-max" gives the whole display range
// of its parameter; failing that, "ui-param-min" and "ui-param-max" together give the current
// values of two parameters. While a followed handle is inactive the range is 0 to 0. A single
// bound handle of the pair leaves the attributes in charge.
//
// "is-log" and "scale-power" are read once at init; a missing "scale-power" is 0, not 1. Values
// closer than RangeEpsilon to the stored ones are no change: nothing is sent for them.
// "min-max-ready" follows the children stage.
//
// UI thread only; nothing is locked.
#include "CObject.h"
#include "CUIParamUpdateHandler.h"
#include "DoubleEpsilon.h"

namespace lumo {

class CMinMax : public CObject, public CUIParamUpdateHandler {
public:
    static constexpr const char* Tag = "ui:min-max";
    static constexpr double RangeEpsilon = DoubleEpsilon;

    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);
    static long _attrMin(CObject* object, CAttribute& attr);
    static long _attrMax(CObject* object, CAttribute& attr);

    long init() override;
    // The children stage, then "min-max-ready".
    long initChilds() override;
    // A handle released on its own is forgotten, so that no pointer outlives it.
    void removeChild(CObject* child) override;

    // Keeps the handle by the last component of its full name (others are ignored).
    void registerParam(CUIParam* param) override;
    // Record the activity of a known handle and follow the parameters; errors are logged.
    void activateParam(CUIParam* param) override;
    void deactivateParam(CUIParam* param) override;
    // Follows the parameters, whichever element changed.
    long updateParamState(CUIParam* param, int elementOffset, int elementCount) override;
    virtual long attrMin(CAttribute& attr);
    virtual long attrMax(CAttribute& attr);

    // Takes the range from the handles, when they decide it, and sends "min-max-update" once
    // when either end moved.
    long updateFromUIParam();

    // False while a bound minimum or maximum handle is inactive (re-checked now); the range
    // handle does not count.
    bool isActive();

    // The value at a position 0..1 of the scale, through the value converter.
    double getValueAtNormalizedPos(double position) const;

    double getMin() const { return minimum; }
    double getMax() const { return maximum; }
    bool getIsLog() const { return isLog; }
    double getScalePower() const { return scalePower; }

private:
    // Stores value in member and sends "min-max-update" when it moved.
    long setBound(double& member, CAttribute& attr);
    void setActivity(CUIParam* param, bool active);
    // The display value of the handle's own value of element 0.
    static double currentDisplayValue(CUIParam* param);

    bool isLog = false;
    bool isMinParamActive = false;
    bool isMaxParamActive = false;
    bool isRangeParamActive = false;
    double minimum = 0.0;
    double maximum = 0.0;
    double scalePower = 0.0;
    CUIParam* minParam = nullptr;
    CUIParam* maxParam = nullptr;
    CUIParam* rangeParam = nullptr;
};

} // namespace lumo
