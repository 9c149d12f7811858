#pragma once
// A component descriptor handed to a plug-in's description; every call is logged and the
// component as it stands is kept until Clear.
#include "CallLog.h"
#include "HostComponentDescriptor.h"
#include "RecordedDescription.h"

namespace dravelhost {

class RecordingCollection;

class RecordingComponentDescriptor : public lumo::HostComponentDescriptor {
public:
    // The collection owns the property maps.
    RecordingComponentDescriptor(CallLog& log, RecordingCollection& owner) : log(log), owner(owner) { }
    virtual ~RecordingComponentDescriptor() = default;

    lumo::HostResult Clear() override;
    lumo::HostResult AddAudioIn(int32_t field) override;
    lumo::HostResult AddAudioOut(int32_t field) override;
    lumo::HostResult AddAudioBufferLength(int32_t field) override;
    lumo::HostResult AddSampleRate(int32_t field) override;
    lumo::HostResult AddSideChainIn(int32_t field) override;
    lumo::HostResult AddPrivateData(int32_t field, int32_t dataSize, int32_t options) override;
    lumo::HostPropertyMap* NewPropertyMap() override;
    lumo::HostResult AddProcessProc_Native(lumo::HostProcessProc proc, lumo::HostPropertyMap* properties,
                                           lumo::HostInstanceInitProc initProc,
                                           lumo::HostBackgroundProc backgroundProc, lumo::HostTypeId* procId) override;

    const RecordedComponent& component() const { return recorded; }

private:
    lumo::HostResult addField(const char* method, const char* kind, int32_t field, int32_t size);

    CallLog& log;
    RecordingCollection& owner;
    RecordedComponent recorded;
    lumo::HostTypeId procCount = 0;
};

} // namespace dravelhost
