/*
 * Records the context fields and the processing procedures that a bundle declares for one
 * component. The field methods go through addField(), except for private data, which has its own
 * size check and log line. Calls are logged before their arguments are judged, so refused ones
 * appear in the log too. Property maps come from the owning collection, which also recognizes them
 * again when a procedure is added.
 */
#include "RecordingComponentDescriptor.h"

#include "RecordingCollection.h"
#include "RecordingPropertyMap.h"

#include <cstdio>

namespace dravelhost {

using namespace lumo;

// Drops the fields, procedures and properties, but not procCount, so the ids go on from where they
// were.
HostResult RecordingComponentDescriptor::Clear()
{
    log.add("Component.Clear()");
    recorded = RecordedComponent();
    return HostResults::Ok;
}

// A negative size means that the field has none: it is left out of the log line and stored as 0.
HostResult RecordingComponentDescriptor::addField(const char* method, const char* kind, int32_t field, int32_t size)
{
    char line[96];
    if (size >= 0)
        std::snprintf(line, sizeof line, "Component.%s(%d, %d)", method, static_cast<int>(field), static_cast<int>(size));
    else
        std::snprintf(line, sizeof line, "Component.%s(%d)", method, static_cast<int>(field));
    log.add(line);
    // A field index can carry one thing only.
    for (const RecordedField& known : recorded.fields)
        if (known.field == field)
            return HostResults::Refused;
    recorded.fields.push_back(RecordedField{kind, field, size < 0 ? 0 : size});
    return HostResults::Ok;
}

HostResult RecordingComponentDescriptor::AddAudioIn(int32_t field)
{
    return addField("AddAudioIn", "audio-in", field, -1);
}

HostResult RecordingComponentDescriptor::AddAudioOut(int32_t field)
{
    return addField("AddAudioOut", "audio-out", field, -1);
}

HostResult RecordingComponentDescriptor::AddAudioBufferLength(int32_t field)
{
    return addField("AddAudioBufferLength", "buffer-length", field, -1);
}

HostResult RecordingComponentDescriptor::AddSampleRate(int32_t field)
{
    return addField("AddSampleRate", "sample-rate", field, -1);
}

HostResult RecordingComponentDescriptor::AddSideChainIn(int32_t field)
{
    return addField("AddSideChainIn", "side-chain", field, -1);
}

// The options appear only in the log and are not kept in the record.
HostResult RecordingComponentDescriptor::AddPrivateData(int32_t field, int32_t dataSize, int32_t options)
{
    char line[96];
    std::snprintf(line, sizeof line, "Component.AddPrivateData(%d, %d, %d)", static_cast<int>(field),
                  static_cast<int>(dataSize), static_cast<int>(options));
    log.add(line);
    if (dataSize <= 0)
        return HostResults::BadArgument;
    for (const RecordedField& known : recorded.fields)
        if (known.field == field)
            return HostResults::Refused;
    recorded.fields.push_back(RecordedField{"private-data", field, dataSize});
    return HostResults::Ok;
}

HostPropertyMap* RecordingComponentDescriptor::NewPropertyMap()
{
    log.add("Component.NewPropertyMap()");
    return owner.newPropertyMap();
}

// All checks come before the first assignment, so a refused call leaves the record as it was.
HostResult RecordingComponentDescriptor::AddProcessProc_Native(HostProcessProc proc, HostPropertyMap* properties,
                                                               HostInstanceInitProc initProc,
                                                               HostBackgroundProc backgroundProc, HostTypeId* procId)
{
    char line[96];
    std::snprintf(line, sizeof line, "Component.AddProcessProc_Native(%s, %s, %s, %s)", proc != nullptr ? "proc" : "null",
                  properties != nullptr ? "map" : "null", initProc != nullptr ? "init" : "null",
                  backgroundProc != nullptr ? "background" : "null");
    log.add(line);
    if (proc == nullptr)
        return HostResults::BadArgument;
    const RecordingPropertyMap* map = owner.findPropertyMap(properties);
    // The lookup gives null both for no map and for a foreign one; no map is allowed, a foreign
    // one is refused.
    if (properties != nullptr && map == nullptr)
        return HostResults::BadArgument;
    // A second call replaces the three procedures, while its properties are merged into those
    // already there.
    recorded.processProc = proc;
    recorded.initProc = initProc;
    recorded.backgroundProc = backgroundProc;
    // The values are copied now, so a later change to the map does not reach this component.
    if (map != nullptr)
        for (const auto& [property, value] : map->properties().entries)
            recorded.properties.set(property, value);
    // The count goes up only for accepted calls that ask for an id.
    if (procId != nullptr)
        *procId = ++procCount;
    return HostResults::Ok;
}

} // namespace dravelhost
