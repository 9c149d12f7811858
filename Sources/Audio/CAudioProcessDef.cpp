/*
 * Sorts the children of a container definition by type into the lists a container node is built
 * from, and makes that node. The lists hold plain pointers to children that stay in the tree.
 */
#include "CAudioProcessDef.h"

#include "CAudioProcess.h"

#include "CAudioProcessBypassStateDef.h"
#include "CAudioProcessLinkDef.h"
#include "CAudioProcessLinkStateDef.h"
#include "ErrorCodes.h"

LUMO_SOURCE_FILE("Sources/Audio/CAudioProcessDef")

namespace lumo {

CObject* CAudioProcessDef::create()
{
    return new CAudioProcessDef;
}

long CAudioProcessDef::initChilds()
{
    // The lists below are appended to and not emptied first, so a second run would enter each
    // child twice.
    if (long error = CAudioProcessDefBase::initChilds())
        return LUMO_ERROR_PASS(error, getStringAttribute("full-name"));
    isAutoLinks = getBoolAttribute("is-auto-links");
    const CChildArray& children = getChilds();
    for (int i = 0; i < children.getCount(); ++i) {
        const CObject* child = children[i];
        if (const auto* node = dynamic_cast<const CAudioProcessDefBase*>(child))
            childDefs.add(node);
        else if (const auto* link = dynamic_cast<const CAudioProcessLinkDef*>(child))
            linkDefs[link->stateId].add(link);
        else if (const auto* linkState = dynamic_cast<const CAudioProcessLinkStateDef*>(child))
            linkStateDefs.add(linkState);
        else if (const auto* bypassState = dynamic_cast<const CAudioProcessBypassStateDef*>(child))
            bypassStateDefs.add(bypassState);
    }
    return 0;
}

CAudioProcessBase* CAudioProcessDef::createProcessObject() const
{
    return new CAudioProcess;
}

} // namespace lumo
