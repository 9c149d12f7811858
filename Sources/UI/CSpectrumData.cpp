/*
 * Packs the levels of a spectrum into 12-bit decibel codes and unpacks them to magnitudes, and
 * moves the packed form to and from a stream. set and get convert between the record and the
 * fields; storing and loading carry the codes as they are, without converting them again. The
 * packing in set, the reading in getCode and the size from packedBytes describe one layout and
 * must change together, as must the field order in the two stream methods.
 */
#include "CSpectrumData.h"

#include "CAudioVizData.h"
#include "CConsole.h"
#include "CInputStream.h"
#include "COutputStream.h"
#include "DataSetStreams.h"
#include "ErrorCodes.h"

#include <algorithm>
#include <cmath>

LUMO_SOURCE_FILE("Sources/UI/CSpectrumData")

namespace lumo {

namespace {

constexpr double SpectrumDataCodeStep = 200.0 / 4095.0;
// codeFromDecibels uses the same floor as a literal 180, so a change here has to be made there
// too.
constexpr double SpectrumDataFloorDB = -180.0;

} // namespace

int CSpectrumData::getDataSetId()
{
    return DataSetId;
}

// A level of -60 dB gives 120 / (200 / 4095) = 2457. Levels outside the range are clamped to its
// ends.
int CSpectrumData::codeFromDecibels(double decibels)
{
    const double code = std::round((decibels + 180.0) / SpectrumDataCodeStep);
    // NaN lands on 0 with the silence it most likely stands for.
    if (!(code > 0.0))
        return 0;
    // Compared before the cast, because converting an infinite or oversized double to int is
    // undefined.
    return code >= MaxCode ? MaxCode : static_cast<int>(code);
}

// Zero, negative and NaN magnitudes take code 0 without reaching the logarithm. A magnitude of
// 0.001 is -60 dB and gives 2457.
int CSpectrumData::codeFromMagnitude(double magnitude)
{
    if (!(magnitude > 0.0))
        return 0;
    return codeFromDecibels(20.0 * std::log(magnitude) / std::log(10.0));
}

// Raises 10 to dB / 20 by way of the natural logarithm: code 2457 is -60 dB and gives 0.001. Code
// 0 gives 1e-9, so a stored zero does not come back as exactly 0.
double CSpectrumData::magnitudeFromCode(int code)
{
    return std::exp((code * 200.0 / 4095.0 + SpectrumDataFloorDB) * std::log(10.0) / 20.0);
}

// Codes 0xABC and 0x123 are stored as the bytes BC, 3A, 12. The even one takes BC and the low half
// of 3A, the odd one the high half of 3A and 12. The index is not checked.
int CSpectrumData::getCode(int i) const
{
    const unsigned char* p = codes.getPtr() + 3 * (i / 2);
    if (i % 2 == 0)
        return p[0] | ((p[1] << 8) & 0xF00);
    return (p[1] >> 4) | (p[2] << 4);
}

void CSpectrumData::set(const CAudioVizDataSpectrum& spectrum, const CString& group, const CString& channels,
                        bool isLinear)
{
    sampleRate = spectrum.sampleRate;
    blockLength = spectrum.blockSize;
    spectrumType = spectrum.mode;
    averagingTime = spectrum.timeSpan;
    groupName = group;
    channelNames = channels;

    // The values are cut to the limit that loading enforces.
    const int count = std::min(spectrum.getValueCount(), MaxValueCount);
    const double* values = spectrum.values.getPtr();
    codes.allocinit(packedBytes(count));
    unsigned char* out = codes.getPtr();
    const auto codeOf = [&](int i) { return isLinear ? codeFromMagnitude(values[i]) : codeFromDecibels(values[i]); };
    int i = 0;
    for (; i + 1 < count; i += 2, out += 3) {
        const int a = codeOf(i);
        const int b = codeOf(i + 1);
        out[0] = static_cast<unsigned char>(a & 0xFF);
        out[1] = static_cast<unsigned char>((a >> 8) | ((b & 0x0F) << 4));
        out[2] = static_cast<unsigned char>(b >> 4);
    }
    // An odd last code takes two bytes, its upper four bits being zero: 5 values need 2 * 3 + 2 =
    // 8 bytes. getCode reads no third byte for an even index.
    if (i < count) {
        const int c = codeOf(i);
        out[0] = static_cast<unsigned char>(c & 0xFF);
        out[1] = static_cast<unsigned char>(c >> 8);
    }
    valueCount = count;
}

// Returns magnitudes even if the values were set as decibels. Within the code range a level
// differs from the original by at most half a step, about 0.024 dB.
void CSpectrumData::get(CAudioVizDataSpectrum& spectrum, CString& group, CString& channels) const
{
    spectrum.channel = 0;
    spectrum.group = 0;
    spectrum.band = 0;
    spectrum.time = 0.0;
    spectrum.exportSlot = -1;
    spectrum.sampleRate = sampleRate;
    spectrum.blockSize = blockLength;
    spectrum.mode = spectrumType;
    spectrum.timeSpan = averagingTime;
    // Sized before the pointer is taken, so that the pointer refers to the final storage.
    spectrum.sizeValues(valueCount);
    double* values = spectrum.values.getPtr();
    for (int i = 0; i < valueCount; ++i)
        values[i] = magnitudeFromCode(getCode(i));
    group = groupName;
    channels = channelNames;
}

long CSpectrumData::loadSetFromStream(CInputStream* stream)
{
    int version = 0;
    long error = stream->readInt32(version);
    // Decided before any field is read, so a set of another version changes nothing here.
    if (error == 0 && version != Version) {
        CConsole::log(getFullName(), "Spectrum data of version %u is not read; the spectrum is left as it was.",
                      static_cast<unsigned>(version));
        return 0;
    }
    if (error == 0)
        error = stream->readDouble(sampleRate);
    if (error == 0)
        error = stream->readInt32(blockLength);
    if (error == 0)
        error = stream->readInt32(spectrumType);
    if (error == 0)
        error = stream->readDouble(averagingTime);
    if (error == 0)
        error = stream->readString(groupName);
    if (error == 0)
        error = stream->readString(channelNames);
    int count = 0;
    if (error == 0)
        error = stream->readInt32(count);
    // The count sizes the codes: bounded by the largest spectrum and by the data behind it.
    if (error == 0 && (count < 0 || count > MaxValueCount))
        error = LUMO_ERROR(0, getFullName(),
                           "@lumostr_CSpectrumData_loadSetFromStream_BadCount Spectrum value count %1 is outside 0 to %2.",
                           CString::itos(count), CString::itos(MaxValueCount));
    // Read into a local buffer, so that a short stream leaves the present codes and their count
    // untouched. The largest count, 32769, takes 49154 bytes.
    CBuffer<unsigned char, 48> packed;
    if (error == 0)
        error = datasetstreams::readBytes(*stream, packedBytes(count), packed);
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    codes.moveFrom(packed);
    valueCount = count;
    return 0;
}

// Each write runs only while no error has occurred, so the first error is the one returned. The
// codes must hold at least packedBytes(valueCount) bytes.
long CSpectrumData::storeSetToStream(COutputStream* stream)
{
    long error = stream->writeInt32(Version);
    if (error == 0)
        error = stream->writeDouble(sampleRate);
    if (error == 0)
        error = stream->writeInt32(blockLength);
    if (error == 0)
        error = stream->writeInt32(spectrumType);
    if (error == 0)
        error = stream->writeDouble(averagingTime);
    if (error == 0)
        error = stream->writeString(groupName);
    if (error == 0)
        error = stream->writeString(channelNames);
    if (error == 0)
        error = stream->writeInt32(valueCount);
    if (error == 0 && valueCount > 0)
        error = stream->write(codes.getPtr(), packedBytes(valueCount));
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

} // namespace lumo
