/*
 * Holds files by id, each with bytes of its own or bytes lying in the stream's memory, next to a
 * list of their names and ids. The map files is the data; fileList is derived from it by sort.
 * Loading ends with a sort, but setFile does not, so a caller adding files must call sort before
 * relying on the list. Lookup and storing use the map alone and are unaffected by an outdated
 * list.
 */
#include "CFileSet.h"

#include "CInputStream.h"
#include "COutputStream.h"
#include "DataSetStreams.h"
#include "ErrorCodes.h"

#include <algorithm>
#include <cstring>
#include <vector>

LUMO_SOURCE_FILE("Sources/Other/CFileSet")

namespace lumo {

namespace {

// Character codes, one by one, so that 8-bit and wide names mix; a prefix sorts first.
bool FileSortFnAscend(const CFileSet::CFileListItem& a, const CFileSet::CFileListItem& b)
{
    const int n = std::min(a.name.getLength(), b.name.getLength());
    for (int i = 0; i < n; ++i) {
        // Plain code order puts "Zoo" before "apple", since 90 < 97. For "ab" and "abc" the loop
        // finds no difference and the lengths decide, 2 < 3.
        const int ca = a.name[i];
        const int cb = b.name[i];
        if (ca != cb)
            return ca < cb;
    }
    return a.name.getLength() < b.name.getLength();
}

} // namespace

CFileSet::~CFileSet() = default;

int CFileSet::getDataSetId()
{
    return DataSetId;
}

void CFileSet::reset()
{
    files.clear();
    fileList.clear();
}

void CFileSet::sort()
{
    std::vector<CFileListItem> items;
    items.reserve(static_cast<size_t>(files.getCount()));
    for (auto it = files.begin(); it != files.end(); ++it)
        items.push_back(CFileListItem{it.value().name, it.key()});
    // Different ids may carry the same name; a stable sort leaves those in the order in which the
    // map yields them.
    std::stable_sort(items.begin(), items.end(), FileSortFnAscend);
    fileList.clear();
    for (const CFileListItem& item : items)
        fileList.add(item);
}

bool CFileSet::getFile(int id, const unsigned char*& bytes, int& byteCount) const
{
    const auto it = files.find(id);
    if (it == files.end()) {
        bytes = nullptr;
        byteCount = 0;
        return false;
    }
    // This hands out the stored bytes themselves, not a copy, so the pointer must not be used
    // after the file is replaced or the set is reset.
    bytes = it.value().getBytes();
    byteCount = it.value().byteCount;
    return true;
}

void CFileSet::setFile(int id, const CString& name, const unsigned char* bytes, int byteCount)
{
    CFile& file = files[id];
    file.name = name;
    // A replaced file may have been borrowed, and getBytes would go on returning the old bytes if
    // this pointer stayed.
    file.borrowedBytes = nullptr;
    file.ownBytes.allocinit(byteCount);
    if (byteCount > 0)
        std::memcpy(file.ownBytes.getPtr(), bytes, static_cast<size_t>(byteCount));
    file.byteCount = byteCount;
}

long CFileSet::loadSetFromStream(CInputStream* stream)
{
    reset();
    bool current = false;
    int count = 0;
    long error = datasetstreams::readVersion(*stream, current);
    if (error == 0 && !current) {
        sort();
        return 0;
    }
    if (error == 0)
        error = datasetstreams::readCount32(*stream, "File", MinFileStreamBytes, count);
    for (int i = 0; i < count && error == 0; ++i) {
        int id = 0;
        int byteCount = 0;
        CString name;
        if ((error = stream->readInt32(id)) != 0 || (error = stream->readString(name)) != 0)
            break;
        if ((error = stream->readInt32(byteCount)) != 0)
            break;
        // This has to precede the comparison with the remaining bytes, which a negative count
        // would pass.
        if (byteCount < 0) {
            error = LUMO_ERROR(0, getFullName(), "@lumostr_CFileSet_loadSetFromStream_BadByteCount File byte count %1 is negative.",
                               CString::itos(byteCount));
            break;
        }
        // For a repeated id this is the earlier file's entry, so its contents are cleared first. A
        // leftover borrowed pointer would win over bytes newly read into ownBytes.
        CFile& file = files[id];
        file.name = name;
        file.borrowedBytes = nullptr;
        file.ownBytes.freeData();
        file.byteCount = 0;
        // Borrowed only where the stream vouches for every byte of the file.
        const unsigned char* inPlace =
            datasetstreams::remainingBytes(*stream) >= byteCount ? stream->getDataPtr() : nullptr;
        if (inPlace != nullptr) {
            if ((error = stream->skip(byteCount)) == 0)
                file.borrowedBytes = inPlace;
        } else
            error = datasetstreams::readBytes(*stream, byteCount, file.ownBytes);
        // The count is set last, so the entry claims bytes only once they are there.
        if (error == 0)
            file.byteCount = byteCount;
    }
    if (error != 0) {
        // Nothing of a damaged set is kept: a consumer never sees a file cut short.
        reset();
        return LUMO_ERROR_PASS(error, getFullName());
    }
    sort();
    return 0;
}

long CFileSet::storeSetToStream(COutputStream* stream)
{
    long error = stream->writeInt32(1);
    if (error == 0)
        error = stream->writeInt32(files.getCount());
    for (auto it = files.begin(); it != files.end() && error == 0; ++it) {
        const CFile& file = it.value();
        error = stream->writeInt32(it.key());
        if (error == 0)
            error = stream->writeString(file.name);
        if (error == 0)
            error = stream->writeInt32(file.byteCount);
        // An empty file may have no byte pointer at all, so nothing is written after its count of
        // 0.
        if (error == 0 && file.byteCount > 0)
            error = stream->write(file.getBytes(), file.byteCount);
    }
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

} // namespace lumo
