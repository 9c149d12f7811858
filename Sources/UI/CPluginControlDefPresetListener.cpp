/*
 * Passes a store update on to the owning control and takes its notifier off when destroyed.
 */
#include "CPluginControlDefPresetListener.h"

#include "CPluginControl.h"

namespace lumo {

CPluginControlDefPresetListener::~CPluginControlDefPresetListener()
{
    setUpdateNotifier(nullptr, nullptr);
}

void CPluginControlDefPresetListener::onUpdate(const CUpdateData*)
{
    owner->postDefaultPresetUpdate();
}

} // namespace lumo
