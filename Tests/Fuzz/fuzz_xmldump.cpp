// Feeds arbitrary bytes to the dumper's reader. Whatever it accepts must survive writing and
// reading back unchanged, and, when printable, printing and parsing back unchanged (a template
// as the root prints but is refused by the compiler).
#include "DescriptionReader.h"
#include "DescriptionWriter.h"
#include "SourceParser.h"
#include "SourcePrinter.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using namespace lumo::xmlc;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Record root;
    std::string error;
    if (!readDescription(data, size, root, error)) {
        if (error.empty())
            __builtin_trap();
        return 0;
    }

    std::vector<unsigned char> bytes;
    if (!writeDescription(root, bytes, error))
        __builtin_trap();
    Record again;
    if (!readDescription(bytes.data(), bytes.size(), again, error) || !(again == root))
        __builtin_trap();

    std::string xml;
    if (printDescriptionSource(root, xml, error)) {
        Record parsed;
        const bool compiled = parseDescriptionSource(xml, "dump", parsed, error);
        // A template as the root is printed for reading but is no source the compiler takes.
        if (root.node.isTemplate()) {
            if (compiled || error.empty())
                __builtin_trap();
        } else if (!compiled || !(parsed == root))
            __builtin_trap();
    }
    return 0;
}
