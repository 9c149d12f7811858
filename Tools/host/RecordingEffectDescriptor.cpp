/*
 * Builds the record of one effect from the calls a plug-in makes while describing it. New
 * component descriptors and property maps come from the owning collection, which is asked again
 * when a pointer comes back, so one it does not find is refused. Contents are copied into the
 * record at that moment, and calls add up until the caller reads the finished effect.
 */
#include "RecordingEffectDescriptor.h"

#include "RecordingCollection.h"

#include <cstdio>

namespace dravelhost {

using namespace lumo;

HostComponentDescriptor* RecordingEffectDescriptor::NewComponentDescriptor()
{
    log.add("Effect.NewComponentDescriptor()");
    return owner.newComponentDescriptor();
}

HostResult RecordingEffectDescriptor::AddComponent(HostComponentDescriptor* component)
{
    log.add("Effect.AddComponent()");
    // The component is copied as it stands: later calls on its descriptor do not reach this entry,
    // and adding it twice gives two entries.
    const RecordingComponentDescriptor* known = owner.findComponentDescriptor(component);
    if (known == nullptr)
        return HostResults::BadArgument;
    // A component without a process procedure is kept as described; no instance can run it.
    recorded.components.push_back(known->component());
    return HostResults::Ok;
}

HostResult RecordingEffectDescriptor::AddName(const char* name)
{
    // Checked before logging, since the name is joined into the log line; a null name therefore
    // leaves no entry.
    if (name == nullptr)
        return HostResults::BadArgument;
    log.add(std::string("Effect.AddName(\"") + name + "\")");
    recorded.names.emplace_back(name);
    return HostResults::Ok;
}

HostResult RecordingEffectDescriptor::AddCategory(uint32_t categoryBits)
{
    char line[64];
    std::snprintf(line, sizeof line, "Effect.AddCategory(0x%x)", static_cast<unsigned>(categoryBits));
    log.add(line);
    // Bits add up over calls: 0x1 and then 0x4 leave 0x5.
    recorded.categoryBits |= categoryBits;
    return HostResults::Ok;
}

HostPropertyMap* RecordingEffectDescriptor::NewPropertyMap()
{
    log.add("Effect.NewPropertyMap()");
    return owner.newPropertyMap();
}

HostResult RecordingEffectDescriptor::SetProperties(HostPropertyMap* properties)
{
    log.add("Effect.SetProperties()");
    const RecordingPropertyMap* map = owner.findPropertyMap(properties);
    if (map == nullptr)
        return HostResults::BadArgument;
    // Merged entry by entry, so a second map adds to the record instead of starting it afresh.
    for (const auto& [property, value] : map->properties().entries)
        recorded.properties.set(property, value);
    return HostResults::Ok;
}

HostResult RecordingEffectDescriptor::AddProcPtr(HostEffectParametersFactory factory, int32_t procId)
{
    log.add("Effect.AddProcPtr(parameters, " + std::to_string(procId) + ")");
    // The id must fit the factory's type; a later valid call replaces the factory kept before.
    if (factory == nullptr || procId != ProcIdEffectParameters)
        return HostResults::BadArgument;
    recorded.parametersFactory = factory;
    return HostResults::Ok;
}

HostResult RecordingEffectDescriptor::AddProcPtr(HostEffectGUIFactory factory, int32_t procId)
{
    log.add("Effect.AddProcPtr(gui, " + std::to_string(procId) + ")");
    if (factory == nullptr || procId != ProcIdEffectGUI)
        return HostResults::BadArgument;
    recorded.guiFactory = factory;
    return HostResults::Ok;
}

} // namespace dravelhost
