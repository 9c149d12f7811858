#pragma once
// The editor-side handle of one parameter, a child of the object that owns it (a parameter
// update handler). This holds what parameter owners and the colour theme call: activity, the raw
// data of an element, and the change bracket. The handle reaches its value through a parameter
// bridge, a shared attribute, or in simple mode; in bridge mode a handle without a bridge is
// inactive and holds no value, while the other two modes are active without one.
//
// UI thread only.
#include "CBuffer.h"
#include "CObject.h"

namespace lumo {

class CUIParamUpdateHandler;

class CUIParam : public CObject {
public:
    enum Mode { BridgeMode, SharedAttributeMode, SimpleMode };

    ~CUIParam() override;

    // Recomputes activity; on a change the owner is told (its error is logged and dropped).
    virtual bool checkActiveState();
    bool isActive() const { return active; }

    // The raw data item of the element, or null (inactive, or no such element).
    virtual const CBuffer<unsigned char, 48>* getRawDataValue(int element, int subIndex);
    // Takes the buffer over as the element's raw data; nothing while inactive.
    virtual long moveRawDataValue(int element, int subIndex, CBuffer<unsigned char, 48>& data);

    // Brackets nest; only the outermost pair opens and closes a change.
    virtual long startChange(bool combine, int element, const void* groups);
    virtual long finishChange();
    int getChangeDepth() const { return changeDepth; }

    // The owner: the parent as a parameter update handler, or null.
    CUIParamUpdateHandler* getOwner() const;

protected:
    // Whether the handle can reach a value now; the bridge mode needs a bridge, which this base
    // does not have.
    virtual bool computeActivity() const { return mode != BridgeMode; }

    Mode mode = BridgeMode;

private:
    bool active = false;
    int changeDepth = 0;
};

} // namespace lumo
