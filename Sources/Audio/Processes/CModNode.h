#pragma once
// The junction node ("audio:modNode") where it is made as a node: every channel of its main
// input goes out unchanged, by reference, keeping its own number, group and latency. Its output
// configuration is rebuilt on input configuration changes only. (Inside a composite process a
// junction makes no node; the composite links its sources directly.)
#include "CAudioProcessBase.h"

namespace lumo {

class CModNode : public CAudioProcessBase {
public:
    void update() override;
    void process() override;
};

} // namespace lumo
