#pragma once
// The base of every node of the audio process graph: numbered input ports, the downlinks
// through which its output reaches other nodes' ports, and, for nodes without output of their
// own (containers, stacked and multiband nodes), the child outputs and input routes that pass
// their input on to the children that do the work; its parameter subscriptions, filters and
// timed internal events.
//
// Two kinds of node, told apart by hasOwnOutput:
// - with own output, each downlink owns a port data object in the destination's input port; the
//   node announces its output configuration there (initConfig) and publishes its blocks there
//   in every sub-block;
// - without, its downlinks are handed to its child outputs, and while it has none its input
//   port 0 is routed straight to the downlink's destination.
//
// Ownership: a node owns its input ports, a port its port data objects, a port data object its
// delay lines. Downlinks, child outputs and routes point at other nodes without owning them;
// the container owns the nodes. Every wiring change raises the configChangeCount of the node
// whose input changed.
//
// Fixed arrays: at most 16 downlinks of a node with own output, 32 output descriptors with ids
// below 32, 16 channels per input port. What does not fit is refused, nothing is written past
// an array and limitExceeded is set (the audio thread does not log).
//
// Threads: built on the instance's thread; afterwards wiring, processing and destruction run on
// the graph's thread only (a container relinks inside its own update). Nothing here locks,
// except the parameter model's own locks while subscriptions are made and dropped.
#include "CArray.h"
#include "CAudioBlock.h"
#include "CCheckedObject.h"
#include "CDSPBlockManager.h"
#include "CLinkedListTail.h"
#include "CStructArray.h"

#include <cstdint>

namespace lumo {

class CAudioParamAllocDef;
class CAudioParamFilter;
class CAudioParamFilterDef;
class CAudioParamStorage;
class CAudioProcessDefBase;
class CAudioProcessPortData;
class CAudioProcessPortDataDelayer;
class CDCDAWContext;
class CString;
struct CAudioParamSubscriber;
struct CAudioProcessEnv;

class CAudioProcessBase : public CCheckedObject {
public:
    static constexpr int MaxPortChannels = 16;
    static constexpr int MaxOutputBlocks = 32;
    static constexpr int MaxDownlinks = 16;

    // A downstream link: this node's output port srcPort feeds input port dstPort of dst.
    struct COutProcess {
        CAudioProcessBase* dst = nullptr;
        int dstPort = 0;
        int srcPort = 0;
        bool operator==(const COutProcess& other) const
        {
            return dst == other.dst && dstPort == other.dstPort && srcPort == other.srcPort;
        }
    };

    // An input route of a port: every block that arrives there is handed to portData, which
    // lives in (and is owned by) input port targetPort of target.
    struct CInputRoute {
        CAudioProcessBase* target = nullptr;
        int targetPort = 0;
        CAudioProcessPortData* portData = nullptr;
    };

    // One route ready for the per-block hand-over; a null portData ends the list.
    struct CInputRouteDataObj {
        CAudioProcessPortData* portData = nullptr;
        CAudioBlock** channelPtrs = nullptr;
        int channelCount = 0;
    };

    class CInputPort : public CCheckedObject {
    public:
        // No port data, no routes, no channels; every channel record's id is -1.
        explicit CInputPort(int index);
        // The port data objects go last first, with their delay lines.
        ~CInputPort();
        CInputPort(const CInputPort&) = delete;
        CInputPort& operator=(const CInputPort&) = delete;

        int index;
        // One per upstream connection: a downlink of a node with own output, or an input route.
        CArray<CAudioProcessPortData*, 4> portDataObjs;
        CArray<CInputRoute, 4> routes;
        // What the node reads for channel j: a port data entry when the channel has one source,
        // the port's own record when it combines several.
        CAudioBlock* channelPtrs[MaxPortChannels] = {};
        CAudioBlock channels[MaxPortChannels];
        int channelCount = 0;
        // Raised when the channel layout changes; reset once the routes have the new layout.
        int changeCount = 0;
    };

    // A timed event: when secondsLeft is used up, *flag is raised.
    struct CInternalEvent {
        double secondsLeft = 0.0;
        bool* flag = nullptr;
        CInternalEvent* next = nullptr;
    };

