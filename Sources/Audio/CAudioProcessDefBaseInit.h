#pragma once
// The lowest level of every node definition of the shared tree: when its children are built it
// sorts out the ones that concern parameters (allocation slots, remaps, shared storages,
// parameter filters and parameter definitions), looking one level into plain "core:object"
// groups. The node made from the definition later turns the lists into parameters, filters and
// slots. Built once with the shared tree, read-only afterwards; the pointers refer to children,
// which the tree owns.
#include "CArray.h"
#include "CMap.h"
#include "CObject.h"
#include "CPair.h"
#include "CStructArray.h"

namespace lumo {

class CAudioParamAllocDef;
class CAudioParamDef;
class CAudioParamFilterDef;
class CAudioParamRemapDef;
class CAudioParamSharedStorage;

class CAudioProcessDefBaseInit : public CObject {
public:
    // A child with the name relative to the node, beginning with "." (or empty for a filter
    // placed directly under the definition).
    using CSharedStorageEntry = CPair<const CAudioParamSharedStorage*, CString>;
    using CParamFilterEntry = CPair<const CAudioParamFilterDef*, CString>;
    using CParamEntry = CPair<const CAudioParamDef*, CString>;

    // After the base's walk, classifies every child; fails only when the base fails, leaving the
    // lists empty.
    long initChilds() override;

    // By "index"; a later allocation of the same index replaces the earlier one.
    CMap<int, const CAudioParamAllocDef*> allocDefs;
    CArray<const CAudioParamRemapDef*, 8> remapDefs;
    CStructArray<CSharedStorageEntry, 8> sharedStorages;
    CStructArray<CParamFilterEntry, 8> paramFilters;
    CStructArray<CParamEntry, 16> params;

private:
    // One child directly under the definition; groups are opened one level.
    void classifyChild(const CObject* child);
    // One child of the group groupName; only storages, parameters and filters count there.
    void classifyGroupChild(const CObject* child, const CString& groupName);
};

} // namespace lumo
