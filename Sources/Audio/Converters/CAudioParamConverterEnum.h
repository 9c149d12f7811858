#pragma once
// An enumeration ("audio:cvt-enum"): whole values shown and typed as state names. The
// converter's own names ("state-names") come first, the description's state names after them.
// A typed number is an absolute value; a typed name counts from the rounded minimum.
#include "CAudioParamConverterRound.h"
#include "CStructArray.h"

namespace lumo {

class CAudioParamConverterEnum : public CAudioParamConverterRound {
public:
    // Short names are cut to this many characters; value lists show three.
    static constexpr int ShortNameLength = 7;
    static constexpr int ListNameLength = 3;

    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);
    static long _attrStateNames(CObject* object, CAttribute& attr);

    // "Name|Short;Name2": the names split at ";" and each at "|", nothing trimmed; a short name
    // without "|" is the name's first 7 characters. Always succeeds.
    virtual long attrStateNames(CAttribute& attr);

    // The text, trimmed and in lower case, against the own names, the description's names, then
    // (its first 7 characters) the own short names and the description's short names; the first
    // match at position k gives base + k. No match leaves index untouched.
    bool convertStateNameToIndex(const CString& text, const CAudioParamInfo& info, int base, int& index) const;

    // An integer, else a name from round(lo); clamped. Unread: round(lo) and failure.
    double convertStringToReal(const CAudioParamInfo& info, int component, const CString& text,
                               bool* ok) const override;
    // An integer, else a name from 0; unclamped. Unread: 0.
    double convertStringToRealInit(const CAudioParamInfo& info, int component, const CString& text,
                                   bool* ok) const override;
    // The name of state round(value) - round(lo): format 1 three characters of the short name,
    // format 2 the short name, others the name; "Rsv"/"Reserve" beyond the names; the number
    // when there are no names at all.
    CString convertRealToString(const CAudioParamInfo& info, int component, double value,
                                const CAudioParamData* data, int format) const override;

    const CStructArray<CString, 32>& getNames() const { return names; }
    const CStructArray<CString, 32>& getShortNames() const { return shortNames; }

private:
    // The entry of index in names (format 0, 3), or of its short name (format 2), or three
    // characters of it (format 1).
    static CString stateText(const CStructArray<CString, 32>& names, const CStructArray<CString, 32>& shortNames,
                             int index, int format);

    CStructArray<CString, 32> names;
    CStructArray<CString, 32> shortNames;
};

} // namespace lumo
