#pragma once
// Named binary files addressed by an int32 id; the product carries its cabinet impulses in one.
// Data-set id "fils".
//
// Stream form: int32 version (1; any other loads an empty set with success); int32 file count;
// per file: int32 id, string name, int32 byte count, the bytes. Written in ascending id. A
// repeated id replaces the earlier file. Loaded from memory that stays (an embedded resource),
// the bytes are borrowed rather than copied.
//
// Every count and length is checked against what remains before anything is allocated; a
// damaged stream fails the load and leaves the set empty.
#include "CBuffer.h"
#include "CDataSet.h"
#include "CStructArray.h"
#include "CMap.h"
#include "CString.h"

namespace lumo {

class CFileSet : public CDataSet {
public:
    static constexpr int DataSetId = 0x736C6966;
    // Fewest stream bytes one file takes: id, name length, byte count.
    static constexpr int MinFileStreamBytes = 12;

    class CFile {
    public:
        CString name;
        CBuffer<unsigned char, 48> ownBytes;
        const unsigned char* borrowedBytes = nullptr;
        int byteCount = 0;

        const unsigned char* getBytes() const { return borrowedBytes != nullptr ? borrowedBytes : ownBytes.getPtr(); }
    };

    class CFileListItem {
    public:
        CString name;
        int id = 0;
    };

    CFileSet() = default;
    ~CFileSet() override;
    CFileSet(const CFileSet&) = delete;
    CFileSet& operator=(const CFileSet&) = delete;

    int getDataSetId() override;
    long loadSetFromStream(CInputStream* stream) override;
    long storeSetToStream(COutputStream* stream) override;

    // Deletes every file and empties the list.
    void reset();
    // Rebuilds fileList from files, in name order (character codes; a prefix sorts first).
    void sort();

    // The file's bytes and byte count; false (no bytes, count 0) for an absent id.
    bool getFile(int id, const unsigned char*& bytes, int& byteCount) const;
    // Adds or replaces a file with a copy of the bytes; the list is not re-sorted.
    void setFile(int id, const CString& name, const unsigned char* bytes, int byteCount);

    CMap<int, CFile> files;
    CStructArray<CFileListItem, 32> fileList;
};

} // namespace lumo
