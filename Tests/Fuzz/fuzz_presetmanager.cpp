// Arbitrary bytes given to the preset manager as a preset file, a bank file, its shared-bank
// store ("alst") and its remembered selection ("dstr"): nothing crashes, a file that does not
// read (or names another registry) adds nothing, a store that does not read leaves the banks held
// before and is set aside, and any selection text leaves the selected rows inside the lists.
#include "CAppDataLocal.h"
#include "CPresetManager.h"
#include "CTextView.h"
#include "CValueList.h"
#include "CViewCommand.h"
#include "CWriteSeqBuffer.h"
#include "ErrorCodes.h"
#include "FuzzEditorWindow.h"

#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

using namespace lumo;
using fuzz::check;

namespace {

constexpr const char* StoreKey = "fuzz-preset-manager-banks";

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

// The product's window with the manager under it, following no registry.
class Environment {
public:
    Environment()
    {
        CPresetManager::registerHandlers(managerHandlers);
        CTextView::registerHandlers(textHandlers);
        CValueList::registerHandlers(listHandlers);
        fuzz::EditorWindow::creator(CPresetManager::Tag, &FuzzManager::create, &managerHandlers);
        fuzz::EditorWindow::creator(CTextView::Tag, &CTextView::create, &textHandlers);
        fuzz::EditorWindow::creator("ui:value-list-manual", &CValueList::create, &listHandlers);
        storeBanks();
        CObject::CAttributeMap attrs;
        for (const auto& [key, value] : std::initializer_list<std::pair<const char*, const char*>>{
                 { "store-name", StoreKey }, { "bank-list-path", "banks" }, { "preset-list-path", "presets" },
                 { "preset-id-compat", "OTHER" } })
            attrs[CString(key)] = CString(value);
        fuzz::must(editor.window->createChild(manager, CString(CPresetManager::Tag), CString("pm"), false, nullptr,
                                              &attrs));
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

    // The handler tables outlive the tree, which the window releases.
    CObjectHandlers managerHandlers, textHandlers, listHandlers;
    fuzz::EditorWindow editor{ "lumo-fuzz-presetmanager" };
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Environment env;
    static fuzz::MemoryBound memory;
    memory.settle();
    if (size > (1u << 16))
        return 0;
    FuzzManager& m = *env.manager;
    // The reloads the store's writes posted run first, as the editor's loop would run them.
    env.editor.loop.pump();
    env.editor.removeSetAsideCopies();
    Environment::storeBanks();
    presetManagerCheck(__LINE__, m.loadSharedBanks(true) == 0);
    const std::vector<std::string> known = shape(m);

    // The bytes as a preset file and as a bank file, loaded with shared bank 0 selected.
    const std::string path = env.editor.folder + "/input";
    presetManagerCheck(__LINE__, fuzz::writeFile(path, data, size));
    CObject::CAttributeMap params;
    params[CString("path")] = CString((env.editor.folder + "/").c_str());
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
    memory.check();
    return 0;
}
