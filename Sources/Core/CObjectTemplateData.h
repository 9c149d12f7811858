#pragma once
// The string pool of one compiled description and the record a run-time template keeps.
//
// A compiled node starts with its kind byte: 0 is an element, anything else a template.
//   element:  kind, attribute count (u16), per attribute name and value index (u16 each),
//             child count (u16), per child its tag and name index (u16 each) and its node;
//   template: kind, base tag index (u16), body length (i32), body: one record (tag index,
//             name index, node).
// All numbers are little-endian; strings are referred to by their index in the pool.
#include "CBuffer.h"
#include "CObject.h"
#include "CPtrKeeperRef.h"
#include "CStructArray.h"

#include <cstdint>

namespace lumo {

class CObject::CStringMap : public CCheckedObject {
public:
    CStringMap() = default;
    ~CStringMap()
    {
        if (!isBorrowed)
            CLumoMemAllocator::freemem(block);
    }
    CStringMap(const CStringMap&) = delete;
    CStringMap& operator=(const CStringMap&) = delete;

    // Copies the string of the 16-bit index at the cursor into target and moves the cursor on.
    // An index outside the pool gives the empty string.
    void assignString(CString& target, const unsigned char*& cursor) const
    {
        const int index = cursor[0] | (cursor[1] << 8);
        cursor += 2;
        if (index < strings.getCount())
            target = strings[index];
        else
            target.clear();
    }

    // ---- Reading from a stream (CObjectStringMap.cpp, description loader) ----
    // Reads count, block size and block (owned from then on), checks the offsets and decodes
    // every text; damaged data is refused with an error.
    long readData(class CInputStream& stream);
    // ---- end of reading from a stream ----

    // Counted by CPtrKeeperRef: the loading pass and every template made by it.
    int32_t refCount = 0;
    int32_t count = 0;
    unsigned char* block = nullptr;
    bool isBorrowed = false;
    CStructArray<CString, 32> strings;
};

class CObject::CTemplateData : public CCheckedObject {
public:
    CTemplateData() = default;
    CTemplateData(const CTemplateData&) = delete;
    CTemplateData& operator=(const CTemplateData&) = delete;

    // The body bytes when they are copied.
    CBuffer<unsigned char, 48, CLumoMemAllocator> body;
    // The body is read where it lies in the description.
    bool isInPlace = false;
    // The body record: in the description or in body.
    const unsigned char* bodyData = nullptr;
    // The tag whose creator makes the template's objects.
    CString baseTag;
    // The pool the body's indices refer to; released first on destruction.
    CPtrKeeperRef<CStringMap*> strings;
};

} // namespace lumo
