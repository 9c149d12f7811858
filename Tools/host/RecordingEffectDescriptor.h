#pragma once
// An effect descriptor handed to a plug-in's description; every call is logged and the effect
// is kept as described so far.
#include "CallLog.h"
#include "HostEffectDescriptor.h"
#include "RecordedDescription.h"

namespace dravelhost {

class RecordingCollection;

class RecordingEffectDescriptor : public lumo::HostEffectDescriptor {
public:
    RecordingEffectDescriptor(CallLog& log, RecordingCollection& owner) : log(log), owner(owner) { }
    virtual ~RecordingEffectDescriptor() = default;

    lumo::HostComponentDescriptor* NewComponentDescriptor() override;
    lumo::HostResult AddComponent(lumo::HostComponentDescriptor* component) override;
    lumo::HostResult AddName(const char* name) override;
    lumo::HostResult AddCategory(uint32_t categoryBits) override;
    lumo::HostPropertyMap* NewPropertyMap() override;
    lumo::HostResult SetProperties(lumo::HostPropertyMap* properties) override;
    lumo::HostResult AddProcPtr(lumo::HostEffectParametersFactory factory, int32_t procId) override;
    lumo::HostResult AddProcPtr(lumo::HostEffectGUIFactory factory, int32_t procId) override;

    const RecordedEffect& effect() const { return recorded; }

private:
    CallLog& log;
    RecordingCollection& owner;
    RecordedEffect recorded;
};

} // namespace dravelhost
