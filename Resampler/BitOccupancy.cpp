/*
 * Finds the highest non-zero byte from the top down and adds its bit offset: 300 gives
 * OccupancyTable[1] + 8 = 9.
 */
#include "BitOccupancy.h"

namespace q4s {

int getBitOccupancy(int v)
{
    const unsigned int u = static_cast<unsigned int>(v);
    if (u >= (1u << 24)) {
        return OccupancyTable[(u >> 24) & 255] + 24;
    }
    if (u >= (1u << 16)) {
        return OccupancyTable[(u >> 16) & 255] + 16;
    }
    if (u >= 256) {
        return OccupancyTable[u >> 8] + 8;
    }
    return OccupancyTable[u];
}

} // namespace q4s
