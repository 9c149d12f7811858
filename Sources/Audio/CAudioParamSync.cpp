#include "CAudioParamSync.h"

#include "CAudioExtParamHostBridge.h"
#include "CAudioParam.h"

namespace lumo {

CAudioParamSync::~CAudioParamSync()
{
    if (parent != nullptr)
        return;
    if (param != nullptr)
        param->getLock().release();
    // After the unlock: a host that answers by changing a parameter finds it free.
    if (!automationItems.isEmpty())
        for (const CAutomationItem& item : *automationItems)
            item.bridge->setAutomationValue(item.index, item.value);
}

void CAudioParamSync::assign(CAudioParam* target, CAudioParamSync* parentSync)
{
    param = target;
    if (parentSync != nullptr) {
        parent = parentSync->parent != nullptr ? parentSync->parent : parentSync;
        return;
    }
    parent = nullptr;
    if (param != nullptr)
        param->getLock().acquire();
}

void CAudioParamSync::addAutomationItem(CAudioExtParamHostBridge* bridge, int index, double value)
{
    CAudioParamSync& outer = parent != nullptr ? *parent : *this;
    if (outer.automationItems.isEmpty())
        outer.automationItems = new CItemArray;
    CItemArray& items = *outer.automationItems;
    for (int i = items.getCount() - 1; i >= 0; --i)
        if (items[i].bridge == bridge && items[i].index == index) {
            items[i].value = value;
            return;
        }
    items.add(CAutomationItem{ bridge, index, value });
}

const CAudioParamStorage& CAudioParamSync::getStorage() const
{
    return param->getStorage();
}

} // namespace lumo
