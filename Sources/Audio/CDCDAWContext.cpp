/*
 * Runs DSP kernels on records that are recycled rather than freed, and hands out block pools by
 * number. takeSchedule unlinks the head of the idle list or makes a record, the caller fills its
 * blocks, and runSchedule calls the kernel, drops the references and pushes the record back. The
 * list is linked through next and works last in, first out. A record in use is in no list, so each
 * one taken has to reach runSchedule.
 */
#include "CDCDAWContext.h"

namespace lumo {

CDCDAWContext::~CDCDAWContext()
{
    workspaces.clear();
    while (CDCDAWSchedule* s = freeSchedules) {
        freeSchedules = s->next;
        delete s;
    }
    // The array destroys its keepers last first: the highest pool goes first.
    pools.clear();
}

CDSPBlockManager* CDCDAWContext::getBlockManager(int index)
{
    if (index < 0)
        return nullptr;
    // Asking for pool 3 first makes four slots but only one pool; the others stay empty until
    // requested.
    if (index >= pools.getCount())
        pools.setItemCount(index + 1);
    CPtrKeeper<CDSPBlockManager*>& slot = pools[index];
    if (slot.isEmpty())
        slot = new CDSPBlockManager;
    return slot.get();
}

CDCDAWSchedule* CDCDAWContext::takeSchedule(const CDCDAWFunction& function, int count, double value)
{
    CDCDAWSchedule* s = freeSchedules;
    if (s != nullptr)
        freeSchedules = s->next;
    else
        s = new CDCDAWSchedule;
    s->function = &function;
    s->count = count;
    s->value = value;
    return s;
}

void CDCDAWContext::runSchedule(CDCDAWSchedule* schedule)
{
    schedule->function->function(*schedule);
    if (CDCDAWCompletionHook* hook = schedule->completionHook) {
        for (unsigned char* flag : hook->flags)
            if (flag != nullptr)
                *flag = 1;
        // Cleared so that the next user of this record does not signal an old hook.
        schedule->completionHook = nullptr;
    }
    const int n = schedule->function->blockCount < CDCDAWSchedule::MaxBlocks ? schedule->function->blockCount
                                                                                : CDCDAWSchedule::MaxBlocks;
    for (int i = 0; i < n; ++i) {
        schedule->blocks[i].release();
        schedule->data[i] = nullptr;
    }
    schedule->next = freeSchedules;
    freeSchedules = schedule;
}

void CDCDAWContext::scheduleFunctionVal1w1r(const CDCDAWFunction& function, int count, double value, dspblk out,
                                            dspblk in)
{
    CDCDAWSchedule* s = takeSchedule(function, count, value);
    s->setBlock(0, out);
    s->setBlock(1, in);
    runSchedule(s);
}

int CDCDAWContext::getIdleScheduleCount() const
{
    int n = 0;
    for (const CDCDAWSchedule* s = freeSchedules; s != nullptr; s = s->next)
        ++n;
    return n;
}

} // namespace lumo
