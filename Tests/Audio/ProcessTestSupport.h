#pragma once
// What the process graph tests share: a node class and a module definition of the tests, a
// parameter filter of the tests (two sources, one destination), an instance with environment,
// collector and execution context, the compiled definition fixture (Tests/Audio/data) loaded
// into the shared tree, nodes made like a container makes them, and storages built from values.
#include "TestAppDataFolders.h"

#include "CAppDataLocal.h"
#include "CAudioParamAllocDef.h"
#include "CAudioParamDef.h"
#include "CAudioParamFilter.h"
#include "CAudioParamFilterDef.h"
#include "CAudioParamRemapDef.h"
#include "CAudioParamSharedStorage.h"
#include "CAudioProcessBase.h"
#include "CAudioProcessBypassStateDef.h"
#include "CAudioProcessDef.h"
#include "CAudioProcessEnv.h"
#include "CAudioProcessLinkDef.h"
#include "CAudioProcessLinkStateDef.h"
#include "CAudioProcessPortData.h"
#include "CDCDAWContext.h"
#include "CResourceReader.h"
#include "ParamRoadSupport.h"

#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

extern "C" const unsigned char lumo_test_description_processdefs[];
extern "C" const size_t lumo_test_description_processdefs_size;

namespace lumo::processtest {

using namespace paramtest;

// A node that counts its updates and keeps, for each, the slot flags it saw.
class CTestNode : public CAudioProcessBase {
public:
    void update() override
    {
        ++updates;
        seen.clear();
        for (int32_t* flag : watched)
            seen.push_back(*flag);
    }

    int updates = 0;
    std::vector<int32_t*> watched;
    std::vector<int32_t> seen;
};

// A module definition of the tests ("test:node-def").
class CTestNodeDef : public CAudioProcessDefBase {
public:
    static CObject* create() { return new CTestNodeDef; }
    CAudioProcessBase* createProcessObject() const override { return new CTestNode; }
};

// A filter needing two sources and one destination, whose destination takes their sum.
class CTestFilter : public CAudioParamFilter {
public:
    int getReqSrcParamCount() const override { return 2; }
    int getReqDstParamCount() const override { return 1; }
    int getDstValues(CAudioParamAcquirer* sources, int group, int element, double* out) override
    {
        out[0] = sources[0].storage->getElementValue(group, element, 0.0) +
                 sources[1].storage->getElementValue(group, element, 0.0);
        return 1;
    }
};

class CTestFilterDef : public CAudioParamFilterDef {
public:
    static CObject* create() { return new CTestFilterDef; }
    CAudioParamFilter* createParamFilter() const override { return new CTestFilter; }
};

// An instance ("plugin" with environment and collector, from the parameter road tests), the
// definition tags, temporary Preferences folders for shared storages, and the fixture loaded
// under "graph".
class ProcessGraphTest : public ParamRoadTest {
protected:
    void SetUp() override
    {
        ParamRoadTest::SetUp();
        root = apptest::makePrefsFolders("lumo-graph");
        ASSERT_FALSE(root.empty());
        AppDataLocal.reset();
        const std::pair<const char*, CObject* (*)()> tags[] = {
            { "core:object", &CObject::create },
            { "audio:param", &CAudioParamDef::create },
            { "audio:param-alloc", &CAudioParamAllocDef::create },
            { "audio:param-remap", &CAudioParamRemapDef::create },
            { "audio:param-shared-storage", &CAudioParamSharedStorage::create },
            { "audio:process-def", &CAudioProcessDef::create },
            { "audio:process-link", &CAudioProcessLinkDef::create },
            { "audio:process-bypass-state", &CAudioProcessBypassStateDef::create },
            { "test:link-state", &CAudioProcessLinkStateDef::create },
            { "test:node-def", &CTestNodeDef::create },
            { "test:filter", &CTestFilterDef::create },
        };
        for (const auto& [tag, create] : tags) {
            CObject::Creators[CString(tag)] = CObject::CObjectCreator{ create, &CObject::DefHandlers };
            registered.push_back(tag);
        }
        CResourceReader::addMemoryResource(CString("processdefs.xml"), lumo_test_description_processdefs,
                                           static_cast<int>(lumo_test_description_processdefs_size));
        ASSERT_EQ(firstLine(CObject::SharedObject->loadXMLData(CString("processdefs.xml"), true)), "");
        mainDef = dynamic_cast<CAudioProcessDef*>(CObject::SharedObject->findObject(CString("graph.modMain")));
        ASSERT_NE(mainDef, nullptr);
        processEnv.audioEnv = env;
        processEnv.dspContext = &context;
        processEnv.paramCollector = collector;
    }

