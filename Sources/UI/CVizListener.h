#pragma once
// A display that receives visualisation records of a named source from the editor's exchange.
#include "CCheckedObject.h"

namespace lumo {

class CAudioVizData;
class CString;

class CVizListener : public CCheckedObject {
public:
    virtual ~CVizListener() = default;

    // The source has nothing to show (no data for the idle time, or processing started or
    // stopped): drop what is shown.
    virtual void onClear() = 0;
    // One record of the source; owned by the exchange and valid only during the call.
    virtual void onData(const CString& name, CAudioVizData* data) = 0;
};

} // namespace lumo
