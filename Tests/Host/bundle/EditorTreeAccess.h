#pragma once
// What the probe entry points of the test bundles share: the editor tree behind a host's editor
// object, and a text copied out for the caller. Inside a bundle only.
#include "CAudioWrapperAAXEditor.h"
#include "CObject.h"

#include <cstdio>

namespace lumo::bundleprobe {

inline CObject* editorRoot(HostEffectGUI* editor)
{
    auto* object = dynamic_cast<CAudioWrapperAAXEditor*>(editor);
    return object != nullptr ? object->getEditorRoot() : nullptr;
}

// The object at `path` (a path from the editor's root), or null.
inline CObject* editorObject(HostEffectGUI* editor, const char* path)
{
    CObject* root = editorRoot(editor);
    return root != nullptr && path != nullptr ? root->findObject(CString(path)) : nullptr;
}

inline void copyText(char* out, size_t size, const CString& text)
{
    CBuffer<unsigned char, 48, CLumoMemAllocator> bytes;
    text.convertToUTF8(bytes);
    std::snprintf(out, size, "%s", reinterpret_cast<const char*>(bytes.getPtr()));
}

} // namespace lumo::bundleprobe
