/*
 * Builds a preset manager with live children inside the engine and editor that ListTest sets up,
 * and gives tests short helpers to drive and read it. SetUp registers creators, a theme and the
 * factory bank as memory resources, then the root view and the master registry. manager() creates
 * the manager under that root view, and its initChilds makes the lists, buttons and error commands
 * before the base class runs. Tests then act through click, run and storeBanks, let queued work
 * through with settle, and read the outcome from rows, storedNames, popups and takeCommand.
 * TearDown takes back the creators and resources, which are held in static tables.
 */
#pragma once
// The preset manager on the real engine side: the list tests' engine and editor with a master
// registry "DRVL" whose factory bank holds "Lead", "Clean" and "Crunch" (so
// three programs start as copies of it), Preferences folders of their own, and a manager built
// as the product's window is: a bank list and a preset list fed by manual value lists, the
// bank and preset buttons, and one view command per error command that writes the command's name
// into the manager's "test-last-command".
#include "CAppDataGlobal.h"
#include "CAppDataLocal.h"
#include "CAudioParamRegistry.h"
#include "CPresetManager.h"
#include "CResourceReader.h"
#include "CTextView.h"
#include "CViewCommand.h"
#include "CWindowSharedData.h"
#include "CWriteSeqBuffer.h"
#include "ListTestSupport.h"
#include "ViewTestSupport.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace lumo::presetmanagertest {

using namespace listtest;
using testsupport::str;
using Bytes = ::lumo::streamtest::Bytes;

// Each name serves three times in initChilds: as the command's own name, as the event it listens
// for and as the value it writes. A name added here therefore gets its command with no other
// change.
inline const char* const PresetManagerErrorCommands[] = { "error-bank-load", "error-bank-save", "error-preset-load",
                                                          "error-preset-save", "error-preset-type" };

// The manager with the children its product template gives it, made before its own initChilds
// looks for them. "test-bank-list" false leaves the bank list and its buttons out.
class CFixturePresetManager : public CPresetManager {
public:
    // SetUp registers this under CPresetManager::Tag, so creating a child with the product's tag
    // yields the fixture class.
    static CObject* create() { return new CFixturePresetManager; }

    // The manager's events, with the pop-ups it asks for written down instead of opened (there is
    // no window renderer here).
    static void registerHandlers(CObjectHandlers& handlers)
    {
        // The product's handlers go in first and the recorder for "popup-toggle" after them.
        CPresetManager::registerHandlers(handlers);
        handlers.regEvent(CString("popup-toggle"), &recordPopup);
    }

    // Joins whichever of the three attributes are present with " | ", so a tag "ask" with the
    // title "Delete" and no message becomes "ask | Delete". A request with none of them still adds
    // an empty entry, so the number of entries equals the number of requests. The cast is
    // unchecked: this handler may only be registered for objects made by create() above.
    static long recordPopup(CObject* object, CAttributeMap& params)
    {
        auto* self = static_cast<CFixturePresetManager*>(object);
        std::string entry;
        for (const char* key : { "popup-tag", "title", "title-message" })
            if (const CAttribute* value = CObject::valueOf(params, CString(key))) {
                CString text;
                value->getStringConst(text, CString());
                entry += (entry.empty() ? "" : " | ") + str(text);
            }
        self->popups.push_back(entry);
        return 0;
    }

    // One entry for each request, oldest first. Nothing here empties it, so a test that counts
    // pop-ups after a later step has to clear it or allow for the earlier ones.
    std::vector<std::string> popups;

    // The first nonzero code from a child ends the build and is returned, and the base initChilds
    // is then not reached.
    long initChilds() override
    {
        // manager() does not set this attribute itself; a test passes it through extra. The bank
        // paths among manager()'s defaults stay set unless extra replaces them too.
        const bool withBanks = getStringAttribute(CString("test-bank-list")) != "false";
        if (withBanks) {
            if (const long error = makeList("banks", "bank-can-rename"))
                return error;
            if (const long error = makeButtons("bank-buttons", { "add", "delete", "load", "save" }))
                return error;
        }
        if (const long error = makeList("presets", "preset-can-rename"))
            return error;
        if (const long error = makeButtons("preset-buttons",
                                           { "add", "delete", "replace", "load", "save", "activate", "set-default" }))
            return error;
        for (const char* command : PresetManagerErrorCommands)
            if (const long error = make(this, CViewCommand::Tag, command,
                                        { { "on-event", command }, { "set-attr", "test-last-command" },
                                          { "set-attr-value", command } }))
                return error;
        return CPresetManager::initChilds();
    }

private:
    // Passes back only createChild's error code, 0 for success. The pointer to the new object is
    // dropped, so a caller that needs the object looks it up by name.
    static long make(CObject* parent, const char* tag, const char* name,
                     std::initializer_list<std::pair<const char*, const char*>> attrs)
    {
        CObject::CAttributeMap map;
        for (const auto& [key, value] : attrs)
            map[CString(key)] = CString(value);
        CObject* made = nullptr;
        return parent->createChild(made, CString(tag), CString(name), false, nullptr, &map);
    }

