#pragma once
// The IIR filter stage node: a terminal node hosting one CModFilterIIRModule per channel of its
// main input. As a copy of a stacked node whose stack parameter is the band count (a band of an
// equalizer), it also follows its whole chain: the band count and every element of its type and
// design values, so that its modules design again when the chain's lift bound draws their gains
// otherwise (ChainLiftBound.h). That takes no crossfade: a band whose own values did not change
// glides to its new design as on any value change.
#include "CAudioProcessTerminal.h"
#include "CModFilterIIRModule.h"

#include <cstdint>

namespace lumo {

class CModFilterIIR : public CAudioProcessTerminal<CModFilterIIRModule> {
public:
    // The chain's masks live here: unsubscribed before they go.
    ~CModFilterIIR() override;

    long init() override;
    void update() override;
    CAudioModule* allocateModule() const override;

    const CFilterChain* getChain() const { return chain.bandCount != nullptr ? &chain : nullptr; }

private:
    // Subscribes mask to every element of the slot's parameter where the slot reads one.
    void followAllElements(const CAudioParamAllocDef* allocDef);

    CFilterChain chain;
    int32_t bandCountMask = 0;
    int32_t chainMask = 0;
    // The storages the chain's subscriptions fill; the modules read their own.
    const CAudioParamStorage* followed = nullptr;
};

} // namespace lumo
