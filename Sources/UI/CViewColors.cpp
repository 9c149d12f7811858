/*
 * Turns colour names into palette ramps and caches them per colour state. Setters only change
 * names, states or the gradient position and raise isDirty; the getters for colours and slots call
 * update first, which rebuilds the tables when the flag is up or the root table's palettes differ
 * from the copies kept here. Rebuilding covers every known state, so switching to one merely moves
 * stateIndex. A table therefore needs its root set before the first lookup that is to find a
 * palette.
 */
#include "CViewColors.h"

#include "CConsole.h"
#include "CDynamicPalette.h"
#include "CPalette.h"

namespace lumo {

CViewColors::CViewColors() : disabledColorName("Disabled"), disabledTextColorName("DisabledText")
{
    // State 0 is the empty one, and colour 0 and slot 0 exist from the start, so the tables have
    // at least one entry each once resolved.
    setColorState(CString());
    colorNames.add();
    setSlotColor(0, CString());
}

CViewColors::~CViewColors() = default;

const CColor& CViewColors::getFallbackColor()
{
    // Built once on first use; C++ guarantees a single initialisation even when several drawing
    // threads arrive together.
    static const CColor fallback = [] {
        CColor color;
        color.assignConstant(CPalette::UnbuiltShade);
        return color;
    }();
    return fallback;
}

namespace {

// Grows names to index + 1 entries and sets the entry; true when anything changed.
bool setName(CStructArray<CString, 32>& names, int index, const CString& name, const char* what)
{
    if (index < 0) {
        CConsole::log(CString::EmptyString, "Negative %s index %i ignored", what, index);
        return false;
    }
    bool changed = false;
    // Growth counts as a change even if the name is empty, because the entry count is the stride
    // of the table.
    while (names.getCount() <= index) {
        names.add();
        changed = true;
    }
    if (names[index] != name) {
        names[index] = name;
        changed = true;
    }
    return changed;
}

} // namespace

void CViewColors::setColor(int index, const CString& name)
{
    if (setName(colorNames, index, name, "colour"))
        isDirty = true;
}

void CViewColors::setSlotColor(int slot, const CString& name)
{
    if (setName(slotNames, slot, name, "slot"))
        isDirty = true;
}

void CViewColors::setBaseColorName(const CString& name)
{
    if (baseColorName != name) {
        baseColorName = name;
        isDirty = true;
    }
}

void CViewColors::setDisabledColorNames(const CString& name)
{
    disabledColorName = name;
    disabledTextColorName = name;
    isDirty = true;
}

void CViewColors::setGradientPosition(double position)
{
    gradientPosition = position;
    isDirty = true;
}

int CViewColors::findState(const CString& state) const
{
    for (int i = 0; i < colorStates.getCount(); ++i)
        if (colorStates[i] == state)
            return i;
    return -1;
}

void CViewColors::setColorState(const CString& state)
{
    const int known = findState(state);
    if (known >= 0) {
        stateIndex = known;
        return;
    }
    // States are appended and not removed, so an index returned by findState stays valid.
    colorStates.add() = state;
    stateIndex = colorStates.getCount() - 1;
    isDirty = true;
}

CString CViewColors::composeName(const CString& entry, const CString& state) const
{
    // With base name Button, entry Text and state Hover this gives ButtonText_Hover; entry /Text
    // gives Text_Hover.
    CString name = entry.getLength() > 0 && entry[0] == '/' ? entry.substr(1) : baseColorName + entry;
    if (!state.isEmpty())
        name += CString("_") + state;
    return name;
}

const CColor* CViewColors::lookUp(const CString& name, double position) const
{
    // Needs one of the two palettes: update returns before it gets here if both are null.
    if (palette != nullptr)
        return palette->findColor(name, position);
    return dynamicPalette->findColor(name, position);
}

const CColor* CViewColors::defaultColor() const
{
    if (palette != nullptr)
        return &palette->getDefaultColor();
    if (dynamicPalette != nullptr)
        return &dynamicPalette->getDefaultColor();
    return &getFallbackColor();
}

void CViewColors::update()
{
    if (rootColors == nullptr) {
        CConsole::log(CString::EmptyString, "RootColors IS NULL");
        return;
    }
    // The root table compares with itself, so there only the flag set by setPalette or
    // setDynamicPalette reports a new palette; other tables notice the changed pointer here.
    if (!isDirty && palette == rootColors->palette && dynamicPalette == rootColors->dynamicPalette)
        return;
    isDirty = false;
    palette = rootColors->palette;
    dynamicPalette = rootColors->dynamicPalette;
    if (palette == nullptr && dynamicPalette == nullptr) {
        CConsole::log(CString::EmptyString, "PALETTE IS NULL");
        return;
    }
    const int states = colorStates.getCount();
    const int colors = colorNames.getCount();
    const int slots = slotNames.getCount();
    colorTable.setItemCount(states * colors);
    slotTable.setItemCount(states * slots);
    for (int s = 0; s < states; ++s) {
        // With 3 colours, index 1 in state 2 lands at 2 * 3 + 1 = 7.
        for (int j = 0; j < colors; ++j)
            colorTable[s * colors + j] = lookUp(composeName(colorNames[j], colorStates[s]), gradientPosition);
        for (int j = 0; j < slots; ++j)
            slotTable[s * slots + j] = lookUp(composeName(slotNames[j], colorStates[s]), gradientPosition);
    }
    // Disabled names are taken as they stand, without base name, state or gradient position.
    disabledColor = lookUp(disabledColorName, 0.0);
    disabledTextColor = lookUp(disabledTextColorName, 0.0);
}

const CColor* CViewColors::tableEntry(int index, int state)
{
    update();
    // Widened before multiplying so that the product cannot overflow an int.
    const long long k = index + static_cast<long long>(state) * colorNames.getCount();
    if (index < 0 || k >= colorTable.getCount()) {
        CConsole::log(CString::EmptyString, "WRONG COLOR INDEX %i", index);
        return defaultColor();
    }
    return colorTable[static_cast<int>(k)];
}

const CColor* CViewColors::getColor(int index)
{
    return tableEntry(index, stateIndex);
}

const CColor* CViewColors::getColorForState(int index, const CString& state)
{
    int known = findState(state);
    if (known < 0) {
        // The new state gets the next index; the update in tableEntry then resolves it while
        // stateIndex stays put.
        colorStates.add() = state;
        known = colorStates.getCount() - 1;
        isDirty = true;
    }
    return tableEntry(index, known);
}

bool CViewColors::isColorExists(int index)
{
    update();
    const long long k = index + static_cast<long long>(stateIndex) * colorNames.getCount();
    if (index < 0 || k >= colorTable.getCount() || (palette == nullptr && dynamicPalette == nullptr))
        return false;
    // A colour exists when its ramp is a different object from the default ramp: addresses are
    // compared, not shades.
    return colorTable[static_cast<int>(k)] != defaultColor();
}

const CColor* CViewColors::getSlotColor(int slot)
{
    update();
    const long long k = slot + static_cast<long long>(stateIndex) * slotNames.getCount();
    if (slot < 0 || slot >= slotNames.getCount() || k >= slotTable.getCount())
        return defaultColor();
    return slotTable[static_cast<int>(k)];
}

bool CViewColors::isSlotResolved(int slot)
{
    update();
    const long long k = slot + static_cast<long long>(stateIndex) * slotNames.getCount();
    return slot >= 0 && slot < slotNames.getCount() && k < slotTable.getCount();
}

const CColor* CViewColors::getPaletteDefaultColor() const
{
    // Reads the root's palettes directly, as this const method cannot call update to refresh the
    // copies.
    const CPalette* own = rootColors != nullptr ? rootColors->palette : palette;
    const CDynamicPalette* dynamic = rootColors != nullptr ? rootColors->dynamicPalette : dynamicPalette;
    if (own != nullptr)
        return &own->getDefaultColor();
    if (dynamic != nullptr)
        return &dynamic->getDefaultColor();
    return nullptr;
}

const CColor* CViewColors::findColor(const CString& name) const
{
    if (rootColors != nullptr && rootColors->palette != nullptr)
        return rootColors->palette->findColor(name, 0.0);
    if (rootColors != nullptr && rootColors->dynamicPalette != nullptr)
        return rootColors->dynamicPalette->findColor(name, 0.0);
    return &getFallbackColor();
}

} // namespace lumo
