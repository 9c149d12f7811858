/*
 * Parses the descriptive chunks of a wave file into the CWaveFile object: broadcast extension, cue
 * points, info texts, labels, sampler data and the Wave64 marker and list chunks. A chunk reader
 * receives the chunk's size and keeps a byte budget, left, against which the sizes and counts
 * found inside the chunk are measured before inStream is read. Cue points collect in cuePoints and
 * are found again by id through cueIndex, so labels and lengths reach only cue points that were
 * added earlier. Failures return an error code, and what was filled in before the failure stays.
 */
#include "CWaveFile.h"
#include "CWaveFileChunks.h"

#include "CErrorCodeInfo.h"
#include "ClockSeed.h"
#include "CWriteSeqBuffer.h"
#include "ErrorCodes.h"
#include "LittleEndian.h"
#include "StaticInitOrder.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

LUMO_SOURCE_FILE("Sources/Other/CWaveFileMetadata")

namespace lumo {

using namespace wavefile;

// ---- Metadata ----

long CWaveFile::readText8(CString& text, long long count)
{
    // The stream must hold count bytes before memory is reserved for them, because count can come
    // from a size in the file. The callers have compared it with MaxTextBytes, which bounds the
    // cast to int.
    if (const long error = checkStreamHolds(count))
        return LUMO_ERROR_PASS(error, getFullName());
    const int n = static_cast<int>(count);
    CBuffer<unsigned char, 48> scratch;
    scratch.allocinit(n);
    if (const long error = inStream->read(scratch.getPtr(), n))
        return LUMO_ERROR_PASS(error, getFullName());
    const auto* bytes = reinterpret_cast<const char*>(scratch.getPtr());
    // Fixed-width fields are filled up with zeros, so the text ends at the first one: 6 letters
    // and 26 zeros give 6 characters. A field without a zero is taken whole.
    text.assign(bytes, static_cast<int>(strnlen(bytes, static_cast<size_t>(n))));
    return 0;
}

long CWaveFile::readBWFString(CString& text, long long count, long long& left)
{
    // An extension chunk may end right after its fixed part. The text is then cleared and the
    // stream is not touched.
    if (count == 0) {
        text.assign("", 0);
        return 0;
    }
    if (count > MaxTextBytes)
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CWaveFile_readBWFString_StringTooLong Invalid or unsupported textual string "
                          "detected (l=%1).",
                          dec(count));
    if (const long error = checkDataLeft(left, count))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = readText8(text, count))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// Here count means bytes, not characters, of 16-bit little-endian text. A first pass finds the
// length and whether a code needs more than 8 bits, a second copies the units in the form chosen.
// With the bytes 41 00 E9 00 00 00 the loop stops at the third unit with units 2 and wide false,
// and the text becomes two 8-bit characters.
long CWaveFile::readUnicodeString(CString& text, long long count, long long& left)
{
    if (count > MaxTextBytes)
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CWaveFile_readUnicodeString_StringTooLong Invalid or unsupported textual string "
                          "detected (l=%1).",
                          dec(count));
    if (const long error = checkDataLeft(left, count))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = checkStreamHolds(count))
        return LUMO_ERROR_PASS(error, getFullName());
    const int n = static_cast<int>(count);
    CBuffer<unsigned char, 48> scratch;
    scratch.allocinit(n);
    if (const long error = inStream->read(scratch.getPtr(), n))
        return LUMO_ERROR_PASS(error, getFullName());
    const unsigned char* p = scratch.getPtr();
    int units = 0;
    bool wide = false;
    // The division drops an odd last byte. The zero ends the loop before the width test, so codes
    // behind the terminator cannot make the text wide.
    for (; units < n / 2; ++units) {
        const int code = loadLE16(p + 2 * units);
        if (code == 0)
            break;
        wide = wide || code > 255;
    }
    if (wide) {
        wchar_t* out = text.setLengthInitWideChar(units);
        for (int i = 0; i < units; ++i)
            out[i] = static_cast<wchar_t>(loadLE16(p + 2 * i));
    } else {
        char* out = text.setLengthInitASCII(units);
        for (int i = 0; i < units; ++i)
            out[i] = static_cast<char>(loadLE16(p + 2 * i));
    }
    return 0;
}

