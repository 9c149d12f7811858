/*
 * Fills a parameter description from the attributes of its node and refuses the node at the first
 * value that does not fit. The steps in init build on one another: the shape sets how many
 * converters are read, the converters turn the bound texts into numbers, and the default values
 * are parsed against the finished description. State names come either from the attribute text
 * itself or from a preset list in application data. Both ways end in addState, which keeps names
 * and short names in step.
 */
#include "CAudioParamDef.h"

#include "CAppDataGlobal.h"
#include "CAppDataLocal.h"
#include "CAudioParamConverterEnum.h"
#include "CAudioParamRegistry.h"
#include "CAudioPresetBank.h"
#include "CMemoryReader.h"
#include "ErrorCodes.h"

LUMO_SOURCE_FILE("Sources/Audio/CAudioParamDef")

namespace lumo {

CObject* CAudioParamDef::create()
{
    return new CAudioParamDef;
}

int CAudioParamDef::parseDataType(const CString& text)
{
    if (text == "string" || text == "str" || text == "1")
        return CAudioParamStorageInfo::DataTypeString;
    if (text == "raw")
        return CAudioParamStorageInfo::DataTypeRaw;
    // An empty or unknown text ends here as real numbers; it is not reported as an error.
    return CAudioParamStorageInfo::DataTypeReal;
}

long CAudioParamDef::init()
{
    if (long error = CObject::init())
        return LUMO_ERROR_PASS(error, getFullName());

    CAudioParamStorageInfo& shape = info.storageInfo;
    // The converter loop and the piece counts of the bounds run up to this size, so a value below
    // 1 is refused before anything uses it.
    shape.elementSize = getIntAttribute("element-size");
    if (shape.elementSize < 1)
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CAudioParamDef_init_InvalidElementSize Invalid element size %1 specified.",
            getStringAttribute("element-size"));
    shape.dataType = parseDataType(getStringAttribute("data-type"));
    // String and raw parameters hold one value per element; a larger size is accepted for real
    // numbers alone.
    if (shape.dataType != CAudioParamStorageInfo::DataTypeReal && shape.elementSize > 1)
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CAudioParamDef_init_ElementSizeStr Invalid element size %1 for non-float data specified.",
            CString::itos(shape.elementSize));
    shape.isSingleGroup = getBoolAttribute("is-single-group");
    shape.isSingleElement = getBoolAttribute("is-single-element");

    info.isPersistent = getBoolAttribute("is-persistent");
    info.isStorable = !info.isPersistent && getBoolAttribute("is-storable");
    info.isGlobal = info.isPersistent || info.isStorable || getBoolAttribute("is-global");

    info.visualName = getStringAttribute("visual-name");
    info.fullName = getFullName();
    info.registryName = getStringAttribute("param-registry");

    info.converterNames.add(getStringAttribute("converter"));
    // The first attribute has no number: element size 3 reads converter, converter2 and
    // converter3, so that entry j of converterNames belongs to component j.
    for (int j = 2; j <= shape.elementSize; ++j)
        info.converterNames.add(getStringAttribute(CString("converter") + CString::itos(j)));
    // Must come before the bounds, whose texts are turned into numbers by the converters found
    // here.
    if (long error = info.parseConverterNames())
        return LUMO_ERROR_PASS(error, getFullName());
    if (long error = info.parseMinMaxValues(getStringAttribute("min-values"), getStringAttribute("max-values")))
        return LUMO_ERROR_PASS(error, getFullName());
    if (long error = parseStateNames(getStringAttribute("state-names")))
        return LUMO_ERROR_PASS(error, getFullName());
    // The parser is handed the whole description, so this stays behind the shape, converters,
    // bounds and state names.
    if (long error = info.defaultValues.parseValues(getStringAttribute("def-values"), info))
        return LUMO_ERROR_PASS(error, getFullName());
    // A text can parse without an error and still give no group, hence the separate check.
    if (info.defaultValues.getGroupCount() < 1)
        return LUMO_ERROR(0, getFullName(), "@lumostr_CAudioParamDef_init_NoDefValues No default values specified.");
    return 0;
}

