// Reading the string pool of a compiled description from a stream (a description file).
#include "CInputStream.h"
#include "CompiledDescription.h"
#include "ErrorCodes.h"

#include <algorithm>

LUMO_SOURCE_FILE("Sources/Core/CObjectStringMap")

namespace lumo {

namespace {

// The block is read in pieces of at most this size, so that a damaged block size claims no
// more memory than about twice what the stream really holds.
constexpr int ReadPieceBytes = 1 << 20;

} // namespace

long CObject::CStringMap::readData(CInputStream& stream)
{
    int newCount = 0;
    if (long error = stream.readInt32(newCount))
        return LUMO_ERROR_PASS(error, lumo::getFullName());
    count = newCount;
    int blockSize = 0;
    if (long error = stream.readInt32(blockSize))
        return LUMO_ERROR_PASS(error, lumo::getFullName());
    if (count < 0 || blockSize < 0 || 4LL * count > blockSize)
        return LUMO_ERROR(0, lumo::getFullName(),
                          "@lumostr_CStringMap_readData_InvalidPool Invalid string pool: %1 texts in a block of %2 "
                          "bytes.",
                          CString::itos(count), CString::itos(blockSize));

    if (!isBorrowed)
        CLumoMemAllocator::freemem(block);
    block = nullptr;
    isBorrowed = false;
    int capacity = 0;
    for (int filled = 0; filled < blockSize;) {
        if (filled == capacity) {
            capacity = capacity == 0 ? std::min(blockSize, ReadPieceBytes)
                                     : static_cast<int>(std::min<long long>(blockSize, 2LL * capacity));
            block = static_cast<unsigned char*>(block == nullptr ? CLumoMemAllocator::allocmem(capacity)
                                                                 : CLumoMemAllocator::reallocmem(block, capacity));
        }
        const int piece = std::min(capacity - filled, ReadPieceBytes);
        if (long error = stream.read(block + filled, piece))
            return LUMO_ERROR_PASS(error, lumo::getFullName());
        filled += piece;
    }

    if (long error = decodeDescriptionTexts(*this, blockSize))
        return LUMO_ERROR_PASS(error, lumo::getFullName());
    return 0;
}

} // namespace lumo
