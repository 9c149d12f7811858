#include "HostArguments.h"

#include "CBuffer.h"
#include "CSystem.h"
#include "ErrorCodes.h"

#include <cstdio>

namespace dravelhost {

using namespace lumo;

namespace {

std::string utf8Path(const CString& text)
{
    CBuffer<unsigned char, 48, CLumoMemAllocator> utf8;
    text.convertToUTF8Path(utf8);
    return reinterpret_cast<const char*>(utf8.getPtr());
}

} // namespace

HostArguments::HostArguments(int argc, const char* const* argv)
{
    // The usage text names the program after the module.
    if (argc > 0 && argv[0] != nullptr)
        CSystem::AppModuleName.assignUTF8(reinterpret_cast<const unsigned char*>(argv[0]));
    releaseText = "Release 2026";
    description = "Loads the Dravel bundle as a host does, reports what its start-up logged and registered and a "
                  "summary of the shared tree it built, and unloads it again. The exit status is 0 when the bundle "
                  "loaded, started up and unloaded cleanly.";
    addOption("bundle", "b", ArgTypeFileName,
              "--bundle=PATH, -b PATH: the bundle's library to load; by default the Dravel bundle of the build "
              "tree that holds this program.");
    setWords(argc, argv);
}

int HostArguments::check()
{
    CString message;
    if (!isError(checkArgs(), message, false))
        return -1;
    if (isHelpShown())
        return 0;
    if (message != "\n")
        std::fprintf(stderr, "dravel-host: %s", utf8Path(message).c_str());
    return 2;
}

std::string HostArguments::bundlePath() const
{
    const COptArg* option = findOption("bundle");
    return option != nullptr && option->position >= 0 ? utf8Path(option->valueText) : std::string();
}

} // namespace dravelhost
