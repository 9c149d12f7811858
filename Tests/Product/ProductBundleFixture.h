#pragma once
// The product bundle loaded as a host loads it, its description recorded, and instances of its
// one effect made from it: the base of the fixtures that play the product through the host
// interface.
#include "CallLog.h"
#include "HostedInstance.h"
#include "LoadedBundle.h"
#include "RecordingCollection.h"

#include <gtest/gtest.h>

#include <memory>

namespace dravelhost {

class ProductBundleTest : public ::testing::Test {
protected:
    static constexpr double BundleRate = 48000.0;

    void SetUp() override
    {
        ASSERT_TRUE(bundle.load(DRAVEL_TEST_BUNDLE)) << bundle.error();
        collection = std::make_unique<RecordingCollection>(log);
        collection->description().result = bundle.entries().getEffectDescriptions(collection.get());
        ASSERT_EQ(collection->description().result, 0);
        ASSERT_EQ(collection->description().effects.size(), 1u);
    }

    void TearDown() override { collection.reset(); }

    const RecordedEffect& effect() { return collection->description().effects[0]; }

    // A created instance of the mono (1 channel) or stereo component at the rate.
    std::unique_ptr<HostedInstance> makeInstance(int channels, double rate = BundleRate)
    {
        const RecordedComponent& component = effect().components.at(channels == 1 ? 0 : 1);
        auto instance = std::make_unique<HostedInstance>(log, effect(), component, static_cast<float>(rate));
        EXPECT_TRUE(instance->create()) << instance->error();
        return instance;
    }

    // A host parameter set from its display text, as automation sets it.
    static void setText(HostedInstance& instance, const char* id, const char* text)
    {
        double value = -1.0;
        ASSERT_EQ(instance.parameters()->GetParameterValueFromString(id, &value, text), 0) << id << " " << text;
        ASSERT_EQ(instance.parameters()->UpdateParameterNormalizedValue(id, value, lumo::UpdateSourceAutomation), 0)
            << id;
    }

    static void setValue(HostedInstance& instance, const char* id, double value)
    {
        ASSERT_EQ(instance.parameters()->UpdateParameterNormalizedValue(id, value, lumo::UpdateSourceAutomation), 0)
            << id;
    }

    CallLog log;
    LoadedBundle bundle;
    std::unique_ptr<RecordingCollection> collection;
};

} // namespace dravelhost
