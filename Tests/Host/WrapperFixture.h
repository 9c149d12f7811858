#pragma once
// The host-wrapper fixture bundle (a pass-through graph with the nineteen host parameters)
// loaded and described once per test, with the call log the host keeps.
#include "CallLog.h"
#include "HostedInstance.h"
#include "LoadedBundle.h"
#include "RecordingCollection.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace dravelhost::test {

class WrapperBundle : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bundle.load(DRAVEL_TEST_WRAPPER_BUNDLE)) << bundle.error();
        collection = std::make_unique<RecordingCollection>(log);
        collection->description().result = bundle.entries().getEffectDescriptions(collection.get());
        ASSERT_EQ(collection->description().result, 0);
        ASSERT_EQ(collection->description().effects.size(), 1u);
        ASSERT_EQ(effect().components.size(), 2u);
    }

    void TearDown() override { collection.reset(); }

    const RecordedEffect& effect() { return collection->description().effects[0]; }

    // An initialised instance of the mono (1) or stereo (2) component.
    std::unique_ptr<HostedInstance> makeInstance(int channels, float rate = 48000.0f)
    {
        const RecordedComponent& component = effect().components[channels == 1 ? 0 : 1];
        auto instance = std::make_unique<HostedInstance>(log, effect(), component, rate);
        EXPECT_TRUE(instance->create()) << instance->error();
        return instance;
    }

    CallLog log;
    LoadedBundle bundle;
    std::unique_ptr<RecordingCollection> collection;
};

} // namespace dravelhost::test
