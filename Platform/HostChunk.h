#pragma once
// One state chunk as the host and the plug-in hand it over. The host owns the data bytes. Before
// GetChunk, size is the capacity of data (the size GetChunkSize answered); the plug-in writes at
// most that many bytes and sets size to the count written. Before SetChunk or
// CompareActiveChunk, size is the count of bytes data holds.
#include "HostTypes.h"

#include <cstdint>

namespace lumo {

struct HostChunk {
    static constexpr int NameBytes = 32;

    int32_t size = 0;
    int32_t version = 0;
    HostTypeId chunkId = 0;
    char name[NameBytes] = {};
    unsigned char* data = nullptr;
};

} // namespace lumo
