/*
 * Keeps the properties a plug-in sets in a record that an effect can copy from, logging each
 * addition.
 */
#include "RecordingPropertyMap.h"

#include <cstdio>

namespace dravelhost {

using namespace lumo;

HostResult RecordingPropertyMap::AddProperty(HostPropertyId property, HostPropertyValue value)
{
    char line[80];
    std::snprintf(line, sizeof line, "PropertyMap.AddProperty(%d, 0x%08x)", static_cast<int>(property),
                  static_cast<unsigned>(value));
    log.add(line);
    recorded.set(property, value);
    return HostResults::Ok;
}

bool RecordingPropertyMap::GetProperty(HostPropertyId property, HostPropertyValue* value) const
{
    // Read into a local first, so the caller's value stays untouched when the property is absent.
    HostPropertyValue found = 0;
    if (value == nullptr || !recorded.get(property, found))
        return false;
    *value = found;
    return true;
}

} // namespace dravelhost
