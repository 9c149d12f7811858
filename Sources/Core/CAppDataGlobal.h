#pragma once
// The store shared by all of the maker's software: below the vendor's folder, with the
// plug-in group's user folder as a fallback.
#include "CAppData.h"

namespace lumo {

class CAppDataGlobal : public CAppData {
public:
    CAppDataGlobal(const char* vendor, const char* group);
};

extern CAppDataGlobal AppDataGlobal;

} // namespace lumo
