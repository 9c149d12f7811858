// The start-up object: the last static object built when the bundle is loaded, the first one
// destroyed when it is unloaded. It makes the bundle known under its identifier, so that the
// project object of the shared tree finds its folder, and runs the application's start-up and
// shutdown. Loading the bundle never fails: a start-up error goes to the log.
#include "Application.h"
#include "BundleRegistry.h"
#include "CFileDialog.h"
#include "CSystem.h"
#include "ErrorCodes.h"
#include "ModulePath.h"
#include "StaticInitOrder.h"

#include <string>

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
    BundleRegistry::registerBundle(DRAVEL_BUNDLE_ID, folder);
}

class CStaticInit {
public:
    CStaticInit()
    {
        registerBundle();
        // The core's start-up cannot name the editor's services: the file dialog is prepared here.
        if (const long error = FileDialog.init(CSystem::AppVendor + " " + CSystem::AppName + " " + CSystem::AppFormat + " "))
            echoErrorChain(error);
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
