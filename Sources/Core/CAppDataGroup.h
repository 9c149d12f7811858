#pragma once
// The store shared by the maker's plug-ins: below the vendor's and the group's folders.
#include "CAppData.h"

namespace lumo {

class CAppDataGroup : public CAppData {
public:
    CAppDataGroup(const char* vendor, const char* group);
};

extern CAppDataGroup AppDataGroup;

} // namespace lumo
