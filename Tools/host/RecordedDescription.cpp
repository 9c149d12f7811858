/*
 * Looks up recorded properties and fields by linear search, and derives a component's channel
 * counts from its stem formats.
 */
#include "RecordedDescription.h"

namespace dravelhost {

using namespace lumo;

void RecordedProperties::set(HostPropertyId property, HostPropertyValue value)
{
    for (auto& entry : entries)
        if (entry.first == property) {
            entry.second = value;
            return;
        }
    entries.emplace_back(property, value);
}

// Leaves value untouched when the property is absent.
bool RecordedProperties::get(HostPropertyId property, HostPropertyValue& value) const
{
    for (const auto& entry : entries)
        if (entry.first == property) {
            value = entry.second;
            return true;
        }
    return false;
}

// The pointer leads into fields and is valid only until that vector changes.
const RecordedField* RecordedComponent::findField(const std::string& kind) const
{
    for (const RecordedField& field : fields)
        if (field.kind == kind)
            return &field;
    return nullptr;
}

int RecordedComponent::inputChannels() const
{
    HostPropertyValue format = 0;
    // A missing format gives 0 channels, so ProcessRun does not match such a component to a file
    // that has channels.
    return properties.get(HostProperties::InputStemFormat, format) ? hostStemChannelCount(format) : 0;
}

int RecordedComponent::outputChannels() const
{
    HostPropertyValue format = 0;
    return properties.get(HostProperties::OutputStemFormat, format) ? hostStemChannelCount(format) : 0;
}

} // namespace dravelhost