    // Input port 0 is made here, its change count at 1.
    CAudioProcessBase();
    // Unsubscribes from the parameters and drops the remapped names first, then frees what the
    // node owns; other nodes are not touched.
    virtual ~CAudioProcessBase();
    CAudioProcessBase(const CAudioProcessBase&) = delete;
    CAudioProcessBase& operator=(const CAudioProcessBase&) = delete;

    // ---- Life cycle, in slot order ----

    virtual long init();
    // Resets the delay lines of latency alignment: stored signal dropped, priming re-armed, a
    // running delay change completed at once; the delays stay.
    virtual void clear();
    // Runs from processEvents with the update flags set; inputConfigChanged tells an input change.
    virtual void update();
    virtual void process();
    // Cuts every connection of the node before it is destroyed.
    virtual void disconnect();
    // Binds the node's parameter slots, after its parameters were made and before init.
    virtual void regParam0();

    // ---- Wiring ----

    void attachDownlink(CAudioProcessBase* dst, int dstPort, int srcPort);
    // Removes the first downlink equal in all three values, if any.
    void detachDownlink(CAudioProcessBase* dst, int dstPort, int srcPort);
    void attachChildOutput(CAudioProcessBase* child);
    void detachChildOutput(CAudioProcessBase* child);
    void addInputRoute(int port, CAudioProcessBase* target, int targetPort);
    void removeInputRoute(int port, CAudioProcessBase* target, int targetPort);

    // The first input port of that index, made (empty) when there is none. Never fails.
    CInputPort* getInputPort(int index);
    // portDataList: every port data object of every port, in order, then null.
    void updatePortDataObjsList();
    // routeDataObjs: one record per route of every port, in order, then a null record.
    void updateInputRouteDataObjs();

    // ---- Input acquisition and latency alignment ----

    // The first step of every process(): the block length from the first port data object
    // (0, an empty sub-block, when there is none); the input configuration rebuilt when it
    // changed, then update() through processEvents when inputs or parameters changed; the
    // early inputs delayed; channels with several sources combined by the definition's mode;
    // the port blocks handed to the routes by reference. A null block (a source with an empty
    // sub-block) is skipped by every reader; an empty sub-block takes no block.
    void acquireInputData();
    // slot = the address of the channelPtrs entry of the channel of input port `port` with
    // this id and tag, or null when the port or the channel is not there.
    void findDataPtr(const CAudioBlock* const*& slot, int port, int id, int tag) const;
    // Rebuilds ports, channels, latency, combination lists, route configurations and delay
    // lines; true when the channel layout, the latency or the sample rate changed.
    bool updateInputConfig();
    // Makes, reuses, resets or drops the delay lines of the inputs that arrive before the
    // node's latency and sets their delays; rebuild makes every line anew.
    void updateDelayers(bool rebuild);
    // Runs one line on its entry's block: in place when the node holds the block alone, else
    // into a fresh block that replaces the shared one.
    void processDelayer(CAudioProcessPortDataDelayer* delayer);

    // ---- Blocks ----

    // Hands one output block, whose single reference the caller gives up, to every downlink's
    // port data object under channel id (one reference each) with the node's block length.
    // Without downlinks the block is released. A downlink whose port data has no entry for id
    // gets nothing (its reference is released, limitExceeded set).
    void publishOutputBlock(int id, dspblk block);
    // After a sub-block: releases the node's reference to the block of every record of
    // combineList and of every announced entry of every port data object it reads, and clears
    // those data pointers.
    void closeInputData();
    // For a node that processes every channel of its main input itself: the output rate becomes
    // rateFactor x sampleRate, one output descriptor per main-input channel (its id and tag, the
    // given latency; also written to outputs), announced to every downlink; inputs and
    // inputCount give the main input's channel pointers and count.
    void initAndActivateMultiChannelOutput(CAudioBlock* outputs, const CAudioBlock* const*& inputs, int& inputCount,
                                           int latency, double rateFactor);

    // ---- Parameters ----

