/*
 * Records what a bundle says about itself by playing the collection it talks to. The bundle asks
 * for a descriptor, fills it and hands it back through AddEffect(), which adds its content to the
 * recorded description. Descriptors and maps are held by unique_ptr, so the raw pointers given out
 * stay valid while the vectors grow, up to the end of the collection.
 */
#include "RecordingCollection.h"

namespace dravelhost {

using namespace lumo;

HostEffectDescriptor* RecordingCollection::NewDescriptor()
{
    log.add("Collection.NewDescriptor()");
    effects.push_back(std::make_unique<RecordingEffectDescriptor>(log, *this));
    return effects.back().get();
}

HostResult RecordingCollection::AddEffect(const char* effectId, HostEffectDescriptor* effect)
{
    log.add(std::string("Collection.AddEffect(\"") + (effectId != nullptr ? effectId : "(null)") + "\")");
    // Matching by address refuses descriptors made elsewhere and gives the concrete type without a
    // cast.
    const RecordingEffectDescriptor* known = nullptr;
    for (const auto& own : effects)
        if (own.get() == effect)
            known = own.get();
    if (known == nullptr || effectId == nullptr || effectId[0] == '\0')
        return HostResults::BadArgument;
    // An effect id can be added once; a second effect with the same id is refused and the first
    // stays.
    for (const RecordedEffect& added : recorded.effects)
        if (added.effectId == effectId)
            return HostResults::Refused;
    // The list holds its own RecordedEffect, so later calls on the descriptor do not change it.
    recorded.effects.push_back(known->effect());
    recorded.effects.back().effectId = effectId;
    return HostResults::Ok;
}

HostResult RecordingCollection::SetManufacturerName(const char* name)
{
    // Tested before the logging, because a null pointer cannot be appended to a string; a refused
    // call therefore leaves no log line.
    if (name == nullptr)
        return HostResults::BadArgument;
    log.add(std::string("Collection.SetManufacturerName(\"") + name + "\")");
    recorded.manufacturer = name;
    return HostResults::Ok;
}

HostResult RecordingCollection::AddPackageName(const char* name)
{
    if (name == nullptr)
        return HostResults::BadArgument;
    log.add(std::string("Collection.AddPackageName(\"") + name + "\")");
    recorded.packageNames.emplace_back(name);
    return HostResults::Ok;
}

HostResult RecordingCollection::SetPackageVersion(uint32_t version)
{
    log.add("Collection.SetPackageVersion(" + std::to_string(version) + ")");
    recorded.packageVersion = version;
    return HostResults::Ok;
}

RecordingPropertyMap* RecordingCollection::newPropertyMap()
{
    maps.push_back(std::make_unique<RecordingPropertyMap>(log));
    return maps.back().get();
}

RecordingComponentDescriptor* RecordingCollection::newComponentDescriptor()
{
    components.push_back(std::make_unique<RecordingComponentDescriptor>(log, *this));
    return components.back().get();
}

const RecordingPropertyMap* RecordingCollection::findPropertyMap(const HostPropertyMap* map) const
{
    for (const auto& own : maps)
        if (own.get() == map)
            return own.get();
    return nullptr;
}

const RecordingComponentDescriptor* RecordingCollection::findComponentDescriptor(
    const HostComponentDescriptor* component) const
{
    for (const auto& own : components)
        if (own.get() == component)
            return own.get();
    return nullptr;
}

} // namespace dravelhost
