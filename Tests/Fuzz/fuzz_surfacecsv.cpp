// Feeds arbitrary bytes, read as a CSV file, to the equalizer surface's curve and band imports.
// Whatever the file holds, the points collected lie strictly inside the accepted frequency range,
// come in ascending order and carry finite numbers; no two points of a curve are closer than the
// merging tolerance, and no import yields more points than rows (plus a curve's two end rows).
#include "CControlSurfaceEvents.h"
#include "CMemoryReader.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

using namespace lumo;

namespace {

void checkImport(const std::uint8_t* data, int size, int form)
{
    CCSVTable table;
    CMemoryReader reader(data, size);
    if (!table.loadFromStream(reader))
        __builtin_trap();
    const int rows = table.getRowCount();
    CStructArray<CControlSurfaceEvents::CPointData, 32> points;
    if (!CControlSurfaceEvents::collectCSVPoints(table, form, 0.5, points))
        __builtin_trap();
    if (points.getCount() > rows + 2)
        __builtin_trap();
    for (int i = 0; i < points.getCount(); ++i) {
        const auto& p = points[i];
        if (!(p.frequency > 19.99 && p.frequency < 20000.01))
            __builtin_trap();
        if (!std::isfinite(p.gain) || !std::isfinite(p.bandwidth) || !std::isfinite(p.dyn))
            __builtin_trap();
        if (i > 0 && p.frequency < points[i - 1].frequency)
            __builtin_trap();
        if (form == 1 && i > 0 && std::fabs(p.frequency - points[i - 1].frequency) < 0.01)
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 1 << 18)
        return 0;
    checkImport(data, static_cast<int>(size), 1);
    checkImport(data, static_cast<int>(size), 2);
    return 0;
}
