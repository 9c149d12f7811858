#pragma once
// The store of this product alone: below the vendor's, the group's and the product's folders,
// and in the product's folder beside the plug-in bundle.
#include "CAppData.h"

namespace lumo {

class CAppDataLocal : public CAppData {
public:
    CAppDataLocal(const char* vendor, const char* group, const char* product);
};

extern CAppDataLocal AppDataLocal;

} // namespace lumo
