#pragma once
// What the fuzz targets of the editor's preset views share: a scratch preferences folder, the
// UI thread's loop on a manual clock, a shared tree holding one grey palette, and a root view
// under the editor's event bridge and window data, as the product's window gives them. A target
// registers the creators of its own view and makes it under `window`.
#include "CAppDataLocal.h"
#include "CColor.h"
#include "CConsole.h"
#include "CNotifyServer.h"
#include "CObjectKeeper.h"
#include "CPaletteObject.h"
#include "CResourceReader.h"
#include "CStdEventBridge.h"
#include "CView.h"
#include "CWindowSharedData.h"
#include "CWriteSeqBuffer.h"
#include "ErrorCodes.h"
#include "FuzzSupport.h"
#include "MainLoop.h"
#include "ManualLoopClock.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace lumo::fuzz {

// A set-up step that must succeed; its error is printed before the run ends.
inline void must(long error)
{
    if (error != 0)
        std::fputs(echoErrorChain(error).convertToASCII().getASCIIPtr(), stderr);
    check(error == 0);
}

// The input as a whole file at path; false when it could not be written whole.
inline bool writeFile(const std::string& path, const uint8_t* data, size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool whole = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && whole;
}

class EditorWindow {
public:
    // A palette object the fuzz tree can make (the class has no creator of its own).
    class Palette : public CPaletteObject {
    public:
        static CObject* create() { return new Palette; }
    };

    // folderPrefix names the scratch folder under /tmp, e.g. "lumo-fuzz-quickpreset".
    explicit EditorWindow(const char* folderPrefix)
    {
        CConsole::setLogFileName("/dev/null");
        std::string pattern = std::string("/tmp/") + folderPrefix + "-XXXXXX";
        std::vector<char> scratch(pattern.begin(), pattern.end());
        scratch.push_back('\0');
        check(mkdtemp(scratch.data()) != nullptr);
        folder = scratch.data();
        // Nothing the fuzzed code stores may reach the user's real preferences.
        setenv("LUMO_PREFS_USER", folder.c_str(), 1);
        setenv("LUMO_PREFS_LOCAL", folder.c_str(), 1);
        AppDataLocal.reset();
        CObject::registerHandlers(CObject::DefHandlers);
        CView::registerHandlers(viewHandlers);
        CStdEventBridge::registerHandlers(bridgeHandlers);
        creator(CView::Tag, &CView::create, &viewHandlers);
        creator(CWindowSharedData::Tag, &CWindowSharedData::create, &CObject::DefHandlers);
        creator("core:object", &CObject::create, &CObject::DefHandlers);
        creator("fuzz:palette", &Palette::create, &CObject::DefHandlers);
        creator(CStdEventBridge::Tag, &CStdEventBridge::create, &bridgeHandlers);
        // The editor's events travel through its event bridge on the UI thread's loop.
        loop.bindToCurrentThread();
        loop.makeMain();
        // With a shared tree in place, initialised objects keep taking children.
        auto* sharedTree = new CObject;
        sharedTree->initRoot(nullptr);
        CObject::SharedObject = sharedTree;
        CObject* root = new CObject;
        root->initRoot(CNotifyServer::createRegistered());
        keeper = root;
        CObject* ui = nullptr;
        must(root->createChild(ui, CString(CStdEventBridge::Tag), CString("ui"), false, nullptr, nullptr));
        CObject* shared = nullptr;
        must(ui->createChild(shared, CString(CWindowSharedData::Tag), CString("window-shared-data"), false, nullptr,
                             nullptr));
        addPalette(sharedTree);
        CObject::CAttributeMap viewAttrs;
        viewAttrs[CString("palette")] = CString("fuzz");
        viewAttrs[CString("is-root-view")] = CString("true");
        viewAttrs[CString("width")] = CString("400");
        viewAttrs[CString("height")] = CString("300");
        must(ui->createChild(window, CString(CView::Tag), CString("main"), false, nullptr, &viewAttrs));
    }

    EditorWindow(const EditorWindow&) = delete;
    EditorWindow& operator=(const EditorWindow&) = delete;

    // Removes the copies that damaged stores were set aside as. A run sets one aside per damaged
    // input, and once every numbered name is taken the store is rightly held back from writing,
    // which would break the next run's known store.
    void removeSetAsideCopies() const { fuzz::removeSetAsideCopies(folder); }

    static void creator(const char* tag, CObject* (*create)(), CObjectHandlers* handlers)
    {
        CObject::Creators[CString(tag)] = CObject::CObjectCreator{ create, handlers };
    }

    std::string folder;
    ManualLoopClock clock;
    MainLoop loop{ &clock };
    CObjectHandlers viewHandlers, bridgeHandlers;
    CObjectKeeper<CObject*> keeper;
    CAppData::CByteBuffer paletteBytes;
    CObject* window = nullptr;

private:
    // The root view's palette: one grey ramp, "Default", read from a memory resource that
    // lives as long as the window.
    void addPalette(CObject* sharedTree)
    {
        CWriteSeqBuffer paletteOut(1024);
        check(paletteOut.writeInt32(1) == 0 && paletteOut.writeInt32(1) == 0 &&
              paletteOut.writeString(CString("Default")) == 0 && paletteOut.writeDouble(1.0) == 0);
        const std::vector<unsigned char> greys(CColor::TableBytes, 9);
        check(paletteOut.write(greys.data(), CColor::TableBytes) == 0 && paletteOut.writeInt32(0) == 0);
        paletteOut.moveToBuffer(paletteBytes);
        CResourceReader::addMemoryResource(CString("plt/fuzz"), paletteBytes.getPtr(), paletteBytes.getCapacity());
        CObject* palettes = nullptr;
        must(sharedTree->createChild(palettes, CString("core:object"), CString("pal"), false, nullptr, nullptr));
        CObject* palette = nullptr;
        must(palettes->addChild(palette, CString("fuzz:palette"), CString("fuzz"), false));
        CAttribute file;
        file = CString("plt/fuzz");
        must(static_cast<Palette*>(palette)->attrFile(file));
    }
};

} // namespace lumo::fuzz
