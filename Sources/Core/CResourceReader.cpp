/*
 * Puts one positioned input stream in front of either embedded bytes or a file. open() looks the
 * name up in the shared list and creates the matching inner stream; the other operations are
 * forwarded to it, and their errors are passed on under this reader's own name.
 */
#include "CResourceReader.h"
#include "StaticInitOrder.h"

#include "CFileReader.h"
#include "CMemoryReaderStatic.h"
#include "ErrorCodes.h"

LUMO_SOURCE_FILE("Sources/Core/CResourceReader")

namespace lumo {

// The map must be constructed before start-up code registers resources in it, hence its explicit
// place in the initialisation order.
LUMO_STATIC_ORDER(LUMO_ORDER_RESOURCES) CMap<CString, CResourceReader::CResourceInfo> CResourceReader::MemoryResList;

void CResourceReader::addMemoryResource(const CString& resourceName, const void* data, int size)
{
    // The entry keeps the pointer it is given; the bytes themselves are not copied.
    CResourceInfo& info = MemoryResList[resourceName];
    info.data = static_cast<const unsigned char*>(data);
    info.size = size;
}

CResourceReader::~CResourceReader()
{
    delete inner;
}

long CResourceReader::open(const CString& resourceName)
{
    delete inner;
    inner = nullptr;
    memory = false;
    // The list is asked first, so an embedded resource hides a file of the same name.
    if (const auto* node = MemoryResList.findNode(resourceName)) {
        inner = new CMemoryReaderStatic(node->value.data, node->value.size);
        memory = true;
        return 0;
    }
    auto* file = new CFileReader;
    // Stored before the file is opened, so that a reader whose open fails is still owned and gets
    // deleted by the next open() or the destructor.
    inner = file;
    if (const long error = file->open(resourceName, false))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

const unsigned char* CResourceReader::getDataPtr() const
{
    return inner->getDataPtr();
}

long CResourceReader::skip(int count)
{
    if (const long error = inner->skip(count))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CResourceReader::read(void* data, int count)
{
    if (const long error = inner->read(data, count))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CResourceReader::readStreamed(void* data, int& count)
{
    if (const long error = inner->readStreamed(data, count))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CResourceReader::getPosition(long long& position)
{
    if (const long error = inner->getPosition(position))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CResourceReader::setPosition(long long position)
{
    if (const long error = inner->setPosition(position))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CResourceReader::getSize(long long& size)
{
    if (const long error = inner->getSize(size))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

} // namespace lumo