    void TearDown() override
    {
        nodes.clear();
        // What nodes left in the context goes while the parameters and data sets still exist.
        context.releaseWorkspaces();
        CResourceReader::MemoryResList.erase(CString("processdefs.xml"));
        for (const char* tag : registered)
            CObject::Creators.erase(CString(tag));
        ParamRoadTest::TearDown();
        AppDataLocal.reset();
        std::filesystem::remove_all(root);
    }

    // A child definition of modMain.
    template <class T = CAudioProcessDefBase>
    T* childDef(const char* name) const
    {
        return dynamic_cast<T*>(mainDef->getNamedChild(CString(name)));
    }

    // A child of modMain made by tag with these attributes and its init run (the tree then owns
    // it); the lines of init's error.
    std::vector<std::string> initChild(const char* tag, const char* name,
                                       const std::vector<std::pair<const char*, const char*>>& attrs, CObject*& made)
    {
        EXPECT_EQ(firstLine(mainDef->addChild(made, CString(tag), CString(name), false)), "");
        for (const auto& [key, value] : attrs)
            made->setAttribute(CString(key), CString(value), false);
        return streamtest::allLines(made->init());
    }

    // A node of the tests named fullName, bound as a creator binds it (owned by the fixture).
    CTestNode* makeNode(const char* fullName, const CAudioProcessDefBase* definition = nullptr, int nodeGroup = 0,
                        int nodeElement = 0)
    {
        names.emplace_back(fullName);
        auto node = std::make_unique<CTestNode>();
        node->name = &names.back();
        node->def = definition != nullptr ? definition : mainDef;
        node->env = &processEnv;
        node->group = nodeGroup;
        node->element = nodeElement;
        node->dspContext = &context;
        node->blockManager = context.getBlockManager(0);
        nodes.push_back(std::move(node));
        return nodes.back().get();
    }

    // A storage of element size 1 holding a run per group, and defaults.
    const CAudioParamStorage* storageOf(const std::vector<std::vector<double>>& groups,
                                        const std::vector<double>& defaults = {}, bool singleGroup = false,
                                        bool singleElement = false)
    {
        CAudioParamStorageInfo shape;
        shape.elementSize = 1;
        shape.isSingleGroup = singleGroup;
        shape.isSingleElement = singleElement;
        storages.push_back(std::make_unique<CAudioParamStorage>());
        CAudioParamStorage& s = *storages.back();
        s.setInfo(shape);
        for (size_t g = 0; g < groups.size(); ++g)
            if (!groups[g].empty())
                s.setElements(change(shape, static_cast<int>(g), 0, groups[g]));
        if (!defaults.empty())
            s.setDefElements(defaults.data(), static_cast<int>(defaults.size()), nullptr);
        return &s;
    }

    std::filesystem::path root;
    std::vector<const char*> registered;
    CAudioProcessDef* mainDef = nullptr;
    CDCDAWContext context;
    CAudioProcessEnv processEnv;
    std::deque<CString> names;
    std::vector<std::unique_ptr<CTestNode>> nodes;
    std::vector<std::unique_ptr<CAudioParamStorage>> storages;
    apptest::SavedEnv savedUser{ "LUMO_PREFS_USER" };
    apptest::SavedEnv savedLocal{ "LUMO_PREFS_LOCAL" };
};

} // namespace lumo::processtest
