#pragma once
// One host-automatable parameter ("audio:ext-param"): one element of one group of an engine
// parameter, seen by the host as a normalised value from 0 to 1. It follows the engine
// parameter, so that a change made anywhere else (editor, preset, undo) reaches the host
// through its bridge, and it turns host values and texts into engine changes.
//
// With "step-values" (whole engine values separated by commas, one per host step) the host's
// range is that list instead of the converter's: step k of n lies at k / (n - 1) (rounded to a
// float, as hosts hold it), a host value plays the step it rounds to, a text whose value is no
// step is refused, and an engine value outside the list shows as the nearest step (the first
// of two as near). A host value on the step already shown changes nothing, so that a host writing
// back what it reads keeps an engine value between steps. A host that offers a parameter in a
// fixed number of steps can then reach chosen values of a range wider than its steps, such as the
// cabinet impulses.
//
// The host's value never comes back to the host: changes this object sends carry it as sender.
// Values for the host are filed in the outermost parameter sync and reach the bridge only after
// the parameter's lock is released.
#include "CObject.h"
#include "CStructArray.h"
#include "CUpdateListener.h"

namespace lumo {

class CAudioExtParamHostBridge;
class CAudioParam;
class CAudioParamCollector;
class CAudioParamConverter;
class CAudioParamInfo;
class CAudioParamSync;

class CAudioExtParam : public CObject, public CUpdateListener {
public:
    static constexpr int MaxExtNameLength = 7;
    // A host shows at most this many steps of a parameter.
    static constexpr int MaxStepValues = 1024;

    static CObject* create();

    // Reads "param-collector", "ext-name" (1 to 7 characters), "element-index", "group",
    // "param-name" and "step-values" (none, or 2 to MaxStepValues whole numbers), follows the
    // engine parameter and takes its current value.
    long init() override;
    void releaseListeners() override;
    void onUpdate(const CUpdateData* data) override;

    // The host changed the value. Values that are not finite are ignored; others are clamped
    // to 0 .. 1. With steps, a value on the step already shown is no change.
    void setAutomationValueFromHost(double value);
    // Recomputes the value from the engine parameter that sync locks; files it for the host
    // when it changed and a bridge is set.
    double updateAutomationValue(CAudioParamSync& sync);

    // Display text of a normalised value, and the normalised value of a text (the default's when
    // the text does not read). parsed, when given, says whether the text names a value the
    // parameter takes: it reads, lies inside the range rather than past an end, and, with steps,
    // is one of them; otherwise the value returned is a neighbour of the one asked for.
    CString getParameterReadoutVal(double value);
    double getAutomationValueFromString(const CString& text, bool* parsed = nullptr);
    CString getParameterReadout();
    CString getLabel();
    double getDefAutomationValue();

    // Set by the instance core before the host sees the parameter.
    void setHostBridge(CAudioExtParamHostBridge* bridge, int index)
    {
        hostBridge = bridge;
        hostIndex = index;
    }

    int getGroup() const { return group; }
    int getElementIndex() const { return elementIndex; }
    const CString& getExtName() const { return extName; }
    CAudioParam* getParam() const { return param; }
    int getHostIndex() const { return hostIndex; }
    // The engine values of the host's steps; empty when the converter's range is the host's.
    const CStructArray<double, 32>& getStepValues() const { return stepValues; }
    // The last normalised value; read on the main thread.
    double getAutomationValue() const { return automationValue; }

private:
    // The element's stored value, or its default, under sync.
    double readRealValue(CAudioParamSync& sync) const;
    long readStepValues();
    // Whether a text that reads as real names a value the parameter takes (see
    // getAutomationValueFromString).
    bool takes(const CAudioParamInfo& info, const CAudioParamConverter& converter, const CString& text,
               double real) const;
    // The step whose engine value is real, or -1; and the step a host value rounds to.
    int stepOf(double real) const;
    int nearestStep(double automation) const;
    // Host value to engine value and back, through the steps when there are any.
    double toReal(const CAudioParamInfo& info, const CAudioParamConverter& converter, double automation) const;
    double toAutomation(const CAudioParamInfo& info, const CAudioParamConverter& converter, double real) const;

    int group = 0;
    int elementIndex = 0;
    CString extName;
    CAudioParamCollector* collector = nullptr;
    CAudioParam* param = nullptr;
    int hostIndex = 0;
    CAudioExtParamHostBridge* hostBridge = nullptr;
    double automationValue = 0.0;
    CStructArray<double, 32> stepValues;
};

} // namespace lumo
