#pragma once
// The base of every node definition of the shared tree: the node attributes read by init, the
// parameter-related children (from the level below), the expansion of parameter names relative
// to a node, the making of a definition's global parameters, and the abstract maker of the
// node's own class. Definitions are built once with the shared tree and never change; any
// number of nodes may be made from one.
#include "CAudioProcessDefBaseInit.h"

namespace lumo {

class CAudioParamCollector;
class CAudioProcessBase;
class CDSPBlockManager;
struct CAudioProcessEnv;
template <class P>
class CPtrKeeper;

class CAudioProcessDefBase : public CAudioProcessDefBaseInit {
public:
    // How the routes into one input port are combined.
    enum { InputComboSum = 0, InputComboAvg = 1, InputComboMax = 2 };

    // Reads the node attributes. A negative "stack-index-shift" fails, after every other
    // attribute was read.
    long init() override;

    // A new node of the definition's own class, not yet named or initialised; the caller owns it.
    virtual CAudioProcessBase* createProcessObject() const = 0;

    // Makes a node of this definition into keeper: a multiband node for "is-multiband" unless
    // bandCopy, else a stacked node for "is-stacked" unless stackCopy, else the own class. The
    // node keeps the name pointer (the string must outlive it) and reads element +
    // "stack-index-shift". Unless the node is a copy (stackCopy or bandCopy), the definition's
    // remaps are registered, its parameters made and its parameter filters made first; a filter
    // error destroys the node and leaves keeper as it was. regParam0 runs before keeper takes
    // the node, init after; an init error is returned with keeper holding the node. Runs where
    // the graph is built: the main thread, or the audio thread for copies and children.
    long createProcess(CPtrKeeper<CAudioProcessBase*>& keeper, const CString* name, CAudioProcessEnv* env, int group,
                       int element, CDSPBlockManager* blocks, bool stackCopy, bool bandCopy) const;

    // The full parameter name that name denotes for the node of full name base: "/x" is absolute;
    // each leading "^" cuts base at its last "."; the rest is appended with a "." unless it
    // starts with one ("^^^x" on "a.b" gives ".x").
    CString expandParamName(const CString& name, const CString& base) const;

    // Gives each global parameter of params (prefix + relative name, unless that name is
    // remapped) its description, then binds the shared storages. Main thread, while a node is made.
    void createParams(const CString& prefix, CAudioParamCollector* collector) const;

    // "avg" gives InputComboAvg, "max" InputComboMax, anything else (case counts) InputComboSum.
    static int parseInputComboMode(const CString& text);

    bool isStacked = false;
    bool isSmoothUpdate = false;
    CString multibandFreqParam;
    CString multibandCountParam;
    CString stackParam;
    int stackIndexShift = 0;
    bool isMultiband = false;
    bool isChannelStack = false;
    bool isTerminalWhole = false;
    bool isPrototype = false;
    bool isOutOfOrder = false;
    // -1: no bypass state removes the node; also when the attribute is absent, so that a child
    // that names no state is never cut by state 0.
    int bypassStateId = -1;
    bool isCompInput = false;
    int inputComboMode = InputComboSum;
};

} // namespace lumo
