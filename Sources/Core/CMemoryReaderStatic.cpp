/*
 * Hands out the address of the unread bytes without advancing.
 */
#include "CMemoryReaderStatic.h"

namespace lumo {

const unsigned char* CMemoryReaderStatic::getDataPtr() const
{
    return position < size ? data + position : nullptr;
}

} // namespace lumo
