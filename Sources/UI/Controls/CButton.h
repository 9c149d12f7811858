#pragma once
// The push button ("ui:button-base", template "ui:button") and the base of the other button-like
// controls. What a click does lives in the view commands the description attaches to the
// button's events; the button keeps its look ("hover", "pushed", "active" and the shadow)
// consistent around them, writes its on/off state to the optional handle ".ui-param-activity",
// steps through its "item-list" on wheel and extra-button input, and lets lists of one or two
// items toggle on release instead of opening a popup.
//
// The on/off state reaches the handle in one change bracket (one undo step per click); a value
// arriving from the handle is shown without being written back. The right-button forms do
// nothing unless "is-right-click-allowed", so a Ctrl-click (which arrives as the right button)
// on a plain button is ignored.
//
// A button is disabled by "is-disabled", by an activity handle that cannot be used, or by an
// empty item list (none, or the one item "---"); the parameter layer's own activity check never
// lifts the last two.
//
// UI thread only, no locks.
#include "CArray.h"
#include "CDynListObject.h"
#include "CFrame.h"
#include "CGlobalSettings.h"
#include "CPointInt.h"
#include "CSharedAttribute.h"
#include "CTarget.h"
#include "CUIParamUpdateHandler.h"

namespace lumo {

class CButton : public CFrame, public CUIParamUpdateHandler {
public:
    static constexpr const char* Tag = "ui:button-base";
    static constexpr const char* ActivityParam = ".ui-param-activity";
    // The item text that stands for "no value": a list of it alone is empty.
    static constexpr const char* NoValueTitle = "---";
    static constexpr const char* UnknownValueTitle = "?";
    // Lists of up to this many items toggle on release instead of opening a popup.
    static constexpr int ToggleListMax = 2;

    // The colour ramps of the picture's layers, prepared once per frame.
    struct CDrawData {
        CPreparedColors colors;
    };

    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);
    static long _attrImageSetIndex(CObject* object, CAttribute& attr);
    static long _attrIsItemListEmpty(CObject* object, CAttribute& attr);
    static long _attrIsActive(CObject* object, CAttribute& attr);
    static long _attrIsTempPushed(CObject* object, CAttribute& attr);
    static long _attrSelectedItem(CObject* object, CAttribute& attr);
    static long _attrTitle(CObject* object, CAttribute& attr);
    static long _attrUIStyleShadowHidden(CObject* object, CAttribute& attr);
    static long _onItemListUpdated(CObject* object);
    static long _onPopupToggleCheckPress(CObject* object, CAttributeMap& params);
    static long _onPopupToggleCheckRelease(CObject* object);
    static long _onSharedAttrToggle(CObject* object);

    CButton();
    ~CButton() override;

    long init() override;
    // Shows the initial look once the view states exist: an inverse button starts "active".
    long initChilds() override;
    long attrIsDisabled(CAttribute& attr) override;
    // The parameter layer's check reaches here too: its verdict is combined with the button's
    // own reasons, so that it cannot enable a button with an empty list or an unusable handle.
    long setIsDisabled(bool disabled) override;

    long onMouseCancel() override;
    long onMouseCancelR() override;
    long onMouseEnterTop() override;
    long onMouseExitTop() override;
    long onMousePress(CAttributeMap& params) override;
    long onMousePressR(CAttributeMap& params) override;
    long onMouseRelease(CAttributeMap& params) override;
    long onMouseReleaseR(CAttributeMap& params) override;
    long onMouseWheel(CAttributeMap& params) override;
    long onMouseXButtonRelease(CAttributeMap& params) override;
    long onPopupClosed() override;
    long onPopupToggle(CAttributeMap& params) override;

    long handleViewAreaUpdate(const CRectangle& total, const CRectangle& clip) override;
    bool prepareDraw() override;
    void draw(const CSector& sector) const override;
    // A picture button draws its image alone, without the frame's fill.
    bool getOpaqueDrawArea(const CSector& sector, CRectangleInt& area) const override;

    virtual long attrImageSetIndex(CAttribute& attr);
    virtual long attrIsItemListEmpty(CAttribute& attr);
    virtual long attrIsActive(CAttribute& attr);
    virtual long attrIsTempPushed(CAttribute& attr);
    virtual long attrSelectedItem(CAttribute& attr);
    virtual long attrTitle(CAttribute& attr);
    virtual long attrUIStyleShadowHidden(CAttribute& attr);
    virtual long onItemListUpdated();
    virtual long onPopupToggleCheckPress(CAttributeMap& params);
    virtual long onPopupToggleCheckRelease();
    virtual long onSharedAttrToggle();
    long handleUIParam(const CUIParamChangeData& change) override;
    long updateCompactSize() override;
    // Moves "selected-item" by step to the next item that is neither marked disabled nor
    // unselectable, wrapping at both ends, by sending "popup-result" to the button itself.
    // Nothing when no other item qualifies.
    virtual long selectNextItem(int step, bool combineChanges);
    // The hook through which a derived control restyles its content with the pushed look.
    virtual long updatePushedState(int pushed);

    long handleIsDisabled(bool isDisabled);
    // Changes the on/off state; with writeParam the activity handle gets 1.0 or 0.0 in one
    // change bracket.
    long setActiveState(bool active, bool writeParam);
    // The empty-list and undefined-value flags from the list and the title.
    long updateDisabledState();
    long updateShadow(int pushed);

    // The index of the item after the current one in a list of count items, wrapped into
    // 0..count-1 whatever the current index holds; -1 for an empty list.
    static int nextToggleIndex(int selected, int count);

    bool getIsActive() const { return isActive; }
    bool getIsMousePushed() const { return isMousePushed; }
    bool getIsPicture() const { return isPicture; }
    int getImageIndex() const { return imageIndex; }
    const CPointInt& getImageOffset() const { return imageOffset; }
    int getActivitySlot() const { return activitySlot; }
    // The item list, resolved now; null without one.
    CDynListObject* getItemList() { return itemList.get(); }

protected:
    // The number of items of the root list, or -1 when the list does not resolve.
    int itemListCount();
    // Why the button must be disabled besides "is-disabled"; recheck re-evaluates the handle.
    bool isDisabledByOwnRules(bool recheck);
    // Pushed look on or off: the state, the hook and the shadow.
    long showPushed(bool pushed, const char* states);
    long runPlain(const char* event);

    CTarget<CGlobalSettings*> globalSettings;
    int32_t picAlignmentH = -1;
    int32_t picAlignmentV = -1;
    CDrawData drawData;
    int32_t imageIndex = 0;
    bool isActive = false;
    bool isInverse = false;
    bool isCheckbox = false;
    bool isMouseWheelDisabled = false;
    bool isPicture = false;
    bool isMousePushed = false;
    bool isRightClickAllowed = false;
    bool isTempPushed = false;
    bool isXButtonAllowed = true;
    CTarget<CDynListObject*> itemList;
    CPointInt imageOffset;
    CTarget<CSharedAttribute*> sharedAttribute;
    int32_t activitySlot = -1;
};

} // namespace lumo
