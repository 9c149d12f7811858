#pragma once
// A row of identical child views ("ui:control-array"), each standing for one element of a
// parameter: child k ("object" + k, made from the run-time template "object-tag") is told its
// index, its title, its element's value and that value's title through attributes, and a pick
// in its popup writes the chosen item's value back into element k. The number of children comes
// from a count handle, the titles of "object-title-list", or "object-count".
//
// Handles are known by the last component of their full name: "ui-param-count",
// "ui-param-selected-object", "ui-param-values". An element shows the item of the value list
// ("object-value-list": a value list, adapted, or a dynamic list) whose number is the element's
// rounded value less the rounded minimum; without a list the number itself. A value without a
// title marks the child's "object-state-path" view (or the child) with the view state "error".
// "is-attr-mode" edits the array's own "object-value" instead of a parameter.
//
// Bounds: at most MaxObjectCount children, and no more than the values handle's group has
// elements from its offset while it is active (its defaults where the engine never wrote it),
// so that a wild count cannot make millions of views; indices from outside (a pick's source,
// "object-index") that name no child are refused.
//
// Refreshes wait until the array counts as complete (build stage 4). UI thread only.
#include "CAudioInterfaceClient.h"
#include "CDynListObject.h"
#include "CMap.h"
#include "CTarget.h"
#include "CUIParamGroupUndo.h"
#include "CUIParamUpdateHandler.h"
#include "CValueList.h"
#include "CView.h"
#include "DoubleEpsilon.h"

namespace lumo {

class CControlArray : public CView, public CUIParamUpdateHandler {
public:
    static constexpr const char* Tag = "ui:control-array";
    static constexpr int MaxObjectCount = 4096;
    // Real values this close count as equal (the default toggle, unique values).
    static constexpr double ValueEpsilon = DoubleEpsilon;

    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);

    ~CControlArray() override;

    long init() override;
    long initChilds() override;
    // Discards the group undo's open record before the array goes.
    void releaseListeners() override;
    void removeChild(CObject* child) override;

    long setIsDisabled(bool disabled) override;
    long attrIsDisabled(CAttribute& attr) override;
    long updateCumulativeDisabledState() override;
    long onPopupResult(CAttributeMap& params) override;

    void registerParam(CUIParam* param) override;
    // Recompute the disabled state; errors are logged.
    void activateParam(CUIParam* param) override;
    void deactivateParam(CUIParam* param) override;
    long updateParamState(CUIParam* param, int elementOffset, int elementCount) override;

    virtual long attrElement(CAttribute& attr);
    virtual long attrSelectedObject(CAttribute& attr);
    virtual long onObjectTitleListUpdate();
    virtual long onObjectValueListUpdate();
    virtual long onSetObjectValueByString(CAttributeMap& params);
    // Always 0.
    virtual long onToggleDefaultValue(CAttributeMap& params);

    // disabled, or any registered handle inactive after a fresh check.
    long handleIsDisabled(bool disabled);
    long changeSelectedObject(int index);
    // Grows by creating children, shrinks by hiding and then releasing them bridged; the first
    // error stops it, the children made before it remain.
    long changeObjectCount(int count);
    long findDynamicLists();
    long updateFromCurrentValues();
    // The item index the element of that child shows, or -1.
    int getParamValue(int objectIndex);

    int getObjectCount() const { return objects.getCount(); }
    CView* getObject(int index) const { return objects[index]; }
    int getSelectedObject() const { return selectedObject; }
    int getElement() const { return element; }

private:
    // The number of children that count may make: bounded by MaxObjectCount and by the
    // elements a read of the values handle finds from its offset (while it is active); a channel
    // group the engine never wrote reads its defaults, so it shows as many children as they hold.
    int boundObjectCount(int count);
    // The view that gets "error": the child's "object-state-path" view, else the child.
    CViewBaseState* stateView(CView* child) const;
    // The texts of list 0 of the value list (compact), or none without one.
    void valueTexts(CDynList::Strings& texts, bool compact);
    // The position of the first item of list 0 whose number is value, or -1.
    int findItemByValue(int value);
    // The title a value shows: its item's text, cut as the refresh cuts it, or the unknown text.
    CString valueTitle(int value, const CDynList::Strings& texts);
    bool isObjectIndex(int index) const { return index >= 0 && index < objects.getCount(); }
    // The rounded real value of element index of the values handle less its rounded minimum.
    int elementValue(int index);
    long writeValue(int objectIndex, int value, bool combine);

    int element = 0;
    CTarget<CAudioInterfaceClient*> interfaceClient;
    bool isAttrMode = false;
    bool isCallPopupResult = false;
    bool isDisableValuesUpdate = false;
    bool isIgnoreInactiveValues = false;
    bool isUniqueValuesOnly = false;
    CInitArray<CView*, 8> objects;
    CString objectTag;
    CTarget<CValueList*> titleList;
    CTarget<CDynListObject*> valueList;
    CUIParamGroupUndo groupUndo;
    CMap<int, CMap<int, double>> defaultMemory;
    int selectedObject = -1;
    CUIParam* countParam = nullptr;
    CUIParam* selectedObjectParam = nullptr;
    CUIParam* valuesParam = nullptr;
    CString unknownValueText;
    CString valueSeparator;
    bool isValueListBound = false;
};

} // namespace lumo