// The fixed part has 602 bytes: 338 of texts, 8 of time reference, 2 of version, 64 of umid and
// 190 skipped. The coding history takes the rest. The extension is attached before the first read,
// so a failure part way leaves it partly filled. writeBWFExtension writes the same order, and the
// two must change together.
long CWaveFile::readWAVEBWF(long long size)
{
    bwfExtension = new CBWFExtension();
    CBWFExtension& ext = *bwfExtension;
    long long left = size;
    struct Field {
        CString* text;
        int width;
    };
    const Field fields[] = { { &ext.description, 256 }, { &ext.originator, 32 }, { &ext.originatorReference, 32 },
                             { &ext.originationDate, 10 }, { &ext.originationTime, 8 } };
    for (const Field& f : fields)
        if (const long error = readBWFString(*f.text, f.width, left))
            return LUMO_ERROR_PASS(error, getFullName());
    unsigned char bytes[8];
    if (const long error = readCharged(left, bytes, 8))
        return LUMO_ERROR_PASS(error, getFullName());
    ext.timeReference = static_cast<long long>(loadLE64(bytes));
    if (const long error = readWord(left, ext.version))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = checkDataLeft(left, 64))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = inStream->read(ext.umid, 64))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = checkDataLeft(left, 190))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = inStream->skip(190))
        return LUMO_ERROR_PASS(error, getFullName());
    // The count is passed by value and left by reference, so the length asked for stays fixed
    // while left is charged. A chunk of exactly 602 bytes passes 0 here.
    if (const long error = readBWFString(ext.codingHistory, left, left))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// The stored count reserves no memory. Cue points are added one at a time after their 24 bytes
// were charged to left, so a count too large for the chunk ends in an error.
long CWaveFile::readWAVECuePoints(long long size)
{
    long long left = size;
    long long count = 0;
    if (const long error = readCount(left, count))
        return LUMO_ERROR_PASS(error, getFullName());
    for (long long i = 0; i < count; ++i) {
        unsigned char entry[24];
        if (const long error = readCharged(left, entry, 24))
            return LUMO_ERROR_PASS(error, getFullName());
        // The whole entry has been read by now, so skipping one that points outside the data chunk
        // keeps the next one aligned.
        if (loadLE32(entry + 8) != TagData)
            continue;
        CCuePoint& cue = addCuePoint(loadLE32(entry));
        cue.position = loadLE32(entry + 4);
        cue.chunkId = TagData;
    }
    return 0;
}

// Both list readers deliver their texts here. A key that occurs again replaces the earlier text.
void CWaveFile::setInfoText(const CString& key, const CString& text)
{
    if (key == "INAM")
        infoName = text;
    else if (key == "ICOP")
        infoCopyright = text;
    else if (key == "ICMT")
        infoComment = text;
    else
        infoTexts[key] = text;
}

// Walks the sub-chunks of a list of type INFO or adtl. A list of another type is no error and is
// left unread.
long CWaveFile::readWAVELIST(long long size)
{
    long long left = size;
    long long type = 0;
    if (const long error = readCount(left, type))
        return LUMO_ERROR_PASS(error, getFullName());
    if (type != TagINFO && type != TagAdtl)
        return 0;
    // The 4 bytes of the list type have been read; streamPos is moved along by hand here and at
    // the end of each pass.
    streamPos += 4;
    // A useful sub-chunk is longer than its 8-byte header, so a rest of 8 bytes or fewer ends the
    // walk.
    while (left > 8) {
        uint32_t id = 0;
        long long subSize = 0;
        long long end = 0;
        if (const long error = readDataHeader(left, id, subSize, end, true))
            return LUMO_ERROR_PASS(error, getFullName());
        long error = 0;
        if (type == TagINFO) {
            if (subSize > MaxTextBytes)
                return LUMO_ERROR(0, getFullName(),
                                  "@lumostr_CWaveFile_readWAVELIST_StringTooLong Invalid or unsupported textual string "
                                  "detected (l=%1).",
                                  dec(subSize));
            // Storing the id little-endian gives back its four characters in file order, whatever
            // the byte order of the host.
            unsigned char keyBytes[4];
            storeLE32(keyBytes, id);
            CString key;
            key.assign(reinterpret_cast<const char*>(keyBytes), 4);
            CString text;
            error = readText8(text, subSize);
            if (error == 0)
                setInfoText(key, text);
        } else if (id == TagLabl)
            error = readWAVEListADTLlabl(subSize);
        else if (id == TagLtxt)
            error = readWAVEListADTLltxt(subSize);
        if (error)
            return LUMO_ERROR_PASS(error, getFullName());
        // Handlers may leave bytes unread, as with the label of an unknown cue point or a
        // sub-chunk of another kind, and the seek passes over them. After the last sub-chunk no
        // seek is made, though streamPos still moves to end.
        if (left > 8) {
            if (const long error2 = inStream->setPosition(end))
                return LUMO_ERROR_PASS(error2, getFullName());
        }
        streamPos = end;
    }
    return 0;
}

