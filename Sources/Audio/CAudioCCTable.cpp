/*
 * Keeps a fixed array of parameter pointers and refills it as a whole. initChilds attaches the
 * listener and calls loadTable, which fetches the stored block and hands its bytes to
 * loadTableFrom, where they are parsed. tableSync is held for the whole refill and for each
 * lookup, so getEntry does not see a half-filled table.
 */
#include "CAudioCCTable.h"

#include "CAppDataLocal.h"
#include "CAudioParam.h"
#include "CConsole.h"
#include "CMemoryReader.h"
#include "CSyncKeeper.h"
#include "ErrorCodes.h"

LUMO_SOURCE_FILE("Sources/Audio/CAudioCCTable")

namespace lumo {

namespace {
constexpr int CCMapTag = makeTag("adat");
// An entry is at least its controller number and the byte count of its path.
constexpr int MinEntryBytes = 8;
} // namespace

CObject* CAudioCCTable::create()
{
    return new CAudioCCTable;
}

CAudioCCTable::CAudioCCTable() : key(CCItemName) { }

CAudioCCTable::~CAudioCCTable()
{
    listener.setUpdateNotifier(nullptr, nullptr);
}

long CAudioCCTable::initChilds()
{
    if (long error = CObject::initChilds())
        return LUMO_ERROR_PASS(error, getFullName());
    listener.setUpdateNotifier(&AppDataLocal, &key);
    // A failed read is logged but not returned, so a damaged value does not fail the object's
    // initialisation.
    const long error = loadTable();
    if (error != 0)
        echoErrorChain(error);
    return 0;
}

void CAudioCCTable::releaseListeners()
{
    listener.setUpdateNotifier(nullptr, nullptr);
    CObject::releaseListeners();
}

// Null means either a number outside the table or a controller without a parameter. The lock
// covers only the array read, not later use of the pointer.
CAudioParam* CAudioCCTable::getEntry(int controller)
{
    CSyncKeeper keeper(tableSync);
    return controller >= 0 && controller < ControllerCount ? entries[controller] : nullptr;
}

long CAudioCCTable::loadTable()
{
    CAppData::CByteBuffer block;
    AppDataLocal.getData(key, block, CCMapTag, false);
    const int size = block.getCapacity();
    return loadTableFrom(block.getPtr(), block.getPtr() != nullptr ? size : 0);
}

long CAudioCCTable::loadTableFrom(const void* data, int size)
{
    CSyncKeeper keeper(tableSync);
    // Clearing comes before the check for data, so an empty or absent block leaves an empty table
    // and counts as success.
    for (CAudioParam*& entry : entries)
        entry = nullptr;
    skipped = 0;
    if (data == nullptr || size <= 0)
        return 0;

    CMemoryReader reader(data, size);
    int count = 0;
    if (long error = reader.readInt32(count))
        return LUMO_ERROR_PASS(error, getFullName());
    // Bounds the count by what the bytes after the 4-byte count could hold: 28 bytes leave 24, so
    // at most 3 entries.
    if (count < 0 || count > (size - 4) / MinEntryBytes)
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CAudioCCTable_loadTable_InvalidCount Invalid controller entry count %1.", CString::itos(count));
    for (int i = 0; i < count; ++i) {
        int controller = 0;
        CString path;
        // A read error ends the loop, and entries stored before it stay in the table.
        if (long error = reader.readInt32(controller))
            return LUMO_ERROR_PASS(error, getFullName());
        if (long error = reader.readString(path))
            return LUMO_ERROR_PASS(error, getFullName());
        if (controller < 0 || controller >= ControllerCount) {
            ++skipped;
            CConsole::log(getFullName(), "Controller number %d outside 0 to 127 skipped", controller);
            continue;
        }
        // Engine parameters are not objects of the tree, so no path names one.
        entries[controller] = dynamic_cast<CAudioParam*>(findObject(path));
    }
    return 0;
}

} // namespace lumo
