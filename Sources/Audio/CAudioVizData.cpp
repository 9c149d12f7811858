/*
 * Writes, rebuilds and clones display records. Each concrete store and load runs the common part
 * first and then its own fields in one fixed order, and the first stream error ends the chain.
 * createAndLoad reads the type code and body length, picks the class through createOfType and lets
 * the virtual load read the body; copy uses the same factory and then copyFields. Spectrum records
 * also remember which store lent their bins, and their destructor, adoptBins and sizeValues go
 * through releaseBins so that such a block returns to its store.
 */
#include "CAudioVizData.h"

#include "CInputStream.h"
#include "COutputStream.h"
#include "CPosInputStream.h"
#include "ErrorCodes.h"

#include <bit>
#include <cstring>

LUMO_SOURCE_FILE("Sources/Audio/CAudioVizData")

namespace lumo {

namespace {

// Reads and drops count bytes in pieces, so that a length from the stream sizes nothing.
long skipBytes(CInputStream& stream, int count)
{
    // A count of 1300 is read as 512, 512 and 276 bytes. Zero or a negative count reads nothing
    // and returns 0, so the caller has to reject a negative length itself.
    unsigned char scratch[512];
    while (count > 0) {
        const int piece = count < static_cast<int>(sizeof scratch) ? count : static_cast<int>(sizeof scratch);
        if (const long error = stream.read(scratch, piece))
            return error;
        count -= piece;
    }
    return 0;
}

// Bytes left in a stream that knows its positions; -1 when it does not.
long long bytesLeft(CInputStream& stream)
{
    // The pointer form of dynamic_cast answers null for a stream of another class, where the
    // reference form would throw.
    auto* positioned = dynamic_cast<CPosInputStream*>(&stream);
    long long position = 0, size = 0;
    // A failed position or size query counts as unknown too, so callers must be ready for -1 even
    // from a positioned stream.
    if (positioned == nullptr || positioned->getPosition(position) != 0 || positioned->getSize(size) != 0)
        return -1;
    return size - position;
}

// Single place that maps a type code to a class; the caller owns the new record. A record class
// without a case here makes copy return null and createAndLoad skip its body. Codes need not be
// contiguous: 2 has no class and takes the default branch.
CAudioVizData* createOfType(int type)
{
    switch (type) {
    case CAudioVizData::TypeMeter:
        return new CAudioVizDataMeter;
    case CAudioVizData::TypeInfo:
        return new CAudioVizDataInfo;
    case CAudioVizData::TypeSpectrum:
        return new CAudioVizDataSpectrum;
    case CAudioVizData::TypeRGB:
        return new CAudioVizDataRGB;
    default:
        return nullptr;
    }
}

} // namespace

// ---- Common part ----

long CAudioVizData::store(COutputStream& stream)
{
    // Writes 4 + 4 + 4 + 8 + 4 = 24 bytes, which is CommonBodySize; load must read the same fields
    // in the same order. A field added here changes that constant and the body sizes of the
    // concrete records.
    long error = stream.writeInt32(channel);
    if (error == 0)
        error = stream.writeInt32(group);
    if (error == 0)
        error = stream.writeInt32(band);
    if (error == 0)
        error = stream.writeDouble(time);
    if (error == 0)
        error = stream.writeInt32(exportSlot);
    return error != 0 ? LUMO_ERROR_PASS(error, getFullName()) : 0;
}

long CAudioVizData::load(CInputStream& stream)
{
    // The values go into locals first, so a stream that ends in the middle leaves the common
    // members as they were. The concrete loads read straight into their members and do not give
    // that guarantee.
    int c = 0, g = 0, b = 0, slot = 0;
    double t = 0.0;
    long error = stream.readInt32(c);
    if (error == 0)
        error = stream.readInt32(g);
    if (error == 0)
        error = stream.readInt32(b);
    if (error == 0)
        error = stream.readDouble(t);
    if (error == 0)
        error = stream.readInt32(slot);
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    channel = c;
    group = g;
    band = b;
    time = t;
    exportSlot = slot;
    return 0;
}

CAudioVizData* CAudioVizData::copy(const CAudioVizData* source)
{
    if (source == nullptr)
        return nullptr;
    // The class is chosen from the type field, not from the dynamic class of source. The
    // static_cast in each copyFields relies on the two agreeing, so type must keep the value its
    // constructor set.
    CAudioVizData* made = createOfType(source->type);
    if (made == nullptr)
        return nullptr;
    made->channel = source->channel;
    made->group = source->group;
    made->band = source->band;
    // Runs after the common fields, on a record already of source's class, so that each override
    // can cast without testing.
    made->copyFields(*source);
    return made;
}

long CAudioVizData::createAndLoad(CInputStream& stream, CPtrKeeper<CAudioVizData*>& result)
{
    int type = 0, length = 0;
    long error = stream.readInt32(type);
    // The length only serves to step over a record of unknown type; a known type reads as many
    // bytes as its own load asks for.
    if (error == 0)
        error = stream.readInt32(length);
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    CPtrKeeper<CAudioVizData*> made(createOfType(type));
    if (made.isEmpty()) {
        // skipBytes would take a negative length as nothing to do and report success, with the
        // stream still in front of an unread body, so it is refused here.
        if (length < 0)
            return LUMO_ERROR(0, getFullName(),
                              "@lumostr_CAudioVizData_createAndLoad_LengthError Invalid record length %1.",
                              CString::itos(length));
        if (const long skipError = skipBytes(stream, length))
            return LUMO_ERROR_PASS(skipError, getFullName());
        // An unknown type is a success with an empty result, so callers have to test result as
        // well as the returned error. The stream then stands at the next item.
        result.reset();
        return 0;
    }
    // On failure the local keeper deletes the half-read record, and result is not touched.
    if (const long loadError = made->load(stream))
        return LUMO_ERROR_PASS(loadError, getFullName());
    result = made.detach();
    return 0;
}

// ---- Meter ----

long CAudioVizDataMeter::store(COutputStream& stream)
{
    // Two doubles after the 24 common bytes make the 40 of BodySize.
    long error = CAudioVizData::store(stream);
    if (error == 0)
        error = stream.writeDouble(level);
    if (error == 0)
        error = stream.writeDouble(peak);
    return error != 0 ? LUMO_ERROR_PASS(error, getFullName()) : 0;
}

long CAudioVizDataMeter::load(CInputStream& stream)
{
    long error = CAudioVizData::load(stream);
    if (error == 0)
        error = stream.readDouble(level);
    if (error == 0)
        error = stream.readDouble(peak);
    return error != 0 ? LUMO_ERROR_PASS(error, getFullName()) : 0;
}

void CAudioVizDataMeter::copyFields(const CAudioVizData& source)
{
    // Valid because copy made this record from source's type code.
    const auto& meter = static_cast<const CAudioVizDataMeter&>(source);
    level = meter.level;
    peak = meter.peak;
}

// ---- Info ----

long CAudioVizDataInfo::store(COutputStream& stream)
{
    // The text makes the body length vary, which is why this class has no fixed body size
    // constant.
    long error = CAudioVizData::store(stream);
    if (error == 0)
        error = stream.writeString(text);
    if (error == 0)
        error = stream.writeInt32(value);
    return error != 0 ? LUMO_ERROR_PASS(error, getFullName()) : 0;
}

long CAudioVizDataInfo::load(CInputStream& stream)
{
    // text and value are read in the order store writes them. If reading value fails, text has
    // already been replaced.
    long error = CAudioVizData::load(stream);
    if (error == 0)
        error = stream.readString(text);
    if (error == 0)
        error = stream.readInt32(value);
    return error != 0 ? LUMO_ERROR_PASS(error, getFullName()) : 0;
}

void CAudioVizDataInfo::copyFields(const CAudioVizData& source)
{
    const auto& info = static_cast<const CAudioVizDataInfo&>(source);
    text = info.text;
    value = info.value;
}

// ---- Spectrum ----

CAudioVizDataSpectrum::~CAudioVizDataSpectrum()
{
    // Has to happen before the values member is destroyed, since the buffer would otherwise still
    // hold a block that belongs to the store.
    releaseBins();
}

// Gives a borrowed block back to its store. Without a store the storage belongs to the buffer and
// is left to it, so the method can be called in either state and more than once.
void CAudioVizDataSpectrum::releaseBins()
{
    if (binStore == nullptr)
        return;
    // Detaching takes the block out of the buffer, so that only the store holds it afterwards.
    double* block = values.detachBlock();
    // The store gets the full block capacity, not the value count, because it deals in blocks by
    // capacity: 1000 values in a block of 1024 go back as 1024.
    if (block != nullptr)
        binStore->recycleBins(block, binCapacity);
    // Clearing the store turns a second call into a no-op, so a block is not given back twice.
    binStore = nullptr;
    binCapacity = 0;
}

void CAudioVizDataSpectrum::adoptBins(double* bins, int count, int capacity, CAudioVizBinStore* store)
{
    // Must come before the new store and capacity are set: releaseBins uses the old pair, and the
    // old block would otherwise go to the wrong store.
    releaseBins();
    values.attachBlock(bins, count);
    // Kept as a plain pointer that is not owned, so the store has to outlive the record.
    binStore = store;
    binCapacity = capacity;
}

void CAudioVizDataSpectrum::sizeValues(int count)
{
    // Returns borrowed bins first, so that allocinit works on the buffer's own storage and not on
    // a block of the store. Afterwards binStore is null and the buffer alone manages the values.
    releaseBins();
    values.allocinit(count);
}

long CAudioVizDataSpectrum::store(COutputStream& stream)
{
    // The buffer's capacity serves as the number of values. For adopted bins it is the count given
    // to adoptBins, while the possibly larger block size is kept apart in binCapacity.
    const int count = values.getCapacity();
    long error = CAudioVizData::store(stream);
    if (error == 0)
        error = stream.writeInt32(count);
    // On a little-endian machine the doubles in memory already have the stream's form, so one
    // write covers them all; other machines convert value by value. Both branches must produce the
    // same bytes. The largest count load accepts, 65537, makes 524296 bytes, which fits an int.
    if constexpr (std::endian::native == std::endian::little) {
        if (error == 0 && count > 0)
            error = stream.write(values.getPtr(), count * static_cast<int>(sizeof(double)));
    } else {
        for (int i = 0; error == 0 && i < count; ++i)
            error = stream.writeDouble(values[i]);
    }
    // These four fields take 8 + 4 + 4 + 8 = 24 bytes; with 24 common bytes and the 4-byte count
    // they make the 52 of EmptyBodySize.
    if (error == 0)
        error = stream.writeDouble(sampleRate);
    if (error == 0)
        error = stream.writeInt32(blockSize);
    if (error == 0)
        error = stream.writeInt32(mode);
    if (error == 0)
        error = stream.writeDouble(timeSpan);
    return error != 0 ? LUMO_ERROR_PASS(error, getFullName()) : 0;
}

long CAudioVizDataSpectrum::load(CInputStream& stream)
{
    int count = 0;
    long error = CAudioVizData::load(stream);
    if (error == 0)
        error = stream.readInt32(count);
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    // The count sizes the buffer: it is checked against the limit and the bytes that remain
    // before anything is allocated from it.
    const long long left = bytesLeft(stream);
    // With an unknown remainder of -1 only the limit applies. Otherwise 100 values need 800 bytes,
    // and 799 left is an error. The product is widened before the multiplication so that it cannot
    // overflow. The fields behind the values are not counted here; if they are missing, their own
    // reads fail.
    if (count < 0 || count > MaxValueCount || (left >= 0 && static_cast<long long>(count) * 8 > left))
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CAudioVizDataSpectrum_load_CountError Invalid spectrum value count %1.",
                          CString::itos(count));
    // Gives back bins from an earlier load or adoption. From here on a read error leaves the
    // record sized for count with only part of it filled, which createAndLoad answers by dropping
    // the record.
    sizeValues(count);
    for (int i = 0; error == 0 && i < count; ++i)
        error = stream.readDouble(values[i]);
    if (error == 0)
        error = stream.readDouble(sampleRate);
    if (error == 0)
        error = stream.readInt32(blockSize);
    if (error == 0)
        error = stream.readInt32(mode);
    if (error == 0)
        error = stream.readDouble(timeSpan);
    return error != 0 ? LUMO_ERROR_PASS(error, getFullName()) : 0;
}

