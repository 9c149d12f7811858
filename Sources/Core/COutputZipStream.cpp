/*
 * Compresses what is written to it with zlib and passes the result to another stream in full
 * buffers. open() sets up zlib's state, write() feeds it, and close() has to follow, because zlib
 * and the output buffer hold back bytes until then. A set target means that zlib's state is live;
 * an avail_out of 0 means that the buffer must be reset before deflate runs again.
 */
#include "COutputZipStream.h"

#include "CErrorCodeInfo.h"
#include "CString.h"
#include "ErrorCodes.h"

LUMO_SOURCE_FILE("Sources/Core/COutputZipStream")

namespace lumo {

COutputZipStream::COutputZipStream()
{
    output.allocinit(BufferSize);
}

COutputZipStream::~COutputZipStream()
{
    // Nobody is left to hand a failure to: it goes to the log.
    if (long error = close()) {
        CErrorCodeInfo::fromHandle(error)->echoLines();
        isError(error);
    }
}

void COutputZipStream::resetOutput()
{
    stream.next_out = output.getPtr();
    stream.avail_out = BufferSize;
}

long COutputZipStream::open(COutputStream* to, int level)
{
    if (long error = close())
        return LUMO_ERROR_PASS(error, getFullName());
    if (to == nullptr)
        return LUMO_ERROR(0, getFullName(), "@lumostr_COutputZipStream_write_NoStream Output stream not specified.");
    resetRecord();
    // The version and structure size let zlib refuse a library that does not match the header
    // compiled in.
    const int result = deflateInit_(&stream, level, ZLIB_VERSION, static_cast<int>(sizeof stream));
    if (result != Z_OK)
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_COutputZipStream_open_deflateInit zlib deflateInit error %1 (%2).", CString::itos(result),
            zlibMessage());
    // Set only once zlib is ready, so after a failed open() there is nothing for close() to end.
    target = to;
    stream.avail_in = 0;
    resetOutput();
    return 0;
}

long COutputZipStream::write(const void* data, int count)
{
    if (target == nullptr)
        return LUMO_ERROR(0, getFullName(), "@lumostr_COutputZipStream_write_NoStream Output stream not specified.");
    stream.next_in = static_cast<Bytef*>(const_cast<void*>(data));
    stream.avail_in = static_cast<uInt>(count < 0 ? 0 : count);
    for (;;) {
        // Having no input left is not enough: a full buffer may mean that zlib holds more output,
        // so deflate then runs once more.
        if (stream.avail_in == 0 && stream.avail_out > 0)
            return 0;
        if (stream.avail_out == 0)
            resetOutput();
        const int result = deflate(&stream, Z_NO_FLUSH);
        // With all input taken and nothing pending zlib reports that it could make no progress.
        if (result != Z_OK && !(result == Z_BUF_ERROR && stream.avail_in == 0))
            return LUMO_ERROR(0, getFullName(), "@lumostr_COutputZipStream_write_deflate zlib deflate error %1 (%2).",
                CString::itos(result), zlibMessage());
        if (stream.avail_out == 0)
            if (long error = target->write(output.getPtr(), BufferSize))
                return LUMO_ERROR_PASS(error, getFullName());
    }
}

long COutputZipStream::close()
{
    if (target == nullptr)
        return 0;
    COutputStream* to = target;
    // Detached before anything can fail, so a second close(), such as the destructor's, returns 0
    // and deflateEnd runs once per successful open().
    target = nullptr;
    long error = 0;
    for (;;) {
        if (stream.avail_out == 0)
            resetOutput();
        const int result = deflate(&stream, Z_FINISH);
        if (result == Z_STREAM_END)
            break;
        if (result != Z_OK) {
            error = LUMO_ERROR(0, getFullName(), "@lumostr_COutputZipStream_close_deflate zlib deflate error %1 (%2).",
                CString::itos(result), zlibMessage());
            break;
        }
        if (stream.avail_out == 0)
            if ((error = to->write(output.getPtr(), BufferSize)) != 0) {
                error = LUMO_ERROR_PASS(error, getFullName());
                break;
            }
    }
    // The loop ends at Z_STREAM_END before its own write, so the last bytes go out here, even when
    // they fill the buffer exactly.
    const int used = BufferSize - static_cast<int>(stream.avail_out);
    if (error == 0 && used > 0)
        if ((error = to->write(output.getPtr(), used)) != 0)
            error = LUMO_ERROR_PASS(error, getFullName());
    // zlib's state goes in every case; only its own complaint counts after a clean finish.
    const int result = deflateEnd(&stream);
    // Ending an unfinished stream makes zlib return Z_DATA_ERROR, so an earlier error is kept
    // instead.
    if (error == 0 && result != Z_OK)
        error =
            LUMO_ERROR(0, getFullName(), "@lumostr_COutputZipStream_close_deflateEnd zlib deflateEnd error %1 (%2).",
                CString::itos(result), zlibMessage());
    return error;
}

} // namespace lumo
