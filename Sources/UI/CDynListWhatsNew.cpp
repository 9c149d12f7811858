/*
 * Flattens the version objects of the shared tree into rows for a dynamic list. generateList
 * passes the shared root on to generateFrom, which is static and works on whatever root it is
 * given. Each call clears the rows and walks the tree anew.
 */
#include "CDynListWhatsNew.h"

#include "CTextWrapper.h"

namespace lumo {

CObject* CDynListWhatsNew::create()
{
    return new CDynListWhatsNew;
}

void CDynListWhatsNew::registerHandlers(CObjectHandlers& handlers)
{
    CObject::registerHandlers(handlers);
}

void CDynListWhatsNew::generateList(int, Strings& items)
{
    generateFrom(CObject::SharedObject.get(), items);
}

void CDynListWhatsNew::generateFrom(const CObject* sharedRoot, Strings& items)
{
    items.clear();
    if (sharedRoot == nullptr)
        return;
    const CString pattern("whatsnew*");
    bool first = true;
    for (const auto& child : sharedRoot->getChilds()) {
        const CObject* version = child;
        // A repeated name is made unique with "#n", which the pattern still matches.
        if (version == nullptr || !version->getName().doPatternMatch(pattern))
            continue;
        // The line goes in front of a matching version, not behind it, so two versions give one
        // line and none stands at either end.
        if (!first)
            items.add(CString(CTextWrapper::SeparatorLine));
        first = false;
        items.add(CString("[B]Version ") + version->getStringAttribute(CString("version")) + ", " +
                  version->getStringAttribute(CString("date")) + "[/B]");
        for (const auto& paragraph : version->getChilds()) {
            const CObject* p = paragraph;
            if (p == nullptr)
                continue;
            // The version's direct children only group the changes: the text comes from the
            // "value" of their own children.
            for (const auto& line : p->getChilds()) {
                const CObject* l = line;
                if (l != nullptr)
                    items.add(CString(ItemMarker) + l->getStringAttribute(CString("value")));
            }
        }
    }
}

} // namespace lumo
