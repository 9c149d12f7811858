#pragma once
// The meter data listener ("ui:level-meter-listener"): a non-visual child of a meter display that
// takes the meter records of one visualisation source, combines them by its owner's modes and
// reports every change to its owner (CLevelMeterListenerOwner).
//
// UI thread only.
#include "CObject.h"

namespace lumo {

class CValueList;

class CLevelMeterListener : public CObject {
public:
    static constexpr const char* Tag = "ui:level-meter-listener";

    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);

    // Called by the owner's initListenerOwner: the listener's index among the owner's listeners
    // and the owner's channel-routing list (null: none).
    void setListenerId(int id, CValueList* list);

    // Index among the owner's listeners; -1 until assigned.
    int listenerId = -1;
    // The owner's channel-routing list, or null (not owned).
    CValueList* audioChannelsList = nullptr;
};

} // namespace lumo
