#include "CFileSetObject.h"

namespace lumo {

CFileSetObject::~CFileSetObject() = default;

} // namespace lumo
