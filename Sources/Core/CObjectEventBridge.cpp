/*
 * Keeps the destructor of the abstract bridge out of line.
 */
#include "CObjectEventBridge.h"

namespace lumo {

CObjectEventBridge::~CObjectEventBridge() = default;

} // namespace lumo
