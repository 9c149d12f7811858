// The product opened for a benchmark run through the host library: a manual clock, the headless
// window system and preference folders of its own, removed at the end. A benchmark file derives
// its own editor from these (one static instance per file) to add what its frames need.
#pragma once

#include "EditorSession.h"
#include "LoadedBundle.h"
#include "MainLoop.h"
#include "ManualLoopClock.h"
#include "RecordingCollection.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

namespace dravelhost::bench {

// The product's bundle loaded and described once for a run, on preference folders of its own.
struct ProductBenchBundle {
    std::filesystem::path prefs;
    lumo::ManualLoopClock clock;
    lumo::MainLoop loop{&clock};
    CallLog log;
    LoadedBundle bundle;
    std::unique_ptr<RecordingCollection> collection;
    bool loaded = false;

    // `tag` names the preference folder. `loaded` tells whether the bundle at `bundlePath` loaded
    // and described its effects; why not is on stderr.
    ProductBenchBundle(const char* tag, const char* bundlePath)
    {
        prefs = std::filesystem::temp_directory_path()
                / ("dravel-" + std::string(tag) + "-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(prefs / "user");
        std::filesystem::create_directories(prefs / "local");
        ::setenv("LUMO_PREFS_USER", (prefs / "user").c_str(), 1);
        ::setenv("LUMO_PREFS_LOCAL", (prefs / "local").c_str(), 1);
        loop.bindToCurrentThread();
        loop.makeMain();
        if (!bundle.load(bundlePath)) {
            std::fprintf(stderr, "%s\n", bundle.error().c_str());
            return;
        }
        collection = std::make_unique<RecordingCollection>(log);
        loaded = bundle.entries().getEffectDescriptions(collection.get()) == 0
                 && !collection->description().effects.empty();
    }
    ~ProductBenchBundle()
    {
        collection.reset();
        std::filesystem::remove_all(prefs);
    }
    ProductBenchBundle(const ProductBenchBundle&) = delete;
    ProductBenchBundle& operator=(const ProductBenchBundle&) = delete;

    // An entry point of the bundle as its function type; null when it has none.
    template <class Proc> Proc entry(const char* name) { return reinterpret_cast<Proc>(bundle.symbol(name)); }
    const RecordedEffect& effect() const { return collection->description().effects.at(0); }
};

// Its editor opened once, four frames run. `ready` tells whether it opened.
struct ProductBenchEditor : ProductBenchBundle {
    std::unique_ptr<EditorSession> session;
    bool ready = false;

    ProductBenchEditor(const char* tag, const char* bundlePath) : ProductBenchBundle(tag, bundlePath)
    {
        if (!loaded)
            return;
        session = std::make_unique<EditorSession>(log, effect(), loop, &clock, nullptr);
        ready = session->open();
        if (!ready)
            std::fprintf(stderr, "editor did not open: %s\n", session->error().c_str());
        else
            session->advanceFrames(4);
    }
    ~ProductBenchEditor()
    {
        if (session != nullptr)
            session->close();
        session.reset();
    }

    lumo::HostEffectGUI* gui() { return session->instance()->editor(); }
};

} // namespace dravelhost::bench
