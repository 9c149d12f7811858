#pragma once
// Follows the "default-preset" key of the local store for a plug-in control. Called on the
// writer's thread, it only posts "default-preset-update" to its control as a bridged event.
#include "CAppDataListener.h"

namespace lumo {

class CPluginControl;

class CPluginControlDefPresetListener : public CAppDataListener<CPluginControl> {
public:
    using CAppDataListener<CPluginControl>::CAppDataListener;
    ~CPluginControlDefPresetListener() override;

    void onUpdate(const CUpdateData* data) override;
};

} // namespace lumo
