#pragma once
// The collection a host hands to a bundle's description: it owns every descriptor and map it
// makes, logs every call and keeps the description as told.
#include "CallLog.h"
#include "HostCollection.h"
#include "RecordedDescription.h"
#include "RecordingComponentDescriptor.h"
#include "RecordingEffectDescriptor.h"
#include "RecordingPropertyMap.h"

#include <memory>
#include <vector>

namespace dravelhost {

class RecordingCollection : public lumo::HostCollection {
public:
    explicit RecordingCollection(CallLog& log) : log(log) { }
    virtual ~RecordingCollection() = default;
    RecordingCollection(const RecordingCollection&) = delete;
    RecordingCollection& operator=(const RecordingCollection&) = delete;

    lumo::HostEffectDescriptor* NewDescriptor() override;
    lumo::HostResult AddEffect(const char* effectId, lumo::HostEffectDescriptor* effect) override;
    lumo::HostResult SetManufacturerName(const char* name) override;
    lumo::HostResult AddPackageName(const char* name) override;
    lumo::HostResult SetPackageVersion(uint32_t version) override;

    RecordedDescription& description() { return recorded; }

    // Made for the descriptors, owned here.
    RecordingPropertyMap* newPropertyMap();
    RecordingComponentDescriptor* newComponentDescriptor();
    // The object of this collection behind an interface pointer; null for anything else.
    const RecordingPropertyMap* findPropertyMap(const lumo::HostPropertyMap* map) const;
    const RecordingComponentDescriptor* findComponentDescriptor(const lumo::HostComponentDescriptor* component) const;

private:
    CallLog& log;
    RecordedDescription recorded;
    std::vector<std::unique_ptr<RecordingPropertyMap>> maps;
    std::vector<std::unique_ptr<RecordingComponentDescriptor>> components;
    std::vector<std::unique_ptr<RecordingEffectDescriptor>> effects;
};

} // namespace dravelhost
