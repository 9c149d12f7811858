// Arbitrary bytes given to the preset manager as a preset file, a bank file, its shared-bank
// store ("alst") and its remembered selection ("dstr"): nothing crashes, a file that does not
// read (or names another registry) adds nothing, a store that does not read leaves the banks held
// before and is set aside, and any selection text leaves the selected rows inside the lists.
#include "CAppDataLocal.h"
#include "CConsole.h"
#include "CNotifyServer.h"
#include "CObjectKeeper.h"
#include "CStdEventBridge.h"
#include "MainLoop.h"
#include "ManualLoopClock.h"
#include "CPaletteObject.h"
#include "CResourceReader.h"
#include "CColor.h"
#include "CPresetManager.h"
#include "CTextView.h"
#include "CValueList.h"
#include "CViewCommand.h"
#include "CWindowSharedData.h"
#include "CWriteSeqBuffer.h"
#include "ErrorCodes.h"
#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace lumo;
using fuzz::check;

namespace {

constexpr const char* StoreKey = "fuzz-preset-manager-banks";

// A palette object the fuzz tree can make (the class has no creator of its own).
class FuzzPalette : public CPaletteObject {
public:
    static CObject* create() { return new FuzzPalette; }
};

// The manager with the lists and error commands the product's window gives it.
class FuzzManager : public CPresetManager {
public:
    static CObject* create() { return new FuzzManager; }

    long initChilds() override
    {
        for (const char* list : { "banks", "presets" }) {
            const std::string values = std::string(list) + "-values";
            if (const long error = make(this, "ui:value-list-manual", values.c_str(), {}))
                return error;
            const std::string source = "^" + values;
            if (const long error = make(this, CTextView::Tag, list,
                                        { { "text-source", source.c_str() }, { "text-source-single-value", "-1" },
                                          { "is-paragraph-selectable", "true" }, { "no-items-title", "<no items>" } }))
                return error;
        }
        return CPresetManager::initChilds();
    }

    static long make(CObject* parent, const char* tag, const char* name,
                     std::initializer_list<std::pair<const char*, const char*>> attrs)
    {
        CObject::CAttributeMap map;
        for (const auto& [key, value] : attrs)
            map[CString(key)] = CString(value);
        CObject* made = nullptr;
        return parent->createChild(made, CString(tag), CString(name), false, nullptr, &map);
    }
};

// A property of the run; the line of the one that broke is printed before the run ends.
void presetManagerCheck(int line, bool condition)
{
    if (!condition)
        std::fprintf(stderr, "fuzz_presetmanager: the check at line %d broke\n", line);
    check(condition);
}

// A set-up step that must succeed; its error is printed before the run ends.
void presetManagerMust(long error)
{
    if (error != 0)
        std::fputs(echoErrorChain(error).convertToASCII().getASCIIPtr(), stderr);
    check(error == 0);
}

class Environment {
public:
    Environment()
    {
        CConsole::setLogFileName("/dev/null");
        char scratch[] = "/tmp/lumo-fuzz-presetmanager-XXXXXX";
        check(mkdtemp(scratch) != nullptr);
        folder = scratch;
        setenv("LUMO_PREFS_USER", scratch, 1);
        setenv("LUMO_PREFS_LOCAL", scratch, 1);
        AppDataLocal.reset();
        CObject::registerHandlers(CObject::DefHandlers);
        CPresetManager::registerHandlers(managerHandlers);
        CTextView::registerHandlers(textHandlers);
        CValueList::registerHandlers(listHandlers);
        CView::registerHandlers(viewHandlers);
        creator(CPresetManager::Tag, &FuzzManager::create, &managerHandlers);
        creator(CTextView::Tag, &CTextView::create, &textHandlers);
        creator("ui:value-list-manual", &CValueList::create, &listHandlers);
        creator(CView::Tag, &CView::create, &viewHandlers);
        creator(CWindowSharedData::Tag, &CWindowSharedData::create, &CObject::DefHandlers);
        creator("core:object", &CObject::create, &CObject::DefHandlers);
        creator("fuzz:palette", &FuzzPalette::create, &CObject::DefHandlers);
        CStdEventBridge::registerHandlers(bridgeHandlers);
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
        presetManagerMust(root->createChild(ui, CString(CStdEventBridge::Tag), CString("ui"), false, nullptr, nullptr));
        CObject* shared = nullptr;
        presetManagerMust(ui->createChild(shared, CString(CWindowSharedData::Tag), CString("window-shared-data"), false,
                                          nullptr, nullptr));
        // The root view's palette: one grey ramp, "Default".
        CWriteSeqBuffer paletteOut(1024);
        check(paletteOut.writeInt32(1) == 0 && paletteOut.writeInt32(1) == 0 &&
              paletteOut.writeString(CString("Default")) == 0 && paletteOut.writeDouble(1.0) == 0);
        const std::vector<unsigned char> greys(CColor::TableBytes, 9);
        check(paletteOut.write(greys.data(), CColor::TableBytes) == 0 && paletteOut.writeInt32(0) == 0);
        paletteOut.moveToBuffer(paletteBytes);
        CResourceReader::addMemoryResource(CString("plt/fuzz"), paletteBytes.getPtr(), paletteBytes.getCapacity());
        CObject* palettes = nullptr;
        presetManagerMust(sharedTree->createChild(palettes, CString("core:object"), CString("pal"), false, nullptr, nullptr));
        CObject* palette = nullptr;
        presetManagerMust(palettes->addChild(palette, CString("fuzz:palette"), CString("fuzz"), false));
        CAttribute file;
        file = CString("plt/fuzz");
        presetManagerMust(static_cast<FuzzPalette*>(palette)->attrFile(file));
        CObject::CAttributeMap viewAttrs;
        viewAttrs[CString("palette")] = CString("fuzz");
        viewAttrs[CString("is-root-view")] = CString("true");
        viewAttrs[CString("width")] = CString("400");
        viewAttrs[CString("height")] = CString("300");
        presetManagerMust(ui->createChild(window, CString(CView::Tag), CString("main"), false, nullptr, &viewAttrs));
        storeBanks();
        CObject::CAttributeMap attrs;
        for (const auto& [key, value] : std::initializer_list<std::pair<const char*, const char*>>{
                 { "store-name", StoreKey }, { "bank-list-path", "banks" }, { "preset-list-path", "presets" },
                 { "preset-id-compat", "OTHER" } })
            attrs[CString(key)] = CString(value);
        presetManagerMust(window->createChild(manager, CString(CPresetManager::Tag), CString("pm"), false, nullptr, &attrs));
    }

