#pragma once
// A view's colour table: it composes each colour name from the view's base name, an entry name
// (per colour index or per image-layer slot) and the colour state, resolves the names in the
// palette of the root view's table (a static palette, else the dynamic palette), and keeps the
// ramps of every state met so far until something changes. Several views may share one table.
//
// Name composition: an entry beginning with "/" is absolute (the "/" dropped), any other follows
// the base name; a non-empty state adds "_" and the state. Tables are indexed state * count + j.
//
// UI thread only. The ramp pointers point into the palettes, whose ramps are rebuilt in place,
// so they stay valid when the theme changes.
#include "CArray.h"
#include "CColor.h"
#include "CInitArray.h"
#include "CStructArray.h"

namespace lumo {

class CDynamicPalette;
class CPalette;

class CViewColors {
public:
    CViewColors();
    ~CViewColors();
    CViewColors(const CViewColors&) = delete;
    CViewColors& operator=(const CViewColors&) = delete;

    // Grow the lists to index + 1 entries as needed; a negative index is logged and ignored.
    void setColor(int index, const CString& name);
    void setSlotColor(int slot, const CString& name);
    void setBaseColorName(const CString& name);
    const CString& getBaseColorName() const { return baseColorName; }
    // Known states switch for free; a new one is added and the table becomes dirty.
    void setColorState(const CString& state);
    void setDisabledColorNames(const CString& name);
    void setGradientPosition(double position);
    void markDirty() { isDirty = true; }

    // The palettes live in the root table; a root table refers to itself.
    void setRootColors(CViewColors* root) { rootColors = root; }
    // For the root table: the palettes every table of the window resolves in.
    void setPalette(CPalette* value) { palette = value; isDirty = true; }
    void setDynamicPalette(CDynamicPalette* value) { dynamicPalette = value; isDirty = true; }
    CPalette* getPalette() const { return palette; }
    CDynamicPalette* getDynamicPalette() const { return dynamicPalette; }

    void update();
    // The ramp of the index in the current state; never null.
    const CColor* getColor(int index);
    // The ramp of the index in the named state, resolving that state first when it is new, and
    // leaving the current state alone (for drawing that prepares several states at once).
    const CColor* getColorForState(int index, const CString& state);
    bool isColorExists(int index);
    // The name as it stands, at position 0, through the root's palettes; never null.
    const CColor* findColor(const CString& name) const;

    const CColor* getSlotColor(int slot);
    // Whether the slot has a ramp in the resolved table.
    bool isSlotResolved(int slot);
    // The default ramp of the palette in use: the static one's, else the dynamic one's; null
    // without either.
    const CColor* getPaletteDefaultColor() const;
    double getGradientPosition() const { return gradientPosition; }
    const CColor* getDisabledColor() { update(); return disabledColor; }
    const CColor* getDisabledTextColor() { update(); return disabledTextColor; }

    int getColorNameCount() const { return colorNames.getCount(); }
    int getSlotNameCount() const { return slotNames.getCount(); }
    int getStateCount() const { return colorStates.getCount(); }
    bool getIsDirty() const { return isDirty; }
    // The composed name of an entry in a state.
    CString composeName(const CString& entry, const CString& state) const;

    // The ramp handed out when no palette is reachable: constant shades, so drawing never reads
    // through a null pointer.
    static const CColor& getFallbackColor();

private:
    int findState(const CString& state) const;
    const CColor* lookUp(const CString& name, double position) const;
    const CColor* defaultColor() const;
    const CColor* tableEntry(int index, int state);

    CString baseColorName;
    CInitArray<const CColor*, 64> colorTable;
    CStructArray<CString, 32> colorNames;
    CStructArray<CString, 32> slotNames;
    CStructArray<CString, 32> colorStates;
    int stateIndex = 0;
    const CColor* disabledColor = nullptr;
    CString disabledColorName;
    const CColor* disabledTextColor = nullptr;
    CString disabledTextColorName;
    CDynamicPalette* dynamicPalette = nullptr;
    double gradientPosition = 0.0;
    bool isDirty = true;
    CPalette* palette = nullptr;
    CViewColors* rootColors = nullptr;
    CInitArray<const CColor*, 64> slotTable;
};

} // namespace lumo
