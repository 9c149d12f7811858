/*
 * Carries changes of source parameters over to destination parameters. After init has checked the
 * counts and resolved the names, attach registers the filter with its sources, and from then on
 * their changes arrive in filterChange. That locks the parameters involved and calls onChange,
 * which builds a table of values with getDstValues and hands it to the destinations through
 * setElements. A chain of running filters, kept per thread, stops a change from going round in
 * circles.
 */
#include "CAudioParamFilter.h"

#include "CAudioParam.h"
#include "CAudioParamChangeData.h"
#include "CAudioParamCollector.h"
#include "CAudioParamInfo.h"
#include "CBuffer.h"
#include "ErrorCodes.h"

#include <algorithm>

LUMO_SOURCE_FILE("Sources/Audio/CAudioParamFilter")

namespace lumo {

namespace {

// The filters whose change runs on this thread, innermost first: a cycle of filters through
// their parameters ends when it comes back to one of them. Frames live on the stack.
struct CRunningFilter {
    const CAudioParamFilter* filter;
    CRunningFilter* outer;
};

// Kept per thread, so a filter busy on another thread does not count as re-entered here.
thread_local CRunningFilter* runningFilters = nullptr;

bool isRunningHere(const CAudioParamFilter* filter)
{
    for (const CRunningFilter* frame = runningFilters; frame != nullptr; frame = frame->outer)
        if (frame->filter == filter)
            return true;
    return false;
}

} // namespace

bool CAudioParamFilter::CAudioParamAcquirer::acquire(CAudioParam* target, CAudioParamSync& changed)
{
    sync.assign(target, changed.getParam() == target ? &changed : nullptr);
    // The pointers are taken after the lock above and are meant for use while this sync is held.
    // The info can be null, which onChange allows for.
    param = target;
    info = target->getInfo();
    storage = &target->getStorage();
    return storage->isDefined();
}

CAudioParamFilter::~CAudioParamFilter()
{
    // Sources know the filter only after attach; one that was merely initialised has nothing to
    // undo.
    if (!attached)
        return;
    for (int i = 0; i < srcParams.getCount(); ++i) {
        CAudioParamSync sync(srcParams[i], nullptr);
        srcParams[i]->detachParamFilter(this, sync);
    }
}

long CAudioParamFilter::init(const CAudioParamFilterDef* definition, CAudioParamCollector* owner,
                             const CStructArray<CString, 32>& srcNames, const CStructArray<CString, 32>& dstNames)
{
    def = definition;
    collector = owner;
    if (srcNames.getCount() < getReqSrcParamCount())
        return LUMO_ERROR(0, CString(),
            "@lumostr_CAudioParamFilter_init_NotEnoughSrcParams Not enough source parameters %1 defined in the param filter (required %2).",
            CString::itos(srcNames.getCount()), CString::itos(getReqSrcParamCount()));
    // The limit matches the fixed arrays in attach, filterChange and onChange, which are indexed
    // by these lists without a further check.
    if (srcNames.getCount() > MaxParamCount)
        return LUMO_ERROR(0, CString(),
            "@lumostr_CAudioParamFilter_init_TooManySrcParams Too many source parameters %1 defined in the param filter.",
            CString::itos(srcNames.getCount()));
    if (dstNames.getCount() < getReqDstParamCount())
        return LUMO_ERROR(0, CString(),
            "@lumostr_CAudioParamFilter_init_NotEnoughDstParams Not enough destination parameters %1 defined in the param filter (required %2).",
            CString::itos(dstNames.getCount()), CString::itos(getReqDstParamCount()));
    if (dstNames.getCount() > MaxParamCount)
        return LUMO_ERROR(0, CString(),
            "@lumostr_CAudioParamFilter_init_TooManyDstParams Too many destination parameters %1 defined in the param filter.",
            CString::itos(dstNames.getCount()));
    srcParams.clear();
    dstParams.clear();
    for (int i = 0; i < srcNames.getCount(); ++i)
        srcParams.add(collector->getParamRemapped(srcNames[i]));
    for (int i = 0; i < dstNames.getCount(); ++i)
        dstParams.add(collector->getParamRemapped(dstNames[i]));
    return 0;
}

void CAudioParamFilter::attach()
{
    // Sources and destinations are locked together before the first registration and stay locked
    // until the return, because registering can already run the filter. The order, sources and
    // then destinations, is the one filterChange uses; a different order here could deadlock with
    // it.
    CAudioParamSync srcSyncs[MaxParamCount];
    CAudioParamSync dstSyncs[MaxParamCount];
    for (int i = 0; i < srcParams.getCount(); ++i)
        srcSyncs[i].assign(srcParams[i], nullptr);
    for (int i = 0; i < dstParams.getCount(); ++i)
        dstSyncs[i].assign(dstParams[i], nullptr);
    for (int i = 0; i < srcParams.getCount(); ++i)
        srcParams[i]->attachParamFilter(this, srcSyncs[i]);
    attached = true;
}

void CAudioParamFilter::filterChange(CAudioParamSync& sync, const CAudioParamChangeData& record,
                                     const CAudioParamDist& dist)
{
    // With one filter from X to Y and another from Y to X, a change of X sets Y, which sets X
    // again; that second arrival at the first filter ends here.
    if (isRunningHere(this))
        return;
    CRunningFilter frame{ this, runningFilters };
    // The frame lives on this stack, so it has to be unlinked before the function returns, or the
    // chain would point at dead memory.
    runningFilters = &frame;
    {
        // Declared sources first, so that the destinations are released first.
        CAudioParamAcquirer sources[MaxParamCount];
        CAudioParamAcquirer destinations[MaxParamCount];
        // The first parameter without defined values ends the locking and skips onChange, so no
        // destination is set from a partial set of inputs.
        bool defined = true;
        for (int i = 0; defined && i < srcParams.getCount(); ++i)
            defined = sources[i].acquire(srcParams[i], sync);
        for (int i = 0; defined && i < dstParams.getCount(); ++i)
            defined = destinations[i].acquire(dstParams[i], sync);
        if (defined)
            onChange(sources, destinations, record, CAudioParamDist(nullptr, dist.eventList, dist.applyDirect));
    }
    runningFilters = frame.outer;
}

void CAudioParamFilter::onChange(CAudioParamAcquirer* sources, CAudioParamAcquirer* destinations,
                                 const CAudioParamChangeData& record, const CAudioParamDist& dist)
{
    // The redefinition marker is not a group index, so values are read from group 0, while the
    // derived change keeps the marker.
    const bool redefinition = record.group == CAudioParamChangeData::RedefinitionGroup;
    const int group = redefinition ? 0 : record.group;
    const int offset = record.elementOffset;
    int count = record.elementCount;
    // A replacing change runs on to the end of the longest source: at offset 2, with sources of 4
    // and 6 elements, the count becomes at least 4.
    if (record.isReplacing)
        for (int i = 0; i < srcParams.getCount(); ++i)
            count = std::max(count, sources[i].storage->getElementCount(group) - offset);

    const int dstCount = dstParams.getCount();
    CBuffer<double, 64> values;
    // A replacing change may cover no elements; one slot is then still allocated.
    values.allocinit(std::max(1, count * dstCount));
    double* table = values.getPtr();
    double computed[MaxParamCount];
    for (int e = 0; e < count; ++e) {
        const int element = offset + e;
        // The clamp keeps an override's answer within the destinations; the override itself must
        // not write more than MaxParamCount values.
        const int k = std::clamp(getDstValues(sources, group, element, computed), 0, dstCount);
        for (int j = 0; j < dstCount; ++j)
            table[j * count + e] =
                j < k ? computed[j] : destinations[j].storage->getElementValue(group, element, 0.0);
    }

    // Setting starts after the whole table is computed, so one destination's new values cannot
    // leak into the calculation of another's.
    for (int j = 0; j < dstCount; ++j) {
        CAudioParamAcquirer& destination = destinations[j];
        CAudioParamChangeData derived;
        derived.group = record.group;
        derived.elementOffset = offset;
        derived.elementCount = count;
        derived.isReplacing = record.isReplacing;
        derived.sender = record.sender;
        derived.data = record.data;
        derived.storageInfo = destination.info != nullptr ? destination.info->storageInfo : destination.storage->getInfo();
        // One value per element: a destination of wider elements would read past the run.
        if (derived.storageInfo.elementSize != 1)
            continue;
        derived.values = count > 0 ? table + j * count : nullptr;
        // Passes the sync already held for this destination, so the change runs under that lock.
        destination.param->setElements(derived, &destination.sync, dist);
    }
}

int CAudioParamFilter::getDstValues(CAudioParamAcquirer*, int, int, double*)
{
    // Derives nothing, so destinations are set to their present values; a subclass overrides this,
    // or onChange as a whole.
    return 0;
}

} // namespace lumo