    long makeList(const char* name, const char* canRename)
    {
        // The value list is made before the text view that names it as its source. For "banks" the
        // list is "banks-values" and the source "^banks-values", a path that starts at the parent
        // because both are children of the manager.
        const std::string values = std::string(name) + "-values";
        if (const long error = make(this, "ui:value-list-manual", values.c_str(), {}))
            return error;
        const std::string source = "^" + values;
        return make(this, CTextView::Tag, name,
                    { { "text-source", source.c_str() }, { "text-source-single-value", "-1" }, { "is-paragraph-selectable", "true" },
                      { "no-items-title", "<no items>" }, { "editbox-can-rename-event", canRename },
                      { "editbox-can-rename-target", "^" } });
    }

    long makeButtons(const char* name, std::initializer_list<const char*> buttons)
    {
        if (const long error = make(this, CView::Tag, name, {}))
            return error;
        // The row is looked up by its path, for example ".bank-buttons", since make gives no
        // pointer back. The buttons become its children, not the manager's.
        CObject* row = findObject(CString(".") + name);
        for (const char* button : buttons)
            if (const long error = make(row, CView::Tag, button, {}))
                return error;
        return 0;
    }
};

class PresetManagerTest : public ListTest {
protected:
    // A key for a memory resource, not a file on disk. The registry's "file" attribute,
    // addMemoryResource and the erase in TearDown must all use this same string.
    static constexpr const char* FactoryFile = "/nonexistent-lumo-folder/PresetManager.cbf";

    void SetUp() override
    {
        ListTest::SetUp();
        ASSERT_TRUE(prefs.make("lumo-preset-manager"));
        // Both stores are reset once the temporary Preferences folders exist, and again in
        // TearDown before the folders are removed, so that no data passes from one test to the
        // next.
        AppDataLocal.reset();
        AppDataGlobal.reset();
        CFixturePresetManager::registerHandlers(managerHandlers);
        CTextView::registerHandlers(textHandlers);
        CView::registerHandlers(viewHandlers);
        CObject::registerHandlers(commandHandlers);
        // The creators are given the addresses of handler tables that are members of this fixture,
        // so the tables are filled first and the entries must be erased before the fixture goes.
        creator(CPresetManager::Tag, &CFixturePresetManager::create, &managerHandlers);
        creator(CTextView::Tag, &CTextView::create, &textHandlers);
        creator(CView::Tag, &CView::create, &viewHandlers);
        creator(CViewCommand::Tag, &CViewCommand::create, &commandHandlers);
        creator("audio:param-registry", &CAudioParamRegistry::create, &CObject::DefHandlers);
        creator(CWindowSharedData::Tag, &CWindowSharedData::create, &commandHandlers);
        creator("test:palette-object", &viewtest::CTestPaletteObject::create, &commandHandlers);
        CResourceReader::addMemoryResource(CString("plt/test-theme"), viewtest::testThemeBytes().data(),
                                           static_cast<int>(viewtest::testThemeBytes().size()));
        // The theme is loaded under "pal" before the root view is made, because the view names
        // "test-theme" as its palette.
        CObject* palettes = addInitialised(CObject::SharedObject, "test:folder", "pal", {});
        CObject* themeObject = nullptr;
        ASSERT_EQ(palettes->addChild(themeObject, CString("test:palette-object"), CString("test-theme"), false), 0);
        CAttribute file;
        file = CString("plt/test-theme");
        ASSERT_EQ(firstLine(dynamic_cast<viewtest::CTestPaletteObject*>(themeObject)->attrFile(file)), "");
        addInitialised(ui, CWindowSharedData::Tag, "window-shared-data", {});
        rootView = addInitialised(ui, CView::Tag, "main",
                                  { { "is-root-view", "true" }, { "palette", "test-theme" }, { "width", "600" },
                                    { "height", "400" } });
        ASSERT_NE(rootView, nullptr);

        // The preset names carry the prefix "DRVL:", the same text as the id given to the registry
        // below.
        CAudioPresetBank factory;
        for (const char* n : { "DRVL:Lead", "DRVL:Clean", "DRVL:Crunch" })
            factory.presets.add().name = CString(n);
        // Kept in a member because the resource is registered by pointer and size: a local buffer
        // would be gone when SetUp returns. It has to be registered before the registry that names
        // it is made.
        factoryBlock = blockOf(factory, CAudioPresetBank::FileTag);
        CResourceReader::addMemoryResource(CString(FactoryFile), factoryBlock.data(), static_cast<int>(factoryBlock.size()));
        registry = dynamic_cast<CAudioParamRegistry*>(addInitialised(
            plugin, "audio:param-registry", "param-registry",
            { { "param-collector", "^param-collector" }, { "hierarchy", "plugin.modMain" }, { "is-master", "true" },
              { "id", "DRVL" }, { "file", FactoryFile }, { "param-undo", "^interface-base" },
              { "preset-naming", "Preset" } }));
        ASSERT_NE(registry, nullptr);
        collector->enableRegistries();
        // Drops what the set-up wrote to the console, so a test sees only messages of its own
        // making.
        console.take();
    }

