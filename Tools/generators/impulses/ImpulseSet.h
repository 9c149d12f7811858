#pragma once
// The impulse set: every entry of the table rendered, written as a wave file and packed into
// a file-set data set.
#include <string>
#include <vector>

namespace lumo::impulses {

struct FileSetEntry {
    int id;
    std::string name;
    std::string bytes;
};

// The file-set stream: int32 version 1, int32 count, then per file its int32 id, its name
// (int32 byte count and UTF-8), int32 byte count and bytes. Files must come in ascending id.
long encodeFileSet(const std::vector<FileSetEntry>& files, std::string& out);

// One entry's wave file: mono, 24-bit, 44100 Hz, dithered from a seed of its id.
long encodeImpulse(int index, const std::string& scratchFolder, std::string& bytes);

// All of impulseTable() as a file set; equal programs give equal bytes.
long buildImpulseSet(const std::string& scratchFolder, std::string& out);

} // namespace lumo::impulses
