#pragma once
// The container node: a named set of children made from a container definition, wired from the
// definition's explicit links or an automatic chain of the children, with the children and
// links that bypass states cut left out. A child's node exists only while some live link
// reaches it or leaves it; the container processes the nodes in an order where every node
// comes after its sources.
//
// Junctions (definitions tagged "audio:modNode") are never made: a link out of a junction
// stands for links from each of the junction's live sources, always from their output port 0.
//
// A child is kept only when a chain of live port-0 links leads from it back to the
// container's input; a chain that loops is not such a chain. A child whose node could not be
// made is neither wired nor active; its links wait for a later relink.
//
// Threads: init where the node is made; update (the relink), process, clear and disconnect on
// the graph's thread. A relink makes and destroys nodes and so allocates; a sub-block without
// a relink only tests the state flags and runs the sequence.
#include "CArray.h"
#include "CAudioProcessBase.h"
#include "CAudioProcessRelinkFade.h"
#include "CMap.h"
#include "CPtrKeeper.h"
#include "CString.h"

#include <cstdint>

namespace lumo {

class CAudioProcessBypassState;
class CAudioProcessBypassStateDef;
class CAudioProcessDef;
class CAudioProcessLinkDef;
class CAudioProcessLinkState;
class CAudioProcessLinkStateDef;

class CAudioProcess : public CAudioProcessBase {
public:
    class CProcessDef {
    public:
        // A link into this record (or into the container's output).
        struct CSrcLink {
            // Null for the container's input.
            CProcessDef* src = nullptr;
            int srcPort = 0;
            int dstPort = 0;
            // Times the current relink made the link; 0 is dead.
            int refCount = 0;
            int prevRefCount = 0;
        };

        CString name;
        bool isEnabled = true;
        bool isJunction = false;
        const CAudioProcessDefBase* def = nullptr;
        // Destroyed with the record, without disconnect.
        CPtrKeeper<CAudioProcessBase*> process;
        CArray<CSrcLink, 4> srcLinks;
        int index = 0;
    };
    using CSrcLink = CProcessDef::CSrcLink;

    // No own output; the links are made at the first update.
    CAudioProcess();
    // Records with their nodes, states and maps; the children are not disconnected.
    ~CAudioProcess() override;

    // Child records from the definition's non-prototype children, then the link and bypass
    // states. Fails for a definition of another class and for a duplicate child name.
    long init() override;
    void clear() override;
    // Relinks when a link state's value or a bypass state's parameter changed, or children
    // were added or removed.
    void update() override;
    void process() override;
    void disconnect() override;

    // Both take effect at the next sub-block's relink.
    long addProcess(const CAudioProcessDefBase* childDef, const CString& childName);
    void removeProcess(const CString& childName);
    void addLinkState(const CAudioProcessLinkStateDef* stateDef);
    void addBypassState(const CAudioProcessBypassStateDef* stateDef);

    void updateLinks();
    void clearLinkRefs();
    void createLinks();
    void cleanupLinks();
    void updateProcessLinks();
    void updateSequence();
    void createLink(CProcessDef* src, int srcPort, CProcessDef* dst, int dstPort);
    void createNodeLinks(CProcessDef* junction, CProcessDef* dst, int dstPort);
    CProcessDef* findProcess(const CString& childName) const;
    bool isProcessBypassed(const CAudioProcessDefBase* childDef) const;
    bool isProcessLinkBypassed(const CAudioProcessLinkDef* linkDef) const;
    bool isDefLinkValid(const CProcessDef* child) const;
    // Enters the child (null: the container's output) in the active set, making its node when
    // it enters; false, with nothing entered, when the node could not be made.
    bool addActiveProcess(CProcessDef* child);
    void removeActiveProcess(CProcessDef* child);

    // ---- Fields ----

    CArray<CSrcLink, 4> outputLinks;
    CMap<CString, CProcessDef*> children;
    CArray<CProcessDef*, 16> childOrder;
    CArray<CAudioProcessLinkState*, 4> linkStates;
    CArray<CAudioProcessBypassState*, 8> bypassStates;
    CMap<int, CAudioProcessBypassState*> bypassStateById;
    int removedCount = 0;
    bool linksDirty = true;
    // The active set: records that live links reach (null for the output), with their counts.
    CMap<CProcessDef*, int> activeCounts;
    CArray<CAudioProcessBase*, 16> sequence;
    // Sequence entries; the array keeps its capacity, so that a relink without new children
    // reuses it.
    int sequenceCount = 0;
    // Relinks that states on the signal path ask for once the container is wired wait behind a
    // fade of its outputs; analyser states relink at once.
    CAudioProcessRelinkFade relinkFade;
    bool isLinked = false;

private:
    CArray<CSrcLink, 4>& linksInto(CProcessDef* dst) { return dst != nullptr ? dst->srcLinks : outputLinks; }
    // Takes down (when it was wired) the dead links into dst and wires the new ones.
    void updateLinkList(CProcessDef* dst);
    // Junction walks deeper than this have come back to a junction already visited.
    int maxJunctionDepth() const { return children.getCount() + 1; }
    void createNodeLinks(CProcessDef* junction, CProcessDef* dst, int dstPort, int depth);
};

// Whether switching the container's bypass state can change what reaches its output: the state
// cuts a child, or a link into a child, that feeds something. A child feeds nothing when it
// stands outside the automatic chain and no link leaves it (an analyser, a meter). A state that
// only starts and stops such children must leave the signal alone, so that an editor that
// listens to them never alters the sound; the container switches it without a fade.
bool bypassStateCutsSignalPath(const CAudioProcessDef& containerDef, int stateId);

} // namespace lumo
