#pragma once
// What the host wrapper hands every node of an instance's graph: the audio environment, the
// execution context with the sample-block pools, and the parameter collector. A plain record;
// the wrapper owns it and keeps it alive longer than the graph.
namespace lumo {

class CAudioEnv;
class CAudioParamCollector;
class CAudioVizCollector;
class CDCDAWContext;

struct CAudioProcessEnv {
    CAudioEnv* audioEnv = nullptr;
    CDCDAWContext* dspContext = nullptr;
    CAudioParamCollector* paramCollector = nullptr;
    // Where meters and analysers submit their records; null: nobody collects them.
    CAudioVizCollector* vizCollector = nullptr;
};

} // namespace lumo
