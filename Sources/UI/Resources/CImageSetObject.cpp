/*
 * Looks up one image by set path and range name in the shared tree.
 */
#include "CImageSetObject.h"

namespace lumo {

CImageSetObject::~CImageSetObject() = default;

CImage* CImageSetObject::findImage(const CString& setPath, const CString& imageName, bool fallback)
{
    const CObject* root = CObject::SharedObject.get();
    // The cast turns an object of another type into null, so it counts as no set at all.
    const auto* object = root != nullptr ? dynamic_cast<const CImageSetObject*>(root->findObjectInternal(setPath)) : nullptr;
    if (object == nullptr || object->set.isEmpty())
        return nullptr;
    const CImageSet& images = *object->set;
    CImage* image = images.getImage(images.getRangeStartIndex(imageName));
    if (image != nullptr || !fallback)
        return image;
    // Reached only when the named range gave no image.
    return images.getImage(0);
}

} // namespace lumo
