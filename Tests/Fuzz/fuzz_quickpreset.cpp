// Arbitrary bytes given to the quick preset selector as its stored main list ("alst") through
// its reload, and as a preset file through "perform-load-preset": nothing crashes; a list that
// does not read keeps the names shown before and announces nothing (neither list changed); a
// list that reads shows its first bank's names and announces itself exactly when they changed;
// a file that does not load returns its error and asks the engine for nothing, one that loads
// asks it once to activate the preset.
#include "CAppDataLocal.h"
#include "CAudioInterfaceClient.h"
#include "CMemoryReader.h"
#include "CParamInterface.h"
#include "CQuickPresetSelector.h"
#include "CWriteSeqBuffer.h"
#include "ErrorCodes.h"
#include "FuzzEditorWindow.h"

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

using namespace lumo;
using fuzz::check;

namespace {

constexpr const char* MainKey = "fuzz-quick-preset-main";
constexpr const char* UserKey = "fuzz-quick-preset-user";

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

// The interface client's connector without an engine behind it: it counts the preset
// activations the selector asks for (a message starts with its request's name).
class QuickPresetFuzzConnector : public CParamInterfaceClientConnector {
public:
    static CObject* create() { return new QuickPresetFuzzConnector; }
    bool sendDataToBase(CParamInterfaceMessageBuffer& message) override
    {
        CMemoryReader reader(message);
        CString name;
        if (!isError(reader.readString(name)) && name == "activate-preset")
            ++activations;
        return true;
    }
    int activations = 0;
};

void quickPresetCheck(int line, bool condition)
{
    if (!condition)
        std::fprintf(stderr, "fuzz_quickpreset: the check at line %d broke\n", line);
    check(condition);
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

// The product's window with the selector under it, over two stored lists.
class QuickPresetEnvironment {
public:
    QuickPresetEnvironment()
    {
        QuickPresetFuzzSelector::registerHandlers(selectorHandlers);
        fuzz::EditorWindow::creator(CQuickPresetSelector::Tag, &QuickPresetFuzzSelector::create, &selectorHandlers);
        CAudioInterfaceClient::registerHandlers(clientHandlers);
        CParamInterfaceClientConnector::registerHandlers(connectorHandlers);
        fuzz::EditorWindow::creator("audio:interface-client", &CAudioInterfaceClient::create, &clientHandlers);
        fuzz::EditorWindow::creator("fuzz:client-connector", &QuickPresetFuzzConnector::create, &connectorHandlers);
        // The editor's interface client over the counting connector, as "ui.interface-client".
        CObject* ui = editor.window->getParent();
        fuzz::must(ui->createChild(connector, CString("fuzz:client-connector"), CString("interface-client-connector"),
                                   false, nullptr, nullptr));
        CObject::CAttributeMap clientAttrs;
        clientAttrs[CString("client-connector")] = CString("^interface-client-connector");
        CObject* client = nullptr;
        fuzz::must(ui->createChild(client, CString("audio:interface-client"), CString("interface-client"), false,
                                   nullptr, &clientAttrs));
        quickPresetStore(MainKey, {"ID:Known", "Plain"});
        quickPresetStore(UserKey, {"ID:Mine"});
        CObject::CAttributeMap attrs;
        attrs[CString("store-name")] = CString(MainKey);
        attrs[CString("store-name-user")] = CString(UserKey);
        attrs[CString("interface-client")] = CString("ui.interface-client");
        attrs[CString("param-registry")] = CString("plugin.param-registry-fuzz");
        fuzz::must(editor.window->createChild(selector, CString(CQuickPresetSelector::Tag), CString("selector"), false,
                                              nullptr, &attrs));
        selector->listenObject(selector->getFullName(), CString("dynamic-list-updated"), CString("fuzz-list-updated"));
    }

    // The handler tables outlive the tree, which the window releases.
    CObjectHandlers selectorHandlers, clientHandlers, connectorHandlers;
    fuzz::EditorWindow editor{"lumo-fuzz-quickpreset"};
    QuickPresetFuzzSelector* selector = nullptr;
    QuickPresetFuzzConnector* connector = nullptr;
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QuickPresetEnvironment env;
    static fuzz::MemoryBound memory;
    memory.settle();
    if (size > (1u << 16))
        return 0;
    QuickPresetFuzzSelector& s = *env.selector;
    env.editor.loop.pump();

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
        quickPresetCheck(__LINE__, s.updates == updatesBefore);
    } else {
        const int count = direct.getCount() > 0 ? direct[0].getItemCount() : 0;
        quickPresetCheck(__LINE__, s.getMainNames().getCount() == count);
        // The user list did not change: one announcement at most, the main list's, exactly
        // when its names differ from those shown before.
        const std::vector<std::string> now = quickPresetItems(s);
        quickPresetCheck(__LINE__, s.updates - updatesBefore == (now != known ? 1 : 0));
    }
    CMap<CString, CString> attrs;
    const int items = static_cast<int>(quickPresetItems(s).size());
    for (int i = -1; i <= items && i < 70000; ++i)
        quickPresetCheck(__LINE__, s.getListItemAttrs(0, i, attrs) == 0);
    memory.check();

    // The bytes as a preset file: an error exactly when the file does not load.
    const std::string path = env.editor.folder + "/input.ccf";
    quickPresetCheck(__LINE__, fuzz::writeFile(path, data, size));
    CAudioPreset preset;
    const bool loads = !isError(preset.load(CString(path.c_str())));
    CObject::CAttributeMap params;
    params[CString("path")] = CString((env.editor.folder + "/").c_str());
    params[CString("filename")] = CString("input.ccf");
    const int activationsBefore = env.connector->activations;
    const int announcementsBefore = s.updates;
    const long error = s.runEvent(CString("perform-load-preset"), params);
    quickPresetCheck(__LINE__, (error == 0) == loads);
    isError(error);
    quickPresetCheck(__LINE__, env.connector->activations - activationsBefore == (loads ? 1 : 0));
    quickPresetCheck(__LINE__, s.updates == announcementsBefore);
    quickPresetCheck(__LINE__, s.getPendingActionCount() == 0);
    memory.check();
    return 0;
}
