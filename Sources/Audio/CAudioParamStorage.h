#pragma once
// The values of one parameter: per channel group a run of elements (elementSize doubles each,
// or for string and raw data one double holding an item key), the default elements and the item
// table. It serves as a parameter's control-side values and its audio-side copy, as the default
// values of a description, and, through its stream form (the data set), as the payload of
// presets, undo records and state transfer. No lock: the owner serialises access.
//
// Element e of group g is doubles e x elementSize ... e x elementSize + elementSize - 1 of the
// group's run. For item keys every element written through setElements has an item of its own.
// A storage that is not defined ignores changes and reports the fallback value.
//
// Data set (int32 little-endian, doubles binary64 little-endian): version 1, element size, data
// type, group count; then for data type 0 per group its element count and its doubles; for item
// keys an item table renumbered 1, 2, 3 ... in group and element order, then per group its
// element count and its keys. The two flags of the shape are not written.
//
// Data from outside is bounded: at most MaxGroupCount groups (0 ... 9998; 9999 marks a
// redefinition), MaxElementCount elements per group, a change reaching at most MaxRunValues
// doubles into a run and filling a gap of at most MaxGapValues doubles or MaxGapItemBytes of
// items from the defaults, and every count by the bytes that remain.
#include "CAudioParamChangeData.h"
#include "CArray.h"

#include <cstdint>

namespace lumo {

class CAudioParamInfo;
class CAudioParamReader;

class CAudioParamStorage : public CCheckedObject {
public:
    static constexpr int MaxGroupCount = CAudioParamChangeData::RedefinitionGroup;
    static constexpr int MaxElementCount = 65536;
    // Most doubles one group's run may hold. The gap before a record's offset is filled from the
    // defaults, not from data, so without this bound a damaged redefinition of a wide element
    // could ask for memory nothing vouches for.
    static constexpr long long MaxRunValues = 1 << 20;
    // Most doubles the gap before a record's offset may take from the defaults, and most bytes
    // of items it may copy there (each item counted with ItemCost beyond its text or bytes). The
    // gap comes from no data: without these a record of a few bytes makes megabytes of elements
    // (a wide element at the last offset) or copies one default item tens of thousands of times.
    static constexpr long long MaxGapValues = 1 << 16;
    static constexpr long long MaxGapItemBytes = 1 << 20;
    static constexpr long long ItemCost = 64;
    static constexpr int DataSetVersion = 1;

    CAudioParamStorage() = default;
    ~CAudioParamStorage();
    CAudioParamStorage(const CAudioParamStorage&) = delete;
    CAudioParamStorage& operator=(const CAudioParamStorage&) = delete;

    // Frees every run, drops every group and item (lastKey back to 0) and empties the defaults;
    // the shape and the defined flag stay.
    void clear();
    // clear, then adopts the shape and becomes defined.
    void setInfo(const CAudioParamStorageInfo& info);
    const CAudioParamStorageInfo& getInfo() const { return storageInfo; }
    bool isDefined() const { return defined; }

    // Grows with empty groups, or drops the last groups with their items.
    void setGroupCount(int n);
    int getGroupCount() const { return groupCount; }
    // The group's element count; 0 for a group that does not exist.
    int getElementCount(int group) const { return group >= 0 && group < groupCount ? groupCounts[group] : 0; }
    // The group's run of elements (count x elementSize doubles); null when it has none.
    const double* getGroupValues(int group) const
    {
        return group >= 0 && group < groupCount ? groupValues[group] : nullptr;
    }
    bool isElementExists(int group, int element) const
    {
        return defined && group >= 0 && group < groupCount && element >= 0 && element < groupCounts[group];
    }

    // The default elements, element after element.
    const double* getDefaultValues() const { return defaults.getCount() > 0 ? defaults.getItems() : nullptr; }
    int getDefaultValueCount() const { return defaults.getCount(); }
    // The default element of that index, or default element 0 beyond the defaults; null when
    // there are no defaults.
    const double* getDefElement(int element) const;

