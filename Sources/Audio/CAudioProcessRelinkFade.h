#pragma once
// The fade a container puts around a relink that a bypass or link state asks for while audio
// runs: its outputs fall to silence along a raised cosine, the relink waits for the silence, and
// the new wiring's outputs rise again along the same curve, so that switching an amplifier mode
// or the cabinet never steps the signal. The fades act on the blocks the container's child
// outputs publish to its downstream ports: a faded block is a fresh one, so that a block the
// outputs share with anything else stays as it was.
//
// Limits: child outputs without output of their own (nested containers) are not faded.
//
// Threads: the graph's thread only. A faded sub-block takes pooled blocks, nothing else.
#include "CAudioProcessBase.h"

namespace lumo {

class CAudioProcessRelinkFade {
public:
    // Each fade's length.
    static constexpr double FadeSeconds = 0.01;

    // A relink is wanted: the outputs begin to fall from where they are (a rise under way turns
    // back at its current gain).
    void requestRelink(double sampleRate);
    // Whether the outputs are silent and the relink may run now; the rise starts with the next
    // sub-block.
    bool takeRelink();
    bool isActive() const { return phase != Phase::None; }
    // Whether a requested relink still waits for the outputs to fall silent.
    bool isRelinkPending() const { return relinkWanted; }
    // Fades this sub-block's blocks of every child output with output of its own.
    void apply(CAudioProcessBase& container, int blockLength);

private:
    enum class Phase { None, Falling, Rising };
    // The gain at position j of the current fade.
    double gainAt(int j) const;

    Phase phase = Phase::None;
    bool relinkWanted = false;
    int length = 1;
    int position = 0;
};

} // namespace lumo
