/*
 * Recomputes the bypass value from the whole solo storage on a change and writes it to the
 * destination's group 0, element 0.
 */
#include "CAudioParamFilterBypassGroupSolo.h"

#include "CAudioParam.h"
#include "CAudioParamChangeData.h"
#include "CAudioParamInfo.h"
#include "CAudioParamStorage.h"

namespace lumo {

double CAudioParamFilterBypassGroupSolo::bypassValue(const CAudioParamStorage& solo)
{
    // Empty groups are skipped before their values are read; a storage without groups yields 1.
    for (int group = 0; group < solo.getGroupCount(); ++group)
        if (solo.getElementCount(group) > 0 && solo.getGroupValues(group)[0] >= 0.5)
            return 0.0;
    return 1.0;
}

void CAudioParamFilterBypassGroupSolo::onChange(CAudioParamAcquirer* sources, CAudioParamAcquirer* destinations,
                                                const CAudioParamChangeData& record, const CAudioParamDist& dist)
{
    CAudioParamAcquirer& destination = destinations[0];
    const double value = bypassValue(*sources[0].storage);
    CAudioParamChangeData derived;
    derived.group = 0;
    derived.elementOffset = 0;
    derived.elementCount = 1;
    derived.isReplacing = true;
    derived.sender = record.sender;
    // Without an info the destination's storage describes itself.
    derived.storageInfo = destination.info != nullptr ? destination.info->storageInfo : destination.storage->getInfo();
    // Points at a local, so the record is good only until this function returns.
    derived.values = &value;
    // A wider element would read past the single value.
    if (derived.storageInfo.elementSize == 1)
        destination.param->setElements(derived, &destination.sync, dist);
}

} // namespace lumo
