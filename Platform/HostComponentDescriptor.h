#pragma once
// One processing component being described: the context fields its process procedure reads, the
// procedure and its properties. Made by the host (NewComponentDescriptor) and owned by it;
// AddComponent takes a copy, so one descriptor can be cleared and filled again.
#include "HostPropertyMap.h"
#include "HostTypes.h"

namespace lumo {

class HostComponentDescriptor {
public:
    // Forgets the fields, the procedure and its properties.
    virtual HostResult Clear() = 0;
    virtual HostResult AddAudioIn(int32_t field) = 0;
    virtual HostResult AddAudioOut(int32_t field) = 0;
    virtual HostResult AddAudioBufferLength(int32_t field) = 0;
    virtual HostResult AddSampleRate(int32_t field) = 0;
    virtual HostResult AddSideChainIn(int32_t field) = 0;
    // A block of dataSize bytes that the instance fills through ResetFieldData.
    virtual HostResult AddPrivateData(int32_t field, int32_t dataSize, int32_t options) = 0;
    virtual HostPropertyMap* NewPropertyMap() = 0;
    // The procedure with the properties it runs under (a copy is taken); procId, when not null,
    // receives an identifier of the registration.
    virtual HostResult AddProcessProc_Native(HostProcessProc proc, HostPropertyMap* properties,
                                             HostInstanceInitProc initProc, HostBackgroundProc backgroundProc,
                                             HostTypeId* procId) = 0;

protected:
    ~HostComponentDescriptor() = default;
};

} // namespace lumo
