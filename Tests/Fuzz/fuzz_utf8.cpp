// Feeds arbitrary bytes to the lenient UTF-8 decoders. The bounded reader must stay inside the
// bytes it is given; decoding, encoding and decoding again must keep every Unicode scalar value.
#include "CString.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace lumo;

namespace {

bool isScalarValue(int code)
{
    return code >= 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 1 << 16)
        return 0;

    // The bounded form reads an exact copy, so any read past it is caught.
    std::vector<unsigned char> exact(data, data + size);
    const unsigned char* p = exact.data();
    int left = static_cast<int>(size);
    while (left > 0) {
        const int before = left;
        if (readCharUTF8(p, left) == 0 && left == before)
            break;
    }

    std::vector<unsigned char> terminated(data, data + size);
    terminated.push_back(0);
    CString decoded;
    decoded.assignUTF8(terminated.data());

    CBuffer<unsigned char, 48, CLumoMemAllocator> encoded;
    decoded.convertToUTF8(encoded);
    CString again;
    again.assignUTF8(encoded.getPtr());

    int k = 0;
    for (int i = 0; i < decoded.getLength(); ++i) {
        if (!isScalarValue(decoded[i]))
            continue;
        if (decoded[i] == 0)
            break;
        if (k >= again.getLength() || again[k] != decoded[i])
            __builtin_trap();
        ++k;
    }
    if (k != again.getLength())
        __builtin_trap();
    return 0;
}
