#pragma once
// The description of one audio parameter: its shape, its three storage flags, its names, one
// value converter with a minimum and a maximum per component of an element, its state names
// and its default values. A definition of the shared tree fills it when the tree is built; it
// is read-only afterwards, so any thread may read it while its owner keeps it alive. The
// converters belong to the shared tree and outlive every description.
//
// Stream form, version 1 (int32 little-endian, bools as 0 or 1 and read as non-zero, doubles
// binary64, strings in the core form): version, isGlobal, isStorable, isPersistent, visualName,
// fullName, registryName, elementSize, dataType, isSingleGroup, isSingleElement; per component
// its converter path, minimum and maximum; the state count and per state its name and short
// name; the data set of the default values with all groups. Converters travel by path only and
// are resolved against the reading side's shared tree.
#include "CAudioParamStorage.h"
#include "CArray.h"
#include "CPtrKeeper.h"
#include "CStructArray.h"

namespace lumo {

class CAudioParamConverter;

class CAudioParamInfo : public CCheckedObject {
public:
    static constexpr int StreamVersion = 1;
    // The bounds of string and raw components: their doubles are item keys.
    static constexpr double ItemKeyMaximum = 8388608.0;
    // Elements a group of a parameter that is not single-element may take from outside data,
    // when its default elements are fewer: lists the user grows stay well inside it, while a
    // record far past them cannot make the gap fill take megabytes from the defaults.
    static constexpr int ElementLimitFloor = 1024;

    // A storage that is never defined and holds nothing, for readers with no definition.
    static const CAudioParamStorage DefEmptyStorage;

    CAudioParamInfo() = default;
    ~CAudioParamInfo() = default;
    CAudioParamInfo(const CAudioParamInfo&) = delete;
    CAudioParamInfo& operator=(const CAudioParamInfo&) = delete;

    long store(COutputStream& stream) const;
    // Reads the stream form into this description. Refused besides the version: an element size
    // below 1 (or not 1 for item keys), a negative state count and counts whose bytes are not
    // there. What was read before a failure stays.
    long load(CInputStream& stream);
    // Loads into the kept description, made when the keeper is empty; on failure the keeper is
    // emptied.
    static long createAndLoad(CPtrKeeper<CAudioParamInfo*>& keeper, CInputStream& stream);

    // Appends the converter of each of converterNames, resolved from the shared tree's root.
    long parseConverterNames();
    // Fills minValues and maxValues from texts in display units, blank-separated, through each
    // component's converter; string and raw components get 0 and ItemKeyMaximum.
    long parseMinMaxValues(const CString& minimums, const CString& maximums);

    // The channel groups a parameter of this description may hold from outside data: 1 for a
    // single-group shape, else instanceGroups (at most MaxGroupCount).
    int getGroupLimit(int instanceGroups) const;
    // The elements one group may hold from outside data: 1 for a single-element shape, else
    // the larger of the default elements and ElementLimitFloor.
    int getElementLimit() const;

    // The converter of a component, or null.
    const CAudioParamConverter* getConverter(int component) const
    {
        return component >= 0 && component < converters.getCount() ? converters[component] : nullptr;
    }

    CAudioParamStorageInfo storageInfo;
    bool isGlobal = false;
    bool isStorable = false;
    bool isPersistent = false;
    CString visualName;
    CString fullName;
    CString registryName;
    CStructArray<CString, 32> converterNames;
    CArray<const CAudioParamConverter*, 32> converters;
    CArray<double, 32> maxValues;
    CArray<double, 32> minValues;
    CStructArray<CString, 32> stateNames;
    CStructArray<CString, 32> stateShortNames;
    CAudioParamStorage defaultValues;

private:
    long loadComponents(CInputStream& stream);
    long loadStates(CInputStream& stream);
    long parseBounds(const CString& text, CArray<double, 32>& out, bool maximums);
};

} // namespace lumo
