#pragma once
// A data set of named colour ramps with a default ramp, and a table of families: a family name
// and a position pick one member of a numbered series "family|k". Views look colours up by name;
// a missing name is logged and answered with the default ramp, so drawing never stops for one.
// Data-set id "plte".
//
// Stream form: int32 version (1; any other leaves the colours empty, with success); int32 colour
// count; per colour its name and ramp (CColor stream form); int32 family count; per family its
// name and int32 member count N (members 0 to N - 1).
//
// Loading replaces the colours and adds to the families. findColor only reads, so any number of
// drawing threads may call it once the palette has loaded.
#include "CColor.h"
#include "CDataSet.h"
#include "CMap.h"

namespace lumo {

class CPalette : public CDataSet {
public:
    static constexpr int DataSetId = 0x65746C70;
    // The shade of every channel of a default ramp that no load has given shades.
    static constexpr int UnbuiltShade = 0x44;

    CPalette();
    ~CPalette() override;
    CPalette(const CPalette&) = delete;
    CPalette& operator=(const CPalette&) = delete;

    int getDataSetId() override;
    long loadSetFromStream(CInputStream* stream) override;
    long storeSetToStream(COutputStream* stream) override;

    // The ramp of that name; else, for a family, the member round(pos * (N - 1)); else the
    // default ramp (logged). Never null; valid until the next load.
    const CColor* findColor(const CString& name, double pos) const;
    // A copy of "Default" taken at load; constant shades until a load has one.
    const CColor& getDefaultColor() const { return defaultColor; }

    int getColorCount() const { return colors.getCount(); }
    int getFamilyCount() const { return steps.getCount(); }

private:
    CColor defaultColor;
    CMap<CString, CColor> colors;
    CMap<CString, int> steps;
};

} // namespace lumo
