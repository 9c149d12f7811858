#pragma once
// A property map handed to a plug-in's description; every call is logged.
#include "CallLog.h"
#include "HostPropertyMap.h"
#include "RecordedDescription.h"

namespace dravelhost {

class RecordingPropertyMap : public lumo::HostPropertyMap {
public:
    explicit RecordingPropertyMap(CallLog& log) : log(log) { }
    virtual ~RecordingPropertyMap() = default;

    lumo::HostResult AddProperty(lumo::HostPropertyId property, lumo::HostPropertyValue value) override;
    bool GetProperty(lumo::HostPropertyId property, lumo::HostPropertyValue* value) const override;

    const RecordedProperties& properties() const { return recorded; }

private:
    CallLog& log;
    RecordedProperties recorded;
};

} // namespace dravelhost
