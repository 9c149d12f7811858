#pragma once
// An instance core of the product in-process: the product's description, creator table and
// embedded resources, started as the host binding starts one for a stereo host, with no host
// behind it. Tests that need the core's own calls (sub-block lengths, the state blob, latency
// reports) use it where the bundle's host interface does not reach.
#include "TestAppDataFolders.h"
#include "TestSupport.h"

#include "Application.h"
#include "CAppDataLocal.h"
#include "CAudioParam.h"
#include "CAudioParamChangeData.h"
#include "CAudioParamCollector.h"
#include "CAudioParamDist.h"
#include "CAudioParamInfo.h"
#include "CAudioParamStorage.h"
#include "CAudioParamSync.h"
#include "CAudioWrapper.h"
#include "CModBankedConvolver.h"
#include "CResourceReader.h"
#include "CSyncKeeper.h"
#include "ErrorCodes.h"
#include "ProductTestResources.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace lumo::producttest {

using testsupport::str;

class ProductCore : public CAudioWrapper {
public:
    static constexpr int Channels = 2;
    static constexpr int BlockLength = 512;

    void setAutomationValue(int, double) override { }
    void updateProgramDisplay() override { }
    void performBeginParamEdit(int) override { }
    void performEndParamEdit(int) override { }
    // Counted, with the sub-blocks the block had run by then.
    void setLatencyChange() override
    {
        latencyReports.push_back(getLastSubBlocks().getCount());
        CAudioWrapper::setLatencyChange();
    }

    void start(double rate)
    {
        {
            CSyncKeeper keeper(routingLock);
            inputChannelLabels.add(CString("L"));
            inputChannelLabels.add(CString("R"));
            updateRouting(true, nullptr, nullptr);
        }
        setInputFormat(Channels, false, false, 0, false, false);
        setOutputChannelCount(Channels);
        setOutputFormat(false, false, Channels);
        updateSampleRate(rate);
        startProcessing();
    }

    // One host block of a quiet sine; false when the output is not finite.
    bool processBlock()
    {
        std::vector<float> in(BlockLength), out[Channels];
        for (int i = 0; i < BlockLength; ++i)
            in[static_cast<size_t>(i)] = static_cast<float>(0.1 * std::sin(0.05 * (i + 1)));
        void* inputs[Channels] = {in.data(), in.data()};
        void* outputs[Channels] = {};
        for (int c = 0; c < Channels; ++c) {
            out[c].assign(BlockLength, 0.0f);
            outputs[c] = out[c].data();
        }
        performProcess(inputs, outputs, BlockLength);
        for (const std::vector<float>& channel : out)
            for (float x : channel)
                if (!std::isfinite(x))
                    return false;
        return true;
    }

    CAudioParam* param(const char* name) { return getParamCollector()->getParam(CString(name)); }

    std::string stringParam(const char* name)
    {
        CAudioParam* p = param(name);
        CAudioParamSync sync(p, nullptr);
        return str(p->getStringElement(0, 0, sync));
    }
    // Element of group 0, NaN when missing.
    double value(const char* name, int element = 0)
    {
        CAudioParam* p = param(name);
        CAudioParamSync sync(p, nullptr);
        return sync.getStorage().getElementValue(0, element, std::nan(""));
    }
    // Group 0 from element 0, as one change from the editor's side.
    void setValues(const char* name, const std::vector<double>& values)
    {
        CAudioParam* p = param(name);
        CAudioParamSync sync(p, nullptr);
        CAudioParamChangeData record;
        record.elementCount = static_cast<int32_t>(values.size());
        record.storageInfo = p->getInfo()->storageInfo;
        record.values = values.data();
        record.data = &sync.getStorage().getData();
        p->setElements(record, &sync, CAudioParamDist(nullptr, nullptr, false));
    }
    std::string cabinetStatus() { return stringParam("plugin.modMain.modDravel.cab-status"); }

    // The sub-blocks run so far whenever a latency change was reported.
    std::vector<int> latencyReports;
};

// Starts the product's application around each test, with preference folders of its own, and
// puts everything back afterwards. A derived fixture drops its instances before calling
// TearDown.
class ProductApplicationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        prefs = apptest::makePrefsFolders("lumo-product-app");
        ASSERT_FALSE(prefs.empty());
        AppDataLocal.reset();
        savedCreators = CObject::Creators;
        CObject::Creators.clear();
        const long error = AppInit(CApplication::Creators, ProductResources);
        ASSERT_EQ(str(getErrorChainText(error)), "");
    }

    void TearDown() override
    {
        AppDeinit();
        for (const CApplication::CResourceInfo* row = ProductResources; row->data != nullptr; ++row)
            CResourceReader::MemoryResList.erase(CString(row->name));
        CObject::SharedObject = nullptr;
        CObject::Creators = savedCreators;
        CApplication::ObjectHandlers.clear();
        AppDataLocal.reset();
        std::filesystem::remove_all(prefs);
    }

    apptest::SavedEnv savedUser{"LUMO_PREFS_USER"};
    apptest::SavedEnv savedLocal{"LUMO_PREFS_LOCAL"};
    std::filesystem::path prefs;
    CMap<CString, CObject::CObjectCreator> savedCreators;
};

// One core of the product at a time.
class ProductCoreTest : public ProductApplicationTest {
protected:
    void SetUp() override
    {
        // The cabinet's impulses are ready in the block that asks for them, so that what a
        // block plays does not depend on the loader's worker.
        CModBankedConvolver::WaitForLoads = true;
        ProductApplicationTest::SetUp();
    }

    void TearDown() override
    {
        CModBankedConvolver::WaitForLoads = false;
        core.reset();
        ProductApplicationTest::TearDown();
    }

    // A started core at the rate; fails the test when it cannot be built.
    void makeCore(double rate = 48000.0)
    {
        core = std::make_unique<ProductCore>();
        ASSERT_EQ(str(getErrorChainText(core->init())), "");
        core->postInit();
        core->start(rate);
    }

    // makeCore, and the core holds every parameter pathOf gives for the names.
    template <class Names, class PathOf>
    void makeCoreHolding(double rate, const Names& names, PathOf pathOf)
    {
        ASSERT_NO_FATAL_FAILURE(makeCore(rate));
        for (const auto& name : names)
            ASSERT_NE(core->param(pathOf(name).c_str()), nullptr) << name;
    }

    std::unique_ptr<ProductCore> core;
};

} // namespace lumo::producttest
