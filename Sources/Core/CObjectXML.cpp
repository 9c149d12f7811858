// Loading a compiled description into an object tree (the layout: CompiledDescription.h).
#include "CBuffer.h"
#include "CConsole.h"
#include "CObject.h"
#include "CObjectTemplateData.h"
#include "CResourceReader.h"
#include "CSystem.h"
#include "CompiledDescription.h"

LUMO_SOURCE_FILE("Sources/Core/CObject")

namespace lumo {

namespace {

// The records of a description, after its pool: in the embedded resource itself, or copied
// from a file into the buffer.
class CDescriptionNodes {
public:
    const unsigned char* data = nullptr;
    int size = 0;
    int offset = 0; // from the start of the description
    bool inPlace = false;
    CBuffer<unsigned char, 48, CLumoMemAllocator> copy;
};

// Opens the name, fills the pool and finds the records; the reader is closed on return.
long readDescription(const CString& name, CObject::CStringMap& pool, CDescriptionNodes& nodes, const CString& fullName)
{
    CResourceReader reader;
    if (long error = reader.open(name))
        return LUMO_ERROR_PASS(error, fullName);

    // Embedded resources stay for the life of the program: the pool borrows their block and
    // template bodies are read where they lie.
    if (const unsigned char* data = reader.getDataPtr()) {
        int size = 0;
        if (long error = reader.getSizeInt32(size))
            return LUMO_ERROR_PASS(error, fullName);
        int offset = 0;
        if (long error = borrowDescriptionPool(pool, data, size, offset))
            return LUMO_ERROR_PASS(error, fullName);
        nodes.data = data + offset;
        nodes.size = size - offset;
        nodes.offset = offset;
        nodes.inPlace = true;
        return 0;
    }

    if (long error = pool.readData(reader))
        return LUMO_ERROR_PASS(error, fullName);
    int position = 0;
    int size = 0;
    if (long error = reader.getPositionInt32(position))
        return LUMO_ERROR_PASS(error, fullName);
    if (long error = reader.getSizeInt32(size))
        return LUMO_ERROR_PASS(error, fullName);
    const int remaining = size > position ? size - position : 0;
    nodes.copy.allocinit(remaining);
    if (long error = reader.read(nodes.copy.getPtr(), remaining))
        return LUMO_ERROR_PASS(error, fullName);
    nodes.data = nodes.copy.getPtr();
    nodes.size = remaining;
    nodes.offset = position;
    nodes.inPlace = false;
    return 0;
}

} // namespace

long CObject::loadXMLData(const CString& name, bool runInit)
{
    const TClock start = CSystem::getClock();

    // The loader's reference; every template record made from the description adds one.
    CPtrKeeperRef<CStringMap*> pool(new CStringMap);
    CDescriptionNodes nodes;
    if (long error = readDescription(name, *pool, nodes, getFullName()))
        return LUMO_ERROR_PASS(error, getFullName());
    if (long error = checkDescriptionNodes(nodes.data, nodes.size, *pool, nodes.offset))
        return LUMO_ERROR_PASS(error, getFullName());

    const unsigned char* cursor = nodes.data;
    if (long error = loadXMLDataInner(cursor, pool, nodes.inPlace, runInit, true, false, false))
        return LUMO_ERROR_PASS(error, getFullName());

    CBuffer<unsigned char, 48, CLumoMemAllocator> utf8Name;
    name.convertToUTF8(utf8Name);
    CConsole::log(getFullName(), "loadXMLData \"%s\" init time: %.4f s @ %.4f s",
                  reinterpret_cast<const char*>(utf8Name.getPtr()), CSystem::getClockDiffSec(start),
                  CSystem::getClockDiffSec(CSystem::AppInitClock));
    return 0;
}

} // namespace lumo
