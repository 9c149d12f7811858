#pragma once
// One host-automatable parameter ("audio:ext-param"): one element of one group of an engine
// parameter, seen by the host as a normalised value from 0 to 1. It follows the engine
// parameter, so that a change made anywhere else (editor, preset, undo) reaches the host
// through its bridge, and it turns host values and texts into engine changes.
//
// The host's value never comes back to the host: changes this object sends carry it as sender.
// Values for the host are filed in the outermost parameter sync and reach the bridge only after
// the parameter's lock is released.
#include "CObject.h"
#include "CUpdateListener.h"

namespace lumo {

class CAudioExtParamHostBridge;
class CAudioParam;
class CAudioParamCollector;
class CAudioParamSync;

class CAudioExtParam : public CObject, public CUpdateListener {
public:
    static constexpr int MaxExtNameLength = 7;

    static CObject* create();

    // Reads "param-collector", "ext-name" (1 to 7 characters), "element-index", "group" and
    // "param-name", follows the engine parameter and takes its current value.
    long init() override;
    void releaseListeners() override;
    void onUpdate(const CUpdateData* data) override;

    // The host changed the value. Values that are not finite are ignored; others are clamped
    // to 0 .. 1.
    void setAutomationValueFromHost(double value);
    // Recomputes the value from the engine parameter that sync locks; files it for the host
    // when it changed and a bridge is set.
    double updateAutomationValue(CAudioParamSync& sync);

    // Display text of a normalised value, and the normalised value of a text (the default's when
    // the text does not read; parsed, when given, says whether it did).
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
    // The last normalised value; read on the main thread.
    double getAutomationValue() const { return automationValue; }

private:
    // The element's stored value, or its default, under sync.
    double readRealValue(CAudioParamSync& sync) const;

    int group = 0;
    int elementIndex = 0;
    CString extName;
    CAudioParamCollector* collector = nullptr;
    CAudioParam* param = nullptr;
    int hostIndex = 0;
    CAudioExtParamHostBridge* hostBridge = nullptr;
    double automationValue = 0.0;
};

} // namespace lumo