    // The fallback when not defined; the stored double when the group exists and the element
    // lies inside its run; else the default double of that index, the first default beyond the
    // defaults, and the fallback when there are none. Doubles are indexed by element number, so
    // this serves element size 1; single-group and single-element storages are not folded here,
    // their callers map group and element themselves.
    double getElementValue(int group, int element, double fallback) const
    {
        if (!defined)
            return fallback;
        if (group >= 0 && group < groupCount && element >= 0 && element < groupCounts[group])
            return groupValues[group][element];
        if (defaults.getCount() == 0)
            return fallback;
        return element >= 0 && element < defaults.getCount() ? defaults[element] : defaults[0];
    }

    // Replaces the defaults by count doubles; for item keys each default receives a fresh copy
    // of the item its key names in source (an empty item when there is none).
    void setDefElements(const double* values, int count, const CAudioParamData* source);
    // The defaults become a copy of the group's run (none for a missing group); item keys keep
    // naming the group's own items.
    void setDefaultsFromGroup(int group);

    // Applies a change record. Ignored: a record whose range lies outside the limits (a group
    // other than 0 ... MaxGroupCount - 1 or the redefinition, a negative offset or count, offset
    // + count above MaxElementCount, or above MaxRunValues doubles) or without values to write;
    // any record but a redefinition while not defined or of another shape; a redefinition of an
    // invalid shape; a record whose gap would take more than MaxGapValues doubles or
    // MaxGapItemBytes of items from the defaults.
    void setElements(const CAudioParamChangeData& record);

    // Makes this storage a copy of the description's default storage: its shape, group 0 as the
    // defaults, and each of its groups (only group when it is not -1), limited to elements 0 ...
    // lastElement when that is not -1 and lies inside the run.
    void copyParamInfo(const CAudioParamInfo& info, int group, int lastElement);
    // Clamps every stored double of component j into the range between the description's
    // minimum and maximum of j, whichever is larger serving as the upper bound.
    void clampValues(const CAudioParamInfo& info);
    // Whether every stored double of every group is finite (item keys included).
    bool isFinite() const;

    // Fills an empty storage from the "def-values" text: components separated by blanks (only
    // for element size above 1), elements by ",", groups by ";"; numbers go through the
    // description's converters. The defaults become group 0.
    long parseValues(const CString& text, const CAudioParamInfo& info);
    // Converts one token and stores it as the component of the element of the group; a group
    // one past the last is appended, an element one past the run's end grows the run. False when
    // the indexes are out of reach or the converter cannot read the token.
    bool pushValue(const CString& token, int group, int element, int component, const CAudioParamInfo& info);

    // The groups of source, a storage of the same shape, become this storage's: as many groups,
    // each run and its items copied. The defaults stay.
    void takeGroupsFrom(const CAudioParamStorage& source);
    // This storage becomes a copy of source: shape, defined flag, defaults and every group.
    void copyFrom(const CAudioParamStorage& source);

    // Writes the data set of every group (group -1) or of one group, written as a set of one.
    long store(COutputStream& stream, int group) const;
    // Reads a data set of this storage's shape. The defaults and the defined flag are untouched;
    // the groups read before a failure keep their values, the group being read is left empty.
    long load(CInputStream& stream);

    const CAudioParamData& getData() const { return data; }

    // Whether a record's range lies within the limits above and names values to write.
    static bool isRecordInRange(const CAudioParamChangeData& record);

private:
    // Room for doubles in the group's run, keeping its content.
    double* reserveRun(int group, long long doubles);
    // Whether the gap before the record's offset stays within MaxGapValues and MaxGapItemBytes.
    bool isGapAffordable(const CAudioParamChangeData& record) const;
    // Fills elements from ... to - 1 of the group's run (which has room) with default elements.
    void fillFromDefaults(int group, int from, int to);
    // Destroys the items named by elements from ... to - 1 of the group.
    void removeItems(int group, int from, int to);
    // For item keys: drops every item and empties every run, before a load.
    void emptyItemRuns();
    long loadGroup(CAudioParamReader& reader, int group, const CAudioParamData& loaded);

    CAudioParamStorageInfo storageInfo;
    CAudioParamData data;
    CBuffer<double*, 16> groupValues;
    CBuffer<int32_t, 8> groupCounts;
    int32_t groupCount = 0;
    bool defined = false;
    CArray<double, 16> defaults;
};

} // namespace lumo
