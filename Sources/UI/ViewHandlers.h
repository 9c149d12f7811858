#pragma once
// The class-wide handlers of view attributes and events: each calls the virtual member of the
// view and adds a position line of its own to the member's error, so that a subclass changes an
// attribute's or event's behaviour by overriding the member alone.
#include "CObject.h"

namespace lumo::viewhandlers {

inline long passOn(long error, int line)
{
    return error != 0 ? createErrorCode(error, CString("Sources/UI/ViewHandlers"), line, CString()) : 0;
}

template <class V, long (V::*Member)(CAttribute&)>
long attr(CObject* object, CAttribute& value)
{
    return passOn((static_cast<V*>(object)->*Member)(value), __LINE__);
}

template <class V, long (V::*Member)()>
long plain(CObject* object)
{
    return passOn((static_cast<V*>(object)->*Member)(), __LINE__);
}

template <class V, long (V::*Member)(CObject::CAttributeMap&)>
long params(CObject* object, CObject::CAttributeMap& map)
{
    return passOn((static_cast<V*>(object)->*Member)(map), __LINE__);
}

} // namespace lumo::viewhandlers
