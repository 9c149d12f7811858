/*
 * Opens a bundle, resolves its entry points and closes it again, catching what it writes to
 * standard error at both ends. load() resolves every entry point and compares the interface
 * version before it calls anything else in the bundle; a failure on the way goes through unload(),
 * so no half-usable bundle stays behind. unload() also checks that the library has really left the
 * process.
 */
#include "LoadedBundle.h"

#include "LogCapture.h"

#include <dlfcn.h>

namespace dravelhost {

namespace {

// The pointer type is deduced from the EntryPoints member, so dlsym's untyped result is cast to
// whatever that member declares.
template <class Proc>
bool lookUp(void* handle, const char* name, Proc& proc, std::string& error)
{
    proc = reinterpret_cast<Proc>(dlsym(handle, name));
    if (proc == nullptr)
        error = std::string("the bundle has no entry point ") + name;
    return proc != nullptr;
}

} // namespace

void* LoadedBundle::symbol(const char* name) const
{
    return handle != nullptr && name != nullptr ? dlsym(handle, name) : nullptr;
}

LoadedBundle::~LoadedBundle()
{
    unload();
}

bool LoadedBundle::load(const std::string& path)
{
    if (handle != nullptr) {
        lastError = "a bundle is loaded already";
        return false;
    }
    LogCapture capture;
    const bool capturing = capture.start();
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    // dlerror() describes the latest loader failure, so it is read before any other work.
    const char* failure = handle == nullptr ? dlerror() : nullptr;
    // When the capture could not start, loading goes on and the log is simply empty.
    loadLog = capturing ? capture.finish() : std::vector<std::string>();
    if (handle == nullptr) {
        lastError = failure != nullptr ? failure : "the bundle could not be loaded";
        return false;
    }
    loadedPath = path;
    // The chain stops at the first missing name, so the error names that one.
    bool ok = lookUp(handle, "DravelBundleInterfaceVersion", entryPoints.interfaceVersion, lastError) &&
              lookUp(handle, "DravelGetStartupInfo", entryPoints.getStartupInfo, lastError) &&
              lookUp(handle, "DravelGetModuleName", entryPoints.getModuleName, lastError) &&
              lookUp(handle, "DravelVisitSharedTree", entryPoints.visitSharedTree, lastError) &&
              lookUp(handle, "DravelVisitAttributes", entryPoints.visitAttributes, lastError) &&
              lookUp(handle, "DravelTryRoot", entryPoints.tryRoot, lastError) &&
              lookUp(handle, "DravelGetEffectDescriptions", entryPoints.getEffectDescriptions, lastError) &&
              lookUp(handle, "DravelSetNoiseSeed", entryPoints.setNoiseSeed, lastError) &&
              lookUp(handle, "DravelSetOfflineRendering", entryPoints.setOfflineRendering, lastError);
    if (ok && entryPoints.interfaceVersion() != DRAVEL_BUNDLE_INTERFACE_VERSION) {
        lastError = "the bundle's entry points are of another version";
        ok = false;
    }
    // This host renders files: every change is heard at the block that makes it, whatever the
    // speed of the bundle's worker threads.
    if (ok)
        entryPoints.setOfflineRendering(1);
    if (!ok) {
        // unload() may write its own text into lastError; the reason for the failed load is put
        // back afterwards.
        const std::string reason = lastError;
        unload();
        lastError = reason;
    }
    return ok;
}

bool LoadedBundle::unload()
{
    if (handle == nullptr)
        return true;
    // The pointers lead into the library's code and would dangle once it is unmapped.
    entryPoints = EntryPoints();
    LogCapture capture;
    const bool capturing = capture.start();
    const int status = dlclose(handle);
    unloadLog = capturing ? capture.finish() : std::vector<std::string>();
    handle = nullptr;
    if (status != 0) {
        const char* failure = dlerror();
        lastError = failure != nullptr ? failure : "the bundle could not be unloaded";
        return false;
    }
    // A library that some symbol binding pins stays mapped, and its statics were not destroyed.
    if (void* still = dlopen(loadedPath.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
        // With RTLD_NOLOAD, dlopen loads nothing, but a hit still adds a reference, which this
        // call gives back.
        dlclose(still);
        lastError = "the bundle stayed loaded after it was closed";
        return false;
    }
    return true;
}

} // namespace dravelhost
