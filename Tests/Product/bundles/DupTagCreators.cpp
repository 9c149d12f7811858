// A creator table that names one tag twice: start-up must stop at the repeated row.
#include "CApplication.h"
#include "CObject.h"

namespace lumo {

const CApplication::CCreatorInfo CApplication::Creators[] = {
    {"core:object", &CObject::create, &CObject::registerHandlers},
    {"ui:param-data", &CObject::create, &CObject::registerHandlers},
    {"ui:param-data", &CObject::create, &CObject::registerHandlers},
    {"ui:state-data", &CObject::create, &CObject::registerHandlers},
    {"", nullptr, nullptr},
};

} // namespace lumo
