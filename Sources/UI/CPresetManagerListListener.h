#pragma once
// Follows the shared-bank key of an application-data store for a preset manager. Called on the
// writer's thread, it only posts "shared-banks-update" to its manager as a bridged event.
#include "CAppDataListener.h"

namespace lumo {

class CPresetManager;

class CPresetManagerListListener : public CAppDataListener<CPresetManager> {
public:
    using CAppDataListener<CPresetManager>::CAppDataListener;
    ~CPresetManagerListListener() override;

    void onUpdate(const CUpdateData* data) override;
};

} // namespace lumo
