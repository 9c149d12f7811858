#pragma once
// The brushes with which lines and curves are drawn, in stream order; findBrush picks the one
// nearest a line width. Data-set id "brsh".
//
// Stream form: int32 version (1; any other loads an empty set with success); int32 brush count;
// the brushes (CBrush). A failing brush ends the load; the brushes before it stay.
#include "CBrush.h"
#include "CDataSet.h"
#include "CInitArray.h"
#include "CPtrKeeper.h"

namespace lumo {

class CBrushSet : public CDataSet {
public:
    static constexpr int DataSetId = 0x68737262;
    // findBrush takes no brush farther than this from the width asked for.
    static constexpr double FarthestDistance = 99999;

    CBrushSet() = default;
    ~CBrushSet() override;
    CBrushSet(const CBrushSet&) = delete;
    CBrushSet& operator=(const CBrushSet&) = delete;

    int getDataSetId() override;
    long loadSetFromStream(CInputStream* stream) override;
    long storeSetToStream(COutputStream* stream) override;

    // Deletes every brush.
    void clear();
    // The brush whose width lies nearest, the earlier of equally near ones; null for an empty
    // set or when every brush is FarthestDistance or more away.
    const CBrush* findBrush(double width) const;

    // Takes ownership of the brush, appended at the end.
    void addBrush(CBrush* brush);
    int getBrushCount() const { return brushes.getCount(); }
    const CBrush* getBrush(int i) const { return brushes[i].get(); }

private:
    CInitArray<CPtrKeeper<CBrush*>, 32> brushes;
};

} // namespace lumo
