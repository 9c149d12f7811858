/*
 * Builds a list of strings in a local array and publishes it as two arrays of equal length, the
 * full values and their display forms. doUpdateValues is the one path for rebuilding: it gathers
 * the items, limits them, cuts the display forms and compares with what is stored before it
 * announces a change. Subclasses put their own items in through updateValues, while setValues
 * bypasses the rebuilding and stores given strings directly.
 */
#include "CValueList.h"

#include "ErrorCodes.h"

LUMO_SOURCE_FILE("Sources/UI/CValueList")

namespace lumo {

CObject* CValueList::create()
{
    return new CValueList;
}

void CValueList::registerHandlers(CObjectHandlers& handlers)
{
    CObject::registerHandlers(handlers);
    handlers.regAttribute(CString("max-capacity"), &_attrMaxCapacity);
    handlers.regEvent(CString("update-values"), &_onUpdateValues);
}

long CValueList::_attrMaxCapacity(CObject* object, CAttribute& attr)
{
    if (const long error = static_cast<CValueList*>(object)->attrMaxCapacity(attr))
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

long CValueList::_onUpdateValues(CObject* object)
{
    if (const long error = static_cast<CValueList*>(object)->onUpdateValues())
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

CValueList::~CValueList() = default;

long CValueList::init()
{
    if (const long error = CObject::init())
        return LUMO_ERROR_PASS(error, getFullName());
    addEmptyValue = getBoolAttribute(CString("add-empty-value"));
    addManualItems = getBoolAttribute(CString("is-add-manual-items"));
    separator = getStringAttribute(CString("separator-char"));
    return 0;
}

long CValueList::initChilds()
{
    if (const long error = CObject::initChilds())
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = doUpdateValues())
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = sendEvent(CString("value-list-ready"), false))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CValueList::attrMaxCapacity(CAttribute& attr)
{
    // The new limit is stored before the update runs, so it stays in force even when that update
    // fails.
    if (const long error = updateOnChange(maxCapacity, static_cast<int32_t>(attr.getInt(0))))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CValueList::onUpdateValues()
{
    if (const long error = doUpdateValues())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CValueList::updateValues(Strings& out)
{
    convertObjectToStrings(this, out);
    return 0;
}

bool CValueList::isBeyondItemBound(int count, const CString& owner)
{
    // A list of exactly MaxItemCount items passes; the line is logged again on each call that
    // finds more.
    if (count <= MaxItemCount)
        return false;
    echoErrorChain(LUMO_ERROR(0, owner,
                              "@lumostr_CValueList_isBeyondItemBound_TooManyItems A list of %1 items shows its first %2.",
                              CString::convertIntToStringDec(count, 0), CString::convertIntToStringDec(MaxItemCount, 0)));
    return true;
}

long CValueList::setValues(const Strings& values)
{
    if (isBeyondItemBound(values.getCount(), getFullName())) {
        // Only what is kept is copied.
        displayValues.setItemCount(MaxItemCount);
        for (int i = 0; i < MaxItemCount; ++i)
            displayValues[i] = values[i];
    } else
        displayValues = values;
    // The separator is not applied here, so both arrays hold the same strings. The next
    // doUpdateValues that finds other content replaces them.
    fullValues = displayValues;
    if (const long error = sendEvent(CString("values-changed"), false))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

CString CValueList::cutAtSeparator(const CString& item, const CString& separator)
{
    if (separator.isEmpty())
        return item;
    // With separator "/", "Hall/Large/2" becomes "Hall/Large"; an item that starts with its only
    // separator becomes empty.
    const int at = item.rfind(separator);
    return at < 0 ? item : item.substr(0, at);
}

long CValueList::doUpdateValues()
{
    Strings display;
    if (addEmptyValue)
        display.add(CString(EmptyItem));
    if (addManualItems)
        convertObjectToStrings(this, display);
    // Counted before updateValues appends, so the limit below spares these items: with "---", two
    // manual items and a capacity of 4, up to 7 items remain.
    fixedItemCount = display.getCount();
    if (const long error = updateValues(display))
        return LUMO_ERROR_PASS(error, getFullName());
    if (maxCapacity > 0 && display.getCount() > maxCapacity + fixedItemCount)
        display.setItemCount(maxCapacity + fixedItemCount);
    if (isBeyondItemBound(display.getCount(), getFullName()))
        display.setItemCount(MaxItemCount);
    // Copied after both limits and before the cutting, so that index i means the same item in both
    // arrays.
    const Strings full = display;
    if (!separator.isEmpty()) {
        for (int i = 0; i < display.getCount(); ++i)
            display[i] = cutAtSeparator(display[i], separator);
    }
    // The full values are compared too, since different ones can share a display form: "1/a" and
    // "1/b" both show "1".
    bool changed = display.getCount() != displayValues.getCount();
    for (int i = 0; !changed && i < display.getCount(); ++i)
        changed = display[i] != displayValues[i] || full[i] != fullValues[i];
    if (!changed)
        return 0;
    // Stored before the event goes out, so that listeners calling getValues read the new content.
    displayValues = display;
    fullValues = full;
    if (const long error = sendEvent(CString("values-changed"), false))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

namespace {

// Text gathers in `block` across siblings until a paragraph closes it: a "content" of "A", a break
// and a paragraph "B" give the one item "A[BR]B". Children with other tags are passed over, and
// text after the last paragraph is left in `block` for the caller to add.
void collectBlocks(const CObject* object, CString& block, CValueList::Strings& out)
{
    for (const auto& child : object->getChilds()) {
        const CObject* item = child;
        if (item == nullptr)
            continue;
        const CString& tag = item->getTag();
        if (tag == "content")
            block += item->getStringAttribute(CString("value"));
        else if (tag == "ui:textview-br")
            block += "[BR]";
        else if (tag == "ui:textview-p") {
            block += item->getStringAttribute(CString("content"));
            if (!block.isEmpty()) {
                out.add(block);
                block.clear();
            }
            // The nested call starts with a block of its own, so text inside the paragraph cannot
            // run into the siblings that follow.
            CValueList::convertObjectToStrings(item, out);
        }
    }
}

} // namespace

void CValueList::convertObjectToStrings(const CObject* object, Strings& out)
{
    if (object == nullptr)
        return;
    CString block;
    collectBlocks(object, block, out);
    if (!block.isEmpty())
        out.add(block);
}

} // namespace lumo
