// Arbitrary bytes given to the quick preset selector as its stored main list ("alst") through
// its reload, and as a preset file through "perform-load-preset": nothing crashes, a list that
// does not read keeps the names shown before and announces nothing, a list that reads shows its
// first bank's names, and a file that does not load returns its error.
#include "CAppDataLocal.h"
#include "CColor.h"
#include "CConsole.h"
#include "CNotifyServer.h"
#include "CObjectKeeper.h"
#include "CPaletteObject.h"
#include "CQuickPresetSelector.h"
#include "CResourceReader.h"
#include "CStdEventBridge.h"
#include "CWindowSharedData.h"
#include "CWriteSeqBuffer.h"
#include "ErrorCodes.h"
#include "FuzzSupport.h"
#include "MainLoop.h"
#include "ManualLoopClock.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace lumo;
using fuzz::check;

namespace {

constexpr const char* MainKey = "fuzz-quick-preset-main";
constexpr const char* UserKey = "fuzz-quick-preset-user";

class QuickPresetFuzzPalette : public CPaletteObject {
public:
    static CObject* create() { return new QuickPresetFuzzPalette; }
};

// The selector, counting the announcements of its lists.
class QuickPresetFuzzSelector : public CQuickPresetSelector {
public:
    static CObject* create() { return new QuickPresetFuzzSelector; }
    static void registerHandlers(CObjectHandlers& handlers)
    {
        CQuickPresetSelector::registerHandlers(handlers);
        handlers.regEvent(CString("fuzz-list-updated"), &countUpdate);
    }
    static long countUpdate(CObject* object)
    {
        ++static_cast<QuickPresetFuzzSelector*>(object)->updates;
        return 0;
    }
    int updates = 0;
};

void quickPresetCheck(int line, bool condition)
{
    if (!condition)
        std::fprintf(stderr, "fuzz_quickpreset: the check at line %d broke\n", line);
    check(condition);
}

void quickPresetMust(long error)
{
    if (error != 0)
        std::fputs(echoErrorChain(error).convertToASCII().getASCIIPtr(), stderr);
    check(error == 0);
}

void quickPresetStore(const char* key, std::initializer_list<const char*> names)
{
    CAudioPresetBank::CBankList banks;
    banks.add().setName(CString("Bank"));
    for (const char* name : names)
        banks[0].presets.add().name = CString(name);
    CWriteSeqBuffer out(256);
    check(CAudioPresetBank::exportList(out, banks) == 0);
    CAppData::CByteBuffer bytes;
    out.moveToBuffer(bytes);
    AppDataLocal.setData(CString(key), bytes, nullptr, CAudioPresetBank::ListTag);
}

class QuickPresetEnvironment {
public:
    QuickPresetEnvironment()
    {
        CConsole::setLogFileName("/dev/null");
        char scratch[] = "/tmp/lumo-fuzz-quickpreset-XXXXXX";
        check(mkdtemp(scratch) != nullptr);
        folder = scratch;
        setenv("LUMO_PREFS_USER", scratch, 1);
        setenv("LUMO_PREFS_LOCAL", scratch, 1);
        AppDataLocal.reset();
        CObject::registerHandlers(CObject::DefHandlers);
        QuickPresetFuzzSelector::registerHandlers(selectorHandlers);
        CView::registerHandlers(viewHandlers);
        creator(CQuickPresetSelector::Tag, &QuickPresetFuzzSelector::create, &selectorHandlers);
        creator(CView::Tag, &CView::create, &viewHandlers);
        creator(CWindowSharedData::Tag, &CWindowSharedData::create, &CObject::DefHandlers);
        creator("core:object", &CObject::create, &CObject::DefHandlers);
        creator("fuzz:palette", &QuickPresetFuzzPalette::create, &CObject::DefHandlers);
        CStdEventBridge::registerHandlers(bridgeHandlers);
        creator(CStdEventBridge::Tag, &CStdEventBridge::create, &bridgeHandlers);
        loop.bindToCurrentThread();
        loop.makeMain();
        auto* sharedTree = new CObject;
        sharedTree->initRoot(nullptr);
        CObject::SharedObject = sharedTree;
        CObject* root = new CObject;
        root->initRoot(CNotifyServer::createRegistered());
        keeper = root;
        CObject* ui = nullptr;
        quickPresetMust(root->createChild(ui, CString(CStdEventBridge::Tag), CString("ui"), false, nullptr, nullptr));
        CObject* shared = nullptr;
        quickPresetMust(ui->createChild(shared, CString(CWindowSharedData::Tag), CString("window-shared-data"), false,
                                        nullptr, nullptr));
        CWriteSeqBuffer paletteOut(1024);
        check(paletteOut.writeInt32(1) == 0 && paletteOut.writeInt32(1) == 0 &&
              paletteOut.writeString(CString("Default")) == 0 && paletteOut.writeDouble(1.0) == 0);
        const std::vector<unsigned char> greys(CColor::TableBytes, 9);
        check(paletteOut.write(greys.data(), CColor::TableBytes) == 0 && paletteOut.writeInt32(0) == 0);
        paletteOut.moveToBuffer(paletteBytes);
        CResourceReader::addMemoryResource(CString("plt/fuzz"), paletteBytes.getPtr(), paletteBytes.getCapacity());
        CObject* palettes = nullptr;
        quickPresetMust(sharedTree->createChild(palettes, CString("core:object"), CString("pal"), false, nullptr, nullptr));
        CObject* palette = nullptr;
        quickPresetMust(palettes->addChild(palette, CString("fuzz:palette"), CString("fuzz"), false));
        CAttribute file;
        file = CString("plt/fuzz");
        quickPresetMust(static_cast<QuickPresetFuzzPalette*>(palette)->attrFile(file));
        CObject::CAttributeMap viewAttrs;
        viewAttrs[CString("palette")] = CString("fuzz");
        viewAttrs[CString("is-root-view")] = CString("true");
        viewAttrs[CString("width")] = CString("400");
        viewAttrs[CString("height")] = CString("300");
        CObject* window = nullptr;
        quickPresetMust(ui->createChild(window, CString(CView::Tag), CString("main"), false, nullptr, &viewAttrs));
        quickPresetStore(MainKey, {"ID:Known", "Plain"});
        quickPresetStore(UserKey, {"ID:Mine"});
        CObject::CAttributeMap attrs;
        attrs[CString("store-name")] = CString(MainKey);
        attrs[CString("store-name-user")] = CString(UserKey);
        quickPresetMust(
            window->createChild(selector, CString(CQuickPresetSelector::Tag), CString("selector"), false, nullptr, &attrs));
        selector->listenObject(selector->getFullName(), CString("dynamic-list-updated"), CString("fuzz-list-updated"));
    }

