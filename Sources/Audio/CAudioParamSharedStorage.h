#pragma once
// Ties a parameter to a key of an application-data store ("audio:param-shared-storage"), so
// that its value is common to every instance and outlives them. The process definition hands
// it to the collector when an instance's parameters are made.
#include "CObject.h"

namespace lumo {

class CAppData;

class CAudioParamSharedStorage : public CObject {
public:
    static CObject* create();

    // "param" and "data-name" must be set; "storage-type" is exactly "local", "group" or
    // "global".
    long init() override;

    CString paramName;
    CString dataName;
    CAppData* appData = nullptr;
};

} // namespace lumo
