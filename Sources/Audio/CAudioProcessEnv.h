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

    // Set by the wrapper when processing (re)starts and cleared once the first sub-block of a
    // host block has run: until then nothing the graph put out was heard, so a smooth change or
    // a relink has nothing to fade from and applies in place (a state restored or a preset
    // chosen before playback holds from the first sample). What arrives later fades. A graph
    // run without a wrapper is always heard.
    bool isBeforeFirstHostBlock = false;

    // What a force-mono node narrowed away, for the dual-mono node that widens the same chain
    // again: per channel number a mono chain carries, the number of the next channel of its
    // group (MonoPartnerNone when the group has no other), MonoPartnerUnknown until a force-mono
    // node has said. Channel numbers are unique across groups, so chains never share an entry.
    static constexpr int MonoPartnerUnknown = -2;
    static constexpr int MonoPartnerNone = -1;
    int monoPartner[16] = { -2, -2, -2, -2, -2, -2, -2, -2, -2, -2, -2, -2, -2, -2, -2, -2 };
};

} // namespace lumo