// Both cue point readers go through here, since a cue point missing from cueIndex would get
// neither label nor length.
CWaveFile::CCuePoint& CWaveFile::addCuePoint(long long id)
{
    CCuePoint& cue = cuePoints.add();
    cue.id = id;
    // Labels go to the first cue point of their id; items keep their address in the array.
    cueIndex.addFirst(id, &cue);
    return cue;
}

// Null means that no cue point of this id has been added so far. The label and region readers then
// skip their data without an error.
CWaveFile::CCuePoint* CWaveFile::findCuePoint(long long id) const
{
    return cueIndex.find(id);
}

long CWaveFile::readWAVEListADTLlabl(long long size)
{
    long long left = size;
    if (const long error = checkDataLeft(left, 4))
        return LUMO_ERROR_PASS(error, getFullName());
    // The size covers the 4-byte id and the text with its zero: "Hi" gives 7, of which 3 remain. A
    // rest of 1 has room for the terminator alone, so there is no label to read.
    if (left <= 1)
        return 0;
    long long name = 0;
    if (const long error = inStream->readDWord32LE(name))
        return LUMO_ERROR_PASS(error, getFullName());
    CCuePoint* cue = findCuePoint(name);
    if (cue == nullptr)
        return 0;
    if (left > MaxTextBytes)
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CWaveFile_readWAVEListADTLlabl_StringTooLong Invalid or unsupported textual "
                          "string detected (l=%1).",
                          dec(left));
    if (const long error = readText8(cue->label, left))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CWaveFile::readWAVEListADTLltxt(long long size)
{
    long long left = size;
    if (const long error = checkDataLeft(left, 12))
        return LUMO_ERROR_PASS(error, getFullName());
    // A chunk of 12 or 13 bytes ends here and sets no length; the chunks finalize writes have 20.
    if (left <= 1)
        return 0;
    unsigned char bytes[12];
    if (const long error = inStream->read(bytes, 12))
        return LUMO_ERROR_PASS(error, getFullName());
    if (loadLE32(bytes + 8) != TagRgn)
        return 0;
    if (CCuePoint* cue = findCuePoint(loadLE32(bytes)))
        cue->length = loadLE32(bytes + 4);
    return 0;
}

