/*
 * Gathers small writes in memory and passes them to a target stream in pieces of the buffer's
 * capacity. write() sends the buffer only when new bytes no longer fit, and flush() sends a
 * part-filled one. The destructor calls flush(), so the target must still exist then if bytes are
 * held. Bytes are held only while a target is set, since write() refuses to run without one.
 */
#include "COutputBufStream.h"

#include "CErrorCodeInfo.h"
#include "ErrorCodes.h"

#include <algorithm>
#include <cstring>

LUMO_SOURCE_FILE("Sources/Core/COutputBufStream")

namespace lumo {

COutputBufStream::COutputBufStream(COutputStream& target, int size) : target(&target)
{
    buffer.allocinit(std::max(size, 0));
}

COutputBufStream::~COutputBufStream()
{
    // Nobody is left to hand a failure to: it goes to the log.
    if (long error = flush()) {
        CErrorCodeInfo::fromHandle(error)->echoLines();
        isError(error);
    }
}

long COutputBufStream::open(COutputStream& newTarget, int size)
{
    // Bytes held for the old target would otherwise go to the new one.
    if (fill > 0)
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_COutputBufStream_open_NoPriorFlushCall A previously opened stream was not "
            "flushed.");
    target = &newTarget;
    size = std::max(size, 0);
    if (size > buffer.getCapacity()) {
        buffer.freeData();
        buffer.allocinit(size);
    } else
        buffer.setCapacity(size);
    return 0;
}

long COutputBufStream::write(const void* data, int count)
{
    if (target == nullptr)
        return LUMO_ERROR(0, getFullName(), "@lumostr_COutputBufStream_write_NoStream Output stream not specified.");
    if (count <= 0)
        return 0;
    auto* from = static_cast<const unsigned char*>(data);
    const int capacity = buffer.getCapacity();
    const int free = capacity - fill;
    if (count <= free) {
        std::memcpy(buffer.getPtr() + fill, from, static_cast<size_t>(count));
        fill += count;
        return 0;
    }
    if (free > 0)
        std::memcpy(buffer.getPtr() + fill, from, static_cast<size_t>(free));
    // The buffer counts as empty before the send, so a failed write drops its bytes and a later
    // flush() cannot send them twice.
    fill = 0;
    if (long error = target->write(buffer.getPtr(), capacity))
        return LUMO_ERROR_PASS(error, getFullName());
    from += free;
    count -= free;
    // With capacity 8, fill 5 and 6 new bytes, 3 top up the buffer, 8 go out and 3 stay. A rest of
    // 8 or more skips the buffer.
    if (count < capacity) {
        std::memcpy(buffer.getPtr(), from, static_cast<size_t>(count));
        fill = count;
    } else if (long error = target->write(from, count))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long COutputBufStream::flush()
{
    if (fill == 0)
        return 0;
    const int count = fill;
    fill = 0;
    if (long error = target->write(buffer.getPtr(), count))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

} // namespace lumo
