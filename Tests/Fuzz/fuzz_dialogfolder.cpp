// Reads a remembered file-dialog folder from an application-data block of any content, as a
// request does before its panel opens. A damaged block is refused and leaves the request's
// folder as it was; a block that reads is a folder that, written back and read again, is the
// same text, stored in the same bytes as the block's own (up to a zero byte, which ends a name).
#include "CFileDialog.h"
#include "ErrorCodes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

using namespace lumo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    CAppData::CByteBuffer block;
    if (size > 0) {
        block.allocinit(static_cast<int>(size));
        std::memcpy(block.getPtr(), data, size);
    }
    CString folder(".");
    // A refusal's chain is released here, as a caller that handles it would.
    if (isError(CFileDialog::readRememberedFolder(block, folder))) {
        if (folder != ".")
            __builtin_trap();
        return 0;
    }
    if (size == 0) {
        if (folder != ".")
            __builtin_trap();
        return 0;
    }
    CAppData::CByteBuffer written;
    if (!CFileDialog::writeRememberedFolder(folder, written))
        __builtin_trap();
    CString again("<unread>");
    if (isError(CFileDialog::readRememberedFolder(written, again)))
        __builtin_trap();
    if (again != folder)
        __builtin_trap();
    int n = 0;
    std::memcpy(&n, data, 4);
    const size_t kept = strnlen(reinterpret_cast<const char*>(data) + 4, static_cast<size_t>(n));
    if (static_cast<size_t>(written.getCapacity()) != 4 + kept ||
        std::memcmp(written.getPtr() + 4, data + 4, kept) != 0)
        __builtin_trap();
    return 0;
}
