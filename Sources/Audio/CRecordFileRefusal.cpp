/*
 * Turns a failed preset or bank read into a reason and a sentence for the user. The probe fills a
 * refusal from the first twelve bytes of the file, and the text is later built from the reason and
 * the fields that go with it. Those fields are public and the text trusts them, so whoever sets a
 * reason by hand must also set the sizes, tag or words that its sentence quotes.
 */
#include "CRecordFileRefusal.h"

#include "CAudioPreset.h"
#include "CAudioPresetBank.h"
#include "CCompressedBlockReader.h"
#include "CResourceReader.h"
#include "ErrorCodes.h"
#include "FileFailureText.h"
#include "LittleEndian.h"

#include <zlib.h>

namespace lumo {

CRecordFileRefusal CRecordFileRefusal::probe(const CString& name, int tag, int maxLength)
{
    CRecordFileRefusal found;
    CResourceReader file;
    if (isError(file.open(name))) {
        found.why = EWhy::Unopened;
        found.unopened = fileOpenFailureText(name);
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
    // Stored before the comparison, because the text uses a wrong tag to tell a preset given as a
    // bank, or the reverse, from an unrelated file.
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
    // The check value covers just the four length bytes, so the length is believed only once they
    // agree. A negative length has to be refused here, since it would pass the comparison with
    // maxLength below.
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

long long CRecordFileRefusal::bytesAfter(CPosInputStream& file, const CCompressedBlockReader& block)
{
    long long size = 0;
    long long at = 0;
    if (isError(file.getSize(size)) || isError(file.getPosition(at)))
        return 0;
    // The reader may have taken bytes past the block's end, which the file position already counts
    // as read. With a size of 1000, a position of 900 and 30 such bytes, 130 follow the block.
    return size - at + block.getBytesTakenAfter();
}

CString CRecordFileRefusal::megabytes(long long bytes)
{
    // Adding 2^20 - 1 before the shift rounds the tenths up: 16 MB plus one byte gives 161, shown
    // as 16.1 MB, while exactly 16 MB gives 160.
    const long long tenths = (bytes * 10 + (1 << 20) - 1) >> 20;
    return CString::itos(tenths / 10) + "." + CString::itos(tenths % 10) + " MB";
}

CString CRecordFileRefusal::text(bool isBank, const CString& presetKind) const
{
    const CString kind(isBank ? CString("bank") : presetKind);
    const CString nothing(" Nothing was loaded.");
    switch (why) {
    case EWhy::Unopened:
        return "The file could not be opened: " + unopened + "." + nothing;
    case EWhy::OtherKind:
        // Compares with the tag of the opposite kind, so that a mix-up of the two is named as
        // such.
        if (tag == (isBank ? CAudioPreset::FileTag : CAudioPresetBank::FileTag))
            return CString("This is a ") + (isBank ? "preset" : "bank") + " file, not a " + kind + " file." + nothing;
        return "This is not a " + kind + " file." + nothing;
    case EWhy::TooLarge:
        return "This " + kind + " file holds " + megabytes(bytes) + ", more than a " + kind + " file may (" +
               CString::itos(most >> 20) + " MB)." + nothing;
    case EWhy::NoRoom:
        return "There is no room for this bank (" + megabytes(bytes) +
               "): with the settings they store, the presets of all banks would pass the " +
               CString::itos(CAudioPresetBank::MaxListCost >> 20) +
               " MB of memory the banks keep. Delete presets to make room.";
    case EWhy::BytesAfter: {
        // Below 102400 bytes the exact count is given, as megabytes would round a single byte up
        // to 0.1 MB.
        const CString size =
            after < 100 * 1024 ? CString::itos(after) + (after == 1 ? " byte" : " bytes") : megabytes(after);
        return "This " + kind + " file goes on for " + size + " after its " + kind + ", where every " + kind +
               " file ends: it is damaged, or not a " + kind + " file." + nothing;
    }
    case EWhy::Foreign:
        return "The presets in this file were stored by another plug-in, or are of another kind." + nothing;
    case EWhy::None:
    case EWhy::Damaged:
        // Both leave the switch for the general wording below, so a refusal without a reason still
        // yields a message.
        break;
    }
    if (isBank)
        return "The file is damaged, or holds more than a bank may (" + CString::itos(CAudioPresetBank::MaxPresetCount) +
               " presets, " + CString::itos(CAudioPresetBank::MaxBankItemCount) + " stored settings)." + nothing;
    return "The file is damaged, or holds more than a " + kind + " may (" + CString::itos(CAudioPreset::MaxItemCount) +
           " stored settings)." + nothing;
}

} // namespace lumo