    // The parameter of the definition's allocation slot index; nothing happens when there is none.
    void allocateParam(int index, const CAudioParamStorage*& storage, int32_t* flag);
    // Subscribes to name + "." + "param-name" when that name is remapped or the definition has a
    // global parameter definition of that name; otherwise the slot reads the definition's
    // defaults (or the empty storage) and is marked only by forced updates.
    void allocateParam(const CAudioParamAllocDef* allocDef, const CAudioParamStorage*& storage, int32_t* flag);
    // Subscribes to the parameter of that full name.
    void attachParamByName(const CString& fullName, const CAudioParamStorage*& storage, int32_t* flag,
                           bool useAllGroups, bool useAllElements);
    // Makes, initialises, attaches and keeps a filter; its names are expanded against name, or
    // name immediately followed by groupName (no dot). An init error is passed up; no filter kept.
    long createParamFilter(const CAudioParamFilterDef* filterDef, const CString& groupName);
    // Remembers name and registers the remap with the environment's collector, for the node's life.
    void addParamNameRemapping(const CString& fromName, const CString& target);
    // Unsubscribes from every parameter and forgets the unbound flags. A class whose flags live
    // in storage it frees calls this first in its destructor: the base's own call comes after
    // that storage is gone, and a change delivered meanwhile would write into it.
    void dropParamSubscriptions();

    // Once per sub-block when needed: forced flags, internal events, update, flags cleared.
    void processEvents();
    // Raises *flag once seconds of audio have been processed; false when no record is left.
    bool addInternalEvent(double seconds, bool* flag);
    // Drops every pending internal event and clears paramsChanged.
    void clearIntEvents();
    bool hasIntEvents() const { return !internalEvents.isEmpty(); }
    // Whether the host has heard the graph's output since processing (re)started: before that,
    // changes apply in place rather than fade.
    bool isOutputHeard() const;

    // ---- Fields ----

    bool hasOwnOutput = true;
    CDCDAWContext* dspContext = nullptr;
    CDSPBlockManager* blockManager = nullptr;
    // The node's full name; owned by whoever made the node.
    const CString* name = nullptr;
    const CAudioProcessDefBase* def = nullptr;
    CAudioProcessEnv* env = nullptr;
    int group = 0;
    int element = 0;
    // Made by a stacked node as one of its copies.
    bool isStackCopy = false;
    CArray<CInputPort*, 4> inputPorts;
    CInputPort* mainInput = nullptr;
    double sampleRate = 1.0;
    int latency = 0;
    int minInputLatency = 0;
    bool inputConfigChanged = false;
    int blockLength = 0;
    CArray<CAudioProcessBase*, 4> childOutputs;
    // The port data object of each downlink, in downlink order (nodes with own output).
    CAudioProcessPortData* outPortData[MaxDownlinks] = {};
    CArray<COutProcess, 4> downlinks;
    double outputRate = 44100.0;
    CAudioBlock outputBlocks[MaxOutputBlocks];
    int outputBlockCount = 0;
    int configChangeCount = 1;
    CArray<CAudioProcessPortData*, 8> portDataList;
    CArray<CAudioBlock*, 8> combineSources;
    CAudioBlock* combineList = nullptr;
    CArray<CInputRouteDataObj, 4> routeDataObjs;
    CArray<CAudioProcessPortDataDelayer*, 8> delayers;
    // Newest first, through ownerNext.
    CAudioParamSubscriber* subscriptions = nullptr;
    CStructArray<CString, 4> remappedNames;
    CArray<CAudioParamFilter*, 4> paramFilters;
    bool forceFullUpdate = false;
    bool paramsChanged = false;
    CLinkedListTail<CInternalEvent> internalEvents;
    CArray<int32_t*, 8> unboundParamFlags;
    // A connection or channel was refused because it does not fit a fixed array.
    bool limitExceeded = false;

private:
    void subscribe(const CString& fullName, const CAudioParamStorage*& storage, int32_t* flag, int paramGroup,
                   int paramElement);
    // One combined block of the channel record's sources, which end at combineSources[end].
    void combineChannel(CAudioBlock* record, int end, int mode);
    // Destroys portData in target's input port targetPort, when it is there.
    static void dropPortData(CAudioProcessBase* target, int targetPort, CAudioProcessPortData* portData);
    const CString& nodeName() const;
};

} // namespace lumo
