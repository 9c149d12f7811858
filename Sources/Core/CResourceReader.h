#pragma once
// Opens a name as an embedded resource when the program carries one of that name, and as a
// file otherwise, so that every loader accepts both. Resources are read in place.
#include "CMap.h"
#include "CPosInputStream.h"
#include "CString.h"

namespace lumo {

class CResourceReader : public CPosInputStream {
public:
    class CResourceInfo {
    public:
        const unsigned char* data = nullptr; // valid for the life of the program
        int size = 0;
    };

    // Resource name to its bytes; names compare exactly. Filled at start-up, before any reader
    // opens, and only read afterwards (without a lock).
    static CMap<CString, CResourceInfo> MemoryResList;

    // Registers (or replaces) a resource; start-up only.
    static void addMemoryResource(const CString& resourceName, const void* data, int size);

    CResourceReader() = default;
    ~CResourceReader() override;
    CResourceReader(const CResourceReader&) = delete;
    CResourceReader& operator=(const CResourceReader&) = delete;

    // The registered resource of that name, else the file of that path (read-only). A reader is
    // opened before any other operation is used.
    long open(const CString& resourceName);

    // Whether the last open found an embedded resource.
    bool isMemoryResource() const { return memory; }

    const unsigned char* getDataPtr() const override;
    long skip(int count) override;
    long read(void* data, int count) override;
    long readStreamed(void* data, int& count) override;
    long getPosition(long long& position) override;
    long setPosition(long long position) override;
    long getSize(long long& size) override;

private:
    CPosInputStream* inner = nullptr; // owned
    bool memory = false;
};

} // namespace lumo
