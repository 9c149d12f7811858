#pragma once
// What the master parameter registry asks of the plug-in instance after it has activated preset
// data or the default preset: re-apply the instance's routing parameters inside the same undo
// step and event list, so a loaded preset is adapted to the host's channels. Implemented by the
// instance core, which registers itself on the master registry during its initialisation.
namespace lumo {

class CAudioEventList;
class CAudioParamUndoData;

class CAudioRoutingInfoProvider {
public:
    virtual ~CAudioRoutingInfoProvider() {}

    // undo may be null: the changes are then not recorded.
    virtual void acquireRoutingInfo(CAudioParamUndoData* undo, CAudioEventList* events) = 0;
};

} // namespace lumo
