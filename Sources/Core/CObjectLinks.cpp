// Live attribute links. A follower enters itself among the users of the object it follows (the
// scheme), with a map from the scheme's attribute names to its own; an empty map follows every
// attribute under its own name. Both ends keep the link until either is released.
#include "CObject.h"

#include "CStructArray.h"

namespace lumo {

LUMO_SOURCE_FILE("Sources/Core/CObject")

namespace {

const CString& schemeKey()
{
    static const CString key("scheme");
    return key;
}

const CString& linkedFullNameKey()
{
    static const CString key("full-name");
    return key;
}

} // namespace

CObject* CObject::findSchemeObject(const CString& word) const
{
    if (word.isEmpty())
        return nullptr;
    if (word[0] == '/')
        return findObjectInternal(word.substr(1));
    // A base child name: the lowest index of this object or of the nearest ancestor that has one.
    for (const CObject* object = this; object != nullptr; object = object->parent) {
        const CIndexMap* indices = valueOf(object->namedChilds, word);
        if (indices != nullptr && !indices->isEmpty())
            return indices->begin().value();
    }
    return nullptr;
}

void CObject::linkScheme(CObject* scheme)
{
    scheme->schemedObjects[cptr<CObject*>(this)];
    schemeSources[cptr<CObject*>(scheme)] = 0;
}

const CString& CObject::attachScheme(const CString& attrName, const CString& linkText)
{
    CStructArray<CString, 32> words;
    linkText.split(words, ' ', true, true);
    if (words.getCount() < 2)
        return CString::EmptyString;
    CObject* scheme = findSchemeObject(words[0]);
    if (scheme == nullptr || scheme->readOnly || scheme == this)
        return CString::EmptyString;
    linkScheme(scheme);
    // One attribute of the scheme reaches one attribute of this follower: the last one linked.
    const CString& schemeAttr = words[1];
    scheme->schemedObjects[cptr<CObject*>(this)][schemeAttr] = attrName;
    if (schemeAttr == schemeKey())
        return CString::EmptyString;
    CAttribute* value = valueOf(scheme->attributes, schemeAttr);
    return value != nullptr ? value->getString() : CString::EmptyString;
}

long CObject::processSchemeAttribute(const CString& schemeText, bool now)
{
    CStructArray<CString, 32> words;
    schemeText.split(words, ' ', true, true);
    if (words.getCount() == 0)
        return 0;
    CObject* scheme = findSchemeObject(words[0]);
    if (scheme == nullptr)
        return 0;
    if (scheme->readOnly)
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CObject_processSchemeAttribute_ReadOnlyScheme Attaching to read-only scheme '%1' "
                          "is an error.",
                          words[0]);
    if (scheme == this)
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CObject_processSchemeAttribute_CircularSchemeRef Circular scheme '%1' reference.",
                          words[0]);
    linkScheme(scheme);

    if (words.getCount() == 1) {
        // Every attribute, now and later, under its own name; but the scheme's full name is its
        // own and would rename this object. A copy of the entries, since a handler may add
        // attributes to the scheme.
        const CAttributeMap values(scheme->attributes);
        for (auto entry = values.begin(); entry != values.end(); ++entry) {
            if (entry.key() == linkedFullNameKey())
                continue;
            if (const long error = setAttribute(entry.key(), entry.value(), now))
                return LUMO_ERROR_PASS(error, getFullName());
        }
        return 0;
    }
    for (int i = 1; i < words.getCount(); ++i) {
        const CString& word = words[i];
        const int equals = word.findChar('=');
        const CString from = equals < 0 ? word : word.substr(0, equals);
        const CString to = equals < 0 ? word : word.substr(equals + 1);
        scheme->schemedObjects[cptr<CObject*>(this)][from] = to;
        if (from == schemeKey())
            continue;
        const CAttribute* value = valueOf(scheme->attributes, from);
        if (value == nullptr)
            continue;
        const CAttribute copy(*value);
        if (const long error = setAttribute(to, copy, now))
            return LUMO_ERROR_PASS(error, getFullName());
    }
    return 0;
}

} // namespace lumo