    void TearDown() override
    {
        // The base is taken down first, while the creators, handler tables and resources its
        // objects were made with still stand.
        ListTest::TearDown();
        // These must match the creator calls in SetUp. A tag left out would keep a static entry
        // pointing at the handler tables of a destroyed fixture.
        for (const char* tag : { CPresetManager::Tag, CTextView::Tag, CView::Tag, CViewCommand::Tag, "audio:param-registry",
                                 CWindowSharedData::Tag, "test:palette-object" })
            CObject::Creators.erase(CString(tag));
        for (const char* name : { FactoryFile, "plt/test-theme" })
            CResourceReader::MemoryResList.erase(CString(name));
        AppDataLocal.reset();
        AppDataGlobal.reset();
        prefs.remove();
    }

    // A record of the preset or bank in one compressed block of the tag.
    template <class Record>
    static Bytes blockOf(const Record& record, int tag)
    {
        // The record is written out plain first, and those bytes are then compressed under the tag
        // into a second buffer. Failures are reported with EXPECT because ASSERT cannot be used in
        // a function that returns a value.
        CWriteSeqBuffer payload(1024);
        EXPECT_EQ(firstLine(record.exportData(payload)), "");
        CBuffer<unsigned char, 48> bytes;
        payload.moveToBuffer(bytes);
        CWriteSeqBuffer out(1024);
        EXPECT_EQ(firstLine(out.writeCompressedData(bytes, tag)), "");
        CBuffer<unsigned char, 48> block;
        out.moveToBuffer(block);
        return Bytes(block.getPtr(), block.getPtr() + block.getCapacity());
    }

    static CAudioPresetBank makeBank(const char* name, std::initializer_list<const char*> presets)
    {
        // The names are used exactly as given, with no prefix added, and the presets hold no
        // items.
        CAudioPresetBank b;
        b.setName(CString(name));
        for (const char* p : presets)
            b.presets.add().name = CString(p);
        return b;
    }

    // The shared banks as the store holds them, written as another instance would.
    static void storeBanks(std::initializer_list<CAudioPresetBank> banks, const char* key = "shared-banks")
    {
        // Goes straight to AppDataLocal, past any manager. The default key equals the "store-name"
        // manager() sets, and local data matches its "is-global-data" of "false"; a test that
        // overrides either must store to suit.
        CAudioPresetBank::CBankList list;
        for (const CAudioPresetBank& b : banks)
            list.add(b);
        CWriteSeqBuffer out(1024);
        EXPECT_EQ(CAudioPresetBank::exportList(out, list), 0);
        CAppData::CByteBuffer bytes;
        out.moveToBuffer(bytes);
        AppDataLocal.setData(CString(key), bytes, nullptr, CAudioPresetBank::ListTag);
    }

