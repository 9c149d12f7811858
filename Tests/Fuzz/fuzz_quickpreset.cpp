// Arbitrary bytes given to the quick preset selector as its stored main list ("alst") through
// its reload, and as a preset file through "perform-load-preset": nothing crashes, a list that
// does not read keeps the names shown before and announces nothing, a list that reads shows its
// first bank's names, and a file that does not load returns its error.
#include "CAppDataLocal.h"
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
        quickPresetStore(MainKey, {"ID:Known", "Plain"});
        quickPresetStore(UserKey, {"ID:Mine"});
        CObject::CAttributeMap attrs;
        attrs[CString("store-name")] = CString(MainKey);
        attrs[CString("store-name-user")] = CString(UserKey);
        fuzz::must(editor.window->createChild(selector, CString(CQuickPresetSelector::Tag), CString("selector"), false,
                                              nullptr, &attrs));
        selector->listenObject(selector->getFullName(), CString("dynamic-list-updated"), CString("fuzz-list-updated"));
    }

    // The handler table outlives the tree, which the window releases.
    CObjectHandlers selectorHandlers;
    fuzz::EditorWindow editor{"lumo-fuzz-quickpreset"};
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
    const std::string path = env.editor.folder + "/input.ccf";
    quickPresetCheck(__LINE__, fuzz::writeFile(path, data, size));
    CAudioPreset preset;
    const bool loads = !isError(preset.load(CString(path.c_str())));
    CObject::CAttributeMap params;
    params[CString("path")] = CString((env.editor.folder + "/").c_str());
    params[CString("filename")] = CString("input.ccf");
    const long error = s.runEvent(CString("perform-load-preset"), params);
    quickPresetCheck(__LINE__, (error == 0) == loads);
    isError(error);
    quickPresetCheck(__LINE__, s.getPendingActionCount() == 0);
    memory.check();
    return 0;
}
