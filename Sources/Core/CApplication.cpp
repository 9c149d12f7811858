/*
 * Starts the program's object system and builds its object trees. init() registers handlers and
 * creators first, then resources, and only then loads the shared tree, which may need all of them.
 * Roots made later by initRootObject() depend on that shared tree and are refused until it exists.
 * Both kinds of tree go through buildRoot(), which either loads a named description or runs the
 * plain initialisation steps.
 */
#include "CApplication.h"

#include "CConsole.h"
#include "CNotifyServer.h"
#include "CObject.h"
#include "CResourceReader.h"
#include "CSystem.h"
#include "ErrorCodes.h"
#include "StaticInitOrder.h"

#include <climits>

LUMO_SOURCE_FILE("Sources/Core/CApplication")

namespace lumo {

LUMO_STATIC_ORDER(LUMO_ORDER_OBJECT_HANDLERS) CStructArray<CObjectHandlers, 32> CApplication::ObjectHandlers;

const char* const CApplication::SharedDataName = "SharedData.xml";

CApplication::CApplication(const CCreatorInfo* creatorTable, const CResourceInfo* resourceTable)
    : creators(creatorTable), resources(resourceTable)
{
}

long CApplication::init()
{
    CConsole::logText(getFullName(), "Initializing application...");
    CObject::registerHandlers(CObject::DefHandlers);
    if (const long error = registerCreators())
        return error;
    registerResources();
    // A failure here is logged and init() still returns 0, so a caller can't tell from the result
    // whether the shared tree is complete.
    if (const long error = initSharedObject(CString(SharedDataName)))
        echoErrorChain(error);
    return 0;
}

long CApplication::registerCreators()
{
    // A row with a null create function ends the table.
    for (const CCreatorInfo* row = creators; row != nullptr && row->create != nullptr; ++row) {
        CObjectHandlers& handlers = ObjectHandlers.add();
        row->registerHandlers(handlers);
        const CString tag(row->tag);
        // The first row of a tag keeps its creator. A second row with the same tag ends the
        // registration, so the rows after it are not registered.
        if (CObject::valueOf(CObject::Creators, tag) != nullptr) {
            const long error = createErrorCode(
                0, CObject::sourceFile(), __LINE__, getFullName(),
                "@lumostr_CObject_registerCreator Creator for '%1' has already been registered.", tag);
            return LUMO_ERROR_PASS(error, getFullName());
        }
        CObject::CObjectCreator& creator = CObject::Creators[tag];
        creator.create = row->create;
        creator.handlers = &handlers;
    }
    return 0;
}

void CApplication::registerResources()
{
    for (const CResourceInfo* row = resources; row != nullptr && row->data != nullptr; ++row) {
        // The registration takes an int size, so the cast below needs this bound. With a 32-bit
        // int, 2147483647 bytes pass and 2147483648 are logged and skipped, while the other rows
        // still register.
        if (*row->size > size_t(INT_MAX)) {
            CConsole::log(getFullName(), "Embedded resource '%s' is too large to register.", row->name);
            continue;
        }
        CResourceReader::addMemoryResource(CString(row->name), row->data, static_cast<int>(*row->size));
    }
}

long CApplication::initSharedObject(const CString& name)
{
    if (CObject::SharedObject.get() != nullptr)
        return LUMO_ERROR(0, getFullName(), "@lumostr_CApplication_initSharedObject Shared object already exists.");
    CObject* shared = new CObject;
    // Set before the tree is built and kept if building fails, so a second call is refused even
    // after a failed first one.
    CObject::SharedObject = shared;
    shared->initRoot(nullptr);
    long error = buildRoot(shared, name);
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());

    cptr<CObject*> project;
    // A tree without its project object counts as a failure, though the tree itself stays in
    // place.
    if ((error = shared->findObjectChecked(project, CString("shared::project"))) != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    takeModulePath(project);
    return 0;
}

void CApplication::takeModulePath(CObject* project)
{
    // The bundle's location: without a registered bundle of that identifier the module path
    // stays empty, and every later lookup of the module folder works without it.
    const CString& bundleId = project->getStringAttribute(CString("bundle-id"));
    CString bundlePath;
    if (!CSystem::getBundlePath(bundleId, bundlePath))
        return;
    CSystem::AppModuleName = bundlePath;
    CSystem::initModuleName();
}

long CApplication::buildRoot(CObject* root, const CString& name)
{
    if (!name.isEmpty())
        return root->loadXMLData(name, true);
    // Each step runs only if the one before returned 0, and the first error is the result.
    long error = root->init();
    if (error == 0)
        error = root->initAttrs();
    if (error == 0)
        error = root->initChilds();
    return error;
}

long CApplication::initRootObject(CObject*& root, const CString& name)
{
    if (CObject::SharedObject.get() == nullptr)
        return LUMO_ERROR(0, getFullName(), "@lumostr_CApplication_initRootObject No shared object created.");
    CObject* created = new CObject;
    created->initRoot(CNotifyServer::createRegistered());
    if (const long error = buildRoot(created, name)) {
        // The new root has no owner yet, so it is let go here; the caller's pointer is set only
        // after a full build.
        created->release();
        return LUMO_ERROR_PASS(error, getFullName());
    }
    root = created;
    return 0;
}

void CApplication::release()
{
    CConsole::logText(getFullName(), "Finalizing application...");
    // Nothing may use the object after this, so the log line, which needs getFullName(), comes
    // first. The object must have been made with new.
    delete this;
}

} // namespace lumo