    static void creator(const char* tag, CObject* (*create)(), CObjectHandlers* handlers)
    {
        CObject::Creators[CString(tag)] = CObject::CObjectCreator{ create, handlers };
    }

    // Two known banks; the manager follows no registry, so its id is empty and only presets
    // without one (or with the accepted foreign id) load.
    static void storeBanks()
    {
        CAudioPresetBank::CBankList banks;
        banks.add().setName(CString("Known"));
        banks[0].presets.add().name = CString(":Lead");
        banks.add().setName(CString("Second"));
        CWriteSeqBuffer out(256);
        check(CAudioPresetBank::exportList(out, banks) == 0);
        CAppData::CByteBuffer bytes;
        out.moveToBuffer(bytes);
        AppDataLocal.setData(CString(StoreKey), bytes, nullptr, CAudioPresetBank::ListTag);
    }

    std::string folder;
    ManualLoopClock clock;
    MainLoop loop{ &clock };
    CObjectHandlers managerHandlers, textHandlers, listHandlers, viewHandlers, bridgeHandlers;
    CObjectKeeper<CObject*> keeper;
    CAppData::CByteBuffer paletteBytes;
    CObject* window = nullptr;
    FuzzManager* manager = nullptr;
};

std::vector<std::string> shape(const CPresetManager& m)
{
    std::vector<std::string> out;
    const auto& banks = m.getSharedBanks();
    for (int k = 0; k < banks.getCount(); ++k) {
        std::string line = banks[k].name.convertToASCII().getASCIIPtr();
        for (int i = 0; i < banks[k].getItemCount(); ++i)
            line += std::string("|") + banks[k][i].name.convertToASCII().getASCIIPtr();
        out.push_back(line);
    }
    return out;
}

bool writeFile(const std::string& path, const uint8_t* data, size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool whole = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && whole;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Environment env;
    if (size > (1u << 16))
        return 0;
    FuzzManager& m = *env.manager;
    // The reloads the store's writes posted run first, as the editor's loop would run them.
    env.loop.pump();
    Environment::storeBanks();
    presetManagerCheck(__LINE__, m.loadSharedBanks(true) == 0);
    const std::vector<std::string> known = shape(m);

    // The bytes as a preset file and as a bank file, loaded with shared bank 0 selected.
    const std::string path = env.folder + "/input";
    presetManagerCheck(__LINE__, writeFile(path, data, size));
    CObject::CAttributeMap params;
    params[CString("path")] = CString((env.folder + "/").c_str());
    params[CString("filename")] = CString("input");
    m.getBankList()->getEditor()->selectParagraph(2);
    presetManagerCheck(__LINE__, m.runEvent(CString("perform-preset-load"), params) == 0);
    presetManagerCheck(__LINE__, m.runEvent(CString("perform-bank-load"), params) == 0);
    presetManagerCheck(__LINE__, m.getSharedBanks().getCount() <= 3);
    presetManagerCheck(__LINE__, m.getSharedBanks().getCount() == 2 || shape(m)[0] == known[0]);

    // The bytes as the shared-bank store: read whole, or the banks held stay.
    Environment::storeBanks();
    presetManagerCheck(__LINE__, m.loadSharedBanks(true) == 0);
    CAppData::CByteBuffer payload;
    payload.allocinit(static_cast<int>(size));
    for (size_t i = 0; i < size; ++i)
        payload.getPtr()[i] = data[i];
    AppDataLocal.setData(CString(StoreKey), payload, nullptr, CAudioPresetBank::ListTag);
    CAudioPresetBank::CBankList direct;
    CMemoryReader reader(payload.getPtr(), static_cast<int>(size));
    const bool reads = !isError(CAudioPresetBank::importList(reader, direct));
    const long loaded = m.loadSharedBanks(false);
    if (size == 0) {
        presetManagerCheck(__LINE__, loaded == 0 && shape(m) == known);
    } else if (!reads) {
        presetManagerCheck(__LINE__, loaded != 0);
        isError(loaded);
        presetManagerCheck(__LINE__, shape(m) == known);
    } else {
        presetManagerCheck(__LINE__, loaded == 0 && m.getSharedBanks().getCount() == direct.getCount());
    }

    // The bytes as the remembered selection text.
    CString text;
    for (size_t i = 0; i < size && i < 64; ++i)
        text += static_cast<char>(data[i] == 0 ? ' ' : data[i]);
    AppDataLocal.setString(CString(CPresetManager::SelectionKey), text, nullptr);
    presetManagerCheck(__LINE__, m.restoreSelectedBankAndPreset() == 0);
    const int bankRows = m.getBankList()->getItems().getCount();
    presetManagerCheck(__LINE__, m.getSelectedBankRow() >= -1 && m.getSelectedBankRow() < bankRows);
    presetManagerCheck(__LINE__, m.getPendingPresetRow() >= -1);
    return 0;
}
