/*
 * Turns the impulse table into one byte stream. buildImpulseSet() calls encodeImpulse() for each
 * table position, collects the wave files in memory and passes them to encodeFileSet(), which
 * checks and serialises them. Errors are non-zero longs handed upwards, and the first one ends the
 * work.
 */
#include "ImpulseSet.h"

#include "CabinetTable.h"
#include "MonoWave.h"

#include "CString.h"
#include "CWriteSeqBuffer.h"
#include "ErrorCodes.h"

#include <climits>

LUMO_SOURCE_FILE("Tools/generators/impulses/ImpulseSet")

namespace lumo::impulses {

long encodeFileSet(const std::vector<FileSetEntry>& files, std::string& out)
{
    // Counts and sizes are written as int32, so larger ones are refused before the cast could
    // change them.
    if (files.size() > static_cast<size_t>(INT_MAX))
        return LUMO_ERROR(0, getFullName(), "@lumostr_ImpulseSet_encode_TooMany Too many files for one set.");
    CWriteSeqBuffer stream(32768);
    long error = stream.writeInt32(1);
    if (error == 0)
        error = stream.writeInt32(static_cast<int>(files.size()));
    for (size_t i = 0; i < files.size() && error == 0; ++i) {
        const FileSetEntry& file = files[i];
        // Equal ids fail too: 1, 2, 2 stops at the third file.
        if (i > 0 && file.id <= files[i - 1].id)
            return LUMO_ERROR(0, getFullName(), "@lumostr_ImpulseSet_encode_Order File id %1 does not ascend.",
                              CString::itos(file.id));
        if (file.bytes.size() > static_cast<size_t>(INT_MAX))
            return LUMO_ERROR(0, getFullName(), "@lumostr_ImpulseSet_encode_TooLarge File %1 is too large.",
                              CString::itos(file.id));
        CString name;
        name.assignUTF8(reinterpret_cast<const unsigned char*>(file.name.c_str()));
        error = stream.writeInt32(file.id);
        if (error == 0)
            error = stream.writeString(name);
        if (error == 0)
            error = stream.writeInt32(static_cast<int>(file.bytes.size()));
        if (error == 0)
            error = stream.write(file.bytes.data(), static_cast<int>(file.bytes.size()));
    }
    // Reached after any failed write, since each step runs only while error is 0; out is assigned
    // only past this point.
    if (error)
        return LUMO_ERROR_PASS(error, getFullName());
    CBuffer<unsigned char, 48> bytes;
    stream.moveToBuffer(bytes);
    out.assign(reinterpret_cast<const char*>(bytes.getPtr()), static_cast<size_t>(bytes.getCapacity()));
    return 0;
}

// The index is a position from 0, not an id: index 0 encodes the entry with id 1.
long encodeImpulse(int index, const std::string& scratchFolder, std::string& bytes)
{
    if (index < 0 || static_cast<size_t>(index) >= impulseTable().size())
        return LUMO_ERROR(0, getFullName(), "@lumostr_ImpulseSet_encodeImpulse_NoEntry No impulse at index %1.",
                          CString::itos(index));
    const ImpulseEntry& entry = impulseTable()[static_cast<size_t>(index)];
    if (const long error = generators::encodeMonoWave24(renderImpulse(entry), ImpulseRate, entry.id, scratchFolder, bytes))
        return LUMO_ERROR(error, getFullName(), "@lumostr_ImpulseSet_encodeImpulse_Failed Impulse '%1' failed.",
                          CString(entry.name));
    return 0;
}

// Holds all the waves at once; at 3 bytes a sample, 61 entries of at most 30208 frames come to
// about 5.5 MB.
long buildImpulseSet(const std::string& scratchFolder, std::string& out)
{
    std::vector<FileSetEntry> files;
    const auto& table = impulseTable();
    for (size_t i = 0; i < table.size(); ++i) {
        FileSetEntry file{ table[i].id, table[i].name, {} };
        if (const long error = encodeImpulse(static_cast<int>(i), scratchFolder, file.bytes))
            return LUMO_ERROR_PASS(error, getFullName());
        // Moved, so the wave's bytes are not copied again.
        files.push_back(std::move(file));
    }
    if (const long error = encodeFileSet(files, out))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

} // namespace lumo::impulses
