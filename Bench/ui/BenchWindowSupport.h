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

} // namespace lumo::bench
