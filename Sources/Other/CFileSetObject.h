#pragma once
// The file-set object ("fileset") of the shared tree: loads its file set from the resource or
// file named by "file". The cabinet convolver and the impulse selector find it by path and read
// its set. It lives beside CFileSet so that the audio layer reaches it without the UI.
#include "CFileSet.h"
#include "CSetObject.h"

namespace lumo {

class CFileSetObject : public CSetObject<CFileSetObject, CFileSet> {
public:
    ~CFileSetObject() override;

    // Null until a set has loaded.
    CFileSet* getFileSet() const { return set.get(); }
};

} // namespace lumo
