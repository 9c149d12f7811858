/*
 * Creates, initialises and releases the one global application object.
 */
#include "Application.h"

#include "ErrorCodes.h"
#include "SignalFFT.h"
#include "StaticInitOrder.h"

LUMO_SOURCE_FILE("Sources/Core/Application")

namespace lumo {

CApplication* Application = nullptr;

LUMO_STATIC_ORDER(LUMO_ORDER_LOG) CSyncObject StackBacktraceSync;

long AppInit(const CApplication::CCreatorInfo* creators, const CApplication::CResourceInfo* resources)
{
    // Its status says nothing that start-up could act on.
    (void)ippInit();
    Application = new CApplication(creators, resources);
    // The global is already set while init() runs, so code called from there can reach it.
    // Clearing it on failure makes a later AppDeinit() do nothing.
    if (const long error = Application->init()) {
        Application->release();
        Application = nullptr;
        return error;
    }
    return 0;
}

void AppDeinit()
{
    if (Application != nullptr) {
        Application->release();
        Application = nullptr;
    }
}

} // namespace lumo
