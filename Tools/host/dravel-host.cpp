// dravel-host: loads the Dravel bundle as a host would, reports what its start-up logged and
// registered and the shared tree it built, and unloads it again.
#include "HostArguments.h"
#include "LoadedBundle.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#ifndef DRAVEL_HOST_BUNDLE_PATH
#error "DRAVEL_HOST_BUNDLE_PATH is the bundle's library, relative to the folder of this program"
#endif

namespace {

using dravelhost::LoadedBundle;

// The folder of this program, ending in "/"; empty when the system does not say.
std::string programFolder()
{
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return std::string();
    const std::string self(path, static_cast<size_t>(n));
    return self.substr(0, self.rfind('/') + 1);
}

void printLog(const char* title, const std::vector<std::string>& lines)
{
    std::printf("%s (%zu line%s)\n", title, lines.size(), lines.size() == 1 ? "" : "s");
    for (const std::string& line : lines)
        std::printf("  %s\n", line.c_str());
}

struct ModuleNames {
    std::string bundle;
    std::string folder;
};

void keepBundle(void* context, const char* text)
{
    static_cast<ModuleNames*>(context)->bundle = text;
}

void keepFolder(void* context, const char* text)
{
    static_cast<ModuleNames*>(context)->folder = text;
}

struct TreeSummary {
    int objects = 0;
    int deepest = 0;
};

void printObject(void* context, int depth, const char* fullName, const char* tag, int attributeCount, int childCount)
{
    auto* summary = static_cast<TreeSummary*>(context);
    ++summary->objects;
    if (depth > summary->deepest)
        summary->deepest = depth;
    const char* name = std::strrchr(fullName, '.');
    name = name != nullptr ? name + 1 : fullName;
    std::printf("  %*s%s [%s] %d attribute%s, %d child%s\n", 2 * depth, "", depth == 0 ? "(root)" : name,
                tag[0] != '\0' ? tag : "no tag", attributeCount, attributeCount == 1 ? "" : "s", childCount,
                childCount == 1 ? "" : "ren");
}

void printAttribute(void*, const char* name, const char* value)
{
    std::printf("  %s = \"%s\"\n", name, value);
}

void printErrorLine(void*, const char* line)
{
    std::printf("  %s\n", line);
}

// Prints what the bundle made of its start-up; false when the start-up failed (no application
// object, or no instance root could be made from the shared tree).
bool report(const LoadedBundle& bundle)
{
    const LoadedBundle::EntryPoints& entry = bundle.entries();
    DravelStartupInfo info{};
    entry.getStartupInfo(&info);
    std::printf("Application object: %s\n", info.hasApplication != 0 ? "running" : "none");
    std::printf("Creators: %d tag%s with %d handler table%s; resources: %d\n", info.creatorCount,
                info.creatorCount == 1 ? "" : "s", info.handlerTableCount, info.handlerTableCount == 1 ? "" : "s",
                info.resourceCount);

    ModuleNames names;
    entry.getModuleName(&keepBundle, &keepFolder, &names);
    std::printf("Bundle: %s\n", names.bundle.empty() ? "(not found)" : names.bundle.c_str());
    std::printf("Module folder: %s\n", names.folder.empty() ? "(not found)" : names.folder.c_str());

    TreeSummary summary;
    std::printf("Shared tree:\n");
    if (entry.visitSharedTree(&printObject, &summary) < 0)
        std::printf("  (none)\n");
    else
        std::printf("  %d object%s, %d level%s below the root\n", summary.objects, summary.objects == 1 ? "" : "s",
                    summary.deepest, summary.deepest == 1 ? "" : "s");
    std::printf("Project attributes:\n");
    if (entry.visitAttributes("shared::project", &printAttribute, nullptr) < 0)
        std::printf("  (no project object)\n");

    std::printf("Instance root: ");
    const bool rootMade = entry.tryRoot("", &printErrorLine, nullptr) == 0;
    if (rootMade)
        std::printf("made and released\n");
    else
        std::printf("failed, as above\n");
    return info.hasApplication != 0 && rootMade;
}

} // namespace

int main(int argc, char** argv)
{
    dravelhost::HostArguments args(argc, argv);
    if (const int status = args.check(); status >= 0)
        return status;
    std::string bundlePath = args.bundlePath();
    if (bundlePath.empty()) {
        bundlePath = programFolder() + DRAVEL_HOST_BUNDLE_PATH;
        char resolved[PATH_MAX];
        if (realpath(bundlePath.c_str(), resolved) != nullptr)
            bundlePath = resolved;
    }

    std::printf("Loading %s\n", bundlePath.c_str());
    std::fflush(stdout);
    LoadedBundle bundle;
    const bool loaded = bundle.load(bundlePath);
    printLog("Start-up log", bundle.startupLog());
    if (!loaded) {
        std::printf("The bundle could not be loaded: %s\n", bundle.error().c_str());
        return 1;
    }
    const bool startedUp = report(bundle);

    std::printf("Unloading the bundle\n");
    std::fflush(stdout);
    const bool unloaded = bundle.unload();
    printLog("Shutdown log", bundle.shutdownLog());
    if (!unloaded) {
        std::printf("The bundle was not unloaded cleanly: %s\n", bundle.error().c_str());
        return 1;
    }
    std::printf("The bundle was unloaded.\n");
    if (!startedUp) {
        std::printf("The bundle's start-up failed.\n");
        return 1;
    }
    return 0;
}
