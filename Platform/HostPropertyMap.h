#pragma once
// A set of numbered properties that a descriptor hands to the host. Made by the host
// (NewPropertyMap) and owned by it.
#include "HostTypes.h"

namespace lumo {

class HostPropertyMap {
public:
    // Sets the property, replacing an earlier value.
    virtual HostResult AddProperty(HostPropertyId property, HostPropertyValue value) = 0;
    // False, leaving value alone, when the property is not set.
    virtual bool GetProperty(HostPropertyId property, HostPropertyValue* value) const = 0;

protected:
    ~HostPropertyMap() = default;
};

} // namespace lumo
