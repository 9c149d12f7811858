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
}

CValueList::~CValueList() = default;

long CValueList::setValues(const Strings& values)
{
    displayValues = values;
    fullValues = values;
    if (const long error = sendEvent(CString("values-changed"), false))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

namespace {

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
