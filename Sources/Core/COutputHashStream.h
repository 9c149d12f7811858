#pragma once
// A sink that keeps a 64-bit fingerprint of the bytes that went into it (FNV-1a): two records
// whose stream forms differ are told apart without holding either form. Not for secrets: it
// tells apart what changed, it does not resist a forger. Never fails.
#include "COutputStream.h"

#include <cstdint>

namespace lumo {

class COutputHashStream : public COutputStream {
public:
    long write(const void* data, int count) override
    {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (int i = 0; i < count; ++i) {
            hash ^= bytes[i];
            hash *= Prime;
        }
        return 0;
    }

    std::uint64_t getHash() const { return hash; }

private:
    static constexpr std::uint64_t Basis = 14695981039346656037ull;
    static constexpr std::uint64_t Prime = 1099511628211ull;

    std::uint64_t hash = Basis;
};

} // namespace lumo
