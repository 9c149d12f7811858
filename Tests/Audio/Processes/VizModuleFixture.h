#pragma once
// The fixture of the metering nodes' tests: the module harness with the node types' creator
// rows, their compiled definitions, the instance's visualisation collector (and the enable
// parameter template it needs), a listener attached as the block loop attaches it, and the
// records fetched as an editor's "request-viz-data" fetches them.
#include "ModuleHarness.h"
#include "ParamRoadSupport.h"
#include "VizTestSupport.h"

#include "CAudioVizCollector.h"
#include "CWriteSeqBuffer.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace lumo::moduletest {

class VizModuleTest : public ModuleTest {
protected:
    using CRow = std::pair<const char*, CObject* (*)()>;

    // Registers rows (the collector's is added here), loads the compiled description resource.
    void setUpViz(std::vector<CRow> rows, const char* resource, const unsigned char* data, size_t size)
    {
        rows.push_back({ "audio:viz-collector", &CAudioVizCollector::create });
        for (const auto& [tag, create] : rows) {
            CObject::Creators[CString(tag)] = CObject::CObjectCreator{ create, &CObject::DefHandlers };
            moduleTags.push_back(tag);
        }
        resourceName = resource;
        CResourceReader::addMemoryResource(CString(resource), data, static_cast<int>(size));
        ASSERT_EQ(firstLine(CObject::SharedObject->loadXMLData(CString(resource), true)), "");
        addInitialised(CObject::SharedObject->findObject(CString("audio")), "audio:param", "param-enable-viz",
                       { { "element-size", "1" }, { "is-single-group", "true" }, { "is-single-element", "true" },
                         { "converter", Lin }, { "min-values", "0" }, { "max-values", "1" }, { "def-values", "0" } });
        viz = dynamic_cast<CAudioVizCollector*>(
            addInitialised(instance->findObject(CString("plugin")), "audio:viz-collector", "viz-collector",
                           { { "env", "^audio-env" }, { "param-collector", "^param-collector" } }));
        ASSERT_NE(viz, nullptr);
        processEnv.vizCollector = viz;
    }
    void TearDown() override
    {
        if (!resourceName.empty())
            CResourceReader::MemoryResList.erase(CString(resourceName.c_str()));
        ModuleTest::TearDown();
    }

    // One listener on the source, handed over as the block loop does it.
    void listen(const char* name)
    {
        viz->attachViz(viz->getViz(CString(name)));
        CPtrKeeper<CAudioVizCollector::CAttachmentList*> changes;
        bool exportDirty = false;
        {
            CSyncKeeperSpin keeper(&env->envLock);
            viz->acquireLatestAttachments(changes, exportDirty);
        }
        viz->updateAttachments(changes, exportDirty);
    }

    // Every record queued since the last request, with its source's name, in the reply's order.
    void fetch(const std::function<void(const std::string& name, CAudioVizData& record)>& visit)
    {
        CWriteSeqBuffer writer(256);
        EXPECT_EQ(firstLine(viz->requestVizData(writer, 30.0)), "");
        CBuffer<unsigned char, 48> bytes;
        writer.moveToBuffer(bytes);
        viztest::forEachReplyRecord(streamtest::bytesOf(bytes), visit);
    }

    CAudioVizCollector* viz = nullptr;
    std::string resourceName;
};

} // namespace lumo::moduletest
