#pragma once
// The parameter benchmarks' instance: a root holding the audio environment and the parameter
// collector, made through the creator rows as the product makes them. Aborts on failure: a
// benchmark has no one to report to.
#include "CAudioEnv.h"
#include "CAudioParamCollector.h"
#include "CObjectKeeper.h"

#include <cstdlib>

namespace lumo::bench {

struct ParamBenchRoot {
    ParamBenchRoot()
    {
        CObject::registerHandlers(CObject::DefHandlers);
        CObject::Creators[CString("audio:audio-env")] = CObject::CObjectCreator{ &CAudioEnv::create, &CObject::DefHandlers };
        CObject::Creators[CString("audio:param-collector")] =
            CObject::CObjectCreator{ &CAudioParamCollector::create, &CObject::DefHandlers };
        CObject* top = new CObject;
        top->initRoot(nullptr);
        root = top;
        CObject::CAttributeMap attrs;
        attrs[CString("env")] = CString("^audio-env");
        CObject* madeEnv = nullptr;
        CObject* madeCollector = nullptr;
        if (top->createChild(madeEnv, CString("audio:audio-env"), CString("audio-env"), false, nullptr, nullptr) ||
            top->createChild(madeCollector, CString("audio:param-collector"), CString("param-collector"), false,
                             nullptr, &attrs))
            std::abort();
        env = static_cast<CAudioEnv*>(madeEnv);
        collector = static_cast<CAudioParamCollector*>(madeCollector);
    }

    CObjectKeeper<CObject*> root;
    CAudioEnv* env = nullptr;
    CAudioParamCollector* collector = nullptr;
};

} // namespace lumo::bench
