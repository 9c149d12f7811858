// The knob's linked knobs and its multi-change overlay.
#include "ActiveGroupEntry.h"
#include "CGlobalSettings.h"
#include "CKnob.h"
#include "CUIParam.h"
#include "CUIParamController.h"
#include "CValueList.h"
#include "CViewArea.h"

#include <algorithm>

LUMO_SOURCE_FILE("Sources/UI/Controls/CKnob")

namespace lumo {

void CKnob::updateLinkedKnob()
{
    // The list is built once: after the first entry, later calls return here and a changed
    // attribute is not read again. While it is still empty, each call tries anew.
    if (!linkedKnobs.isEmpty())
        return;
    CObject* parent = getParent();
    if (parent == nullptr)
        return;
    const CString& names = getStringAttribute(CString("linked-knob"));
    if (names.isEmpty())
        return;
    CStructArray<CString, 32> pieces;
    names.split(pieces, ' ', false, true);
    for (int i = 0; i < pieces.getCount(); ++i) {
        CString path = pieces[i];
        path += ".knob-base";
        // The path is built from the parent, so "a b" leads to the "knob-base" objects of the
        // groups a and b beside this knob.
        const CString full = parent->buildObjectName(path);
        // An empty piece, or the knob's own group, names the knob itself.
        if (full.isEmpty() || full == getFullName())
            continue;
        auto* linked = new CTarget<CKnob*>;
        linked->bind(this, full, CString(), nullptr, CString());
        linkedKnobs.add(linked);
    }
}

// Acts on a change of the link state alone, so repeated calls with the same value neither restart
// nor stop the followers.
void CKnob::checkLinkedKnob(bool link, double x, double y, bool isDoubleClick)
{
    if (link && !isLinkedDragActive) {
        isLinkedDragActive = true;
        // The followers take over the leader's way of dragging, so dragMode must already be set
        // when the link starts.
        const bool relative = dragMode == DragRelative;
        forEachLinked([&](CKnob* linked) { linked->startDrag(relative, x, y, isDoubleClick, this); });
    } else if (!link && isLinkedDragActive) {
        forEachLinked([](CKnob* linked) { linked->stopDrag(); });
        isLinkedDragActive = false;
    }
}

long CKnob::updateMultiChangeVisibility(bool show)
{
    CView* overlay = multiChange.get();
    if (overlay == nullptr || show == isMultiChangeShown)
        return 0;
    const CString state("show");
    // If the state change fails, neither the controller nor the flag is touched, so the two stay
    // in agreement and the next call tries again.
    if (const long error = show ? overlay->setState(state, false) : overlay->unsetState(state, false))
        return LUMO_ERROR_PASS(error, getFullName());
    if (controller != nullptr)
        controller->isMultiGroupArmed = show;
    isMultiChangeShown = show;
    return 0;
}

// Fills two parallel lists: names[i] belongs to values[i]. Without a parameter or a group list
// both come back empty and the call still succeeds; an entry that cannot be split adds to neither.
long CKnob::obtainGroupValueList(CStructArray<CString, 32>& names, CStructArray<CString, 32>& values)
{
    names.clear();
    values.clear();
    if (param == nullptr)
        return 0;
    cptr<CValueList*> list;
    if (const long error = findObjectByAttr(list, CString("active-audio-groups"), true))
        return LUMO_ERROR_PASS(error, getFullName());
    if (list == nullptr)
        return 0;
    const CValueList::Strings& entries = list->getValues(true);
    for (int i = 0; i < entries.getCount(); ++i) {
        CString name, number;
        if (!splitActiveGroupEntry(entries[i], name, number))
            continue;
        names.add(name);
        CString text;
        // An inactive parameter leaves the text empty, but it is added all the same so that the
        // lists keep equal lengths.
        if (param->isActive())
            param->getStringValue(element, text, -1, groupFromPiece(number), 0);
        values.add(text);
    }
    return 0;
}

// Does nothing until updateMultiChangeVisibility has shown the overlay. Existing item views are
// reused, and just the difference to the number of groups is created or released.
long CKnob::updateMultiChange()
{
    CView* overlay = multiChange.get();
    if (overlay == nullptr || !isMultiChangeShown)
        return 0;
    CStructArray<CString, 32> names, values;
    if (const long error = obtainGroupValueList(names, values))
        return LUMO_ERROR_PASS(error, getFullName());
    cptr<CView*> items;
    if (const long error = overlay->findObjectChecked(items, CString(".items")))
        return LUMO_ERROR_PASS(error, getFullName());
    if (items == nullptr)
        return LUMO_ERROR(0, getFullName(), "@lumostr_CObject_findObjectChecked_CastError Incompatible type of object '%1' ('%2')",
                          CString(".items"), overlay->buildObjectName(CString(".items")));
    CArray<CView*> shown;
    for (CObject* child : items->getChilds())
        if (auto* view = dynamic_cast<CView*>(child))
            shown.add(view);
    const CString tag = overlay->getStringAttribute(CString("multichange-item-tag"));
    while (shown.getCount() < names.getCount()) {
        CView* item = nullptr;
        if (const long error = items->createChild(item, tag, CString("item"), true, nullptr, nullptr))
            return LUMO_ERROR_PASS(error, getFullName());
        shown.add(item);
    }
    // Going backwards keeps the remaining indices valid while entries are erased. With three items
    // and two groups, the last item goes.
    for (int k = shown.getCount() - 1; k >= names.getCount(); --k) {
        shown[k]->releaseBridged();
        shown.erase(k);
    }
    for (int i = 0; i < names.getCount(); ++i) {
        if (const long error = shown[i]->setAttribute(CString("group-name"), names[i], true))
            return LUMO_ERROR_PASS(error, getFullName());
        if (const long error = shown[i]->setAttribute(CString("value"), values[i], true))
            return LUMO_ERROR_PASS(error, getFullName());
    }
    // Must stay ahead of the placement, which reads the overlay's width after the items have
    // changed.
    if (const long error = updateDelayedOperations())
        return LUMO_ERROR_PASS(error, getFullName());

    CViewArea* area = overlay->getViewArea();
    CView* root = getRootView();
    if (area == nullptr || root == nullptr)
        return 0;
    const double w = totalArea.width;
    const double overlayWidth = overlay->getLayoutRect().width;
    const double x = totalArea.x;
    const double windowWidth = root->getLayoutRect().width;
    // The offset is relative to the knob: centred, but kept inside the window. With a window of
    // 800, an overlay of 200 and a knob 40 wide, centring gives -80. At x = 10 this becomes -10,
    // the window's left edge; at x = 700 it becomes -100, so the overlay ends at 800. The right
    // limit is applied last and wins when the overlay is wider than the window.
    const double left = std::min(windowWidth - x - overlayWidth, std::max(-x, (w - overlayWidth) / 2.0));
    CViewArea* ownArea = getViewArea();
    const double s = ownArea != nullptr ? ownArea->getUIScale() : 1.0;
    CGlobalSettings* settings = globalSettings.get();
    const bool labelsShown = settings != nullptr && settings->isShowKnobLabels;
    area->setOuterBorderLeft(left);
    // The constants are in units, so they are multiplied by the scale: at 2, the overlay's top
    // offset is -124 with the labels shown and -100 without.
    area->setOuterBorderTop((labelsShown ? OverlayTopWithLabels : OverlayTopPlain) * s);
    return 0;
}

} // namespace lumo
