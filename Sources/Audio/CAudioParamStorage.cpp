// The parameter storage and the stream forms of its values: the change record and the data set.
#include "CAudioParamStorage.h"

#include "CAttribute.h"
#include "CAudioParamConverter.h"
#include "CAudioParamInfo.h"
#include "CAudioParamReader.h"
#include "ErrorCodes.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

LUMO_SOURCE_FILE("Sources/Audio/CAudioParamStorage")

namespace lumo {

namespace {

// Doubles in the stream's byte order; a little-endian host writes its runs as they lie.
long writeDoubles(COutputStream& stream, const double* values, long long count)
{
    if constexpr (std::endian::native == std::endian::little) {
        // The byte count goes out as an int while count is a long long, so a long run is written
        // in pieces of at most MaxReadBytes bytes.
        for (long long done = 0; done < count;) {
            const long long piece = std::min<long long>(count - done, CAudioParamReader::MaxReadBytes / 8);
            if (long error = stream.write(values + done, static_cast<int>(piece * 8)))
                return error;
            done += piece;
        }
        return 0;
    } else {
        for (long long i = 0; i < count; ++i)
            if (long error = stream.writeDouble(values[i]))
                return error;
        return 0;
    }
}

bool isValidShape(const CAudioParamStorageInfo& info)
{
    // An item element is a single double holding a key, so a shape with items must have element
    // size 1.
    return info.elementSize >= 1 && (!info.hasItems() || info.elementSize == 1);
}

} // namespace

// ---- Change record ----

int CAudioParamChangeData::getKey(int element) const
{
    // Without values the key is 0. Tables hand out keys from 1, so copying by key 0 makes an empty
    // item.
    int key = 0;
    if (values != nullptr)
        CAttribute::roundToInt(values[element], key);
    return key;
}

long CAudioParamChangeData::store(COutputStream& stream) const
{
    // CLoader::load reads these eight numbers back in the same order: where the change applies
    // first, then the shape of its values.
    const int header[] = { group, elementOffset, elementCount, isReplacing ? 1 : 0, storageInfo.elementSize,
        storageInfo.dataType, storageInfo.isSingleGroup ? 1 : 0, storageInfo.isSingleElement ? 1 : 0 };
    long error = 0;
    for (int i = 0; error == 0 && i < 8; ++i)
        error = stream.writeInt32(header[i]);
    if (error == 0 && !storageInfo.hasItems()) {
        // The header has already announced elementCount elements, so a record without values must
        // still write that many doubles, as zeros. A negative count writes none.
        const long long count = static_cast<long long>(std::max(elementCount, 0)) * storageInfo.elementSize;
        if (values != nullptr)
            error = writeDoubles(stream, values, count);
        else
            for (long long i = 0; error == 0 && i < count; ++i)
                error = stream.writeDouble(0.0);
    } else if (error == 0) {
        // A fresh table with one copy per element, keys 1 ... elementCount in element order.
        CAudioParamData written;
        // Each key is written as soon as its copy is made, so the keys stand before the table in
        // the stream, and the loader reads them in that order.
        for (int i = 0; error == 0 && i < elementCount; ++i)
            error = stream.writeInt32(written.copyItemOrEmpty(getKey(i), data, storageInfo.dataType));
        if (error == 0)
            error = written.store(stream);
    }
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// Checks each number of the header before it sizes a buffer. The filled record only borrows: its
// values and data point into this loader's own buffers, so it must be used up before the next load
// and before the loader goes away.
long CAudioParamChangeData::CLoader::load(CInputStream& stream, CAudioParamChangeData& record, const void* sender)
{
    int header[8] = {};
    long error = 0;
    for (int i = 0; error == 0 && i < 4; ++i)
        error = stream.readInt32(header[i]);
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    record.group = header[0];
    record.elementOffset = header[1];
    record.elementCount = header[2];
    record.isReplacing = header[3] != 0;
    record.sender = sender;
    for (int i = 4; error == 0 && i < 8; ++i)
        error = stream.readInt32(header[i]);
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    record.storageInfo.elementSize = header[4];
    record.storageInfo.dataType = header[5];
    record.storageInfo.isSingleGroup = header[6] != 0;
    record.storageInfo.isSingleElement = header[7] != 0;
    record.values = nullptr;
    record.data = &data;

    // These products are formed from numbers not yet checked, so they are kept in long long: 65536
    // elements of size 65536 would already overflow an int. They are used only after the checks
    // below.
    const long long count = record.elementCount;
    const long long doubles = count * record.storageInfo.elementSize;
    const long long run = (record.elementOffset + count) * record.storageInfo.elementSize;
    error = CAudioParamReader::checkRange(record.group, "group", 0, RedefinitionGroup);
    if (error == 0)
        error = CAudioParamReader::checkRange(record.elementOffset, "element offset", 0,
                                              CAudioParamStorage::MaxElementCount);
    // The offset has passed its own check by now and shrinks the room for the count: offset 65000
    // leaves at most 536 elements.
    if (error == 0)
        error = CAudioParamReader::checkRange(count, "element count", 0,
                                              CAudioParamStorage::MaxElementCount - record.elementOffset);
    if (error == 0)
        error = CAudioParamReader::checkElementSize(record.storageInfo.elementSize, record.storageInfo.hasItems());
    if (error == 0)
        error = CAudioParamReader::checkRange(run, "value run", 0, CAudioParamStorage::MaxRunValues);
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());

    data.clear();
    values.freeData();
    values.allocinit(0);
    CAudioParamReader reader(stream);
    if (!record.storageInfo.hasItems()) {
        error = reader.checkBytes(doubles, "value count", 8);
        // The address is taken after the growth, because growing may move the buffer.
        if (error == 0)
            error = reader.readValues<double>(doubles, [&](int n) {
                values.increaseCapacity(n);
                return values.getPtr();
            });
    } else {
        keys.freeData();
        keys.allocinit(0);
        error = reader.checkBytes(count, "element count", 4);
        if (error == 0)
            error = reader.readValues<int32_t>(count, [&](int n) {
                keys.increaseCapacity(n);
                return keys.getPtr();
            });
        if (error == 0)
            error = data.load(stream);
        if (error == 0) {
            values.increaseCapacity(static_cast<int>(count));
            // Keys are kept as doubles, just as in a storage's runs. Each must name an item of the
            // table just loaded; otherwise the whole record is refused and its values are freed.
            for (int i = 0; i < count; ++i) {
                if (!data.hasItem(keys[i])) {
                    values.freeData();
                    return LUMO_ERROR(0, getFullName(),
                        "@lumostr_CAudioParamChangeData_load_KeyError Item key %1 names no item of the record.",
                        CString::itos(keys[i]));
                }
                values[i] = keys[i];
            }
        }
    }
    if (error != 0) {
        values.freeData();
        return LUMO_ERROR_PASS(error, getFullName());
    }
    // An empty record carries a null pointer, which isRecordInRange accepts only together with a
    // count of 0.
    record.values = doubles > 0 ? values.getPtr() : nullptr;
    return 0;
}

// ---- Storage ----

CAudioParamStorage::~CAudioParamStorage()
{
    clear();
}

void CAudioParamStorage::clear()
{
    for (int g = 0; g < groupCount; ++g)
        CLumoMemAllocator::freemem(groupValues[g]);
    // The freed pointers remain in the buffer, but a count of 0 puts them out of reach, and
    // setGroupCount writes null to a slot before it is used again.
    groupCount = 0;
    data.clear();
    defaults.clear();
}

void CAudioParamStorage::setInfo(const CAudioParamStorageInfo& info)
{
    // Runs, item keys and defaults are laid out for the old shape, so none of them may survive the
    // change.
    clear();
    storageInfo = info;
    defined = true;
}

void CAudioParamStorage::setGroupCount(int n)
{
    n = std::max(n, 0);
    if (n > groupCount) {
        groupValues.updateCapacity(n);
        groupCounts.updateCapacity(n);
        // A new group has no run and no elements; reserveRun makes the run when the first values
        // arrive.
        for (int g = groupCount; g < n; ++g) {
            groupValues[g] = nullptr;
            groupCounts[g] = 0;
        }
    } else
        for (int g = groupCount - 1; g >= n; --g) {
            // The items must go first, because their keys are read from the run that the next line
            // frees.
            removeItems(g, 0, groupCounts[g]);
            CLumoMemAllocator::freemem(groupValues[g]);
        }
    groupCount = n;
}

// Compares the need with what the block can really hold, so no capacity is stored and a run never
// shrinks here. The run may move, and a pointer fetched earlier is then stale. Zero doubles for a
// group without a run give null.
double* CAudioParamStorage::reserveRun(int group, long long doubles)
{
    double*& run = groupValues[group];
    const unsigned long bytes = static_cast<unsigned long>(doubles) * sizeof(double);
    if (run == nullptr) {
        if (bytes > 0)
            run = static_cast<double*>(CLumoMemAllocator::allocmem(bytes));
    } else if (CMemoryBlockPoolAllocator::usableSize(run) < bytes)
        run = static_cast<double*>(CLumoMemAllocator::reallocmem(run, bytes));
    return run;
}

const double* CAudioParamStorage::getDefElement(int element) const
{
    const int size = storageInfo.elementSize;
    const int count = size > 0 ? defaults.getCount() / size : 0;
    if (count == 0)
        return nullptr;
    // Six default doubles of element size 2 make three elements: element 1 starts at double 2,
    // while element 5 or -1 falls back to element 0.
    return defaults.getItems() + (element >= 0 && element < count ? element : 0) * size;
}

void CAudioParamStorage::setDefElements(const double* values, int count, const CAudioParamData* source)
{
    // Only the array is emptied here, not the items its keys name. The callers in this file run
    // setInfo first, which has already cleared the item table and set the shape that decides
    // between the two branches below.
    defaults.clear();
    if (values == nullptr || count <= 0)
        return;
    defaults.setItemCount(count);
    if (!storageInfo.hasItems())
        std::memcpy(defaults.getItems(), values, sizeof(double) * static_cast<size_t>(count));
    else
        for (int i = 0; i < count; ++i) {
            int key = 0;
            CAttribute::roundToInt(values[i], key);
            defaults[i] = data.copyItemOrEmpty(key, source, storageInfo.dataType);
        }
}

void CAudioParamStorage::setDefaultsFromGroup(int group)
{
    defaults.clear();
    const long long count = static_cast<long long>(getElementCount(group)) * storageInfo.elementSize;
    // A missing group reports 0 elements, so its slot in groupValues is not touched.
    if (count > 0) {
        defaults.setItemCount(static_cast<int>(count));
        std::memcpy(defaults.getItems(), groupValues[group], sizeof(double) * static_cast<size_t>(count));
    }
}

void CAudioParamStorage::fillFromDefaults(int group, int from, int to)
{
    const int size = storageInfo.elementSize;
    double* run = groupValues[group];
    for (int e = from; e < to; ++e) {
        const double* def = getDefElement(e);
        double* target = run + static_cast<long long>(e) * size;
        // Each gap element gets a copy of the default's item instead of the same key. Removing an
        // element destroys the item it names, so a shared key would take the default's item along
        // with it.
        if (storageInfo.hasItems()) {
            int key = 0;
            if (def != nullptr)
                CAttribute::roundToInt(*def, key);
            *target = data.copyItemOrEmpty(key, &data, storageInfo.dataType);
        } else if (def != nullptr)
            std::memcpy(target, def, sizeof(double) * static_cast<size_t>(size));
        else
            std::fill(target, target + size, 0.0);
    }
}

void CAudioParamStorage::removeItems(int group, int from, int to)
{
    if (!storageInfo.hasItems())
        return;
    const double* run = groupValues[group];
    // The keys themselves stay in the run and name nothing afterwards, so the caller has to
    // overwrite these elements, cut them off or free the run.
    for (int e = from; e < to; ++e) {
        int key = 0;
        if (CAttribute::roundToInt(run[e], key))
            data.removeItem(key);
    }
}

bool CAudioParamStorage::isRecordInRange(const CAudioParamChangeData& record)
{
    const bool groupInRange = (record.group >= 0 && record.group < MaxGroupCount) ||
        record.group == CAudioParamChangeData::RedefinitionGroup;
    // The tests depend on their order. With both numbers known to be non-negative, the subtraction
    // can't overflow, and only then is the sum formed. Offset 65530 passes with 6 elements and
    // fails with 7. A run of 65536 elements may have element size 16, which gives exactly
    // MaxRunValues, but not 17.
    return groupInRange && record.elementOffset >= 0 && record.elementCount >= 0 &&
        record.elementOffset <= MaxElementCount - record.elementCount &&
        static_cast<long long>(record.elementOffset + record.elementCount) * record.storageInfo.elementSize <=
        MaxRunValues &&
        (record.values != nullptr || record.elementCount == 0);
}

bool CAudioParamStorage::isGapAffordable(const CAudioParamChangeData& record) const
{
    // A redefinition fills from its own values, into a group it has just emptied.
    const bool redefinition = record.group == CAudioParamChangeData::RedefinitionGroup;
    const CAudioParamStorageInfo& shape = redefinition ? record.storageInfo : storageInfo;
    const int have = redefinition ? 0 : getElementCount(record.group);
    // A group of 10 elements and offset 14 give a gap of 4. An offset inside the run or right at
    // its end needs no filling.
    const long long gap = static_cast<long long>(record.elementOffset) - have;
    if (gap <= 0)
        return true;
    // With element size 32 the gap may span 2048 elements, as 2048 x 32 is 65536 doubles.
    if (gap * shape.elementSize > MaxGapValues)
        return false;
    if (!shape.hasItems())
        return true;
    const int defaultCount = redefinition ? record.elementCount : defaults.getCount();
    const CAudioParamData* source = redefinition ? record.data : &data;
    long long bytes = 0;
    // Walks the elements fillFromDefaults would make and picks the same default for each, adding
    // up what the copies cost. A gap filled from one default string of 1000 characters, at 4 bytes
    // each, costs 64 + 4000 bytes per element: 258 elements fit, 259 do not. An element without a
    // default item still costs ItemCost, because it receives an empty item.
    for (int e = have; e < record.elementOffset && bytes <= MaxGapItemBytes; ++e) {
        bytes += ItemCost;
        if (defaultCount == 0 || source == nullptr)
            continue;
        // For a redefinition the defaults do not exist yet, so the record's own values are looked
        // up, with the same fallback to element 0 as getDefElement.
        const double keyValue = redefinition ? record.values[e < defaultCount ? e : 0] : *getDefElement(e);
        int key = 0;
        CAttribute::roundToInt(keyValue, key);
        const CAudioParamDataItem* item = source->findItem(key);
        if (item == nullptr)
            continue;
        if (item->getDataType() == CAudioParamDataItemString::DataType)
            bytes += static_cast<long long>(static_cast<const CAudioParamDataItemString*>(item)->text.getLength()) *
                static_cast<long long>(sizeof(wchar_t));
        else if (item->getDataType() == CAudioParamDataItemRaw::DataType)
            bytes += static_cast<const CAudioParamDataItemRaw*>(item)->bytes.getCapacity();
    }
    return bytes <= MaxGapItemBytes;
}

void CAudioParamStorage::setElements(const CAudioParamChangeData& record)
{
    // All refusals come before the first change, so a refused record leaves the storage as it was.
    if (!isRecordInRange(record))
        return;
    int group = record.group;
    if (group == CAudioParamChangeData::RedefinitionGroup && !isValidShape(record.storageInfo))
        return;
    if (group != CAudioParamChangeData::RedefinitionGroup && (!defined || !(record.storageInfo == storageInfo)))
        return;
    if (!isGapAffordable(record))
        return;
    // A redefinition replaces everything, makes its values the defaults and then goes on as a
    // plain write to group 0. With offset 2 and values d0 d1 d2, the gap is filled from the new
    // defaults and the group becomes d0 d1 d0 d1 d2. setInfo has to run first, since it clears the
    // table into which the default items are copied.
    if (group == CAudioParamChangeData::RedefinitionGroup) {
        setInfo(record.storageInfo);
        setDefElements(record.values, record.elementCount * storageInfo.elementSize, record.data);
        group = 0;
    }

    // Groups skipped on the way are created empty: writing group 3 of a storage with one group
    // leaves groups 1 and 2 without elements.
    if (group >= groupCount)
        setGroupCount(group + 1);
    const int size = storageInfo.elementSize;
    const int offset = record.elementOffset;
    int a = groupCounts[group];
    // Filling up to the offset first leaves no hole in the run, and from here on a is never below
    // the offset.
    if (a < offset) {
        reserveRun(group, static_cast<long long>(offset) * size);
        fillFromDefaults(group, a, offset);
        groupCounts[group] = a = offset;
    }
    // Here a is the old end of the run and b the end of the record. For 10 elements, offset 4 and
    // count 3, a replacing record removes the items of elements 4 to 9 and leaves 7 elements; any
    // other removes those of 4 to 6 and keeps 10. This must precede the write, which overwrites
    // the keys.
    const int b = offset + record.elementCount;
    if (storageInfo.hasItems())
        removeItems(group, offset, record.isReplacing ? a : std::min(a, b));
    if (b > a) {
        reserveRun(group, static_cast<long long>(b) * size);
        groupCounts[group] = b;
    } else if (record.isReplacing)
        groupCounts[group] = b;

    // An empty record has done its work by now: it may have filled the gap or, when replacing, cut
    // the run at its offset. The run can still be null here.
    if (record.elementCount == 0)
        return;
    double* target = groupValues[group] + static_cast<long long>(offset) * size;
    if (!storageInfo.hasItems())
        std::memcpy(target, record.values, sizeof(double) * static_cast<size_t>(record.elementCount) * size);
    else
        for (int i = 0; i < record.elementCount; ++i)
            target[i] = data.copyItemOrEmpty(record.getKey(i), record.data, storageInfo.dataType);
}

void CAudioParamStorage::copyParamInfo(const CAudioParamInfo& info, int group, int lastElement)
{
    const CAudioParamStorage& source = info.defaultValues;
    setInfo(info.storageInfo);
    const int size = storageInfo.elementSize;
    // The defaults come from the values of the source's group 0, not from the source's own
    // defaults.
    setDefElements(source.getGroupValues(0), source.getElementCount(0) * size, &source.data);
    // Going down from the last group lets the first record create all the groups at once. When a
    // single group is chosen, the ones below it exist but stay empty.
    for (int g = source.getGroupCount() - 1; g >= 0; --g) {
        if (group != -1 && g != group)
            continue;
        CAudioParamChangeData record;
        record.group = g;
        record.elementOffset = 0;
        record.elementCount = source.getElementCount(g);
        // For a run of 10, lastElement 3 copies 4 elements, while 10 or more copies the whole run.
        if (lastElement != -1 && lastElement >= 0 && lastElement < record.elementCount)
            record.elementCount = lastElement + 1;
        record.isReplacing = true;
        record.storageInfo = storageInfo;
        record.values = source.getGroupValues(g);
        record.data = &source.data;
        setElements(record);
    }
}

void CAudioParamStorage::takeGroupsFrom(const CAudioParamStorage& source)
{
    const int count = source.getGroupCount();
    // Setting the count first drops surplus groups and also keeps empty groups at the end. The
    // values then pass through setElements, which ignores them unless this storage is defined and
    // has the same shape as source.
    setGroupCount(count);
    for (int g = 0; g < count; ++g) {
        CAudioParamChangeData record;
        record.group = g;
        record.elementOffset = 0;
        record.elementCount = source.getElementCount(g);
        record.isReplacing = true;
        record.storageInfo = source.storageInfo;
        record.values = source.getGroupValues(g);
        record.data = &source.data;
        setElements(record);
    }
}

bool CAudioParamStorage::isFinite() const
{
    const long long size = storageInfo.elementSize;
    for (int g = 0; g < groupCount; ++g) {
        const double* run = groupValues[g];
        for (long long i = 0; i < groupCounts[g] * size; ++i)
            if (!std::isfinite(run[i]))
                return false;
    }
    return true;
}

void CAudioParamStorage::copyFrom(const CAudioParamStorage& source)
{
    setInfo(source.storageInfo);
    setDefElements(source.getDefaultValues(), source.getDefaultValueCount(), &source.data);
    takeGroupsFrom(source);
    // setInfo has marked this storage as defined, which setElements needs to accept the groups, so
    // the source's flag can only be copied last.
    defined = source.defined;
}

void CAudioParamStorage::clampValues(const CAudioParamInfo& info)
{
    const int size = storageInfo.elementSize;
    // A component is clamped only if it has both limits: with element size 3, two minima and three
    // maxima, component 2 is left alone.
    const int bounded = std::min({ size, info.minValues.getCount(), info.maxValues.getCount() });
    for (int g = 0; g < groupCount; ++g) {
        double* run = groupValues[g];
        for (int e = 0; e < groupCounts[g]; ++e)
            for (int j = 0; j < bounded; ++j) {
                double& v = run[static_cast<long long>(e) * size + j];
                v = CAudioParamConverter::clampToRange(v, info.minValues[j], info.maxValues[j]);
            }
    }
}

bool CAudioParamStorage::pushValue(const CString& token, int group, int element, int component,
                                   const CAudioParamInfo& info)
{
    const int size = storageInfo.elementSize;
    // A group equal to groupCount passes, as it is appended below. Indexes are checked and the
    // token converted before anything grows, so a refused token leaves groups and runs unchanged.
    if (component < 0 || component >= size || group < 0 || group > groupCount || group >= MaxGroupCount)
        return false;
    const int count = group < groupCount ? groupCounts[group] : 0;
    if (element < 0 || element > count || element >= MaxElementCount)
        return false;
    double value;
    // A string token becomes an item of its own, while for raw data the token's text is not used
    // and an empty item is added.
    if (storageInfo.dataType == CAudioParamStorageInfo::DataTypeString)
        value = data.addString(token);
    else if (storageInfo.hasItems())
        value = data.addEmptyRawData();
    else {
        // Without a converter ok stays false, so the token is refused and the 0.0 is not stored.
        const CAudioParamConverter* converter = info.getConverter(component);
        bool ok = false;
        value = converter != nullptr ? converter->convertStringToReal(info, component, token, &ok) : 0.0;
        if (!ok)
            return false;
    }
    if (group == groupCount)
        setGroupCount(groupCount + 1);
    // A new element is counted with its first component, so the others are set to 0 until their
    // own calls arrive.
    if (element == groupCounts[group]) {
        double* run = reserveRun(group, static_cast<long long>(element + 1) * size);
        std::fill(run + static_cast<long long>(element) * size, run + static_cast<long long>(element + 1) * size, 0.0);
        groupCounts[group] = element + 1;
    }
    groupValues[group][static_cast<long long>(element) * size + component] = value;
    return true;
}

long CAudioParamStorage::parseValues(const CString& text, const CAudioParamInfo& info)
{
    storageInfo = info.storageInfo;
    defined = true;
    const int size = storageInfo.elementSize;
    const int length = text.getLength();
    int start = 0;
    int group = 0;
    int element = 0;
    int component = 0;
    for (int pos = 0; pos <= length; ++pos) {
        // The end of the text acts as a ";".
        const int c = pos < length ? text[pos] : ';';
        // A blank separates only when elements have several components. For element size 1 it
        // stays part of the token, so a default string may contain spaces.
        if (c != ',' && c != ';' && !(c == ' ' && size > 1))
            continue;
        const CString token = text.substr(start, pos - start);
        // Two separators in a row, a ";" at the end of the text and an empty text each give an
        // empty token, and so an error.
        if (token.isEmpty() || !pushValue(token, group, element, component, info))
            return LUMO_ERROR(0, getFullName(),
                "@lumostr_CAudioParamStorage_parseDefValues_Error Default values parsing error.");
        // For element size 2, "1 2,3 4;5 6" gives group 0 the elements (1 2) and (3 4) and group 1
        // the element (5 6). "1,2" fails at the first comma, and a third component is refused by
        // pushValue.
        if (c != ' ' && component < size - 1)
            return LUMO_ERROR(0, getFullName(),
                "@lumostr_CAudioParamStorage_parseDefValues_NoElements Not enough default elements at pos %1.",
                CString::itos(pos));
        if (c == ' ')
            ++component;
        else if (c == ',') {
            component = 0;
            ++element;
        } else {
            component = 0;
            element = 0;
            ++group;
        }
        start = pos + 1;
    }
    setDefaultsFromGroup(0);
    return 0;
}

long CAudioParamStorage::store(COutputStream& stream, int group) const
{
    const int size = storageInfo.elementSize;
    // A single group that does not exist is still written as a set of one, with element count 0.
    const int first = group >= 0 ? group : 0;
    const int written = group >= 0 ? 1 : groupCount;
    long error = stream.writeInt32(DataSetVersion);
    if (error == 0)
        error = stream.writeInt32(size);
    if (error == 0)
        error = stream.writeInt32(storageInfo.dataType);
    if (error == 0)
        error = stream.writeInt32(written);
    if (error == 0 && !storageInfo.hasItems()) {
        for (int g = first; error == 0 && g < first + written; ++g) {
            const int count = getElementCount(g);
            error = stream.writeInt32(count);
            if (error == 0 && count > 0)
                error = writeDoubles(stream, groupValues[g], static_cast<long long>(count) * size);
        }
    } else if (error == 0) {
        // The table goes first, so the counts and renumbered keys wait in memory.
        CAudioParamData renumbered;
        // Two groups of 2 and 1 elements wait here as 2, 1, 2, 1, 3: a count of 2 with keys 1 and
        // 2, then a count of 1 with key 3.
        CArray<int32_t, 64> counted;
        for (int g = first; g < first + written; ++g) {
            const int count = getElementCount(g);
            counted.add(count);
            for (int e = 0; e < count; ++e) {
                int key = 0;
                CAttribute::roundToInt(groupValues[g][e], key);
                counted.add(renumbered.copyItemOrEmpty(key, &data, storageInfo.dataType));
            }
        }
        error = renumbered.store(stream);
        for (int i = 0; error == 0 && i < counted.getCount(); ++i)
            error = stream.writeInt32(counted[i]);
    }
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

void CAudioParamStorage::emptyItemRuns()
{
    for (int g = 0; g < groupCount; ++g) {
        removeItems(g, 0, groupCounts[g]);
        // The count falls together with the items, so a load that fails later leaves no element
        // whose key names a removed item.
        groupCounts[g] = 0;
    }
}

long CAudioParamStorage::load(CInputStream& stream)
{
    // With item keys the old values go before anything is read, so even an unsupported version
    // leaves the runs empty. Numeric groups keep their values until the load reaches them.
    if (storageInfo.hasItems())
        emptyItemRuns();
    int version = 0;
    if (long error = stream.readInt32(version))
        return LUMO_ERROR_PASS(error, getFullName());
    if (version != DataSetVersion)
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CAudioParamStorage_load_VersionError Unsupported data set version %1.",
            CString::itos(version));
    int size = 0;
    int type = 0;
    long error = stream.readInt32(size);
    if (error == 0)
        error = stream.readInt32(type);
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    // The shape is compared, not adopted: a data set can only fill a storage that already has its
    // element size and data type.
    if (size != storageInfo.elementSize || type != storageInfo.dataType)
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CAudioParamStorage_load_FormatError Unsupported storage format (esize=%1, dtype=%2; should "
            "be: esize=%3, dtype=%4).",
            CString::itos(size), CString::itos(type), CString::itos(storageInfo.elementSize),
            CString::itos(storageInfo.dataType));

    int count = 0;
    // Every group takes at least its element count.
    CAudioParamReader reader(stream);
    if ((error = reader.readCount(count, "group count", 0, MaxGroupCount, 4)) != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    setGroupCount(count);
    // The stream numbers its items from 1, and those keys may already be taken by default items in
    // this storage's table, so they are loaded into a table of their own and copied over under new
    // keys.
    CAudioParamData loaded;
    if (storageInfo.hasItems() && (error = loaded.load(stream)) != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    for (int g = 0; g < count; ++g)
        if ((error = loadGroup(reader, g, loaded)) != 0)
            return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CAudioParamStorage::loadGroup(CAudioParamReader& reader, int group, const CAudioParamData& loaded)
{
    const int size = storageInfo.elementSize;
    const bool keyed = storageInfo.hasItems();
    removeItems(group, 0, groupCounts[group]);
    // The group counts as empty until its values are in, so a failed read leaves no half-filled
    // elements.
    groupCounts[group] = 0;
    int count = 0;
    // The count must fit the bytes left: at element size 2 an element takes 16 bytes, so 100
    // remaining bytes allow at most 6.
    long error = reader.readCount(count, "element count", 0, MaxElementCount, keyed ? 4 : 8LL * size);
    if (error != 0)
        return error;
    if (!keyed) {
        error = reader.readValues<double>(static_cast<long long>(count) * size,
                                          [&](int n) { return reserveRun(group, n); });
        if (error == 0)
            groupCounts[group] = count;
        return error;
    }
    // Keys are taken one at a time, so each element owns its copy before the next is read.
    CBuffer<int32_t, 64> keys;
    keys.allocinit(0);
    error = reader.readValues<int32_t>(count, [&](int n) {
        keys.increaseCapacity(n);
        return keys.getPtr();
    });
    if (error != 0)
        return error;
    double* run = reserveRun(group, count);
    for (int e = 0; e < count; ++e) {
        if (!loaded.hasItem(keys[e]))
            return LUMO_ERROR(0, getFullName(),
                "@lumostr_CAudioParamStorage_load_KeyError Item key %1 names no item of the data set.",
                CString::itos(keys[e]));
        run[e] = data.copyItem(keys[e], &loaded);
        // The count follows each copy, so if a later key names nothing, the items already copied
        // still belong to counted elements and removeItems can reach them.
        groupCounts[group] = e + 1;
    }
    return 0;
}

} // namespace lumo
