/*
 * Keeps zlib's stream record zeroed and routes zlib's allocations and frees to the pool allocator.
 * resetRecord() has to run before zlib's init call, which reads the allocation functions from the
 * record.
 */
#include "CZipStream.h"

#include "CString.h"

#include <cstring>

namespace lumo {

CZipStream::CZipStream()
{
    std::memset(&stream, 0, sizeof stream);
}

voidpf CZipStream::zliballoc(voidpf, uInt items, uInt size)
{
    return CMemoryBlockPoolAllocator::allocmem(static_cast<unsigned long>(items) * size);
}

void CZipStream::zlibfree(voidpf, voidpf address)
{
    if (address != nullptr)
        CMemoryBlockPoolAllocator::freemem_inner(address);
}

void CZipStream::resetRecord()
{
    std::memset(&stream, 0, sizeof stream);
    stream.zalloc = zliballoc;
    stream.zfree = zlibfree;
    stream.opaque = nullptr;
}

CString CZipStream::zlibMessage() const
{
    return stream.msg != nullptr ? CString(stream.msg) : CString();
}

} // namespace lumo
