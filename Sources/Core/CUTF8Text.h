#pragma once
// A text as UTF-8 for a C interface (a log line): every character written whole, where
// convertToASCII would cut one beyond a byte to its low byte.
#include "CBuffer.h"
#include "CString.h"

namespace lumo {

class CUTF8Text {
public:
    explicit CUTF8Text(const CString& text) { text.convertToUTF8(bytes); }
    CUTF8Text(const CUTF8Text&) = delete;
    CUTF8Text& operator=(const CUTF8Text&) = delete;

    // Nul-terminated; lives as long as this object.
    const char* get() const { return reinterpret_cast<const char*>(bytes.getPtr()); }

private:
    CBuffer<unsigned char, 48, CLumoMemAllocator> bytes;
};

} // namespace lumo
