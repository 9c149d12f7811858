#pragma once
// The bytes of a compiled description, checked before anything is built from them.
//
//   string count (i32), block size (i32), block: one i32 offset per text, then the texts
//   (UTF-8, each ended by a zero byte); then the root record: tag and name index (u16 each)
//   and the root node. A node is a kind byte (0 element, anything else a template):
//   element:  attribute count (u16), name and value index per attribute (u16 each),
//             child count (u16), per child its tag and name index (u16 each) and its node;
//   template: base tag index (u16), body length (i32), body: one record (tag index, name
//             index, element node).
// Numbers are little-endian; the data ends right after the root node.
//
// A description may come from a file, so nothing in it is trusted: every index is bounded by
// the string count, every offset by the block (with a zero byte after it inside the block),
// and every count and length by the data that remains. Damaged data is an error, reported
// before a single object is made.
#include "CObjectTemplateData.h"

namespace lumo {

// Records on one path from the root (the root is level 1, a template body one level below its
// template), which bounds every recursion of the loader.
constexpr int MaxDescriptionNesting = 1000;
// Characters of text the records of one description may refer to in all: texts are shared by
// index, so a short description could otherwise copy one long text into a great many values.
constexpr long long MaxDescriptionTextChars = 1LL << 26;

// Decodes text i of the pool's block (blockSize bytes) into string i, for the pool's count of
// texts, after checking the offset table: each offset lies inside the block with a zero byte
// after it, and the texts overlap to no more than the block's size in all. The strings array
// is sized to the count first. Returns 0 or an error.
long decodeDescriptionTexts(CObject::CStringMap& pool, int blockSize);

// Lets the pool borrow the block of the description at data (size bytes, which outlive the
// pool) and decodes its texts; nodeOffset receives where the root record starts.
long borrowDescriptionPool(CObject::CStringMap& pool, const unsigned char* data, int size, int& nodeOffset);

// Checks the root record and everything below it (size bytes at nodes, which must hold exactly
// that record) against the pool's strings. nodeOffset is where nodes lies in the description,
// for the byte positions of the messages.
long checkDescriptionNodes(const unsigned char* nodes, int size, const CObject::CStringMap& pool, int nodeOffset);

} // namespace lumo
