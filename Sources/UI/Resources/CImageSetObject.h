#pragma once
// The image-set object ("imageset") of the shared tree: loads its image set from the resource
// or file named by "file". Views reach the set through the object by path; inline images of
// text through findImage.
#include "CImageSet.h"
#include "CSetObject.h"

namespace lumo {

class CImageSetObject : public CSetObject<CImageSetObject, CImageSet> {
public:
    ~CImageSetObject() override;

    // Null until a set has loaded.
    CImageSet* getImageSet() const { return set.get(); }

    // The image at the start of the named range of the set object at setPath (from the shared
    // tree's root); with fallback, image 0 when that gives none. Null when there is no such
    // object, it has no set, or nothing is found.
    static CImage* findImage(const CString& setPath, const CString& imageName, bool fallback);
};

} // namespace lumo
