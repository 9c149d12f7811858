#pragma once
// The cabinets, microphones and the 61 entries of the impulse set, and the same as a Markdown
// table for the README.
#include "CabinetModel.h"

#include <string>
#include <vector>

namespace lumo::impulses {

const std::vector<Cabinet>& cabinetTable();
const std::vector<Microphone>& microphoneTable();
// In ascending id, 1 to 61.
const std::vector<ImpulseEntry>& impulseTable();

// The three tables as the README shows them.
std::string describeTables();

} // namespace lumo::impulses
