#pragma once
// One themable colour of the editor tree ("ui:dynamic-color"), a child of the dynamic palette.
// It reads its numbers (tones, brightness, contrast, opacity) from attributes, takes its data
// record from the palette, registers its name and hover name there, and rebuilds the record when
// one of the numbers changes. A copying colour ("is-copy-parent-color") has no record and shows
// its parent colour.
//
// UI thread only.
#include "CObject.h"

namespace lumo {

class CColor;
class CDynamicColorData;
class CDynamicPalette;

class CDynamicColor : public CObject {
public:
    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);
    static long _attrColorParamChange(CObject* object, CAttribute& value);

    ~CDynamicColor() override;

    long init() override;
    // Gives the palette's record back, so that a colour of the same name may take it later.
    void performRelease() override;
    // Rebuilds once the colour is ready and its loading has finished.
    virtual long attrColorParamChange(CAttribute& value);

    // Passes the attribute values to the record; the palette hears of a change.
    long updateColorData();

    // The ramp of the first colour up the copying chain that has a record; never null while the
    // palette is there.
    const CColor* getColor(double position) const;
    // That colour's hover ramp, else its ramp at the position.
    const CColor* getColorHover(double position) const;

    // "Panel_Hover" for a name of one part between "_", else name + "Hover".
    static CString makeHoverName(const CString& name);

    const CString& getColorName() const { return colorName; }
    const CString& getHoverName() const { return hoverName; }
    bool isCopyingParent() const { return isCopyParentColor; }
    CDynamicColorData* getColorData() const { return colorData; }
    CDynamicPalette* getPalette() const { return palette; }

    // The theme load of the palette sets these.
    bool isReady = false;
    bool isInThemeData = false;

    double initialBrightness = 0;
    double initialContrast = 0;
    double initialOpacity = 0;
    int initialTone = -1;
    int initialTone2 = -1;
    int initialTone3 = -1;

private:
    // The colour whose record this one shows, or null when the chain has none.
    const CDynamicColor* dataOwner() const;

    CDynamicColorData* colorData = nullptr; // owned by the palette
    CString colorName;
    CString hoverName;
    CDynamicPalette* palette = nullptr;
    bool isCopyParentColor = false;
};

} // namespace lumo
