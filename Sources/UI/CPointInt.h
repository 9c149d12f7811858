#pragma once
// A point in whole units: a pixel, or a sector's column and row. Filled and read field by field.
#include <cstdint>

namespace lumo {

struct CPointInt {
    int32_t x = 0;
    int32_t y = 0;
};

} // namespace lumo
