/*
 * Hands out the unpacked bytes of one zlib block through a small window. The order is open, then
 * reads, skips or forward moves, then finish; open alone sets the usable flag, and finish or a
 * failed inflation clears it. Every delivery goes through take, which keeps position equal to the
 * bytes handed out or dropped, while the window's own two indexes mark what is inflated but not
 * yet delivered.
 */
#include "CCompressedBlockReader.h"

#include "CString.h"
#include "ErrorCodes.h"

#include <algorithm>
#include <cstring>

LUMO_SOURCE_FILE("Sources/Core/CCompressedBlockReader")

namespace lumo {

long CCompressedBlockReader::open(CInputStream& source, int tag, int maxLength)
{
    usable = false;
    length = position = windowPos = windowEnd = takenAfter = 0;
    if (long error = source.readCompressedHead(tag, maxLength, length))
        return LUMO_ERROR_PASS(error, getFullName());
    if (long error = zip.open(&source))
        return LUMO_ERROR_PASS(error, getFullName());
    // The window is allocated once and reused when the reader is opened again.
    if (window.getCapacity() == 0)
        window.allocinit(WindowBytes);
    usable = true;
    return 0;
}

long CCompressedBlockReader::failed(long error)
{
    // A zlib stream that failed part-way cannot be resumed: every later read must fail too.
    usable = false;
    isError(zip.close());
    return LUMO_ERROR_PASS(error, getFullName());
}

long CCompressedBlockReader::take(unsigned char* data, int count)
{
    count = std::min(count, length - position);
    while (count > 0) {
        if (windowPos == windowEnd) {
            // The window is refilled only from bytes the head promises, so that a short stream
            // fails here and not with bytes beyond the block.
            const int piece = std::min(WindowBytes, length - position);
            if (long error = zip.read(window.getPtr(), piece))
                return failed(error);
            windowPos = 0;
            // With a length of 20000 the first refill brings 16384 bytes and the second only the
            // 3616 left.
            windowEnd = piece;
        }
        const int n = std::min(count, windowEnd - windowPos);
        // Null data means skip: the bytes are inflated and counted but copied nowhere.
        if (data != nullptr) {
            std::memcpy(data, window.getPtr() + windowPos, static_cast<size_t>(n));
            data += n;
        }
        windowPos += n;
        position += n;
        count -= n;
    }
    return 0;
}

long CCompressedBlockReader::read(void* data, int count)
{
    if (!usable)
        return LUMO_ERROR(0, getFullName(), "@lumostr_CCompressedBlockReader_read_NotOpen Compressed block not open.");
    // Compared by subtraction, since position + count could overflow an int.
    if (count < 0 || count > length - position)
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CCompressedBlockReader_read_EOF Premature end of compressed block while reading (pos %1, "
            "count %2, size %3).",
            CString::itos(position), CString::itos(count), CString::itos(length));
    return take(static_cast<unsigned char*>(data), count);
}

long CCompressedBlockReader::readStreamed(void* data, int& count)
{
    if (!usable)
        return LUMO_ERROR(0, getFullName(), "@lumostr_CCompressedBlockReader_read_NotOpen Compressed block not open.");
    // At the block's end this gives a count of 0 with success, which is how a caller sees the end.
    count = std::clamp(count, 0, length - position);
    return take(static_cast<unsigned char*>(data), count);
}

long CCompressedBlockReader::finish()
{
    if (!usable)
        return LUMO_ERROR(0, getFullName(), "@lumostr_CCompressedBlockReader_read_NotOpen Compressed block not open.");
    long error = take(nullptr, length - position);
    // A failure in take has already gone through failed(), which added the position line.
    if (error != 0)
        return error;
    if ((error = zip.readEnd()) != 0)
        return failed(error);
    takenAfter = zip.getUnusedInput();
    // Cleared before the close is checked, so even when that fails no further read is accepted.
    usable = false;
    if ((error = zip.close()) != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CCompressedBlockReader::getPosition(long long& value)
{
    value = position;
    return 0;
}

long CCompressedBlockReader::setPosition(long long value)
{
    if (value < position || value > length)
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CCompressedBlockReader_setPosition_Invalid Position %1 cannot be reached in a compressed "
            "block (pos %2, size %3).",
            CString::itos(value), CString::itos(position), CString::itos(length));
    // The check above keeps the difference within 0 to length, so it fits an int.
    return read(nullptr, static_cast<int>(value - position));
}

long CCompressedBlockReader::getSize(long long& value)
{
    value = length;
    return 0;
}

} // namespace lumo
