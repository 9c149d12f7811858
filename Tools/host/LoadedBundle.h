#pragma once
// A Dravel bundle loaded with dlopen: its start-up log, its entry points and, at unload, its
// shutdown log and whether the library really left the process.
#include "DravelBundle.h"

#include <string>
#include <vector>

namespace dravelhost {

class LoadedBundle {
public:
    struct EntryPoints {
        DravelBundleInterfaceVersionProc interfaceVersion = nullptr;
        DravelGetStartupInfoProc getStartupInfo = nullptr;
        DravelGetModuleNameProc getModuleName = nullptr;
        DravelVisitSharedTreeProc visitSharedTree = nullptr;
        DravelVisitAttributesProc visitAttributes = nullptr;
        DravelTryRootProc tryRoot = nullptr;
        DravelGetEffectDescriptionsProc getEffectDescriptions = nullptr;
        DravelSetNoiseSeedProc setNoiseSeed = nullptr;
        DravelSetOfflineRenderingProc setOfflineRendering = nullptr;
    };

    LoadedBundle() = default;
    ~LoadedBundle();
    LoadedBundle(const LoadedBundle&) = delete;
    LoadedBundle& operator=(const LoadedBundle&) = delete;

    // Loads the library, keeping what its start-up logged. False with error() set when it
    // cannot be loaded or lacks an entry point (it is then unloaded again).
    bool load(const std::string& path);
    // Unloads it, keeping what its shutdown logged; false when the library stays mapped.
    bool unload();

    bool isLoaded() const { return handle != nullptr; }
    // An entry point beyond the interface's, such as a fixture's probe; null when there is none.
    void* symbol(const char* name) const;
    const EntryPoints& entries() const { return entryPoints; }
    const std::vector<std::string>& startupLog() const { return loadLog; }
    const std::vector<std::string>& shutdownLog() const { return unloadLog; }
    const std::string& error() const { return lastError; }

private:
    void* handle = nullptr;
    std::string loadedPath;
    EntryPoints entryPoints;
    std::vector<std::string> loadLog;
    std::vector<std::string> unloadLog;
    std::string lastError;
};

} // namespace dravelhost
