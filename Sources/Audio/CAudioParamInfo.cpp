/*
 * Saves and restores a parameter description, resolves its converter names and parses its bounds.
 * The stream holds the version, flags, names, shape, components, states and default values; store
 * and load must keep that same order. Loading depends on it too, since the shape read early on
 * sizes the components and prepares the storage of the defaults. Converter objects are not saved,
 * just their names, which parseConverterNames looks up again in the shared tree. The two limit
 * methods at the end turn the description into allowed group and element counts.
 */
#include "CAudioParamInfo.h"

#include "CAudioParamConverter.h"
#include "CAudioParamReader.h"
#include "CObject.h"
#include "ErrorCodes.h"
#include "StaticInitOrder.h"

#include <algorithm>

LUMO_SOURCE_FILE("Sources/Audio/CAudioParamInfo")

namespace lumo {

LUMO_STATIC_ORDER(LUMO_ORDER_DEF_STORAGE) const CAudioParamStorage CAudioParamInfo::DefEmptyStorage{};

namespace {

// A component in the stream: an empty converter path, its minimum and its maximum.
constexpr int MinComponentBytes = 4 + 8 + 8;
// A state: two empty strings.
constexpr int MinStateBytes = 8;

} // namespace

long CAudioParamInfo::store(COutputStream& stream) const
{
    // Written first so that load can refuse another layout before it reads any field of it.
    long error = stream.writeInt32(StreamVersion);
    const int flags[] = { isGlobal, isStorable, isPersistent };
    // The loops and steps from here on test the error first, so nothing is written after a failure
    // and the first error reaches the return below.
    for (int i = 0; error == 0 && i < 3; ++i)
        error = stream.writeInt32(flags[i]);
    const CString* names[] = { &visualName, &fullName, &registryName };
    for (int i = 0; error == 0 && i < 3; ++i)
        error = stream.writeString(*names[i]);
    const int shape[] = { storageInfo.elementSize, storageInfo.dataType, storageInfo.isSingleGroup,
        storageInfo.isSingleElement };
    for (int i = 0; error == 0 && i < 4; ++i)
        error = stream.writeInt32(shape[i]);
    // A description filled by hand may lack entries; they are written empty rather than read
    // past the arrays.
    for (int j = 0; error == 0 && j < storageInfo.elementSize; ++j) {
        error = stream.writeString(j < converterNames.getCount() ? converterNames[j] : CString::EmptyString);
        if (error == 0)
            error = stream.writeDouble(j < minValues.getCount() ? minValues[j] : 0.0);
        if (error == 0)
            error = stream.writeDouble(j < maxValues.getCount() ? maxValues[j] : 0.0);
    }
    // The count is that of the names; missing short names are written empty, because the reader
    // expects a pair for each state.
    if (error == 0)
        error = stream.writeInt32(stateNames.getCount());
    for (int i = 0; error == 0 && i < stateNames.getCount(); ++i) {
        error = stream.writeString(stateNames[i]);
        if (error == 0)
            error = stream.writeString(i < stateShortNames.getCount() ? stateShortNames[i] : CString::EmptyString);
    }
    if (error == 0)
        error = defaultValues.store(stream, -1);
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CAudioParamInfo::load(CInputStream& stream)
{
    int version = 0;
    if (long error = stream.readInt32(version))
        return LUMO_ERROR_PASS(error, getFullName());
    if (version != StreamVersion)
        return LUMO_ERROR(0, getFullName(), "@lumostr_CAudioParamInfo_load_VersionError Unsupported data set version %1.",
            CString::itos(version));
    // Entries 0 to 2 take the flags and 3 to 6 the shape; the three names lie between them in the
    // stream. Flags and shape reach the members after the whole run has been read, but the names
    // are read straight into place, so a failed load can leave the description partly changed.
    int fields[7] = {};
    long error = 0;
    for (int i = 0; error == 0 && i < 3; ++i)
        error = stream.readInt32(fields[i]);
    if (error == 0)
        error = stream.readString(visualName);
    if (error == 0)
        error = stream.readString(fullName);
    if (error == 0)
        error = stream.readString(registryName);
    for (int i = 3; error == 0 && i < 7; ++i)
        error = stream.readInt32(fields[i]);
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    isGlobal = fields[0] != 0;
    isStorable = fields[1] != 0;
    isPersistent = fields[2] != 0;
    storageInfo.elementSize = fields[3];
    storageInfo.dataType = fields[4];
    storageInfo.isSingleGroup = fields[5] != 0;
    storageInfo.isSingleElement = fields[6] != 0;

    // Needs the element size and data type set just above.
    if ((error = loadComponents(stream)) != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    // parseConverterNames appends, so without this a second load would keep the old converters in
    // front and match them to the wrong components.
    converters.clear();
    if ((error = parseConverterNames()) != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    if ((error = loadStates(stream)) != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    // The storage has to know the shape before its values are read from the stream.
    defaultValues.setInfo(storageInfo);
    if ((error = defaultValues.load(stream)) != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    defaultValues.setDefaultsFromGroup(0);
    return 0;
}

long CAudioParamInfo::loadComponents(CInputStream& stream)
{
    converterNames.clear();
    minValues.clear();
    maxValues.clear();
    const int size = storageInfo.elementSize;
    // The size comes from the stream, so it is checked before the loop makes entries from it.
    long error = CAudioParamReader::checkElementSize(size, storageInfo.hasItems());
    // A component takes at least 20 bytes, 4 for an empty path and 8 for each bound, so a size of
    // 3 calls for 60 bytes.
    if (error == 0)
        error = CAudioParamReader(stream).checkBytes(size, "element size", MinComponentBytes);
    for (int j = 0; error == 0 && j < size; ++j) {
        double lo = 0.0;
        double hi = 0.0;
        error = stream.readString(converterNames.add());
        if (error == 0)
            error = stream.readDouble(lo);
        if (error == 0)
            error = stream.readDouble(hi);
        if (error == 0) {
            // Both bounds are added together after both reads succeed, which keeps the two arrays
            // of one length even on failure.
            minValues.add(lo);
            maxValues.add(hi);
        }
    }
    return error;
}

long CAudioParamInfo::loadStates(CInputStream& stream)
{
    stateNames.clear();
    stateShortNames.clear();
    int count = 0;
    // The upper limit is wide open; the 8 bytes that a state takes at the least are what bound the
    // count. 100 states call for 800 bytes.
    long error = CAudioParamReader(stream).readCount(count, "state count", 0, INT32_MAX, MinStateBytes);
    for (int i = 0; error == 0 && i < count; ++i) {
        error = stream.readString(stateNames.add());
        if (error == 0)
            error = stream.readString(stateShortNames.add());
    }
    return error;
}

long CAudioParamInfo::createAndLoad(CPtrKeeper<CAudioParamInfo*>& keeper, CInputStream& stream)
{
    // An object already in the keeper is loaded over instead of being replaced.
    if (keeper.isEmpty())
        keeper = new CAudioParamInfo;
    if (long error = keeper->load(stream)) {
        // A failed load empties the keeper, even of an object the caller had put there, so no
        // half-read description remains in it.
        keeper.reset();
        return LUMO_ERROR_PASS(error, getFullName());
    }
    return 0;
}

long CAudioParamInfo::parseConverterNames()
{
    const CObject* shared = CObject::SharedObject.get();
    for (int i = 0; i < converterNames.getCount(); ++i) {
        const CString& name = converterNames[i];
        // An empty name or an absent shared tree gives null and ends in the same error as an
        // unknown name.
        CObject* found = shared != nullptr && !name.isEmpty() ? shared->findObject(name) : nullptr;
        // The cast also turns down an object that exists under that name but is not a converter.
        const auto* converter = dynamic_cast<const CAudioParamConverter*>(found);
        if (converter == nullptr)
            return LUMO_ERROR(0, getFullName(),
                "@lumostr_CAudioParamInfo_parseConverterNames_ConverterNotFound Audio parameter converter '%1' not "
                "found.",
                name);
        // Adds to the list without clearing it; a caller that parses again has to clear it first.
        // The pointers refer to objects of the shared tree.
        converters.add(converter);
    }
    // More converters than components are accepted, fewer are not.
    if (converters.getCount() < storageInfo.elementSize)
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CAudioParamInfo_parseConverterNames_NotEnoughConverters Not enough converters defined %1 "
            "(should be %2).",
            CString::itos(converters.getCount()), CString::itos(storageInfo.elementSize));
    return 0;
}

long CAudioParamInfo::parseMinMaxValues(const CString& minimums, const CString& maximums)
{
    minValues.clear();
    maxValues.clear();
    const int size = storageInfo.elementSize;
    // Items get the fixed range from 0 to ItemKeyMaximum; the two texts are not looked at, and no
    // converter is needed for it.
    if (storageInfo.hasItems()) {
        for (int j = 0; j < size; ++j) {
            minValues.add(0.0);
            maxValues.add(ItemKeyMaximum);
        }
        return 0;
    }
    // parseBounds takes one converter per component by index, so the list must reach the element
    // size.
    if (converters.getCount() < size)
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CAudioParamInfo_parseConverterNames_NotEnoughConverters Not enough converters defined %1 "
            "(should be %2).",
            CString::itos(converters.getCount()), CString::itos(size));
    // The minimums go first because the pass over the maximums compares against them.
    if (long error = parseBounds(minimums, minValues, false))
        return error;
    return parseBounds(maximums, maxValues, true);
}

long CAudioParamInfo::parseBounds(const CString& text, CArray<double, 32>& out, bool maximums)
{
    const int size = storageInfo.elementSize;
    CStructArray<CString, 32> pieces;
    text.split(pieces, ' ', true, true);
    // Surplus pieces are ignored: with element size 2, "0 20 5" gives the bounds 0 and 20.
    if (pieces.getCount() < size) {
        if (maximums)
            return LUMO_ERROR(0, getFullName(),
                "@lumostr_CAudioParamInfo_parseMinMaxValues_NotEnoughMax Not enough maximum values defined %1 "
                "(should be %2).",
                CString::itos(pieces.getCount()), CString::itos(size));
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CAudioParamInfo_parseMinMaxValues_NotEnoughMin Not enough minimum values defined %1 "
            "(should be %2).",
            CString::itos(pieces.getCount()), CString::itos(size));
    }
    for (int j = 0; j < size; ++j) {
        // The converter receives this description while its bounds are still being filled: during
        // the minimums, maxValues is empty.
        const double value = converters[j]->convertStringToRealInit(*this, j, pieces[j], nullptr);
        out.add(value);
        // The comparison is made on converted numbers, so two different texts for one value are
        // refused too. The order is not tested: a minimum of 10 with a maximum of 0 passes.
        if (maximums && value == minValues[j])
            return LUMO_ERROR(0, getFullName(),
                "@lumostr_CAudioParamInfo_parseMinMaxValues_Zero Zero default min-max values difference detected in "
                "element %1.",
                CString::itos(j));
    }
    return 0;
}

int CAudioParamInfo::getGroupLimit(int instanceGroups) const
{
    // The single-group flag wins over whatever number the instance asks for.
    if (storageInfo.isSingleGroup)
        return 1;
    // A request of 0 or less still gives one group.
    return std::clamp(instanceGroups, 1, CAudioParamStorage::MaxGroupCount);
}

int CAudioParamInfo::getElementLimit() const
{
    if (storageInfo.isSingleElement)
        return 1;
    // A description filled by hand may have no element size yet; counting it as 1 avoids a
    // division by zero below.
    const int size = storageInfo.elementSize > 0 ? storageInfo.elementSize : 1;
    // 12 default values of element size 3 make 4 elements; an incomplete last element is dropped
    // by the integer division. The clamp then raises a small result to the floor and caps a large
    // one.
    const int defaults = defaultValues.getDefaultValueCount() / size;
    return std::clamp(defaults, ElementLimitFloor, CAudioParamStorage::MaxElementCount);
}

} // namespace lumo
