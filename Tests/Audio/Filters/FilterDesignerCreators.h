#pragma once
// The filter designers, their arrays and serial chains under the tags the product's
// descriptions use, for the tests that register them.
#include "CAudioFilterBypassGen.h"
#include "CAudioFilterGenArray.h"
#include "CAudioFilterLPHP1Gen.h"
#include "CAudioFilterMagnusGen.h"
#include "CAudioFilterRBJGen.h"
#include "CAudioFilterSerialGen.h"
#include "CObject.h"

#include <utility>

namespace lumo::filtertest {

inline constexpr std::pair<const char*, CObject* (*)()> FilterDesignerCreators[] = {
    {"audio:fltgen-array", &CAudioFilterGenArray::create},
    {"audio:fltgen-array-item", &CAudioFilterGenArrayItem::create},
    {"audio:fltgen-bypass", &CAudioFilterBypassGen::create},
    {"audio:fltgen-lphp1", &CAudioFilterLPHP1Gen::create},
    {"audio:fltgen-magnus", &CAudioFilterMagnusGen::create},
    {"audio:fltgen-rbj", &CAudioFilterRBJGen::create},
    {"audio:fltgen-serial", &CAudioFilterSerialGen::create},
    {"audio:fltgen-serial-item", &CAudioFilterSerialGenItem::create},
};

} // namespace lumo::filtertest
