#pragma once
// Image sets and palettes for the view tests, made in memory: layers compiled from boxes and
// stripes, sets and palettes stored to bytes and registered as resources, and the shared-tree
// objects ("shared::is.<name>", "pal.<name>") that views name.
#include "CImageSet.h"
#include "CImageSetObject.h"
#include "CResourceReader.h"
#include "CWriteSeqBuffer.h"
#include "ViewTestSupport.h"

#include <algorithm>
#include <list>
#include <string>
#include <utility>
#include <vector>

namespace lumo::viewtest {

using gfxtest::Bytes;

// A layer of w × h at scale 1 whose columns in marks (half-open ranges) are opaque white, and
// the rest clear; with rows, the marks are rows instead; no marks: opaque everywhere.
inline void addLayer(CImage& image, int slot, int w, int h, std::vector<std::pair<int, int>> marks = {},
                     bool rows = false)
{
    std::vector<unsigned char> pixels(static_cast<size_t>(w * h * 4), marks.empty() ? 255 : 0);
    for (const auto& [from, to] : marks)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if ((rows ? y : x) >= from && (rows ? y : x) < to)
                    std::fill_n(pixels.begin() + (y * w + x) * 4, 4, 255);
    ASSERT_EQ(image.addLayer().compile(slot, pixels.data(), w, h, 32, 0, 0, 0, 0, w, 1, 1.0, false, 0), 0);
}

// Sets the colour bytes of a rectangle, clipped to the raster, to one grey: what an opaque layer
// or a fill of a constant ramp paints.
inline void paint(CLinearBitmap& raster, int x, int y, int w, int h, unsigned char grey)
{
    const int x0 = std::max(x, 0), x1 = std::min(x + w, raster.getWidth());
    const int y0 = std::max(y, 0), y1 = std::min(y + h, raster.getHeight());
    if (x1 > x0 && y1 > y0)
        forPixels(raster, x0, y0, x1 - x0, y1 - y0, [grey](unsigned char* p) { p[0] = p[1] = p[2] = grey; });
}

inline Bytes storedBytes(CImageSet& set)
{
    CWriteSeqBuffer out(65536);
    EXPECT_EQ(set.storeSetToStream(&out), 0);
    CBuffer<unsigned char, 48> blob;
    out.moveToBuffer(blob);
    return Bytes(blob.getPtr(), blob.getPtr() + blob.getCapacity());
}

// A palette of constant ramps, with the stepped family "Stepped" of two members.
inline Bytes paletteBytes(const std::vector<std::pair<std::string, unsigned char>>& colours)
{
    gfxtest::Writer w;
    w.i32(1).i32(static_cast<int>(colours.size()));
    for (const auto& [name, grey] : colours)
        w.str(name).f64(1.0).raw(Bytes(CColor::TableBytes, grey));
    w.i32(1).str("Stepped").i32(2);
    return w.bytes;
}

// Installs image sets and palettes in the shared tree of a view test (whose creator table has
// "imageset"); the resources go with it.
class SharedGraphics {
public:
    explicit SharedGraphics(CObject* sharedRoot) : shared(sharedRoot) {}
    SharedGraphics(const SharedGraphics&) = delete;
    SharedGraphics& operator=(const SharedGraphics&) = delete;
    ~SharedGraphics()
    {
        for (const std::string& name : resources)
            CResourceReader::MemoryResList.erase(CString(name.c_str()));
    }

    void addImageSet(const char* name, CImageSet& set)
    {
        const std::string file = keep("views/is." + std::string(name), storedBytes(set));
        CObject* sets = shared->findObject(CString("is"));
        if (sets == nullptr) {
            ASSERT_EQ(shared->addChild(sets, CString("core:object"), CString("is"), false), 0);
        }
        CObject::CAttributeMap attrs;
        attrs[CString("file")] = CString(file.c_str());
        CObject* made = nullptr;
        ASSERT_EQ(sets->createChild(made, CString("imageset"), CString(name), false, nullptr, &attrs), 0);
    }

    void addPalette(const char* name, const Bytes& bytes)
    {
        const std::string file = keep("plt/" + std::string(name), bytes);
        CObject* theme = nullptr;
        ASSERT_EQ(shared->findObject(CString("pal"))->addChild(theme, CString("test:palette-object"), CString(name),
                                                              false), 0);
        CAttribute attr;
        attr = CString(file.c_str());
        ASSERT_EQ(dynamic_cast<CTestPaletteObject*>(theme)->attrFile(attr), 0);
    }

private:
    std::string keep(const std::string& name, Bytes bytes)
    {
        stored.push_back(std::move(bytes));
        resources.push_back(name);
        CResourceReader::addMemoryResource(CString(name.c_str()), stored.back().data(),
                                           static_cast<int>(stored.back().size()));
        return name;
    }

    CObject* shared;
    // Nodes keep their place: the resources point into them.
    std::list<Bytes> stored;
    std::vector<std::string> resources;
};

} // namespace lumo::viewtest
