#pragma once
// Base of every object stored as one whole data set in an embedded resource, a file or a blob.
// A derived class gives its kind code and its stream form, which begins with its own version
// number and is the whole content: nothing is added around it.
#include "CBuffer.h"
#include "CString.h"

namespace lumo {

class CFileReplacer;
class CInputStream;
class COutputStream;

class CDataSet : public CCheckedObject {
public:
    virtual ~CDataSet() = default;

    // The four-character code of the kind of data set.
    virtual int getDataSetId() = 0;
    virtual long loadSetFromStream(CInputStream* stream) = 0;
    virtual long storeSetToStream(COutputStream* stream) = 0;

    // The embedded resource of that name, or else the file of that path.
    long loadSet(const CString& name);
    long loadSet(const CBuffer<unsigned char, 48>& buffer);
    // The file is replaced only once the new content is complete (see CFileReplacer), so a
    // failed store leaves the old file as it was.
    long storeSet(const CString& name);
    long storeSet(const CString& name, CFileReplacer& replacer);
    // The buffer receives the bytes only when the store succeeds.
    long storeSet(CBuffer<unsigned char, 48>& buffer);
};

} // namespace lumo
