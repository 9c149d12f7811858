#pragma once
// Start-up and shutdown of the program. The plug-in's start-up object runs AppInit when the
// bundle is loaded, after every other static object of the framework is built, and AppDeinit
// when it is unloaded, before any of them goes.
#include "CApplication.h"
#include "CSyncObject.h"

namespace lumo {

// The program's application object from AppInit to AppDeinit; null outside.
extern CApplication* Application;

// Guards the writing of back-traces; nothing in this product takes it.
extern CSyncObject StackBacktraceSync;

// Prepares the platform services, creates the application object over the given tables and
// initialises it. When that fails the object is released again and the error returned.
long AppInit(const CApplication::CCreatorInfo* creators, const CApplication::CResourceInfo* resources);
// Releases the application object, if any.
void AppDeinit();

} // namespace lumo
