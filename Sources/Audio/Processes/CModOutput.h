#pragma once
// The sink of an instance's graph ("audio:modOutput"): the instance core gathers its input
// channels with acquireInputData, copies those below the host's output count into the host
// buffers and releases them with closeInputData; the node itself never runs a process. On every
// input configuration change it writes its latency (the largest of its input channels') into
// the instance's audio environment, which the core reports to the host after the block.
#include "CAudioProcessBase.h"

namespace lumo {

class CModOutput : public CAudioProcessBase {
public:
    void update() override;

    // Set by the host binding when the instance is initialised; read by the output copy.
    bool isDoubleSamples = false;
    bool isInterleaved = false;
    int hostOutputCount = 0;
};

} // namespace lumo
