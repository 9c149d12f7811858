#pragma once
// The editor-side handle of one value ("ui:ui-param"), a child of the object that owns it (a
// parameter update handler). It works in one of three modes:
// - bridge mode: one element (the "element" offset plus the caller's element) of an engine
//   parameter, in one channel group (the group selector's, else 0), through a CParamBridge;
// - shared-attribute mode: the value of a shared attribute ("shared-attribute");
// - simple mode ("is-simple-attr"): the value kept in the handle's "shared-attribute-value".
// The attribute modes keep the value as text with four decimals.
//
// Element arguments are relative to the handle's offset and a group below 0 means the handle's
// own group. Reads and writes re-check activity first and, while inactive, return zeros, the
// empty text or null and write nothing. The owner hears registration once, activation and
// deactivation when activity changes, and performUpdateParamState for every change that
// concerns the handle (offsets of the engine parameter; 0, 0 for the whole value).
//
// Writes happen inside change brackets: the outermost startChange records a pending start, the
// first write opens the bridge's undo record, the outermost finishChange submits it. A bracket
// without a write leaves no undo step (its start stays pending for the next write).
//
// UI thread only.
#include "CArray.h"
#include "CBuffer.h"
#include "CMap.h"
#include "CObject.h"
#include "CSubDouble.h"

namespace lumo {

class CParamBridge;
class CParamGroupSelector;
class CSharedAttribute;
class CUIParamUpdateHandler;

class CUIParam : public CObject {
public:
    enum Mode { BridgeMode, SharedAttributeMode, SimpleMode };

    static constexpr const char* Tag = "ui:ui-param";

    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);
    static long _attrBridge(CObject* object, CAttribute& attr);
    static long _attrElement(CObject* object, CAttribute& attr);
    static long _attrSharedAttributeValue(CObject* object, CAttribute& attr);
    static long _onGroupChange(CObject* object, CAttributeMap& params);
    static long _onParamChange(CObject* object, CAttributeMap& params);

    ~CUIParam() override;

    // Binds owner, bridge or shared attribute and group selector, and registers with the owner.
    long init() override;
    // Listens to the bridge, asks the owner for a full update, then sends "ui-param-ready".
    long initChilds() override;

    virtual long attrBridge(CAttribute& attr);
    virtual long attrElement(CAttribute& attr);
    virtual long attrSharedAttributeValue(CAttribute& attr);
    virtual long onGroupChange(CAttributeMap& params);
    virtual long onParamChange(CAttributeMap& params);

    // Recomputes activity; on a change the owner is told (its error is logged and dropped).
    virtual bool checkActiveState();
    bool isActive() const { return active; }

    // ---- Reads ----
    CSubDouble getAutomationValue(int element, int group);
    CSubDouble getRealValue(int element, int group);
    void getStringValue(int element, CString& out, int precision, int group, int subIndex);
    // These three answer also while inactive.
    double getDisplayValue(double normalised, int subIndex);
    double getDefAutomationValue(int element, int subIndex);
    double getDefRealValue(int element, int subIndex);
    CString getDefStringValue(int element, int subIndex, int precision);
    // The whole run of the group, not reduced by the element offset.
    int getElementCount(int group);
    // The elements a read of the group finds: the run it holds, or, for a group the engine never
    // wrote (it holds none), the parameter's default elements, which reads fall back to.
    int getReadableElementCount(int group);
    int getElementSize();
    double getMinValue(int subIndex);
    double getMaxValue(int subIndex);
    // Whether the converter of the sub-value takes steps; false while inactive or without a
    // bridge.
    bool isDiscrete(int subIndex);
    // The raw data item of the element in the current group, or null (inactive, or no such
    // element).
    virtual const CBuffer<unsigned char, 48>* getRawDataValue(int element, int subIndex);

    // ---- Writes ----
    long setAutomationValue(int element, const CSubDouble& value, int group);
    long setAutomationValues(int element, int count, const CSubDouble* values, bool isReplacing, int group);
    long setRealValue(int element, const CSubDouble& value, int group);
    long setStringValue(int element, const CString& text, int subIndex);
    // Takes the buffer over as the element's raw data; nothing while inactive.
    virtual long moveRawDataValue(int element, int subIndex, CBuffer<unsigned char, 48>& data);
    // Element -1: every element. The attribute modes store their default.
    long reset(int element, bool doCreateUndo, bool useFirstElement, int group, int undoId);
    // The current group's whole run written to another group as one undoable change.
    long copyToGroup(int targetGroup);

    // ---- Brackets and held updates ----
    // Brackets nest; only the outermost pair opens and closes a change. groups: the channel
    // groups the change names (copied; null or empty: the own group).
    virtual long startChange(bool combine, int element, const CArray<int>* groups);
    virtual long finishChange();
    int getChangeDepth() const { return changeDepth; }
    bool isChangeOpen() const { return changeOpen; }
    bool isStartPending() const { return startPending; }
    // While held, change notifications are only recorded; unholdUpdates passes them on as runs
    // of consecutive elements (or one full update), and keeps the record when the owner fails.
    void holdUpdates() { updatesHeld = true; }
    long unholdUpdates();
    bool areUpdatesHeld() const { return updatesHeld; }

    // The owner: the parent as a parameter update handler, or null.
    CUIParamUpdateHandler* getOwner() const;
    CParamBridge* getBridge() const { return bridge; }
    int getElement() const { return element; }
    int getGroup() const { return group; }
    Mode getMode() const { return mode; }
    const CString& getCachedText() const { return cachedText; }

protected:
    // Whether the handle can reach a value now.
    virtual bool computeActivity() const;

    // A subclass may preset the simple mode before init.
    Mode mode = BridgeMode;

private:
    // The start of every write: true when it goes on to the bridge (the pending start run);
    // false while inactive or in an attribute mode, where attributeValue (if any) is stored.
    bool prepareWrite(const double* attributeValue);
    // Runs the pending start of the bracket, then clears the pending data.
    void runPendingStart();
    void clearPending();
    int ownGroup(int g) const { return g < 0 ? group : g; }
    bool hasActiveBridge();
    bool isAttributeMode() const { return mode != BridgeMode; }
    // The description's minimum or maximum of the sub-value; the simple settings in simple mode.
    double getBound(int subIndex, bool maximum);
    // The attribute modes: stores the number with four decimals (nothing for a non-finite one).
    void storeNumber(double value);
    // The attribute modes: stores the text (through the shared attribute, or here).
    void setAttrValue(const CString& text, bool runHandler);
    long fullUpdate();
    void listenBridge();
    void unlistenBridge();

    CParamBridge* bridge = nullptr;
    int32_t element = 0;
    int32_t group = 0;
    CParamGroupSelector* groupSelector = nullptr;
    CMap<int, bool> heldElements;
    bool active = false;
    bool changeOpen = false;
    bool updatesHeld = false;
    bool isSimpleAttr = false;
    bool isUpdateOnAnyGroup = false;
    bool startPending = false;
    bool pendingCombine = false;
    int32_t pendingElement = -1;
    CArray<int> pendingGroups;
    CUIParamUpdateHandler* owner = nullptr;
    CSharedAttribute* sharedAttribute = nullptr;
    CString cachedText;
    int32_t changeDepth = 0;
};

} // namespace lumo
