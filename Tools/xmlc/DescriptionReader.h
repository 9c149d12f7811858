#pragma once
// Reads a compiled description back into a tree, trusting nothing in the data.
#include "DescriptionTree.h"

#include <cstddef>
#include <string>

namespace lumo::xmlc {

// Figures of a description, for size checks while authoring.
struct DescriptionStats {
    std::size_t bytes = 0;
    std::size_t texts = 0;
    std::size_t blockBytes = 0;
    std::size_t elementNodes = 0; // root and template bodies included
    std::size_t templateRecords = 0;
    std::size_t mostAttributes = 0; // of one element
    std::size_t mostChildren = 0;   // of one element
};

// Every index is bounded by the string count, every offset by the block (with its
// terminating zero inside it), every count and length by the data that remains, and the
// nesting by MaxNesting. Damaged data fails with a message naming what is wrong and the
// byte position; root is then left as it was.
bool readDescription(const unsigned char* data, std::size_t size, Record& root, std::string& error,
                     DescriptionStats* stats = nullptr);

} // namespace lumo::xmlc
