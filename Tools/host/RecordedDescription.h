#pragma once
// What a bundle's description told the host, as plain data: the package, and per effect its
// names, category, properties, factories and processing components.
#include "HostEffectDescriptor.h"
#include "HostTypes.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace dravelhost {

// Properties in the order they were first set; a later value of a number replaces the earlier.
struct RecordedProperties {
    std::vector<std::pair<lumo::HostPropertyId, lumo::HostPropertyValue>> entries;

    void set(lumo::HostPropertyId property, lumo::HostPropertyValue value);
    bool get(lumo::HostPropertyId property, lumo::HostPropertyValue& value) const;
};

// A context field as the component declared it.
struct RecordedField {
    std::string kind; // "audio-in", "audio-out", "buffer-length", "sample-rate", "side-chain", "private-data"
    int32_t field = 0;
    int32_t size = 0; // private data only
};

struct RecordedComponent {
    std::vector<RecordedField> fields;
    lumo::HostProcessProc processProc = nullptr;
    lumo::HostInstanceInitProc initProc = nullptr;
    lumo::HostBackgroundProc backgroundProc = nullptr;
    RecordedProperties properties;

    // The declared field of a kind, or null.
    const RecordedField* findField(const std::string& kind) const;
    // From the stem-format properties; 0 when a format is missing.
    int inputChannels() const;
    int outputChannels() const;
};

struct RecordedEffect {
    std::string effectId;
    std::vector<std::string> names;
    uint32_t categoryBits = 0;
    RecordedProperties properties;
    std::vector<RecordedComponent> components;
    lumo::HostEffectParametersFactory parametersFactory = nullptr;
    lumo::HostEffectGUIFactory guiFactory = nullptr;
};

struct RecordedDescription {
    lumo::HostResult result = 0;
    std::string manufacturer;
    std::vector<std::string> packageNames;
    uint32_t packageVersion = 0;
    std::vector<RecordedEffect> effects;
};

} // namespace dravelhost
