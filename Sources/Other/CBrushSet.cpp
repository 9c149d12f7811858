/*
 * Keeps an ordered list of owned brushes, fills it from a stream, writes it back and finds the
 * brush that suits a line width. Loading empties the set and then appends the brushes one by one.
 * Their order must survive storing, because findBrush settles ties by it.
 */
#include "CBrushSet.h"

#include "CInputStream.h"
#include "COutputStream.h"
#include "DataSetStreams.h"
#include "ErrorCodes.h"

#include <cmath>

LUMO_SOURCE_FILE("Sources/Other/CBrushSet")

namespace lumo {

CBrushSet::~CBrushSet() = default;

int CBrushSet::getDataSetId()
{
    return DataSetId;
}

void CBrushSet::clear()
{
    brushes.clear();
}

void CBrushSet::addBrush(CBrush* brush)
{
    brushes.add() = brush;
}

const CBrush* CBrushSet::findBrush(double width) const
{
    const CBrush* best = nullptr;
    // With brushes of width 1 and 2, a request for 1.5 is 0.5 away from both and gets the first in
    // the list. A NaN width fails each comparison and gives null.
    double bestDistance = FarthestDistance;
    for (int i = 0; i < brushes.getCount(); ++i) {
        const double distance = std::fabs(brushes[i]->width - width);
        // Strictly nearer only: of two equally near brushes the earlier stays.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = brushes[i].get();
        }
    }
    return best;
}

long CBrushSet::loadSetFromStream(CInputStream* stream)
{
    clear();
    bool current = false;
    int count = 0;
    long error = datasetstreams::readVersion(*stream, current);
    if (error == 0 && current)
        error = datasetstreams::readCount32(*stream, "Brush", CBrush::MinStreamBytes, count);
    for (int i = 0; i < count && error == 0; ++i) {
        // The keeper holds the brush until its read has succeeded, so a half-read brush does not
        // enter the set.
        CPtrKeeper<CBrush*> brush(new CBrush);
        if ((error = brush->readFromStream(stream)) == 0)
            addBrush(brush.detach());
    }
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CBrushSet::storeSetToStream(COutputStream* stream)
{
    long error = stream->writeInt32(1);
    if (error == 0)
        error = stream->writeInt32(brushes.getCount());
    for (int i = 0; i < brushes.getCount() && error == 0; ++i)
        error = brushes[i]->writeToStream(stream);
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

} // namespace lumo
