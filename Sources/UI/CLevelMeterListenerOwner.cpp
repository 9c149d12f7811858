/*
 * Reads the two combination modes and the optional channel list from an object's attributes, then
 * numbers its listener children. Every attribute is checked before the listener list is touched,
 * so a failed call leaves the previous listeners in place. The handlers defined here do nothing,
 * which lets an implementing class override just those it needs.
 */
#include "CLevelMeterListenerOwner.h"

#include "CLevelMeterListener.h"
#include "CObjectLookup.h"
#include "CValueList.h"
#include "ErrorCodes.h"

LUMO_SOURCE_FILE("Sources/UI/CLevelMeterListenerOwner")

namespace lumo {

void CLevelMeterListenerOwner::handleNewBandValue(int, int, double) {}

void CLevelMeterListenerOwner::handleNewValue(int, int, double) {}

void CLevelMeterListenerOwner::handleNewValueRaw(int, int, double, double, double) {}

void CLevelMeterListenerOwner::handleChannelCount(int) {}

int CLevelMeterListenerOwner::parseComboMode(const CString& word)
{
    for (int i = 0; i < ComboModeCount; ++i)
        if (word == ComboWords[i])
            return i;
    return -1;
}

long CLevelMeterListenerOwner::initListenerOwner(CObject* object)
{
    isLayoutChanged = true;
    const int mode = parseComboMode(object->getStringAttribute(CString("combo-mode")));
    if (mode < 0)
        return LUMO_ERROR(0, object->getFullName(), "@lumostr_CLevelMeterBase_init_InvalidComboMode Invalid combo mode.");
    comboMode = mode;
    const int peakMode = parseComboMode(object->getStringAttribute(CString("combo-mode-peak")));
    if (peakMode < 0)
        return LUMO_ERROR(0, object->getFullName(),
                          "@lumostr_CLevelMeterBase_init_InvalidComboModePeak Invalid peak combo mode.");
    comboModePeak = peakMode;
    cptr<CValueList*> list;
    // Without routing the list stays as constructed, and it is still handed to each listener.
    if (object->getBoolAttribute(CString("use-channel-routing"))) {
        if (const long error = object->findObjectByAttr(list, CString("audio-channels-list"), false))
            return LUMO_ERROR_PASS(error, object->getFullName());
    }
    listeners.clear();
    for (CObject* child : object->getChilds()) {
        auto* listener = dynamic_cast<CLevelMeterListener*>(child);
        if (listener == nullptr)
            continue;
        // Added before the id is given, because the id is the new count minus one: the first
        // listener gets 0, and skipped children use up no number.
        listeners.add(listener);
        listener->setListenerId(listeners.getCount() - 1, list);
    }
    return 0;
}

} // namespace lumo
