#pragma once
// Typed lookups of CObject: an object found by path, or by the path held in an attribute, and
// checked against the class the caller needs. Included at the end of CObject.h.
//
// Each failure is a new error chain naming the path as written and the full name it denotes,
// so that a misspelt path or a wrong class in a description shows both in the log.
#include <type_traits>

namespace lumo {

namespace lookup {

// The object as T*, null when its class does not pass; every object passes for CObject.
template <class T>
T* castObject(CObject* object)
{
    if constexpr (std::is_same_v<std::remove_const_t<T>, CObject>)
        return object;
    else
        return dynamic_cast<T*>(object);
}

} // namespace lookup

template <class T>
long CObject::findObjectChecked(cptr<T*>& out, const CString& path) const
{
    CObject* found = findObjectInternal(path);
    if (found == nullptr)
        return createErrorCode(0, sourceFile(), __LINE__, getFullName(),
                               "@lumostr_CObject_findObjectChecked_FindError Unable to find object '%1' ('%2')", path,
                               buildObjectName(path));
    out = lookup::castObject<T>(found);
    if (out == nullptr)
        return createErrorCode(0, sourceFile(), __LINE__, getFullName(),
                               "@lumostr_CObject_findObjectChecked_CastError Incompatible type of object '%1' ('%2')",
                               path, buildObjectName(path));
    return 0;
}

template <class T>
long CObject::findObjectByAttr(cptr<T*>& out, const CString& attrName, bool required) const
{
    // A copy: the attribute may change while the path is resolved and reported.
    const CString path(getStringAttribute(attrName));
    if (path.isEmpty()) {
        out = nullptr;
        if (!required)
            return 0;
        return createErrorCode(0, sourceFile(), __LINE__, getFullName(),
                               "@lumostr_CObject_findObjectByAttr_AttrEmpty Object name attribute '%1' cannot be empty.",
                               attrName);
    }
    CObject* found = findObjectInternal(path);
    if (found == nullptr)
        return createErrorCode(0, sourceFile(), __LINE__, getFullName(),
                               "@lumostr_CObject_findObjectByAttr_FindError Name attribute '%1' refers to a "
                               "non-existent object '%2' ('%3')",
                               attrName, path, buildObjectName(path));
    out = lookup::castObject<T>(found);
    if (out == nullptr)
        return createErrorCode(0, sourceFile(), __LINE__, getFullName(),
                               "@lumostr_CObject_findObjectByAttr_CastError Name attribute '%1' refers to object '%2' "
                               "('%3') of incompatible type.",
                               attrName, path, buildObjectName(path));
    return 0;
}

} // namespace lumo
