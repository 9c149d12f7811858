#pragma once
// The application object: registers the creator table and the embedded resource directory of
// the program, builds the shared tree from its description, and makes instance and editor roots
// on request. The program has one, lumo::Application, from AppInit to AppDeinit.
//
// The two tables name classes of every layer, so the plug-in target defines them
// (CApplication::Creators, CApplication::Resources) and hands them to AppInit; the core never
// refers to them itself, and tests hand in tables of their own.
#include "CCheckedObject.h"
#include "CObjectHandlers.h"
#include "CStructArray.h"

#include <cstddef>

namespace lumo {

class CObject;
class CString;

class CApplication : public CCheckedObject {
public:
    // One row of the creator table; the table is sorted by tag and ends with an empty tag and
    // null functions.
    struct CCreatorInfo {
        const char* tag;
        CObject* (*create)();
        void (*registerHandlers)(CObjectHandlers& handlers);
    };

    // One row of the resource directory: the embedded bytes, their count and the name they
    // are opened by. The table ends with a row whose data is null.
    struct CResourceInfo {
        const unsigned char* data;
        const size_t* size;
        const char* name;
    };

    // The program's tables, defined by the plug-in target.
    static const CCreatorInfo Creators[];
    static const CResourceInfo Resources[];

    // One handler table per registered creator row, in row order; each stays at its address,
    // since CObject::Creators and every object made by tag point to it.
    static CStructArray<CObjectHandlers, 32> ObjectHandlers;

    CApplication(const CCreatorInfo* creators, const CResourceInfo* resources);
    CApplication(const CApplication&) = delete;
    CApplication& operator=(const CApplication&) = delete;

    // Registers the default handlers, the creators and the resources, then builds the shared
    // tree from "SharedData.xml". A repeated creator tag stops it with an error; errors of the
    // shared tree are logged and dropped.
    long init();
    // Builds the shared tree from the named description (an empty name: an empty root) and takes
    // the module path from its project object.
    long initSharedObject(const CString& name);
    // A new root with its own notify server, built from the named description (or empty). On
    // success the caller owns it; on failure root is left alone. It needs the shared tree, not
    // the application object, which may be gone after a failed start-up.
    static long initRootObject(CObject*& root, const CString& name);
    // Logs "Finalizing application..." and deletes the object.
    void release();

    // The name of the description the shared tree is built from.
    static const char* const SharedDataName;

private:
    ~CApplication() = default;

    long registerCreators();
    void registerResources();
    void takeModulePath(CObject* project);
    // Loads the named description into a new root, or initialises it empty.
    static long buildRoot(CObject* root, const CString& name);

    const CCreatorInfo* creators;
    const CResourceInfo* resources;
};

} // namespace lumo
