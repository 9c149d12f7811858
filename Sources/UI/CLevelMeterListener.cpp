#include "CLevelMeterListener.h"

namespace lumo {

CObject* CLevelMeterListener::create()
{
    return new CLevelMeterListener;
}

void CLevelMeterListener::registerHandlers(CObjectHandlers& handlers)
{
    CObject::registerHandlers(handlers);
}

void CLevelMeterListener::setListenerId(int id, CValueList* list)
{
    listenerId = id;
    audioChannelsList = list;
}

} // namespace lumo
