#pragma once
// The stored form of one spectrum: the header of a spectrum record (sample rate, block length,
// type, averaging time), the channel-group name, the channel names joined by ",", and every
// bin's level as a 12-bit decibel code, two codes in three bytes. Snapshots and reference curves
// keep it in an editor parameter's raw data or in a file. Data-set id "aspc" (the id is not
// part of the stream).
//
// Stream form (little-endian; strings as an int32 byte count and UTF-8): uint32 version 1,
// f64 sample rate, int32 block length, int32 type, f64 averaging time, group name, channel
// names, int32 value count N, then the codes: per pair (a, b) the bytes a & 0xFF,
// (a >> 8) | ((b & 0x0F) << 4), b >> 4; an odd last code as c & 0xFF, c >> 8.
//
// Code of a level d in dB: round((d + 180) / (200 / 4095)), halves away from zero, held in
// 0 to 4095: code 0 is -180 dB (magnitude 1e-9), 4095 is +20 dB (magnitude 10).
//
// Loading: another version is logged and leaves the set as it was (success). A count below 0,
// above MaxValueCount or beyond the bytes that remain is refused before anything is sized.
// The header fields and names read before a failure stay changed; the codes and the count
// change only together, so that whatever a failed load leaves still stores and loads back.
#include "CDataSet.h"

#include <cstdint>

namespace lumo {

class CAudioVizDataSpectrum;

class CSpectrumData : public CDataSet {
public:
    static constexpr int DataSetId = 0x63707361;
    static constexpr int Version = 1;
    // The bins of the largest transform a spectrum may come from (65536 samples).
    static constexpr int MaxValueCount = 32769;
    static constexpr int MaxCode = 4095;

    CSpectrumData() = default;
    ~CSpectrumData() override = default;
    CSpectrumData(const CSpectrumData&) = delete;
    CSpectrumData& operator=(const CSpectrumData&) = delete;

    int getDataSetId() override;
    long loadSetFromStream(CInputStream* stream) override;
    long storeSetToStream(COutputStream* stream) override;

    // Takes the record's header and values: magnitudes when isLinear, else levels in dB. A
    // record longer than MaxValueCount keeps its first MaxValueCount values, so that what is
    // set always loads back.
    void set(const CAudioVizDataSpectrum& spectrum, const CString& group, const CString& channels, bool isLinear);
    // Fills a record with valueCount magnitudes and the header; channel, group, band and time
    // become 0 and the export slot -1. The names are copied out.
    void get(CAudioVizDataSpectrum& spectrum, CString& group, CString& channels) const;

    static int codeFromDecibels(double decibels);
    static int codeFromMagnitude(double magnitude);
    static double magnitudeFromCode(int code);
    // Bytes that count codes take when packed.
    static int packedBytes(int count) { return 3 * (count / 2) + (count % 2 != 0 ? 2 : 0); }
    // Code i of the packed buffer; i below valueCount.
    int getCode(int i) const;

    double sampleRate = 0.0;
    int32_t blockLength = 0;
    int32_t spectrumType = 0;
    double averagingTime = 0.0;
    CString groupName;
    CString channelNames;
    CBuffer<unsigned char, 48> codes;
    int32_t valueCount = 0;
};

} // namespace lumo
