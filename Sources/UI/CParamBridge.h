#pragma once
// The editor's proxy of one engine parameter ("ui:param-bridge"). It listens to the parameter
// named by "param" through the interface client named by "interface-client", keeps the
// parameter's description and a copy of its values, converts between normalised, real, display
// and text values with the description's converters, and sends every write as one
// "change-param" carrying its open undo id. Each change it receives, its own (echoed locally at
// once) or the engine's, goes to its handles as "param-change" {"group", "element-offset",
// "element-count", "is-replacing"}.
//
// What goes in, what comes out:
// - Until the description arrives the bridge has none: conversions give 0 or the empty text,
//   defaults 0 (real) and 0.5 (normalised), writes and undo brackets do nothing.
// - Reads of (group, element): a single-group parameter always reads group 0; a group below 0,
//   or an element beyond its group's run, reads that index's default, and beyond the defaults
//   the first default. A negative element or a sub-value index outside the element reads 0,
//   the empty text or EmptyRawData.
// - Writes clamp normalised values to 0..1, convert them, fill a gap up to the element with
//   defaults and clamp each sub-value to the description's range (a reversed range works). A
//   write to a group below 0, to a negative element, to an element at or beyond
//   MaxElementCount, or of a value that is not finite sends nothing.
// - A description whose element size exceeds MaxElementSize (what a CSubDouble holds) is
//   treated as absent, with one log line.
//
// Every write drains the client's queue before it returns, so the engine's updates (of this
// parameter and of others) reach their handles inside the write: owners may be re-entered in
// the middle of a gesture. UI thread only; nothing is locked here.
#include "CArray.h"
#include "CAudioInterfaceClient.h"
#include "CAudioParamInfo.h"
#include "CAudioParamStorage.h"
#include "CBuffer.h"
#include "CObject.h"
#include "CParamInterfaceParamListener.h"
#include "CPtrKeeper.h"
#include "CSubDouble.h"
#include "CTarget.h"

namespace lumo {

class CParamBridge : public CObject, public CParamInterfaceParamListener {
public:
    using CObject::operator new;
    using CObject::operator delete;

    static constexpr const char* Tag = "ui:param-bridge";
    // The sub-values a CSubDouble carries.
    static constexpr int MaxElementSize = 4;
    // The first element no write or reset may reach: the limit of outside parameter data.
    static constexpr int MaxElementCount = CAudioParamStorage::MaxElementCount;

    // Returned for raw data that does not exist.
    static const CBuffer<unsigned char, 48> EmptyRawData;

    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);
    static long _attrParam(CObject* object, CAttribute& attr);
    static long _onReset(CObject* object, CAttributeMap& params);

    ~CParamBridge() override;

    // Binds the interface-client reference; "param" starts the listening afterwards.
    long init() override;
    // Stops listening and discards an open undo record.
    void releaseListeners() override;

    virtual long attrParam(CAttribute& attr);
    // {"group", "element", "undo-id" (text; -1 unless an integer), "do-create-undo",
    // "use-first-element"}: resetParam with them. Nothing without a description.
    virtual long onReset(CAttributeMap& params);
    long onParamInfoChange(CInputStream& stream) override;
    void onParamChange(const CAudioParamChangeData& change) override;

    // ---- Conversions, by the converter of sub-value s ----
    double convertAutomationToRealValue(double normalised, int s) const;
    double convertRealToAutomationValue(double real, int s) const;
    double convertAutomationToDisplayValue(double normalised, int s) const;
    // precision below 0 is taken as 0.
    CString convertRealToStringValue(double real, int s, int precision) const;
    CString convertAutomationToStringValue(double normalised, int s, int precision) const;
    // ok (may be null) tells whether the converter read the text.
    double convertStringToRealValue(const CString& text, int s, bool* ok = nullptr) const;
    // Whether the converter of sub-value s takes steps.
    bool isDiscrete(int s) const;

    // ---- Reads ----
    // The group's element count in the value copy; 0 for a group below 0 or not held.
    int getElementCount(int group) const;
    // The number of default elements (what a read beyond the held run falls back to).
    int getDefaultElementCount() const;
    void getRealValue(int group, int element, CSubDouble& out) const;
    void getAutomationValue(int group, int element, CSubDouble& out) const;
    void getStringValue(int group, int element, int s, CString& out, int precision) const;
    const CBuffer<unsigned char, 48>& getRawDataValue(int group, int element, int s) const;
    double getDefRealValue(int element, int s) const;
    double getDefAutomationValue(int element, int s) const;

    // ---- Writes (group below 0 writes nothing; a single-group parameter writes group 0) ----
    void setAutomationValue(int group, int element, const CSubDouble& value);
    void setAutomationValues(int group, int element, int count, const CSubDouble* values, bool isReplacing);
    void setRealValue(int group, int element, const CSubDouble& value);
    // Numbers go through the converter (an unread text sends nothing), string parameters store
    // the text; raw-data parameters take no text.
    void setStringValue(int group, int element, int s, const CString& text);
    // Raw-data parameters only: the buffer is taken over.
    void moveRawDataValue(int group, int element, int s, CBuffer<unsigned char, 48>& data);
    // One replacing change of toGroup with fromGroup's run, under undoId, without a local echo.
    void copyGroupToGroup(int fromGroup, int toGroup, int undoId);
    // Element -1: every element; group -1: every group.
    void resetParam(int group, int element, int undoId, bool doCreateUndo, bool useFirstElement);

    // ---- The undo bracket ----
    // Discards an unsubmitted record, then opens one named after the parameter and the groups.
    void startParamChange(int group, bool combine, int element, const CArray<int>* groups);
    void finishParamChange();
    // Takes over a shared record (-1: forgets the open id without telling the engine). The id
    // already held changes nothing.
    void setUndoDataId(int id);

    // ---- State ----
    const CAudioParamInfo* getParamInfo() const { return paramInfo.get(); }
    bool hasParamInfo() const { return !paramInfo.isEmpty(); }
    const CAudioParamStorage& getValues() const { return values; }
    bool isSingleGroup() const { return hasParamInfo() && paramInfo->storageInfo.isSingleGroup; }
    int getElementSize() const { return hasParamInfo() ? paramInfo->storageInfo.elementSize : 0; }
    CString getVisualName() const;
    int getUndoDataId() const { return undoDataId; }
    bool isChanged() const { return changed; }
    int getListenerId() const { return listenerId; }
    CAudioInterfaceClient* getInterfaceClient() { return interfaceClient.get(); }

private:
    // The sub-values of (group, element) as the value lookup finds them; false (out zero) for
    // a negative element or without a description.
    bool lookUp(int group, int element, double* out) const;
    // The default element of that index, or the first beyond the defaults; null when none.
    const double* defaultElement(int element) const;
    // Whether s is a sub-value of this parameter's elements.
    bool isSubValue(int s) const { return s >= 0 && s < getElementSize(); }
    // The group a write goes to; -1 when it goes nowhere.
    int writeGroup(int group) const;
    // Sends count elements of reals (element size each; item keys name items of source) from
    // element, then echoes and drains.
    void setElements(int group, int element, int count, const double* reals, bool isReplacing,
                     const CAudioParamData* source);
    // The client's queue drained; an error is logged and dropped.
    void drainClient();
    CString groupName(int group);

    int32_t listenerId = -1;
    bool changed = false;
    CPtrKeeper<CAudioParamInfo*> paramInfo;
    CAudioParamStorage values;
    int32_t undoDataId = -1;
    CTarget<CAudioInterfaceClient*> interfaceClient;
};

} // namespace lumo
