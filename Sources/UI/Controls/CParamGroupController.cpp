/*
 * Applies one copy or reset command to a whole list of parameter bridges under a shared undo id.
 * initChilds binds the client and the selector and builds the list; after that, events enter
 * through the static handlers, which forward to the virtual methods. onGroupChange keeps
 * currentGroup up to date, and both commands read it as their source or subject. The controller
 * owns its references and deletes them on release or destruction.
 */
#include "CParamGroupController.h"

#include "EventParams.h"


LUMO_SOURCE_FILE("Sources/UI/Controls/CParamGroupController")

namespace lumo {

CObject* CParamGroupController::create()
{
    return new CParamGroupController;
}

void CParamGroupController::registerHandlers(CObjectHandlers& handlers)
{
    CObject::registerHandlers(handlers);
    handlers.regEvent(CString("group-change"), &_onGroupChange);
    handlers.regEvent(CString("copy-group"), &_onCopyGroup);
    handlers.regEvent(CString("reset-group"), &_onResetGroup);
}

// The static handlers cast the object without a check, so they may be registered only for this
// class and those derived from it.
long CParamGroupController::_onGroupChange(CObject* object, CAttributeMap& params)
{
    if (const long error = static_cast<CParamGroupController*>(object)->onGroupChange(params))
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

long CParamGroupController::_onCopyGroup(CObject* object, CAttributeMap& params)
{
    if (const long error = static_cast<CParamGroupController*>(object)->onCopyGroup(params))
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

long CParamGroupController::_onResetGroup(CObject* object)
{
    if (const long error = static_cast<CParamGroupController*>(object)->onResetGroup())
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

CParamGroupController::~CParamGroupController()
{
    deleteReferences();
    groupSelector.reset();
    interfaceClient.reset();
}

// Clearing the list lets this run twice, from releaseListeners and again from the destructor,
// without deleting a reference twice.
void CParamGroupController::deleteReferences()
{
    for (int i = bridgeReferences.getCount() - 1; i >= 0; --i)
        delete bridgeReferences[i];
    bridgeReferences.clear();
}

long CParamGroupController::initChilds()
{
    if (const long error = CObject::initChilds())
        return LUMO_ERROR_PASS(error, getFullName());
    interfaceClient.bindRequired(this, CString(), CString(), this, CString("interface-client"));
    groupSelector.bindRequired(this, CString(), CString(), this, CString("group-selector"));
    groupSelector.listen(CString("group-change"), CString("group-change"));
    // The absent selector has been reported; its group is not asked for.
    CParamGroupSelector* selector = groupSelector.operator->();
    // Read here because the event reports changes only; without it the controller would stay on
    // group 0 until the selector next moved.
    currentGroup = selector != nullptr ? selector->getGroupIndex() : 0;
    for (int i = 0; i < childs.getCount(); ++i) {
        CObject* child = childs[i];
        const CString& bridgePath = child->getStringAttribute(CString("bridge"));
        if (!bridgePath.isEmpty()) {
            auto* reference = new CBridgeReference;
            reference->bind(child, bridgePath, CString(), nullptr, CString());
            bridgeReferences.add(reference);
            // A child with a "bridge" is done here, so its "object" is not looked at.
            continue;
        }
        const CString& objectPath = child->getStringAttribute(CString("object"));
        if (objectPath.isEmpty())
            continue;
        auto* other = dynamic_cast<CParamGroupController*>(findObject(objectPath));
        // The cast also yields null for an object of another type. Skipping this controller itself
        // matters: the loop below would append to the list it is counting and never end.
        if (other == nullptr || other == this)
            continue;
        // Each copy is a separate heap object, so both controllers can delete their own lists in
        // any order. References the other controller adds later do not appear here.
        for (int k = 0; k < other->bridgeReferences.getCount(); ++k)
            bridgeReferences.add(new CBridgeReference(*other->bridgeReferences[k]));
    }
    return 0;
}

void CParamGroupController::releaseListeners()
{
    deleteReferences();
    CObject::releaseListeners();
}

long CParamGroupController::onGroupChange(CAttributeMap& params)
{
    currentGroup = paramIntFromText(params, "index", 0);
    return 0;
}

// "Copy;3" and plain "3" both give group 2. A number of 0 or less gives -1, which the caller
// treats as no target.
int CParamGroupController::targetGroupOf(const CString& text)
{
    const int separator = text.rfindChar(';');
    const CString number = separator >= 0 ? text.substr(separator + 1) : text;
    bool ok = false;
    const long long n = number.stoi(&ok);
    if (!ok || n - 1 < 0)
        return -1;
    return static_cast<int>(n - 1);
}

long CParamGroupController::onCopyGroup(CAttributeMap& params)
{
    CString text;
    if (const CAttribute* attr = valueOf(params, CString("text")))
        attr->getStringConst(text, CString());
    const int target = targetGroupOf(text);
    // Copying a group onto itself ends here, before the client is asked for and before an undo
    // step exists.
    if (target < 0 || target == currentGroup)
        return 0;
    CAudioInterfaceClient* client = interfaceClient.operator->();
    if (client == nullptr || target >= client->groupCount)
        return 0;
    // The undo step's label, for example "Group A to B copy (Title)"; the part in brackets needs a
    // "title" attribute.
    CString name("Group ");
    name += client->getGroupName(currentGroup);
    name += CString(" to ");
    name += client->getGroupName(target);
    name += CString(" copy");
    const CString& title = getStringAttribute(CString("title"));
    if (!title.isEmpty()) {
        name += CString(" (");
        name += title;
        name += CString(")");
    }
    // The undo data has to exist before the first bridge changes a value, since each bridge is
    // handed its id. An id of -1 does not stop the copy; it only leaves out the submit at the end.
    const int undoId = client->createUndoData(name, false, -1);
    for (int i = 0; i < bridgeReferences.getCount(); ++i)
        if (CParamBridge* bridge = bridgeReferences[i]->get())
            bridge->copyGroupToGroup(currentGroup, target, undoId);
    if (undoId != -1)
        client->submitUndoData(undoId, CString());
    return 0;
}

long CParamGroupController::onResetGroup()
{
    CAudioInterfaceClient* client = interfaceClient.operator->();
    // The client supplies both the group name and the undo data, so without it no bridge is
    // touched.
    if (client == nullptr)
        return 0;
    const CString& title = getStringAttribute(CString("title"));
    CString name;
    // Here the title leads, "Title (A) reset"; without one the label is "Group A reset".
    if (!title.isEmpty()) {
        name = title;
        name += CString(" (");
        name += client->getGroupName(currentGroup);
        name += CString(") reset");
    } else {
        name = CString("Group ");
        name += client->getGroupName(currentGroup);
        name += CString(" reset");
    }
    const int undoId = client->createUndoData(name, false, -1);
    // Works as in onCopyGroup: each bridge that resolves gets the same undo id, and the step is
    // submitted once after the last, even if none resolved.
    for (int i = 0; i < bridgeReferences.getCount(); ++i)
        if (CParamBridge* bridge = bridgeReferences[i]->get())
            bridge->resetParam(currentGroup, -1, undoId, false, false);
    if (undoId != -1)
        client->submitUndoData(undoId, CString());
    return 0;
}

} // namespace lumo