void CAudioParamDef::addState(const CString& name, const CString& shortName)
{
    info.stateNames.add(name);
    // Both arrays grow together, so one index serves for both. With a length of 7, "Resonance" is
    // kept as "Resonan".
    info.stateShortNames.add(shortName.substr(0, CAudioParamConverterEnum::ShortNameLength));
}

long CAudioParamDef::parseStateNames(const CString& text)
{
    // Returns before the clearing below, so an empty text leaves states already present as they
    // are.
    if (text.isEmpty())
        return 0;
    // The list form also leaves before the clearing and therefore adds to the states already
    // there.
    if (text[0] == '@')
        return readStateList(text);

    CStructArray<CString, 32> states;
    text.split(states, ';', true, true);
    // The plain form replaces the states; both arrays stay of one length.
    info.stateNames.clear();
    info.stateShortNames.clear();
    CStructArray<CString, 32> pieces;
    for (int i = 0; i < states.getCount(); ++i) {
        states[i].split(pieces, '|', true, true);
        // Empty pieces are skipped, so a state made of nothing but "|" has none; its raw text
        // becomes the name, with an empty short name.
        if (pieces.isEmpty()) {
            addState(states[i], CString());
        } else {
            const CString name = pieces[0].trim();
            // "Low Pass|LP;Notch" gives the pairs Low Pass/LP and Notch/Notch.
            addState(name, pieces.getCount() >= 2 ? pieces[1].trim() : name);
        }
    }
    return 0;
}

long CAudioParamDef::readStateList(const CString& text)
{
    // "@/rooms" reads the key "rooms" from the global data, "@rooms" the same key from the local
    // data. The length test covers a text that is just "@".
    const bool global = text.getLength() > 1 && text[1] == '/';
    CAppData& store = global ? static_cast<CAppData&>(AppDataGlobal) : static_cast<CAppData&>(AppDataLocal);
    CAppData::CByteBuffer data;
    store.getData(text.substr(global ? 2 : 1), data, CAudioPresetBank::ListTag, false, CAudioPresetBank::MaxListFormBytes);
    // A buffer without bytes is taken as a missing list and fails the definition, unlike a list
    // that holds no bank.
    if (data.getCapacity() <= 0)
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CAudioParamInfo_parseStateNames_NoData No state names data available in '%1'.", text);

    CMemoryReader reader(data);
    int bankCount = 0;
    if (long error = reader.readInt32(bankCount))
        return LUMO_ERROR_PASS(error, getFullName());
    // A damaged count reads as no list at all.
    if (bankCount <= 0)
        return 0;
    // One bank is imported whatever the count says; further banks stay unread in the buffer.
    CAudioPresetBank bank;
    if (long error = bank.importData(reader))
        return LUMO_ERROR_PASS(error, getFullName());
    for (int i = 0; i < bank.getItemCount(); ++i)
        addListState(bank[i].name);
    return 0;
}

void CAudioParamDef::addListState(const CString& presetName)
{
    CString ignoredId, visibleName;
    // The id is dropped: "12:Warm Hall;Warm" becomes the state Warm Hall with the short name Warm.
    CAudioParamRegistry::separateIdAndName(presetName, ignoredId, visibleName);
    CStructArray<CString, 32> pieces;
    visibleName.split(pieces, ';', true, true);
    if (pieces.isEmpty()) {
        // A preset without a visible name still takes a place, so the states after it keep the
        // positions of their presets.
        addState(CString(), CString());
    } else if (pieces.getCount() == 1) {
        const CString name = visibleName.trim();
        addState(name, name);
    } else {
        addState(pieces[0].trim(), pieces[1].trim());
    }
}

} // namespace lumo
