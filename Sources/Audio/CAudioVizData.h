#pragma once
// One unit of display data: a level reading, a spectrum, a text or a colour of one channel of
// one channel group at one moment of the audio stream. Made on the audio thread by the meters
// and the analyser, queued by the visualisation collector, written into "viz-data" replies and
// rebuilt on the editor thread by createAndLoad. Exactly one keeper owns a record at a time.
//
// Stream form of a record body (little-endian): channel, group, band (int32), time (f64),
// export slot (int32), then the concrete fields. The type code and body length in front of it
// belong to the reply's item header; the type code is not part of the body.
//
// Spectrum bins that exceed the pool's largest block may come from a recycled store (the
// analyser's): such a record gives its bins back to that store when it is deleted or loaded
// over, so that deleting it on the audio thread never reaches the system allocator.
#include "CBuffer.h"
#include "CCheckedObject.h"
#include "CPtrKeeper.h"
#include "CString.h"

namespace lumo {

class CInputStream;
class COutputStream;

// Hands out and takes back bin blocks of a capacity in doubles. takeBins may answer null
// (nothing spare); both may be called on the audio thread and must not allocate there.
class CAudioVizBinStore {
public:
    virtual ~CAudioVizBinStore() = default;
    virtual double* takeBins(int capacity) = 0;
    virtual void recycleBins(double* bins, int capacity) = 0;
};

class CAudioVizData : public CCheckedObject {
public:
    static constexpr int TypeMeter = 0;
    static constexpr int TypeInfo = 1;
    static constexpr int TypeSpectrum = 3;
    static constexpr int TypeRGB = 4;
    // Bytes of the common part of every body.
    static constexpr int CommonBodySize = 24;

    virtual ~CAudioVizData() = default;
    CAudioVizData(const CAudioVizData&) = delete;
    CAudioVizData& operator=(const CAudioVizData&) = delete;

    virtual long store(COutputStream& stream);
    virtual long load(CInputStream& stream);

    // A new record of source's class with its type, channel, group, band and own fields; time
    // 0 and export slot -1 (the caller sets both). Null for a type code of no known class.
    static CAudioVizData* copy(const CAudioVizData* source);
    // One item (type code, body length, body) into result. A record of unknown type is skipped
    // by its body length and leaves result empty; on any failure result is left as it was.
    static long createAndLoad(CInputStream& stream, CPtrKeeper<CAudioVizData*>& result);

    int32_t type = 0;
    int32_t channel = 0;
    int32_t group = 0;
    int32_t band = 0;
    double time = 0.0;
    int32_t exportSlot = -1;

protected:
    explicit CAudioVizData(int typeCode) : type(typeCode) { }
    // The concrete fields of source, which is of this record's class.
    virtual void copyFields(const CAudioVizData& source) = 0;
};

class CAudioVizDataMeter : public CAudioVizData {
public:
    static constexpr int BodySize = 40;

    CAudioVizDataMeter() : CAudioVizData(TypeMeter) { }
    long store(COutputStream& stream) override;
    long load(CInputStream& stream) override;

    double level = 0.0;
    double peak = 0.0;

protected:
    void copyFields(const CAudioVizData& source) override;
};

class CAudioVizDataInfo : public CAudioVizData {
public:
    CAudioVizDataInfo() : CAudioVizData(TypeInfo) { }
    long store(COutputStream& stream) override;
    long load(CInputStream& stream) override;

    CString text;
    int32_t value = 0;

protected:
    void copyFields(const CAudioVizData& source) override;
};

class CAudioVizDataSpectrum : public CAudioVizData {
public:
    // A body without values, and the most values a loaded record may hold (bins of a 128k
    // transform plus one).
    static constexpr int EmptyBodySize = 52;
    static constexpr int MaxValueCount = 65537;

    CAudioVizDataSpectrum() : CAudioVizData(TypeSpectrum) { }
    ~CAudioVizDataSpectrum() override;
    long store(COutputStream& stream) override;
    long load(CInputStream& stream) override;

    // count values in a block of capacity doubles from store (count <= capacity); the record
    // gives it back there. Any bins held before are released first.
    void adoptBins(double* bins, int count, int capacity, CAudioVizBinStore* store);
    // Storage for count values, content undefined; any bins held before are released first.
    void sizeValues(int count);
    int getValueCount() const { return values.getCapacity(); }
    CAudioVizBinStore* getBinStore() const { return binStore; }

    CBuffer<double, 48> values;
    double sampleRate = 0.0;
    int32_t blockSize = 0;
    int32_t mode = 0;
    double timeSpan = 0.0;

protected:
    void copyFields(const CAudioVizData& source) override;

private:
    void releaseBins();

    CAudioVizBinStore* binStore = nullptr;
    int32_t binCapacity = 0;
};

class CAudioVizDataRGB : public CAudioVizData {
public:
    static constexpr int BodySize = 48;

    CAudioVizDataRGB() : CAudioVizData(TypeRGB) { }
    long store(COutputStream& stream) override;
    long load(CInputStream& stream) override;

    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;

protected:
    void copyFields(const CAudioVizData& source) override;
};

} // namespace lumo
