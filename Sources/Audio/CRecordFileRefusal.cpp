#include "CRecordFileRefusal.h"

#include "CResourceReader.h"
#include "ErrorCodes.h"
#include "LittleEndian.h"

#include <zlib.h>

namespace lumo {

CRecordFileRefusal CRecordFileRefusal::probe(const CString& name, int tag, int maxLength)
{
    CRecordFileRefusal found;
    CResourceReader file;
    if (isError(file.open(name))) {
        found.why = EWhy::Unopened;
        return found;
    }
    // The block's head as CInputStream::readCompressedData reads it: the tag, the stated length
    // and its check value. A file too short for a tag holds no block of any kind; a head of the
    // tag cut short is damaged.
    unsigned char head[12];
    if (isError(file.read(head, 4))) {
        found.why = EWhy::OtherKind;
        return found;
    }
    found.tag = static_cast<int32_t>(loadLE32(head));
    if (found.tag != tag) {
        found.why = EWhy::OtherKind;
        return found;
    }
    if (isError(file.read(head + 4, 8))) {
        found.why = EWhy::Damaged;
        return found;
    }
    const int length = static_cast<int32_t>(loadLE32(head + 4));
    if (static_cast<uint32_t>(adler32(1, head + 4, 4)) != loadLE32(head + 8) || length < 0) {
        found.why = EWhy::Damaged;
        return found;
    }
    found.bytes = length;
    found.most = maxLength;
    if (length > maxLength)
        found.why = EWhy::TooLarge;
    return found;
}

CString CRecordFileRefusal::megabytes(long long bytes)
{
    const long long tenths = (bytes * 10 + (1 << 20) - 1) >> 20;
    return CString::itos(tenths / 10) + "." + CString::itos(tenths % 10) + " MB";
}

} // namespace lumo
