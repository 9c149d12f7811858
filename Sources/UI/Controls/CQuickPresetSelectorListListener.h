#pragma once
// Follows a bank-list key of an application-data store for a quick preset selector. Called on
// the writer's thread, it only posts "shared-banks-update" to the selector as a bridged event.
#include "CAppDataListener.h"

namespace lumo {

class CQuickPresetSelector;

class CQuickPresetSelectorListListener : public CAppDataListener<CQuickPresetSelector> {
public:
    using CAppDataListener<CQuickPresetSelector>::CAppDataListener;
    ~CQuickPresetSelectorListListener() override;

    void onUpdate(const CUpdateData* data) override;
};

} // namespace lumo