    static void creator(const char* tag, CObject* (*create)(), CObjectHandlers* handlers)
    {
        CObject::Creators[CString(tag)] = CObject::CObjectCreator{create, handlers};
    }

    std::string folder;
    ManualLoopClock clock;
    MainLoop loop{&clock};
    CObjectHandlers selectorHandlers, viewHandlers, bridgeHandlers;
    CObjectKeeper<CObject*> keeper;
    CAppData::CByteBuffer paletteBytes;
    QuickPresetFuzzSelector* selector = nullptr;
};

std::vector<std::string> quickPresetItems(CQuickPresetSelector& s)
{
    CDynList::Strings items;
    s.getListItems(0, items, false);
    std::vector<std::string> out;
    for (int i = 0; i < items.getCount(); ++i)
        out.push_back(items[i].convertToASCII().getASCIIPtr());
    return out;
}

bool quickPresetWriteFile(const std::string& path, const uint8_t* data, size_t size)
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
    static QuickPresetEnvironment env;
    static fuzz::MemoryBound memory;
    memory.settle();
    if (size > (1u << 16))
        return 0;
    QuickPresetFuzzSelector& s = *env.selector;
    env.loop.pump();

    // The bytes as the stored main list, reloaded as another writer's change makes it.
    quickPresetStore(MainKey, {"ID:Known", "Plain"});
    quickPresetCheck(__LINE__, s.runEvent(CString("shared-banks-update")) == 0);
    const std::vector<std::string> known = quickPresetItems(s);
    quickPresetCheck(__LINE__, known.size() == 4 && known[0] == "Known" && known[1] == "Plain");
    CAppData::CByteBuffer payload;
    payload.allocinit(static_cast<int>(size));
    for (size_t i = 0; i < size; ++i)
        payload.getPtr()[i] = data[i];
    AppDataLocal.setData(CString(MainKey), payload, nullptr, CAudioPresetBank::ListTag);
    CAudioPresetBank::CBankList direct;
    CMemoryReader reader(payload.getPtr(), static_cast<int>(size));
    const bool reads = !isError(CAudioPresetBank::importList(reader, direct));
    const int updatesBefore = s.updates;
    quickPresetCheck(__LINE__, s.runEvent(CString("shared-banks-update")) == 0);
    if (size == 0 || !reads) {
        quickPresetCheck(__LINE__, quickPresetItems(s) == known);
        // Only the user list, which did not change, may announce itself.
        quickPresetCheck(__LINE__, s.updates - updatesBefore <= 1);
    } else {
        const int count = direct.getCount() > 0 ? direct[0].getItemCount() : 0;
        quickPresetCheck(__LINE__, s.getMainNames().getCount() == count);
    }
    CMap<CString, CString> attrs;
    const int items = static_cast<int>(quickPresetItems(s).size());
    for (int i = -1; i <= items && i < 70000; ++i)
        quickPresetCheck(__LINE__, s.getListItemAttrs(0, i, attrs) == 0);
    memory.check();

    // The bytes as a preset file: an error exactly when the file does not load.
    const std::string path = env.folder + "/input.ccf";
    quickPresetCheck(__LINE__, quickPresetWriteFile(path, data, size));
    CAudioPreset preset;
    const bool loads = !isError(preset.load(CString(path.c_str())));
    CObject::CAttributeMap params;
    params[CString("path")] = CString((env.folder + "/").c_str());
    params[CString("filename")] = CString("input.ccf");
    const long error = s.runEvent(CString("perform-load-preset"), params);
    quickPresetCheck(__LINE__, (error == 0) == loads);
    isError(error);
    quickPresetCheck(__LINE__, s.getPendingActionCount() == 0);
    memory.check();
    return 0;
}
