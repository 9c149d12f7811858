#pragma once
// What texts a host parameter takes, in words, for the message that refuses one it does not: the
// texts of its steps when it has nothing between them, else the texts of its two ends.
#include <string>

namespace lumo {
class HostEffectParameters;
}

namespace dravelhost {

// "it takes Off, On" or "it takes -10.0 to 60.0"; empty for an unknown
// identifier or a parameter without steps.
std::string describeParameterTexts(const lumo::HostEffectParameters& parameters, const char* identifier);

} // namespace dravelhost
