#pragma once
// The class-wide handlers of view attributes and events: each calls the virtual member of the
// view and adds a position line of its own to the member's error, so that a subclass changes an
// attribute's or event's behaviour by overriding the member alone.
//
// The position line names Header, the path less its extension of the header that declares the
// registering class (so a control's line names "Sources/UI/Controls/<Class>"), with no object
// name and no message. A registering file binds its header once:
//     using Forward = viewhandlers::Forwarders<ClassHeader>;
//     handlers.regAttribute(CString("name"), &Forward::attr<C, &C::attrName>);
#include "CObject.h"

namespace lumo::viewhandlers {

template <const char* Header>
struct Forwarders {
    static long passOn(long error, int line)
    {
        return error != 0 ? createErrorCode(error, CString(Header), line, CString()) : 0;
    }

    template <class V, long (V::*Member)(CAttribute&)>
    static long attr(CObject* object, CAttribute& value)
    {
        return passOn((static_cast<V*>(object)->*Member)(value), __LINE__);
    }

    template <class V, long (V::*Member)()>
    static long plain(CObject* object)
    {
        return passOn((static_cast<V*>(object)->*Member)(), __LINE__);
    }

    template <class V, long (V::*Member)(CObject::CAttributeMap&)>
    static long params(CObject* object, CObject::CAttributeMap& map)
    {
        return passOn((static_cast<V*>(object)->*Member)(map), __LINE__);
    }
};

} // namespace lumo::viewhandlers
