#pragma once
// What the view benchmarks share: the palette object a root view names ("pal.<name>" in the
// shared tree), holding an empty palette (its default ramp only).
#include "CObject.h"
#include "CPalette.h"
#include "CPaletteObject.h"
#include "CResourceReader.h"
#include "CWriteSeqBuffer.h"
#include "ErrorCodes.h"

namespace lumo::bench {

class CBenchPaletteObject : public CPaletteObject {
public:
    static CObject* create() { return new CBenchPaletteObject; }
};

inline void installPalette(CObject* shared, const char* name, CObjectHandlers& handlers)
{
    static CBuffer<unsigned char, 48> bytes;
    if (bytes.getCapacity() == 0) {
        CPalette empty;
        CWriteSeqBuffer out(1024);
        isError(empty.storeSetToStream(&out));
        out.moveToBuffer(bytes);
        CResourceReader::addMemoryResource(CString("bench/palette"), bytes.getPtr(),
                                           static_cast<int>(bytes.getCapacity()));
    }
    CObject::Creators[CString("bench:palette")] = CObject::CObjectCreator{&CBenchPaletteObject::create, &handlers};
    CObject* palettes = nullptr;
    CObject* palette = nullptr;
    if (isError(shared->addChild(palettes, CString("core:object"), CString("pal"), false)) ||
        isError(palettes->addChild(palette, CString("bench:palette"), CString(name), false)))
        return;
    CAttribute file;
    file = CString("bench/palette");
    isError(static_cast<CBenchPaletteObject*>(palette)->attrFile(file));
}

// The tree of a benchmark window: the shared tree with the palette "pal.bench", the window
// manager at "ui.window-shared-data" (visual scale 1) and a root view of the size naming that
// palette. The creators of "ui:view" and "ui:window-shared-data" must be registered.
class CBenchTree {
public:
    CBenchTree(int width, int height, CObjectHandlers& plainHandlers)
    {
        shared = new CObject;
        shared->initRoot(nullptr);
        CObject::SharedObject = shared;
        installPalette(shared, "bench", plainHandlers);
        tree = new CObject;
        tree->initRoot(nullptr);
        tree->setAttribute(CString("VisualScale"), 1.0, true);
        CObject* ui = nullptr;
        CObject* manager = nullptr;
        isError(tree->addChild(ui, CString("core:object"), CString("ui"), false));
        isError(ui->createChild(manager, CString("ui:window-shared-data"), CString("window-shared-data"), false,
                                nullptr, nullptr));
        CObject::CAttributeMap rootAttrs;
        rootAttrs[CString("is-root-view")] = CString("true");
        rootAttrs[CString("palette")] = CString("bench");
        rootAttrs[CString("width")] = width;
        rootAttrs[CString("height")] = height;
        isError(ui->createChild(root, CString("ui:view"), CString("root"), false, nullptr, &rootAttrs));
    }
    ~CBenchTree()
    {
        tree->release();
        CObject::SharedObject = nullptr;
    }
    CBenchTree(const CBenchTree&) = delete;
    CBenchTree& operator=(const CBenchTree&) = delete;

    CObject* root = nullptr;

private:
    CObject* shared = nullptr;
    CObject* tree = nullptr;
};

} // namespace lumo::bench
