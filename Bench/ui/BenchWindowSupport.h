#pragma once
// What the view benchmarks share: the palette object a root view names ("pal.<name>" in the
// shared tree), holding an empty palette (its default ramp only).
#include "CIntervalTimer.h"
#include "CObject.h"
#include "CStdEventBridge.h"
#include "CTimer.h"
#include "CUpdateTimer.h"
#include "CUpdateTimerGroup.h"
#include "CView.h"
#include "CWindowRenderer.h"
#include "CWindowSharedData.h"
#include "CPalette.h"
#include "CPaletteObject.h"
#include "CResourceReader.h"
#include "CSector.h"
#include "CSectorMap.h"
#include "CWriteSeqBuffer.h"
#include "ErrorCodes.h"

#include <memory>
#include <vector>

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
// manager at "ui.window-shared-data" (visual scale 1 unless given) and a root view of the size
// naming that palette. The creators of "ui:view" and "ui:window-shared-data" must be registered.
class CBenchTree {
public:
    CBenchTree(int width, int height, CObjectHandlers& plainHandlers, double visualScale = 1.0)
    {
        shared = new CObject;
        shared->initRoot(nullptr);
        CObject::SharedObject = shared;
        installPalette(shared, "bench", plainHandlers);
        tree = new CObject;
        tree->initRoot(nullptr);
        tree->setAttribute(CString("VisualScale"), visualScale, true);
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

// The classes a window of the editor is made of, registered with handler tables of their own:
// views, the window renderer, the event bridge, the window manager, timers of every kind and
// plain objects. The tables must outlive the registration.
class CWindowClasses {
public:
    CWindowClasses()
    {
        CObject::registerHandlers(CObject::DefHandlers);
        add(CView::Tag, &CView::create, &CView::registerHandlers, viewHandlers);
        add(CWindowRenderer::Tag, &CWindowRenderer::create, &CWindowRenderer::registerHandlers, rendererHandlers);
        add(CStdEventBridge::Tag, &CStdEventBridge::create, &CStdEventBridge::registerHandlers, bridgeHandlers);
        add(CWindowSharedData::Tag, &CWindowSharedData::create, &CObject::registerHandlers, plainHandlers);
        add("core:timer", &CTimer::create, &CTimer::registerHandlers, timerHandlers);
        add(CUpdateTimer::Tag, &CUpdateTimer::create, &CUpdateTimer::registerHandlers, updateHandlers);
        add(CUpdateTimerGroup::Tag, &CUpdateTimerGroup::create, &CUpdateTimerGroup::registerHandlers, groupHandlers);
        add(CIntervalTimer::Tag, &CIntervalTimer::create, &CIntervalTimer::registerHandlers, intervalHandlers);
        add("core:object", &CObject::create, &CObject::registerHandlers, plainHandlers);
    }
    CWindowClasses(const CWindowClasses&) = delete;
    CWindowClasses& operator=(const CWindowClasses&) = delete;

    // Registers one more class; fill runs on table every time.
    static void add(const char* tag, CObject* (*create)(), void (*fill)(CObjectHandlers&), CObjectHandlers& table)
    {
        fill(table);
        CObject::Creators[CString(tag)] = CObject::CObjectCreator{create, &table};
    }

    CObjectHandlers viewHandlers, rendererHandlers, bridgeHandlers, plainHandlers, timerHandlers, updateHandlers,
        groupHandlers, intervalHandlers;
};

// A root view's window cut into 128 × 128 sectors, each with the views filed in it in z-order,
// drawn as the renderer draws a full frame on one thread: every view of each sector, each view
// prepared once per frame. The root's views must be laid out first.
class CBenchFrame {
public:
    CBenchFrame(CView* root, int width, int height)
    {
        isError(root->getSectorMap()->resize(root, width, height));
        for (int row = 0; row < root->getSectorMap()->getRowCount(); ++row)
            for (int column = 0; column < root->getSectorMap()->getColumnCount(); ++column) {
                CSector* sector = nullptr;
                isError(CSector::create(sector));
                sector->getIndex() = CPointInt{column, row};
                sector->getArea() = CRectangleInt{column * 128, row * 128, 128, 128};
                sector->getLocalDirtyArea() = CRectangleInt{0, 0, 128, 128};
                sectors.emplace_back(sector);
                CSector* filed = root->getSectorMap()->getSector(CPointInt{column, row});
                std::vector<CView*> list;
                for (auto level = filed->getViewsByZ().begin(); level != filed->getViewsByZ().end(); ++level)
                    for (CViewInterface* entry : level.value())
                        list.push_back(dynamic_cast<CView*>(entry->getViewObject()));
                drawLists.push_back(list);
            }
    }

    void draw()
    {
        ++frame;
        for (size_t s = 0; s < sectors.size(); ++s) {
            CSector& sector = *sectors[s];
            sector.setTargetRaster(&sector.getDrawingRaster());
            for (CView* view : drawLists[s])
                if (view->getIsPrepareDraw(frame))
                    view->drawAll(sector);
        }
    }

    const CLinearBitmap& raster(int s) const { return sectors[static_cast<size_t>(s)]->getDrawingRaster(); }

private:
    std::vector<std::unique_ptr<CSector>> sectors;
    std::vector<std::vector<CView*>> drawLists;
    int frame = 0;
};

} // namespace lumo::bench
