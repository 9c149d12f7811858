#pragma once
// One effect being described: its components, names, category, properties and the factories
// of its instance objects. Made by the host (NewDescriptor) and owned by it.
#include "HostComponentDescriptor.h"
#include "HostPropertyMap.h"
#include "HostTypes.h"

#include <cstdint>

namespace lumo {

class HostEffectParameters;
class HostEffectGUI;

// Factories a description registers; the host destroys what they make with delete.
using HostEffectParametersFactory = HostEffectParameters* (*)();
using HostEffectGUIFactory = HostEffectGUI* (*)();

class HostEffectDescriptor {
public:
    virtual HostComponentDescriptor* NewComponentDescriptor() = 0;
    // Takes a copy of the component as it stands.
    virtual HostResult AddComponent(HostComponentDescriptor* component) = 0;
    // Names from the longest to ever shorter forms.
    virtual HostResult AddName(const char* name) = 0;
    virtual HostResult AddCategory(uint32_t categoryBits) = 0;
    virtual HostPropertyMap* NewPropertyMap() = 0;
    // Adds a copy of the properties to the effect's own.
    virtual HostResult SetProperties(HostPropertyMap* properties) = 0;
    // procId ProcIdEffectParameters for the instance factory, ProcIdEffectGUI for the editor's.
    virtual HostResult AddProcPtr(HostEffectParametersFactory factory, int32_t procId) = 0;
    virtual HostResult AddProcPtr(HostEffectGUIFactory factory, int32_t procId) = 0;

protected:
    ~HostEffectDescriptor() = default;
};

} // namespace lumo
