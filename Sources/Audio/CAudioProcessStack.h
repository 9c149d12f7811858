#pragma once
// The stacked node, made for a definition with "is-stacked": for every channel group on its
// first input port it holds chains of copies of the definition's own node, linked output port
// 0 to input port 0. A chain has one copy per level; the level count of a group is its value
// of the "stack-param" parameter, rounded half away from zero (1 without a stack parameter),
// and copy i reads element i (plus "stack-index-shift") of its parameters. With
// "is-channel-stack" every channel of a group has its own chain (a column), otherwise one
// chain carries all channels of the group.
//
// The node hands its input blocks to the first level by reference (no samples are copied) and
// the last level's copies are its outputs. While no group has a level, the node passes its
// input on unchanged (the base's route), as a stack of no filters is no filter: an equaliser
// with no band is flat, not mute.
//
// Limits: channels 16 and above are ignored; the level count is clamped to 0 ... the stack
// parameter's range maximum (when the parameter has one), so a value below -0.5 gives none.
//
// Threads: init where the node is made; update, which makes, links and destroys copies (and so
// allocates and subscribes parameters), process, clear and disconnect on the graph's thread.
// A sub-block without an update allocates nothing.
#include "CArray.h"
#include "CAudioProcessBase.h"
#include "CPtrKeeper.h"

#include <cstdint>

namespace lumo {

class CAudioProcessStack : public CAudioProcessBase {
public:
    // One copy: its port data per group stack input (level 0 only, null where the input has no
    // channel; owned by the copy's input ports) and the copy itself.
    struct CSubProcess {
        CArray<CAudioProcessPortData*, 4> portData;
        CPtrKeeper<CAudioProcessBase*> process;
    };
    using CLevel = CArray<CSubProcess*, 4>;

    struct CGroupStackInput {
        int port = 0;
        CInputPort* input = nullptr;
        bool seen = false;
        // This group's channels on the port, in the order they were attached.
        int channels[MaxPortChannels] = {};
        int channelCount = 0;
    };

    struct CGroupStack {
        int group = 0;
        CArray<CGroupStackInput, 4> inputs;
        int columnOfChannel[MaxPortChannels] = {};
        int attachTotal = 0;
        int channelRefs[MaxPortChannels] = {};
        int channelOfColumn[MaxPortChannels] = {};
        int columnCount = 0;
        int levelCount = 0;
        CArray<CLevel*, 4> levels;
    };

    // A first-level port data entry and the stacked node's block pointer that feeds it.
    struct CFeed {
        CAudioProcessPortData* target = nullptr;
        CAudioBlock* const* source = nullptr;
    };

    CAudioProcessStack();
    // Feed list and process order, then every group stack last first, its levels last first,
    // each level's copies last first; then the node base.
    ~CAudioProcessStack() override;

    // Binds the stack parameter (expanded against the node's name) when there is one.
    long init() override;
    void clear() override;
    // Rebuilds group stacks, chains, the process order and the feed list when the input
    // configuration or the stack parameter changed.
    void update() override;
    void process() override;
    void disconnect() override;

    // One copy into keeper (group, element i; the definition's own class); an error is logged.
    void createProcess(CPtrKeeper<CAudioProcessBase*>& keeper, int copyGroup, int copyElement);

    void updateGroupStacks();
    void updateStackInputs(CGroupStack& gs);
    void updateGroupStackInput(CGroupStack& gs, CInputPort* port);
    void attachGroupStackChannel(CGroupStack& gs, int channel);
    void detachGroupStackChannel(CGroupStack& gs, int channel);
    void updateStackSize(CGroupStack& gs);
    void removeGroupStackConnections(CGroupStack& gs);
    void updatePortSeq();
    // The level count of gs's group, clamped.
    int getStackCount(const CGroupStack& gs) const;

    // ---- Fields ----

    const CAudioParamStorage* stackStorage = nullptr;
    int32_t stackChangeMask = 0;
    // The stack parameter's range maximum; -1 when it has none.
    int maxLevels = -1;
    CArray<CGroupStack*, 4> groupStacks;
    // Every copy in processing order, then null.
    CArray<CAudioProcessBase*, 16> processOrder;
    // Null-target terminated.
    CArray<CFeed, 16> feedList;

private:
    CSubProcess* newSubProcess(const CGroupStack& gs, int level);
    // Port data for input k of gs in a level-0 copy, when it has none.
    void addCopyPortData(CSubProcess* sub, const CGroupStack& gs, int k);
    // Takes the copy's port data for input k out and destroys it.
    void dropCopyPortData(CSubProcess* sub, const CGroupStack& gs, int k);
    void destroyGroupStack(CGroupStack* gs);
};

} // namespace lumo
