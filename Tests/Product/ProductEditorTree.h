#pragma once
// The product's editor description loaded in-process over the product's creator table: an
// engine root with its base connector, an editor root embedded in a host's view, the main loop
// with a manual clock, scratch preference folders (what a test stores there is what the editor
// reads) and every log line captured.
#include "CAppDataGlobal.h"
#include "CAppDataLocal.h"
#include "CApplication.h"
#include "CConsole.h"
#include "CNotifyServer.h"
#include "CObject.h"
#include "CParamInterfaceUni.h"
#include "CResourceReader.h"
#include "MainLoop.h"
#include "ManualLoopClock.h"
#include "NativeView.h"
#include "ProductTestResources.h"
#include "TestAppDataFolders.h"
#include "TestSupport.h"
#include "WindowSystem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

extern "C" {
extern const unsigned char ProductTest_ProductUserInterface[];
extern const size_t ProductTest_ProductUserInterface_size;
}

namespace lumo::producttest {

class ProductEditorTree : public ::testing::Test {
protected:
    class Capture : public CConsole {
    public:
        void echo(const char* line) override { lines.push_back(line); }
        std::vector<std::string> lines;
    };

    static inline const CApplication::CResourceInfo Resources[] = {
        PRODUCT_TEST_PRODUCT_ROWS
        {ProductTest_ProductUserInterface, &ProductTest_ProductUserInterface_size, "UserInterface.xml"},
        {nullptr, nullptr, ""},
    };

    void SetUp() override
    {
        prefs = apptest::makePrefsFolders("dravel-editor-tree");
        ASSERT_FALSE(prefs.empty());
        AppDataGlobal.reset();
        AppDataLocal.reset();
        CConsole::Console = &console;
        savedCreators = CObject::Creators;
        CObject::Creators.clear();
        loop.bindToCurrentThread();
        loop.makeMain();
        windows.makeCurrent();
        application = new CApplication(CApplication::Creators, Resources);
        const long error = application->init();
        if (error != 0) {
            application->release();
            application = nullptr;
        }
        ASSERT_EQ(testsupport::errorLines(error), std::vector<std::string>());
    }

    void TearDown() override
    {
        for (int i = 1; i >= 0; --i)
            closeEditor(i);
        if (application != nullptr)
            application->release();
        application = nullptr;
        for (const CApplication::CResourceInfo* row = Resources; row->data != nullptr; ++row)
            CResourceReader::MemoryResList.erase(CString(row->name));
        CObject::SharedObject = nullptr;
        CObject::Creators = savedCreators;
        CApplication::ObjectHandlers.clear();
        CConsole::Console = nullptr;
        AppDataGlobal.reset();
        AppDataLocal.reset();
        if (!prefs.empty())
            std::filesystem::remove_all(prefs);
    }

    // Loads the editor description as the editor object does, the first or a second editor of
    // the process (each with an engine of its own); false when it fails.
    bool openEditor(int index = 0)
    {
        Opened& e = opened[index];
        CObject* engine = new CObject;
        engine->initRoot(nullptr);
        e.engineKeeper = engine;
        e.engineRoot = engine;
        CObject* plugin = nullptr;
        CParamInterfaceBaseConnectorUni* connector = nullptr;
        if (!expectNoError(engine->createChild(plugin, CString("core:object"), CString("plugin"), false, nullptr,
                                               nullptr)) ||
            !expectNoError(plugin->createChild(connector, CString(CParamInterfaceBaseConnectorUni::Tag),
                                               CString("interface-base-connector"), false, nullptr, nullptr)))
            return false;
        CObject* root = new CObject;
        root->initRoot(CNotifyServer::createRegistered());
        e.editorKeeper = root;
        if (index == 0) {
            editor = root;
            base = connector;
        }
        if (!expectNoError(root->setAttribute(CString(CParamInterfaceClientConnectorUni::BaseConnectorRootPtr),
                                              static_cast<void*>(&e.engineRoot), true)) ||
            !expectNoError(root->setAttribute(CString("ParentWindow"), static_cast<void*>(e.hostView.get()), true)))
            return false;
        return expectNoError(root->loadXMLData(CString("UserInterface.xml"), false));
    }

    // Releases an editor, then its engine.
    void closeEditor(int index = 0)
    {
        opened[index].editorKeeper.reset();
        opened[index].engineKeeper.reset();
        if (index == 0) {
            editor = nullptr;
            base = nullptr;
        }
    }

    CObject* editorRoot(int index) const { return opened[index].editorKeeper.get(); }

    // One editor frame at the default rate: the clock moves 25 ms, then what became due runs.
    void frame(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            clock.advanceMs(25);
            for (int pass = 0; pass < 4 && loop.pump() > 0; ++pass) {
            }
        }
    }

    template <class T>
    T* find(const char* path) const
    {
        return dynamic_cast<T*>(editor->findObject(CString(path)));
    }

    static bool expectNoError(long error)
    {
        const std::vector<std::string> lines = testsupport::errorLines(error);
        EXPECT_EQ(lines, std::vector<std::string>());
        return lines.empty();
    }

    apptest::SavedEnv savedUser{"LUMO_PREFS_USER"};
    apptest::SavedEnv savedLocal{"LUMO_PREFS_LOCAL"};
    std::filesystem::path prefs;
    Capture console;
    CMap<CString, CObject::CObjectCreator> savedCreators;
    ManualLoopClock clock;
    MainLoop loop{&clock};
    WindowSystem windows;
    CApplication* application = nullptr;
    struct Opened {
        CObject* engineRoot = nullptr;
        CObjectKeeper<CObject*> engineKeeper;
        CObjectKeeper<CObject*> editorKeeper;
        // The host's view the main window embeds into.
        std::shared_ptr<NativeView> hostView = std::make_shared<NativeView>(NativeRect{0.0, 0.0, 480.0, 646.0});
    };
    Opened opened[2];
    // The first editor's root and the base connector of its engine.
    CObject* editor = nullptr;
    CParamInterfaceBaseConnectorUni* base = nullptr;
};

} // namespace lumo::producttest
