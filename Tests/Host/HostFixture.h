#pragma once
// The fixture gain bundle loaded and described once per test, with the call log the host keeps.
#include "CallLog.h"
#include "HostedInstance.h"
#include "LoadedBundle.h"
#include "RecordingCollection.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace dravelhost::test {

class FixtureBundle : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bundle.load(DRAVEL_TEST_FIXTURE_BUNDLE)) << bundle.error();
        collection = std::make_unique<RecordingCollection>(log);
        collection->description().result = bundle.entries().getEffectDescriptions(collection.get());
        ASSERT_EQ(collection->description().result, 0);
        ASSERT_EQ(collection->description().effects.size(), 1u);
        ASSERT_EQ(effect().components.size(), 2u);
    }

    void TearDown() override
    {
        // Everything the bundle made goes before the bundle.
        collection.reset();
    }

    const RecordedEffect& effect() { return collection->description().effects[0]; }

    // An initialised instance of the component with that many channels.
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
