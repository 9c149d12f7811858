#pragma once
// A data set's stream form as bytes, for the generators' output files.
#include <string>

namespace lumo {
class CDataSet;
}

namespace lumo::gfx {

long encodeDataSet(CDataSet& set, std::string& out);

} // namespace lumo::gfx
