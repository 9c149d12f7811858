#pragma once
// The execution context of one plug-in instance: its sample-block pools (by number, made on
// first request; the graph uses pool 0), one workspace per workspace kind, and the idle
// records through which DSP kernels run on blocks.
//
// A kernel runs at once, inside the call: the context takes a record, the record takes one
// reference to each block the kernel uses, the kernel runs, and the references and the record
// go back. Records and pools only accumulate, so after warm-up running a kernel allocates
// nothing.
//
// Used from the graph's thread only, except construction and destruction, which happen while
// no audio runs. Nothing locks. The context must outlive every holder of its blocks: the
// graph is destroyed first.
#include "CDSPBlockManager.h"

#include "CInitArray.h"
#include "CMap.h"
#include "CPtrKeeper.h"
#include "cptr.h"

#include <cstdint>

namespace lumo {

class CDCDAWSchedule;

// The static descriptor of a kernel.
struct CDCDAWFunction {
    void (*function)(const CDCDAWSchedule& schedule);
    int32_t blockCount;  // references the run releases afterwards: blocks[0 .. blockCount - 1]
    int32_t writeMask;   // bit i: the kernel writes block i (documentation only)
    const char* name;
};

// Two optional flags set to 1 once a kernel has run.
struct CDCDAWCompletionHook {
    unsigned char* flags[2];
};

// The record a kernel runs on. Block 0 is the first block written (the output, or the state
// of an initialisation or update kernel); data[i] is the data start of blocks[i].
class CDCDAWSchedule : public CCheckedObject {
public:
    static constexpr int MaxBlocks = 5;

    // Takes a reference to `block` for the run and hands its data to the kernel as slot i.
    void setBlock(int i, dspblk block)
    {
        block.addRef();
        blocks[i] = block;
        data[i] = block.data();
    }

    const CDCDAWFunction* function = nullptr;
    CDCDAWCompletionHook* completionHook = nullptr;
    int32_t count = 0;    // samples, or coefficients for initialisation and update kernels
    double value = 0.0;   // the filter kernels receive the sample rate
    dspblk blocks[MaxBlocks];
    double* data[MaxBlocks] = {};
    CDCDAWSchedule* next = nullptr; // the next idle record
};

// The base of every workspace; the context deletes them through it.
class CDCDAWContextWorkspace : public CCheckedObject {
public:
    CDCDAWContextWorkspace() = default;
    virtual ~CDCDAWContextWorkspace() = default;
    CDCDAWContextWorkspace(const CDCDAWContextWorkspace&) = delete;
    CDCDAWContextWorkspace& operator=(const CDCDAWContextWorkspace&) = delete;
};

class CDCDAWContext;

// Which kernels serve each filter kind; each generator fills the descriptor of its kind the
// first time it needs it.
class CDCDAWFilterWorkspace : public CDCDAWContextWorkspace {
public:
    static constexpr int WorkspaceKind = 0xFFFF;

    struct CFilterDescr {
        const CDCDAWFunction* initFunction = nullptr;
        const CDCDAWFunction* updateFunction = nullptr;
        const CDCDAWFunction* processFunction = nullptr;
        int32_t stateBytes = 0;
    };

    explicit CDCDAWFilterWorkspace(CDCDAWContext* context) : owner(context) {}

    CMap<int, CFilterDescr> descriptors; // by filter kind
    CDCDAWContext* owner;
};

class CDCDAWContext : public CCheckedObject {
public:
    CDCDAWContext() = default;
    // Workspaces first, then the idle records, then the pools from the highest number down.
    ~CDCDAWContext();
    CDCDAWContext(const CDCDAWContext&) = delete;
    CDCDAWContext& operator=(const CDCDAWContext&) = delete;

    // The pool with that number (0 or above), made on first request; null for a negative
    // number.
    CDSPBlockManager* getBlockManager(int index);

    // The workspace of T's kind, made on first request. T is constructed from the context.
    template <class T>
    void getWorkspace(cptr<T*>& workspace)
    {
        auto* node = workspaces.insertNode(T::WorkspaceKind);
        if (node->value.isEmpty())
            node->value = new T(this);
        workspace = static_cast<T*>(node->value.get());
    }

    // Deletes every workspace; one asked for later is made anew. The owner calls it once the
    // graph is gone, while what workspaces refer to (parameters, data sets) still exists.
    void releaseWorkspaces() { workspaces.clear(); }

    // Runs a kernel at once on a written block (slot 0) and a read block (slot 1). The
    // caller keeps its own references; the counts are as before when this returns.
    void scheduleFunctionVal1w1r(const CDCDAWFunction& function, int count, double value, dspblk out, dspblk in);

    // For callers that fill a record themselves: takeSchedule() gives an idle record (its
    // function, count and value set), the caller adds the blocks with setBlock(), and
    // runSchedule() runs the kernel, releases the record's references and makes it idle again.
    CDCDAWSchedule* takeSchedule(const CDCDAWFunction& function, int count, double value);
    void runSchedule(CDCDAWSchedule* schedule);

    // Counts for tests: pool slots, pools made, idle records.
    int getBlockManagerSlotCount() const { return pools.getCount(); }
    bool hasBlockManager(int index) const { return index >= 0 && index < pools.getCount() && !pools[index].isEmpty(); }
    int getIdleScheduleCount() const;

private:
    CInitArray<CPtrKeeper<CDSPBlockManager*>> pools;
    CDCDAWSchedule* freeSchedules = nullptr;
    CMap<int, CPtrKeeper<CDCDAWContextWorkspace*>> workspaces;
};

} // namespace lumo