void CAudioVizDataSpectrum::copyFields(const CAudioVizData& source)
{
    const auto& spectrum = static_cast<const CAudioVizDataSpectrum&>(source);
    const int count = spectrum.values.getCapacity();
    // Stays null when the source has no store, keeps its values inline or holds none, and also
    // when the store has nothing spare. The copy then uses storage of its own buffer.
    double* bins = nullptr;
    // Bins of a store come from that store again, so that the copy is freed the same way.
    if (spectrum.binStore != nullptr && !spectrum.values.isInline() && count > 0)
        bins = spectrum.binStore->takeBins(spectrum.binCapacity);
    // The block was asked for with the source's binCapacity, not with count, so the same capacity
    // is recorded here and handed back on release.
    if (bins != nullptr)
        adoptBins(bins, count, spectrum.binCapacity, spectrum.binStore);
    else
        sizeValues(count);
    // memcpy needs valid pointers even for zero bytes, which an empty buffer may not have.
    if (count > 0)
        std::memcpy(values.getPtr(), spectrum.values.getPtr(), static_cast<size_t>(count) * sizeof(double));
    sampleRate = spectrum.sampleRate;
    blockSize = spectrum.blockSize;
    mode = spectrum.mode;
    timeSpan = spectrum.timeSpan;
}

// ---- RGB ----

long CAudioVizDataRGB::store(COutputStream& stream)
{
    // Three doubles after the 24 common bytes make the 48 of BodySize.
    long error = CAudioVizData::store(stream);
    if (error == 0)
        error = stream.writeDouble(red);
    if (error == 0)
        error = stream.writeDouble(green);
    if (error == 0)
        error = stream.writeDouble(blue);
    return error != 0 ? LUMO_ERROR_PASS(error, getFullName()) : 0;
}

long CAudioVizDataRGB::load(CInputStream& stream)
{
    long error = CAudioVizData::load(stream);
    if (error == 0)
        error = stream.readDouble(red);
    if (error == 0)
        error = stream.readDouble(green);
    if (error == 0)
        error = stream.readDouble(blue);
    return error != 0 ? LUMO_ERROR_PASS(error, getFullName()) : 0;
}

void CAudioVizDataRGB::copyFields(const CAudioVizData& source)
{
    const auto& rgb = static_cast<const CAudioVizDataRGB&>(source);
    red = rgb.red;
    green = rgb.green;
    blue = rgb.blue;
}

} // namespace lumo
