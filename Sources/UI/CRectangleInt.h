#pragma once
// An area in whole pixels as handed to the raster. Filled and read field by field.
#include <cstdint>

namespace lumo {

struct CRectangleInt {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

} // namespace lumo
