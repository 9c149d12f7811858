#pragma once
// What the fuzz targets share: a stream that cannot tell its size, the check that ends the
// run when a property breaks, and the bound on the memory a run may keep.
#include "CMemoryReader.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <cstdlib>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUMO_FUZZ_ASAN_HEAP 1
#endif
#endif
#if !defined(LUMO_FUZZ_ASAN_HEAP) && defined(__SANITIZE_ADDRESS__)
#define LUMO_FUZZ_ASAN_HEAP 1
#endif
#ifdef LUMO_FUZZ_ASAN_HEAP
#include <sanitizer/allocator_interface.h>
#endif

namespace lumo::fuzz {

// Removes the copies that damaged stores were set aside as under folder: past the last numbered
// name a store is held back from writing, which would fail a later run's known store.
inline void removeSetAsideCopies(const std::string& folder)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error))
        if (entry.is_regular_file(error) && entry.path().filename().string().find(".damaged") != std::string::npos)
            std::filesystem::remove(entry.path(), error);
}

// Memory without positions or bytes in place, delivering short at its end like a file.
class PlainStream : public CInputStream {
public:
    PlainStream(const unsigned char* data, int size) : reader(data, size) { }
    long read(void* data, int count) override { return reader.read(data, count); }
    long readStreamed(void* data, int& count) override { return reader.readStreamed(data, count); }

private:
    CMemoryReader reader;
};

inline void check(bool condition)
{
    if (!condition)
        std::abort();
}

// The bytes the process holds. Under AddressSanitizer the live heap: its resident set also
// carries the quarantine of freed blocks and their shadow, which grow to hundreds of MB on
// their own. Elsewhere the resident set.
inline long long heldBytes()
{
#ifdef LUMO_FUZZ_ASAN_HEAP
    return static_cast<long long>(__sanitizer_get_current_allocated_bytes());
#else
    long long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%lld %lld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * sysconf(_SC_PAGESIZE);
#endif
}

// No input may leave the process holding more than MaxGrowth above what it held once its
// fixture stood: an input that makes state without bound, or a leak repeated input after
// input, ends the run instead of growing it. settle() takes the reference the first time only.
class MemoryBound {
public:
    static constexpr long long MaxGrowth = 64LL << 20;

    void settle()
    {
        if (reference < 0)
            reference = heldBytes();
    }
    void check() const { fuzz::check(heldBytes() - reference <= MaxGrowth); }

private:
    long long reference = -1;
};

} // namespace lumo::fuzz
