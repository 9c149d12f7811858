#pragma once
// A sink that keeps only how many bytes went into it: the size of a record's stream form, found
// without holding or copying its bytes. Never fails.
#include "COutputStream.h"

namespace lumo {

class COutputSizeStream : public COutputStream {
public:
    long write(const void*, int count) override
    {
        if (count > 0)
            size += count;
        return 0;
    }

    // Every byte written so far; more than any one stream may hold is still counted exactly.
    long long getSize() const { return size; }

private:
    long long size = 0;
};

} // namespace lumo
