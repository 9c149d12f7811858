#pragma once
// Follows a bank-list key of an application-data store for a preset list. Called on the writer's
// thread, it only posts "shared-banks-update" to its list as a bridged event.
#include "CAppDataListener.h"

namespace lumo {

class CDynListPresets;

class CDynListPresetsListListener : public CAppDataListener<CDynListPresets> {
public:
    using CAppDataListener<CDynListPresets>::CAppDataListener;
    ~CDynListPresetsListListener() override;

    void onUpdate(const CUpdateData* data) override;
};

} // namespace lumo