    // The main window's manager (with its bank list) unless attrs say otherwise; the engine's
    // first answers are drained in.
    CFixturePresetManager* manager(const char* name, std::initializer_list<std::pair<const char*, const char*>> extra = {})
    {
        CObject::CAttributeMap map;
        for (const auto& [key, value] : std::initializer_list<std::pair<const char*, const char*>>{
                 { "interface-client", "ui.interface-client" }, { "param-registry", "plugin.param-registry" },
                 { "store-name", "shared-banks" }, { "is-global-data", "false" }, { "defbankname", "Bank" },
                 { "defpresetname", "Preset" }, { "bank-list-path", "banks" }, { "preset-list-path", "presets" },
                 { "bank-buttons-path", "bank-buttons" }, { "preset-buttons-path", "preset-buttons" },
                 { "filename-prefix", "Dravel_" } })
            map[CString(key)] = CString(value);
        // Written after the defaults, so an extra pair with the same key replaces the default: {
        // "store-name", "other" } leaves only "other".
        for (const auto& [key, value] : extra)
            map[CString(key)] = CString(value);
        CFixturePresetManager* made = nullptr;
        EXPECT_EQ(firstLine(rootView->createChild(made, CString(CPresetManager::Tag), CString(name), false, nullptr, &map)), "");
        settle();
        return made;
    }

    // The engine's answers and the posted reloads run.
    void settle()
    {
        // The drains come before the pump, so reloads posted while the engine's answers are taken
        // run in this same call. Anything the pump in turn asks of the engine waits for the next
        // settle.
        for (int i = 0; i < 3; ++i)
            drain();
        loop.pump();
    }

    static Items rows(CTextView* list)
    {
        Items out;
        const CValueList::Strings& items = list->getItems();
        for (int i = 0; i < items.getCount(); ++i)
            out.push_back(str(items[i]));
        return out;
    }
    static Items presetRows(CPresetManager* m) { return rows(m->getPresetList()); }
    static Items bankRows(CPresetManager* m) { return rows(m->getBankList()); }

    // Names of shared bank k's presets as stored.
    static Items storedNames(CPresetManager* m, int k)
    {
        // Read through the manager's getSharedBanks, not from AppDataLocal. A k past the last bank
        // gives an empty list, just as an empty bank does, so a test that must tell them apart
        // checks the bank count as well.
        Items out;
        if (k < m->getSharedBanks().getCount())
            for (int i = 0; i < m->getSharedBanks()[k].getItemCount(); ++i)
                out.push_back(str(m->getSharedBanks()[k][i].name));
        return out;
    }

    static void select(CTextView* list, int row)
    {
        // Moves the selection only and sends no event; use click when the manager has to react.
        list->getEditor()->selectParagraph(row);
    }

    // Selecting rows as the user's click does: the list announces it and the manager rebuilds.
    void click(CTextView* list, int row)
    {
        // The row is selected before the event goes out, so that whoever handles it reads the new
        // row.
        select(list, row);
        EXPECT_EQ(firstLine(list->sendEvent(CString("selected-paragraph-changed"), false)), "");
    }

    long run(CPresetManager* m, const char* event, std::initializer_list<std::pair<const char*, const char*>> params = {})
    {
        // Returns the event's own code for the test to check. It does not settle, so a test that
        // expects engine answers or reloads calls settle afterwards.
        CObject::CAttributeMap map;
        for (const auto& [key, value] : params)
            map[CString(key)] = CString(value);
        return m->runEvent(CString(event), map);
    }

    // The error command the manager ran last, taken.
    static std::string takeCommand(CPresetManager* m)
    {
        const std::string last = str(m->getStringAttribute(CString("test-last-command")));
        // Cleared after reading, so the same command run twice can be seen twice, and an empty
        // result means none ran since the last call.
        m->setAttribute(CString("test-last-command"), CString(""), true);
        return last;
    }

    static Bytes fileBytes(const std::filesystem::path& path)
    {
        // Opened as binary so that no line ends are translated. A file that cannot be opened gives
        // empty bytes, not an error.
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // commandHandlers holds only CObject's handlers and is shared by the view commands, the
    // window's shared data and the test palette.
    CObjectHandlers managerHandlers, textHandlers, viewHandlers, commandHandlers;
    testsupport::TempPrefsFolders prefs;
    Bytes factoryBlock;
    CAudioParamRegistry* registry = nullptr;
    CObject* rootView = nullptr;
};

} // namespace lumo::presetmanagertest
