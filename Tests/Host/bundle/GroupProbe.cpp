// The entry points of GroupProbe.h, compiled into the probed product bundle.
#include "ErrorCodes.h"
#include "CParamBridge.h"
#include "CUIParam.h"
#include "EditorTreeAccess.h"
#include "GroupProbe.h"

namespace {

using namespace lumo;

// A null root or a null path gives null, and dynamic_cast keeps null as null, so both entry points
// below cover a missing object and one of the wrong type with a single test.
CObject* groupProbeObject(HostEffectGUI* editor, const char* path)
{
    CObject* root = bundleprobe::editorRoot(editor);
    return root != nullptr && path != nullptr ? root->findObject(CString(path)) : nullptr;
}

} // namespace

extern "C" __attribute__((visibility("default"))) bool DravelGroupValue(lumo::HostEffectGUI* editor,
                                                                      const char* bridgePath, int group, int element,
                                                                      double* value)
{
    auto* bridge = dynamic_cast<CParamBridge*>(groupProbeObject(editor, bridgePath));
    // A group the engine never wrote holds the defaults, as the bridge reads it.
    if (bridge == nullptr || value == nullptr || !bridge->hasParamInfo() || group < 0 || element < 0)
        return false;
    CSubDouble held;
    // The read goes through a CSubDouble, of which only component 0 reaches the caller. *value is
    // written on success alone; after a refused call it still holds what the caller put there.
    bridge->getAutomationValue(group, element, held);
    *value = held[0];
    return true;
}

extern "C" __attribute__((visibility("default"))) bool DravelGroupSetElement(lumo::HostEffectGUI* editor,
                                                                           const char* paramPath, int element,
                                                                           double value)
{
    auto* param = dynamic_cast<CUIParam*>(groupProbeObject(editor, paramPath));
    if (param == nullptr || element < 0)
        return false;
    // Any nonzero return is a failure. The caller sees just a bool, so the error chain is echoed
    // here, the last place that holds the code.
    const long error = param->setRealValue(element, CSubDouble(value), -1);
    if (error != 0) {
        echoErrorChain(error);
        return false;
    }
    return true;
}
