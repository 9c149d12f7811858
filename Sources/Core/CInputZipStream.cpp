/*
 * Turns a zlib stream pulled from another stream into plain bytes on request. open takes the
 * source, loads the first input and sets zlib up; read and readEnd then share one zlib state and
 * the ended flag, calling fillInput when the input runs dry. A non-null source marks the open
 * state, so it is set and cleared together with the zlib state. Callers open, read, confirm the
 * end with readEnd if the length matters, then close; a failed read leaves the stream open until
 * close or destruction.
 */
#include "CInputZipStream.h"

#include "CErrorCodeInfo.h"
#include "CString.h"
#include "ErrorCodes.h"

LUMO_SOURCE_FILE("Sources/Core/CInputZipStream")

namespace lumo {

namespace {

const char* const NoStreamMessage = "@lumostr_CInputZipStream_read_NoStream Input stream not specified.";
const char* const EndMessage = "@lumostr_CInputZipStream_read_EOF Premature end of file.";

} // namespace

CInputZipStream::CInputZipStream()
{
    input.allocinit(BufferSize);
}

CInputZipStream::~CInputZipStream()
{
    // Nobody is left to hand a failure to: it goes to the log.
    if (long error = close()) {
        CErrorCodeInfo::fromHandle(error)->echoLines();
        isError(error);
    }
}

long CInputZipStream::open(CInputStream* from)
{
    // Reopening first releases the zlib state of the previous source, which inflateInit_ would
    // otherwise overwrite and leak.
    if (long error = close())
        return LUMO_ERROR_PASS(error, getFullName());
    if (from == nullptr)
        return LUMO_ERROR(0, getFullName(), NoStreamMessage);
    source = from;
    ended = false;
    resetRecord();
    if (long error = fillInput()) {
        // zlib is not initialised yet, so clearing source keeps a later close from calling
        // inflateEnd on it.
        source = nullptr;
        return LUMO_ERROR_PASS(error, getFullName());
    }
    const int result = inflateInit_(&stream, ZLIB_VERSION, static_cast<int>(sizeof stream));
    if (result != Z_OK) {
        source = nullptr;
        return LUMO_ERROR(0, getFullName(), "@lumostr_CInputZipStream_open_inflateInit zlib inflateInit error %1 (%2).",
            CString::itos(result), zlibMessage());
    }
    return 0;
}

long CInputZipStream::fillInput()
{
    if (source == nullptr)
        return LUMO_ERROR(0, getFullName(), NoStreamMessage);
    int count = BufferSize;
    if (long error = source->readStreamed(input.getPtr(), count)) {
        // Drops the input count, so a later read refills instead of inflating what the failed call
        // left in the buffer.
        stream.avail_in = 0;
        return LUMO_ERROR_PASS(error, getFullName());
    }
    stream.next_in = input.getPtr();
    // Zero bytes is no error here; read and readEnd report it as a premature end.
    stream.avail_in = static_cast<uInt>(count < 0 ? 0 : count);
    return 0;
}

long CInputZipStream::read(void* data, int count)
{
    if (source == nullptr)
        return LUMO_ERROR(0, getFullName(), NoStreamMessage);
    if (count <= 0)
        return 0;
    stream.next_out = static_cast<Bytef*>(data);
    stream.avail_out = static_cast<uInt>(count);
    // zlib advances next_out and lowers avail_out itself: if 10 bytes are wanted and the input
    // yields 6, the next turn refills and asks for the remaining 4. Reaching the stream's end on
    // the last wanted byte still succeeds.
    while (stream.avail_out > 0) {
        // A stream that has ended cannot deliver more, whatever the source still holds.
        if (ended)
            return LUMO_ERROR(0, getFullName(), EndMessage);
        if (stream.avail_in == 0) {
            if (long error = fillInput())
                return LUMO_ERROR_PASS(error, getFullName());
            if (stream.avail_in == 0)
                return LUMO_ERROR(0, getFullName(), EndMessage);
        }
        const int result = inflate(&stream, Z_SYNC_FLUSH);
        if (result == Z_STREAM_END)
            ended = true;
        else if (result != Z_OK)
            return LUMO_ERROR(0, getFullName(), "@lumostr_CInputZipStream_read_inflate zlib inflate error %1 (%2).",
                CString::itos(result), zlibMessage());
    }
    return 0;
}

long CInputZipStream::readEnd()
{
    if (source == nullptr)
        return LUMO_ERROR(0, getFullName(), NoStreamMessage);
    // Inflating into one byte of room: the end of the stream needs none, any further data does.
    unsigned char probe = 0;
    // Skipped when read has already met the end. Otherwise a turn may yield nothing, as when the
    // trailing check value is split between two refills, and the loop goes on.
    while (!ended) {
        if (stream.avail_in == 0) {
            if (long error = fillInput())
                return LUMO_ERROR_PASS(error, getFullName());
            if (stream.avail_in == 0)
                return LUMO_ERROR(0, getFullName(), EndMessage);
        }
        stream.next_out = &probe;
        stream.avail_out = 1;
        const int result = inflate(&stream, Z_SYNC_FLUSH);
        if (result == Z_STREAM_END)
            ended = true;
        else if (result != Z_OK)
            return LUMO_ERROR(0, getFullName(), "@lumostr_CInputZipStream_read_inflate zlib inflate error %1 (%2).",
                CString::itos(result), zlibMessage());
        // Tested even when the stream has just ended, since that same call may have produced a
        // byte: with 10 bytes read of 11, the eleventh fills the probe.
        if (stream.avail_out == 0)
            return LUMO_ERROR(
                0, getFullName(), "@lumostr_CInputZipStream_readEnd_TooLong Compressed data longer than stated.");
    }
    return 0;
}

long CInputZipStream::close()
{
    if (source == nullptr)
        return 0;
    // Cleared before inflateEnd, so that after a failure the destructor does not end the same
    // state twice.
    source = nullptr;
    ended = false;
    const int result = inflateEnd(&stream);
    if (result != Z_OK)
        return LUMO_ERROR(0, getFullName(), "@lumostr_CInputZipStream_close_inflateEnd zlib inflateEnd error %1 (%2).",
            CString::itos(result), zlibMessage());
    return 0;
}

} // namespace lumo
