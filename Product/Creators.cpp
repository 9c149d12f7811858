// The creator table of the plug-in: every tag that a description may use, in ascending bytewise
// order, with the function that makes its objects and the one that fills its handler table.
#include "CApplication.h"
#include "CAttrDoubler.h"
#include "CAudioEnv.h"
#include "CAudioParamCollector.h"
#include "CBrushSetObject.h"
#include "CFontObject.h"
#include "CImageSetObject.h"
#include "CObject.h"
#include "CSharedAttribute.h"
#include "CStdEventBridge.h"
#include "CTimer.h"

namespace lumo {

const CApplication::CCreatorInfo CApplication::Creators[] = {
    {"audio:audio-env", &CAudioEnv::create, &CObject::registerHandlers},
    {"audio:param-collector", &CAudioParamCollector::create, &CObject::registerHandlers},
    {"brushset", &CBrushSetObject::create, &CBrushSetObject::registerHandlers},
    {"core:attr-doubler", &CAttrDoubler::create, &CAttrDoubler::registerHandlers},
    {"core:object", &CObject::create, &CObject::registerHandlers},
    {"core:shared-attribute", &CSharedAttribute::create, &CSharedAttribute::registerHandlers},
    {"core:timer", &CTimer::create, &CTimer::registerHandlers},
    {"font", &CFontObject::create, &CFontObject::registerHandlers},
    {"imageset", &CImageSetObject::create, &CImageSetObject::registerHandlers},
    {"ui:param-data", &CObject::create, &CObject::registerHandlers},
    {"ui:state-data", &CObject::create, &CObject::registerHandlers},
    {"ui:textview-p", &CObject::create, &CObject::registerHandlers},
    {"ui:ui-event-bridge", &CStdEventBridge::create, &CObject::registerHandlers},
    {"", nullptr, nullptr},
};

} // namespace lumo
