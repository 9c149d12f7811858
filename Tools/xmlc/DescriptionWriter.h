#pragma once
// Lays a description tree out in the compiled binary form.
#include "DescriptionTree.h"

#include <string>
#include <vector>

namespace lumo::xmlc {

// Writes the string pool and the node records, little-endian and without padding:
// - text 0 is the empty text and every text is stored once;
// - the other indices are handed out in order of first use in a pre-order walk (root tag,
//   root name; per element each attribute's name then value, then each child's tag, name
//   and node; per template its base tag, then its body's tag, name and node);
// - the offset table opens the block and the texts follow it in ascending bytewise order.
// Fails, leaving out untouched, when a limit of the form is exceeded or the tree is not
// well formed (a template without exactly one body record, an element with a body).
bool writeDescription(const Record& root, std::vector<unsigned char>& out, std::string& error);

} // namespace lumo::xmlc
