#pragma once
// A fixture bundle loaded and described once per test, with the call log the host keeps: the
// gain bundle, or the wrapper bundle (a pass-through graph with the nineteen host parameters).
#include "CallLog.h"
#include "bundle/FixtureProbe.h"
#include "HostedInstance.h"
#include "LoadedBundle.h"
#include "MainLoop.h"
#include "ManualLoopClock.h"
#include "RecordingCollection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace dravelhost::test {

// A stand-in for the host's audio thread: runs `block` over and over until stopped.
class AudioThread {
public:
    explicit AudioThread(std::function<void()> block)
        : thread([this, block = std::move(block)] {
              while (!stopping.load()) {
                  block();
                  blocks.fetch_add(1);
              }
          })
    {
    }
    ~AudioThread() { stop(); }
    AudioThread(const AudioThread&) = delete;
    AudioThread& operator=(const AudioThread&) = delete;

    // Returns once `count` more blocks have run, so that they saw what the caller did before.
    void waitForBlocks(long count)
    {
        const long seen = blocks.load();
        while (blocks.load() < seen + count)
            std::this_thread::yield();
    }
    void stop()
    {
        stopping = true;
        if (thread.joinable())
            thread.join();
    }
    long blockCount() const { return blocks.load(); }

private:
    std::atomic<bool> stopping{false};
    std::atomic<long> blocks{0};
    std::thread thread; // last: starts once the counters exist
};

class BundleTest : public ::testing::Test {
protected:
    explicit BundleTest(const char* path) : path(path) { }

    void SetUp() override
    {
        // The host's main thread runs the process's main loop, which the editor's timers join.
        loop.bindToCurrentThread();
        loop.makeMain();
        ASSERT_TRUE(bundle.load(path)) << bundle.error();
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

    // An initialised instance of the mono (1) or stereo (2) component.
    std::unique_ptr<HostedInstance> makeInstance(int channels, float rate = 48000.0f)
    {
        const RecordedComponent& component = effect().components[channels == 1 ? 0 : 1];
        auto instance = std::make_unique<HostedInstance>(log, effect(), component, rate);
        EXPECT_TRUE(instance->create()) << instance->error();
        return instance;
    }

    // One editor frame at 40 frames per second, then the work it made due.
    void advanceFrame(int frames = 1)
    {
        for (int i = 0; i < frames; ++i) {
            clock.advanceMs(25);
            loop.pump();
        }
    }

    // An entry point the fixture bundle exports for tests (bundle/FixtureProbe.h).
    template <class Proc>
    Proc fixtureEntry(const char* name)
    {
        auto proc = reinterpret_cast<Proc>(bundle.symbol(name));
        EXPECT_NE(proc, nullptr) << "the bundle has no entry point " << name;
        return proc;
    }

    // The editor's and the instance's state as the probes read them inside the bundle.
    DravelFixtureEditorState probeEditor(HostedInstance& instance)
    {
        DravelFixtureEditorState state;
        if (auto probe = fixtureEntry<DravelFixtureEditorProbeProc>(DRAVEL_FIXTURE_EDITOR_PROBE)) {
            EXPECT_TRUE(probe(instance.editor(), &state));
        }
        return state;
    }
    DravelFixtureInstanceState probeInstance(HostedInstance& instance)
    {
        DravelFixtureInstanceState state;
        if (auto probe = fixtureEntry<DravelFixtureInstanceProbeProc>(DRAVEL_FIXTURE_INSTANCE_PROBE)) {
            EXPECT_TRUE(probe(instance.parameters(), &state));
        }
        return state;
    }
    bool importChannelLabels(HostedInstance& instance)
    {
        auto import = fixtureEntry<DravelFixtureImportLabelsProc>(DRAVEL_FIXTURE_IMPORT_LABELS);
        return import != nullptr && import(instance.parameters());
    }

    const char* path;
    lumo::ManualLoopClock clock;
    lumo::MainLoop loop{&clock};
    CallLog log;
    LoadedBundle bundle;
    std::unique_ptr<RecordingCollection> collection;
};

class FixtureBundle : public BundleTest {
protected:
    FixtureBundle() : BundleTest(DRAVEL_TEST_FIXTURE_BUNDLE) { }
};

class WrapperBundle : public BundleTest {
protected:
    WrapperBundle() : BundleTest(DRAVEL_TEST_WRAPPER_BUNDLE) { }
};

// The wrapper fixture whose components take a side chain.
class SideChainBundle : public BundleTest {
protected:
    SideChainBundle() : BundleTest(DRAVEL_TEST_SIDE_CHAIN_BUNDLE) { }
};

class NoWindowBundle : public BundleTest {
protected:
    NoWindowBundle() : BundleTest(DRAVEL_TEST_NO_WINDOW_BUNDLE) { }
};

} // namespace dravelhost::test