// Nine 32-bit values come first, the last two giving the number of loops and the size of the
// trailing data. With 2 loops and 10 bytes the chunk holds 36 + 48 + 10 = 94 bytes, and left falls
// from 94 to 58, 10 and 0.
long CWaveFile::readWAVEsmpl(long long size)
{
    long long left = size;
    if (const long error = checkDataLeft(left, 36))
        return LUMO_ERROR_PASS(error, getFullName());
    // Attached only once the chunk is known to have room for the header; an error further down
    // leaves it partly filled.
    samplerData = new CSamplerData();
    CSamplerData& sampler = *samplerData;
    unsigned char bytes[36];
    if (const long error = inStream->read(bytes, 36))
        return LUMO_ERROR_PASS(error, getFullName());
    long long* const header[] = { &sampler.manufacturer, &sampler.product, &sampler.samplePeriod,
                                  &sampler.midiUnityNote, &sampler.midiPitchFraction, &sampler.smpteFormat,
                                  &sampler.smpteOffset };
    for (int i = 0; i < 7; ++i)
        *header[i] = loadLE32(bytes + 4 * i);
    const long long loops = loadLE32(bytes + 28);
    const long long dataBytes = loadLE32(bytes + 32);
    // Both limits are tested before anything is allocated, and they bound the casts to int below.
    if (loops > MaxSampleLoops)
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CWaveFile_readWAVEsmpl_TooManyLoops Invalid or unsupported number of sample loops "
                          "detected (c=%1).",
                          dec(loops));
    if (dataBytes > MaxSamplerDataBytes)
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CWaveFile_readWAVEsmpl_SamplerDataTooLong Invalid or unsupported sampler data "
                          "detected (l=%1).",
                          dec(dataBytes));
    // The chunk's stated size and the bytes really present are separate questions, as a file can
    // be cut off. Both are settled before the loops are allocated.
    if (const long error = checkDataLeft(left, 24 * loops))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = checkStreamHolds(24 * loops))
        return LUMO_ERROR_PASS(error, getFullName());
    sampler.loops.setItemCount(static_cast<int>(loops));
    for (int i = 0; i < loops; ++i) {
        unsigned char entry[24];
        if (const long error = inStream->read(entry, 24))
            return LUMO_ERROR_PASS(error, getFullName());
        CSampleLoop& loop = sampler.loops[i];
        loop.cuePointId = loadLE32(entry);
        loop.type = loadLE32(entry + 4);
        loop.start = loadLE32(entry + 8);
        loop.end = loadLE32(entry + 12);
        loop.fraction = loadLE32(entry + 16);
        loop.playCount = loadLE32(entry + 20);
    }
    if (dataBytes > 0) {
        if (const long error = checkDataLeft(left, dataBytes))
            return LUMO_ERROR_PASS(error, getFullName());
        if (const long error = checkStreamHolds(dataBytes))
            return LUMO_ERROR_PASS(error, getFullName());
        sampler.data.allocinit(static_cast<int>(dataBytes));
        if (const long error = inStream->read(sampler.data.getPtr(), static_cast<int>(dataBytes)))
            return LUMO_ERROR_PASS(error, getFullName());
    }
    return 0;
}

// A marker is a 32-byte record followed directly by its 16-bit text, whose size in bytes stands at
// offset 24, so left is charged twice for each marker.
long CWaveFile::readWAVEMARKER64(long long size)
{
    long long left = size;
    long long count = 0;
    if (const long error = readCount(left, count))
        return LUMO_ERROR_PASS(error, getFullName());
    for (long long i = 0; i < count; ++i) {
        unsigned char marker[32];
        if (const long error = readCharged(left, marker, 32))
            return LUMO_ERROR_PASS(error, getFullName());
        CCuePoint& cue = addCuePoint(loadLE32(marker));
        cue.position = static_cast<long long>(loadLE64(marker + 8));
        // A negative stored length counts as no length.
        cue.length = std::max(0LL, static_cast<long long>(loadLE64(marker + 16)));
        // The writer copies this value into the cue entry, and readWAVECuePoints skips entries
        // that carry another one.
        cue.chunkId = TagData;
        if (const long error = readUnicodeString(cue.label, loadLE32(marker + 24), left))
            return LUMO_ERROR_PASS(error, getFullName());
    }
    return 0;
}

// An entry is four key characters, a 32-bit byte count and the 16-bit text. Nothing separates the
// entries, so the byte count alone decides where the next one starts.
long CWaveFile::readWAVELIST64(long long size)
{
    long long left = size;
    long long count = 0;
    if (const long error = readCount(left, count))
        return LUMO_ERROR_PASS(error, getFullName());
    for (long long i = 0; i < count; ++i) {
        unsigned char entry[8];
        if (const long error = readCharged(left, entry, 8))
            return LUMO_ERROR_PASS(error, getFullName());
        CString key;
        key.assign(reinterpret_cast<const char*>(entry), 4);
        CString text;
        if (const long error = readUnicodeString(text, loadLE32(entry + 4), left))
            return LUMO_ERROR_PASS(error, getFullName());
        setInfoText(key, text);
    }
    return 0;
}

} // namespace lumo
