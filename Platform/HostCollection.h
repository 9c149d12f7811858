#pragma once
// What a bundle's description fills when the host scans it: the effects it holds and the
// package they come in. Texts are 8-bit ASCII and copied by the host.
#include "HostEffectDescriptor.h"
#include "HostTypes.h"

#include <cstdint>

namespace lumo {

class HostCollection {
public:
    // A new descriptor owned by the collection; null when none can be made.
    virtual HostEffectDescriptor* NewDescriptor() = 0;
    // Registers the described effect under its identifier (a copy is taken).
    virtual HostResult AddEffect(const char* effectId, HostEffectDescriptor* effect) = 0;
    virtual HostResult SetManufacturerName(const char* name) = 0;
    virtual HostResult AddPackageName(const char* name) = 0;
    virtual HostResult SetPackageVersion(uint32_t version) = 0;

protected:
    ~HostCollection() = default;
};

} // namespace lumo
