/*
 * Sorts the children of a definition by their dynamic type into typed lists, pairing storages,
 * filters and parameters with a dotted name. The base builds the children first; then each one
 * passes through classifyChild, where a plain group is opened and its content handed to
 * classifyGroupChild. Groups inside groups are not opened.
 */
#include "CAudioProcessDefBaseInit.h"

#include "CAudioParamAllocDef.h"
#include "CAudioParamDef.h"
#include "CAudioParamFilterDef.h"
#include "CAudioParamRemapDef.h"
#include "CAudioParamSharedStorage.h"
#include "ErrorCodes.h"

LUMO_SOURCE_FILE("Sources/Audio/CAudioProcessDefBaseInit")

namespace lumo {

namespace {

CString dotted(const CString& name)
{
    CString out(".");
    out.append(name);
    return out;
}

} // namespace

long CAudioProcessDefBaseInit::initChilds()
{
    // The children are there only after the base's walk, so the classification has to follow it.
    if (long error = CObject::initChilds())
        return LUMO_ERROR_PASS(error, getStringAttribute("full-name"));
    const CChildArray& children = getChilds();
    for (int i = 0; i < children.getCount(); ++i)
        classifyChild(children[i]);
    return 0;
}

void CAudioProcessDefBaseInit::classifyChild(const CObject* child)
{
    // The first matching cast wins, so the order of the tests matters should one of these types
    // derive from another.
    if (const auto* alloc = dynamic_cast<const CAudioParamAllocDef*>(child))
        allocDefs[alloc->index] = alloc;
    else if (const auto* remap = dynamic_cast<const CAudioParamRemapDef*>(child))
        remapDefs.add(remap);
    else if (const auto* storage = dynamic_cast<const CAudioParamSharedStorage*>(child))
        sharedStorages.add(CSharedStorageEntry(storage, dotted(storage->paramName)));
    else if (const auto* filter = dynamic_cast<const CAudioParamFilterDef*>(child))
        paramFilters.add(CParamFilterEntry(filter, CString()));
    else if (const auto* param = dynamic_cast<const CAudioParamDef*>(child))
        params.add(CParamEntry(param, dotted(param->getName())));
    else if (child->getTag() == "core:object") {
        const CString groupName = child->getName();
        const CChildArray& inner = child->getChilds();
        for (int i = 0; i < inner.getCount(); ++i)
            classifyGroupChild(inner[i], groupName);
    }
}

void CAudioProcessDefBaseInit::classifyGroupChild(const CObject* child, const CString& groupName)
{
    // In group "eq" a parameter "gain" is listed as ".eq.gain", while a filter gets ".eq", the
    // group's prefix alone. Allocations, remaps and nested groups have no branch of their own
    // here.
    CString prefix = dotted(groupName);
    if (const auto* storage = dynamic_cast<const CAudioParamSharedStorage*>(child)) {
        prefix.append(dotted(storage->paramName));
        sharedStorages.add(CSharedStorageEntry(storage, prefix));
    } else if (const auto* param = dynamic_cast<const CAudioParamDef*>(child)) {
        prefix.append(dotted(param->getName()));
        params.add(CParamEntry(param, prefix));
    } else if (const auto* filter = dynamic_cast<const CAudioParamFilterDef*>(child))
        paramFilters.add(CParamFilterEntry(filter, prefix));
}

} // namespace lumo
