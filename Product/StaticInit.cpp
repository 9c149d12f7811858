// The start-up object: the last static object built when the bundle is loaded, the first one
// destroyed when it is unloaded. It makes the bundle known under its identifier, so that the
// project object of the shared tree finds its folder, and runs the application's start-up and
// shutdown. Loading the bundle never fails: a start-up error goes to the log.
#include "Application.h"
#include "BundleRegistry.h"
#include "ErrorCodes.h"
#include "ModulePath.h"
#include "StaticInitOrder.h"

#include <string>

#if defined(__SANITIZE_ADDRESS__) && __has_include(<sanitizer/lsan_interface.h>)
#include <sanitizer/lsan_interface.h>
#define DRAVEL_LSAN_OVERLOOK 1
#endif

#ifndef DRAVEL_BUNDLE_ID
#error "DRAVEL_BUNDLE_ID names the bundle, as the shared description's \"bundle-id\" does"
#endif

namespace lumo {
namespace {

void registerBundle()
{
    // The bundle is the folder that holds this library.
    std::string folder;
    if (!ModulePath::objectFolderOf(reinterpret_cast<const void*>(&registerBundle), folder))
        return;
    if (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
#ifdef DRAVEL_LSAN_OVERLOOK
    // The registry makes its table at its first use and never frees it, so an unloaded bundle
    // leaves that one block behind. The leak checker is told to overlook it (and only it) until
    // the registry frees its table itself.
    __lsan_disable();
#endif
    BundleRegistry::registerBundle(DRAVEL_BUNDLE_ID, folder);
#ifdef DRAVEL_LSAN_OVERLOOK
    __lsan_enable();
#endif
}

class CStaticInit {
public:
    CStaticInit()
    {
        registerBundle();
        if (const long error = AppInit(CApplication::Creators, CApplication::Resources))
            echoErrorChain(error);
    }

    ~CStaticInit()
    {
        AppDeinit();
        BundleRegistry::unregisterBundle(DRAVEL_BUNDLE_ID);
    }

    CStaticInit(const CStaticInit&) = delete;
    CStaticInit& operator=(const CStaticInit&) = delete;
};

LUMO_STATIC_ORDER(LUMO_ORDER_STARTUP) CStaticInit StaticInitObj;

} // namespace
} // namespace lumo
