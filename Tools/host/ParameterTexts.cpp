/*
 * Words the values a parameter accepts by asking the instance for its display texts. It samples
 * each step and the point halfway between neighbours, then gives either a range or a list.
 */
#include "ParameterTexts.h"

#include "HostEffectParameters.h"
#include "HostParameterInfo.h"

#include <cstring>
#include <vector>

namespace dravelhost {
namespace {

std::string textAt(const lumo::HostEffectParameters& parameters, const char* identifier, double value)
{
    char text[256] = "";
    // A failed query counts as an empty text.
    if (parameters.GetParameterValueString(identifier, value, 0, text, static_cast<int32_t>(sizeof text)) != 0)
        return std::string();
    return text;
}

} // namespace

std::string describeParameterTexts(const lumo::HostEffectParameters& parameters, const char* identifier)
{
    int32_t count = 0;
    parameters.GetNumberOfParameters(&count);
    const lumo::HostParameterInfo* info = nullptr;
    for (int32_t i = 0; i < count && info == nullptr; ++i) {
        const lumo::HostParameterInfo* candidate = parameters.GetParameterInfo(i);
        if (candidate != nullptr && std::strcmp(candidate->Identifier(), identifier) == 0)
            info = candidate;
    }
    // An unknown identifier gives an empty result, and at least two steps are needed for the
    // division by steps - 1.
    if (info == nullptr || info->GetNumberOfSteps() < 2)
        return std::string();

    // A parameter whose every point between two steps shows one of the two has nothing but its
    // steps; one that shows a third text there takes values between them.
    const int steps = info->GetNumberOfSteps();
    std::vector<std::string> texts;
    bool onlySteps = true;
    for (int k = 0; k < steps; ++k) {
        texts.push_back(textAt(parameters, identifier, static_cast<double>(k) / (steps - 1)));
        if (k > 0 && onlySteps) {
            // With 3 steps, the steps lie at 0, 0.5 and 1, and the halfway points at 0.25 and
            // 0.75.
            const std::string between = textAt(parameters, identifier, (k - 0.5) / (steps - 1));
            onlySteps = between == texts[static_cast<size_t>(k)] || between == texts[static_cast<size_t>(k - 1)];
        }
    }
    if (!onlySteps)
        return "it takes " + texts.front() + " to " + texts.back();
    std::string listed;
    for (size_t k = 0; k < texts.size(); ++k) {
        // Neighbouring steps with the same text are listed once; equal texts further apart are
        // repeated.
        if (k > 0 && texts[k] == texts[k - 1])
            continue;
        listed += (listed.empty() ? "" : ", ") + texts[k];
    }
    return "it takes " + listed;
}

} // namespace dravelhost
