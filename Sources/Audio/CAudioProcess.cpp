/*
 * Runs a container of audio child processes: it works out links between them from the container's
 * definition and rewires them as link and bypass states change. The init method only records
 * children and states. The wiring is done by updateLinks, called from update, or from process once
 * a fade-out has ended. It recounts the wanted links, compares them with those already wired, and
 * creates or frees child processes by the number of links touching them. The reference counts kept
 * in the links and in activeCounts carry this from one relink to the next. Last, the live children
 * are sorted so that sources run first, and process walks that order.
 */
#include "CAudioProcess.h"

#include "CAudioProcessBypassState.h"
#include "CAudioProcessBypassStateDef.h"
#include "CAudioProcessDef.h"
#include "CAudioProcessEnv.h"
#include "CAudioProcessLinkDef.h"
#include "CAudioProcessLinkState.h"
#include "CAudioProcessLinkStateDef.h"
#include "CConsole.h"
#include "CErrorCodeInfo.h"
#include "ErrorCodes.h"

LUMO_SOURCE_FILE("Sources/Audio/CAudioProcess")

namespace lumo {

namespace {

// Children with this tag are pure wiring points. They get a record and a link list but no process
// of their own; createNodeLinks replaces them by direct links from their sources.
const CString JunctionTag("audio:modNode");

// Returns a reference, so the fallback has to be an object that outlives the call, not a
// temporary.
const CString& nameOf(const CString* name)
{
    return name != nullptr ? *name : CString::EmptyString;
}

// A child's name within its container, as its record is keyed.
CString childNameOf(const CAudioProcessDefBase* childDef)
{
    const CString& fullName = childDef->getStringAttribute("full-name");
    // Cuts at the last dot: "main.eq.low" has it at index 7, so the name is "low". A name without
    // a dot is used whole.
    const int dot = fullName.rfindChar('.');
    return dot >= 0 ? fullName.substr(dot + 1) : fullName;
}

// Whether nothing the child outputs can reach the container's output: it stands outside the
// automatic chain and no link leaves it (an analyser or a meter).
bool feedsNothing(const CAudioProcessDef& containerDef, const CAudioProcessDefBase* childDef)
{
    if (containerDef.isAutoLinks && !childDef->isOutOfOrder)
        return false;
    // Looks one step ahead only. A meter linked to another meter therefore counts as feeding
    // something, and switching it is treated as a change to the signal path.
    const CString childName = childNameOf(childDef);
    for (auto group = containerDef.linkDefs.begin(); group != containerDef.linkDefs.end(); ++group)
        for (int i = 0; i < group.value().getCount(); ++i)
            if (group.value()[i]->srcName == childName)
                return false;
    return true;
}

} // namespace

// Decides whether switching this state has to be faded. A state matters if it bypasses a child
// that feeds something, or a link that ends at the output or at such a child. A state that only
// switches a meter, or the link into one, gives false.
bool bypassStateCutsSignalPath(const CAudioProcessDef& containerDef, int stateId)
{
    for (int i = 0; i < containerDef.childDefs.getCount(); ++i) {
        const CAudioProcessDefBase* childDef = containerDef.childDefs[i];
        if (childDef->bypassStateId == stateId && !feedsNothing(containerDef, childDef))
            return true;
    }
    for (auto group = containerDef.linkDefs.begin(); group != containerDef.linkDefs.end(); ++group) {
        for (int i = 0; i < group.value().getCount(); ++i) {
            const CAudioProcessLinkDef* linkDef = group.value()[i];
            bool cut = false;
            for (int k = 0; k < linkDef->bypassStateIds.getCount(); ++k)
                cut = cut || linkDef->bypassStateIds[k] == stateId;
            if (!cut)
                continue;
            const CAudioProcessDefBase* dst = nullptr;
            for (int c = 0; c < containerDef.childDefs.getCount() && dst == nullptr; ++c)
                if (childNameOf(containerDef.childDefs[c]) == linkDef->dstName)
                    dst = containerDef.childDefs[c];
            // A link to the output cuts the path; one to a child that does not exist is never made.
            if (linkDef->dstName == "*" || (dst != nullptr && !feedsNothing(containerDef, dst)))
                return true;
        }
    }
    return false;
}

CAudioProcess::CAudioProcess()
{
    hasOwnOutput = false;
}

CAudioProcess::~CAudioProcess()
{
    // The states' storage and update flags were handed to attachParamByName, so the subscriptions
    // have to go before the states are deleted below.
    dropParamSubscriptions();
    // The children map owns the records. childOrder holds the same pointers and is only cleared,
    // or each record would be deleted twice.
    for (auto it = children.begin(); it != children.end(); ++it)
        delete it.value();
    children.clear();
    childOrder.clear();
    for (int i = linkStates.getCount() - 1; i >= 0; --i)
        delete linkStates[i];
    for (int i = bypassStates.getCount() - 1; i >= 0; --i)
        delete bypassStates[i];
    linkStates.clear();
    bypassStates.clear();
    bypassStateById.clear();
    activeCounts.clear();
}

// ---- Building ----

long CAudioProcess::init()
{
    // createLinks later casts def to this class without a check, so it relies on this test having
    // passed.
    const auto* containerDef = dynamic_cast<const CAudioProcessDef*>(def);
    if (containerDef == nullptr)
        return LUMO_ERROR(0, nameOf(name),
                          "@lumostr_CAudioProcess_init_ProcessDefClassInvalid Audio process def of invalid class supplied.");
    for (int i = 0; i < containerDef->childDefs.getCount(); ++i) {
        const CAudioProcessDefBase* childDef = containerDef->childDefs[i];
        if (childDef->isPrototype)
            continue;
        // The first failing child ends init: records added before it stay, and no link or bypass
        // state has been added yet.
        if (long error = addProcess(childDef, childNameOf(childDef)))
            return LUMO_ERROR_PASS(error, nameOf(name));
    }
    for (int i = 0; i < containerDef->linkStateDefs.getCount(); ++i)
        addLinkState(containerDef->linkStateDefs[i]);
    for (int i = 0; i < containerDef->bypassStateDefs.getCount(); ++i)
        addBypassState(containerDef->bypassStateDefs[i]);
    return 0;
}

// Makes only the record. The process itself is created by addActiveProcess when a relink first
// needs a link to or from the child. The order of calls matters, because childOrder is also the
// order of the automatic chain.
long CAudioProcess::addProcess(const CAudioProcessDefBase* childDef, const CString& childName)
{
    if (children.findNode(childName) != nullptr)
        return LUMO_ERROR(0, nameOf(name), "@lumostr_CAudioProcess_addProcess_DupeName Duplicate audio process name '%1'.",
                          childName);
    auto* record = new CProcessDef;
    record->name = nameOf(name) + "." + childName;
    record->isJunction = childDef->getTag() == JunctionTag;
    record->def = childDef;
    children[childName] = record;
    childOrder.add(record);
    linksDirty = true;
    // The relink runs from update, which the next sub-block reaches only with a change pending.
    paramsChanged = true;
    return 0;
}

// Only marks the record, since other children's link lists may still point to it and its process
// may still be wired. The next updateLinks unwires it and then deletes it. Until then its name
// stays taken, and addProcess with that name fails as a duplicate. An unknown name is ignored.
void CAudioProcess::removeProcess(const CString& childName)
{
    CProcessDef* const* found = CObject::valueOf(children, childName);
    if (found == nullptr)
        return;
    (*found)->isEnabled = false;
    ++removedCount;
    linksDirty = true;
    paramsChanged = true;
}

void CAudioProcess::addLinkState(const CAudioProcessLinkStateDef* stateDef)
{
    auto* state = new CAudioProcessLinkState(group, stateDef);
    attachParamByName(stateDef->paramName, state->storage, &state->updateFlag, false, false);
    linkStates.add(state);
    linksDirty = true;
}

void CAudioProcess::addBypassState(const CAudioProcessBypassStateDef* stateDef)
{
    auto* state = new CAudioProcessBypassState(group, stateDef);
    attachParamByName(def->expandParamName(stateDef->paramName, nameOf(name)), state->storage, &state->updateFlag,
                      false, false);
    if (!stateDef->andParamName.isEmpty())
        attachParamByName(def->expandParamName(stateDef->andParamName, nameOf(name)), state->andStorage,
                          &state->andUpdateFlag, false, false);
    const auto* containerDef = dynamic_cast<const CAudioProcessDef*>(def);
    // Worked out once here, as it depends on the definition alone. If def is not a container
    // definition, the state is assumed to cut the path, so its switches are faded.
    state->cutsSignalPath = containerDef == nullptr || bypassStateCutsSignalPath(*containerDef, stateDef->id);
    // Children and links refer to a bypass state by id, so lookups use this map. The bypassStates
    // list is what update polls and what the destructor frees.
    bypassStateById[stateDef->id] = state;
    bypassStates.add(state);
    linksDirty = true;
}

// ---- Per sub-block ----

void CAudioProcess::update()
{
    // stateChanged means some relink is due; pathChanged means it could be heard. A changed link
    // state sets both, while a bypass state sets the second only if it cuts the signal path. A
    // meter's bypass thus gives true and false, and is relinked without a fade.
    bool stateChanged = false;
    bool pathChanged = false;
    for (int i = 0; i < linkStates.getCount(); ++i)
        if (linkStates[i]->isUpdated())
            stateChanged = pathChanged = true;
    for (int i = 0; i < bypassStates.getCount(); ++i)
        if (bypassStates[i]->updateFlag != 0 || bypassStates[i]->andUpdateFlag != 0) {
            stateChanged = true;
            pathChanged = pathChanged || bypassStates[i]->cutsSignalPath;
        }
    // A switch while audio is heard would step the output: the relink waits for the outputs to
    // fade out (process runs it), unless other changes need it now. Before the host's first
    // block nothing was heard, and settings made then hold from its first sample. A switch of
    // analysers alone relinks at once and unfaded, except behind a fade under way, whose relink
    // takes it.
    if (stateChanged && isLinked && !linksDirty && isOutputHeard()) {
        if (pathChanged) {
            relinkFade.requestRelink(sampleRate);
            return;
        }
        if (relinkFade.isRelinkPending())
            return;
    }
    // Reached with linksDirty set, a relink runs at once even while audio is heard, because added
    // or removed children do not wait for the fade.
    if (!stateChanged && !linksDirty)
        return;
    linksDirty = false;
    updateLinks();
    isLinked = true;
}

void CAudioProcess::process()
{
    // A relink requested by update is carried out here, before the input is acquired, so that the
    // whole sub-block runs on the new links and the new sequence.
    if (relinkFade.takeRelink()) {
        linksDirty = false;
        updateLinks();
    }
    acquireInputData();
    closeInputData();
    for (int i = 0; i < sequenceCount; ++i)
        sequence[i]->process();
    if (relinkFade.isActive())
        relinkFade.apply(*this, blockLength);
}

void CAudioProcess::clear()
{
    CAudioProcessBase::clear();
    for (int i = 0; i < sequenceCount; ++i)
        sequence[i]->clear();
}

void CAudioProcess::disconnect()
{
    // The key may be null, since activeCounts also counts links into the container's output under
    // a null record.
    for (auto it = activeCounts.begin(); it != activeCounts.end(); ++it)
        if (it.key() != nullptr && it.key()->process.get() != nullptr)
            it.key()->process->disconnect();
    CAudioProcessBase::disconnect();
}

// ---- Bypass tests and lookups ----

bool CAudioProcess::isProcessBypassed(const CAudioProcessDefBase* childDef) const
{
    // A child whose bypass id has no registered state is never bypassed.
    CAudioProcessBypassState* const* state = CObject::valueOf(bypassStateById, childDef->bypassStateId);
    return state != nullptr && (*state)->isEnabled(element);
}

bool CAudioProcess::isProcessLinkBypassed(const CAudioProcessLinkDef* linkDef) const
{
    // One enabled state is enough to bypass the link; ids without a registered state are skipped.
    for (int i = 0; i < linkDef->bypassStateIds.getCount(); ++i) {
        CAudioProcessBypassState* const* state = CObject::valueOf(bypassStateById, linkDef->bypassStateIds[i]);
        if (state != nullptr && (*state)->isEnabled(element))
            return true;
    }
    return false;
}

// Gives null for a removed or bypassed child as well as for an unknown name. createLinks then
// leaves out explicit links at that end, whereas the automatic chain closes the gap around such a
// child.
CAudioProcess::CProcessDef* CAudioProcess::findProcess(const CString& childName) const
{
    CProcessDef* const* found = CObject::valueOf(children, childName);
    if (found == nullptr || !(*found)->isEnabled || isProcessBypassed((*found)->def))
        return nullptr;
    return *found;
}

// ---- Relink ----

void CAudioProcess::updateLinks()
{
    // The order is fixed. Old counts are saved before new ones are made, children without a path
    // from the input are dropped before wiring, and wiring compares both counts. Running it again
    // with unchanged settings leaves wired links as they are.
    clearLinkRefs();
    createLinks();
    cleanupLinks();
    updateProcessLinks();
    // Removed records may be deleted only now: createLinks made no links for them, and
    // updateProcessLinks has just dropped the old entries naming them as a source. The list is
    // walked backwards so that erasing does not shift records still to be visited.
    if (removedCount > 0) {
        for (int i = childOrder.getCount() - 1; i >= 0; --i) {
            CProcessDef* record = childOrder[i];
            if (record->isEnabled)
                continue;
            childOrder.erase(i);
            // Undoes the prefix added by addProcess: in container "main", record "main.eq" is cut
            // at 4 + 1 and gives the key "eq". The key has to be taken before the record is
            // deleted.
            const CString childName = record->name.substr(nameOf(name).getLength() + 1);
            children.erase(childName);
            delete record;
        }
        removedCount = 0;
    }
    // The sequence holds plain pointers to processes, and the wiring step may have freed some of
    // them, so it has to be rebuilt before process runs it.
    updateSequence();
}

// After this, prevRefCount tells whether a link was in use after the last relink and refCount
// whether it is wanted now. Together they say what to do: 1 and 0 unwires, 0 and 1 wires, 1 and 1
// leaves the link alone.
void CAudioProcess::clearLinkRefs()
{
    for (auto it = children.begin(); it != children.end(); ++it) {
        CArray<CSrcLink, 4>& links = it.value()->srcLinks;
        for (int i = 0; i < links.getCount(); ++i) {
            links[i].prevRefCount = links[i].refCount;
            links[i].refCount = 0;
        }
    }
    for (int i = 0; i < outputLinks.getCount(); ++i) {
        outputLinks[i].prevRefCount = outputLinks[i].refCount;
        outputLinks[i].refCount = 0;
    }
}

// A null src stands for the container's input and a null dst for its output. Asking twice for the
// same ends and ports raises the count to 2 instead of adding an entry, so the link is still wired
// only once.
void CAudioProcess::createLink(CProcessDef* src, int srcPort, CProcessDef* dst, int dstPort)
{
    CArray<CSrcLink, 4>& links = linksInto(dst);
    for (int i = 0; i < links.getCount(); ++i) {
        CSrcLink& link = links[i];
        if (link.src == src && link.srcPort == srcPort && link.dstPort == dstPort) {
            ++link.refCount;
            return;
        }
    }
    CSrcLink link;
    link.src = src;
    link.srcPort = srcPort;
    link.dstPort = dstPort;
    link.refCount = 1;
    links.add(link);
}

void CAudioProcess::createNodeLinks(CProcessDef* junction, CProcessDef* dst, int dstPort)
{
    createNodeLinks(junction, dst, dstPort, 0);
}

// Links each live source of the junction straight to dst, going through nested junctions. If A and
// B feed junction J, and J feeds C, the result is A to C and B to C, both leaving from source port
// 0. The junction's own list has to be filled before this call. An input-to-output link, with both
// ends null, is skipped.
void CAudioProcess::createNodeLinks(CProcessDef* junction, CProcessDef* dst, int dstPort, int depth)
{
    // Junctions linked in a ring would otherwise recurse without end.
    if (depth > maxJunctionDepth())
        return;
    // By index and by copy: createLink appends to dst's list, and dst is never a junction.
    for (int i = 0; i < junction->srcLinks.getCount(); ++i) {
        const CSrcLink link = junction->srcLinks[i];
        if (link.refCount == 0)
            continue;
        if (link.src != nullptr && link.src->isJunction)
            createNodeLinks(link.src, dst, dstPort, depth + 1);
        else if (link.src == nullptr && dst == nullptr)
            continue;
        else
            createLink(link.src, 0, dst, dstPort);
    }
}

void CAudioProcess::createLinks()
{
    const auto* containerDef = static_cast<const CAudioProcessDef*>(def);

    if (containerDef->isAutoLinks) {
        // Bypassed children are left out before linking, so their neighbours join up: with B
        // bypassed, the chain A, B, C links A directly to C.
        CArray<CProcessDef*, 16> chain;
        for (int i = 0; i < childOrder.getCount(); ++i) {
            CProcessDef* record = childOrder[i];
            if (record->isEnabled && !record->def->isOutOfOrder && !isProcessBypassed(record->def))
                chain.add(record);
        }
        const int n = chain.getCount();
        if (n > 0) {
            // Links into junctions are made first, because createNodeLinks reads them. For A, J, B
            // with J a junction, A to J is recorded here, and the later loop expands it to A to B.
            if (chain[0]->isJunction)
                createLink(nullptr, 0, chain[0], 0);
            for (int k = 1; k < n; ++k)
                if (chain[k]->isJunction)
                    createLink(chain[k - 1], 0, chain[k], 0);
            if (!chain[0]->isJunction)
                createLink(nullptr, 0, chain[0], 0);
            for (int k = 1; k < n; ++k) {
                if (chain[k]->isJunction)
                    continue;
                if (chain[k - 1]->isJunction)
                    createNodeLinks(chain[k - 1], chain[k], 0);
                else
                    createLink(chain[k - 1], 0, chain[k], 0);
            }
            if (chain[n - 1]->isJunction)
                createNodeLinks(chain[n - 1], nullptr, 0);
            else
                createLink(chain[n - 1], 0, nullptr, 0);
        }
    }

    for (auto group = containerDef->linkDefs.begin(); group != containerDef->linkDefs.end(); ++group) {
        // Group -1 applies at all times. Another group applies while some link state's last value
        // equals its key.
        bool inForce = group.key() == -1;
        for (int i = 0; i < linkStates.getCount() && !inForce; ++i)
            inForce = linkStates[i]->lastValue == group.key();
        if (!inForce)
            continue;
        const auto& links = group.value();
        // Pass 1 records links into junctions and pass 2 makes the rest, so a junction's sources
        // in this group are known before it is expanded, whatever the order of the definitions.
        for (int pass = 1; pass <= 2; ++pass)
            for (int i = 0; i < links.getCount(); ++i) {
                const CAudioProcessLinkDef* link = links[i];
                const bool fromInput = link->srcName == "*";
                const bool toOutput = link->dstName == "*";
                if ((fromInput && toOutput) || isProcessLinkBypassed(link))
                    continue;
                CProcessDef* src = fromInput ? nullptr : findProcess(link->srcName);
                CProcessDef* dst = toOutput ? nullptr : findProcess(link->dstName);
                if ((!fromInput && src == nullptr) || (!toOutput && dst == nullptr))
                    continue;
                const bool intoJunction = dst != nullptr && dst->isJunction;
                if (pass == 1 && intoJunction)
                    createLink(src, link->srcPort, dst, link->dstPort);
                else if (pass == 2 && !intoJunction) {
                    if (src != nullptr && src->isJunction)
                        createNodeLinks(src, dst, link->dstPort);
                    else
                        createLink(src, link->srcPort, dst, link->dstPort);
                }
            }
    }
}

// Follows the main input, port 0, upstream from the child and succeeds if it reaches the
// container's input. Only the first live link into port 0 is followed at each record; links into
// other ports do not count.
bool CAudioProcess::isDefLinkValid(const CProcessDef* child) const
{
    // The walk is deterministic, so one that takes more steps than there are records has come
    // back to a record it visited and would go round for ever.
    const CProcessDef* current = child;
    for (int steps = 0; steps <= childOrder.getCount(); ++steps) {
        const CSrcLink* feed = nullptr;
        for (int i = 0; i < current->srcLinks.getCount() && feed == nullptr; ++i)
            if (current->srcLinks[i].dstPort == 0 && current->srcLinks[i].refCount >= 1)
                feed = &current->srcLinks[i];
        if (feed == nullptr)
            return false;
        if (feed->src == nullptr)
            return true;
        current = feed->src;
    }
    return false;
}

// A child whose main input does not lead back to the container's input loses its incoming links,
// side inputs included. Links leaving it are not touched here. Zeroing a count makes
// updateLinkList unwire the link, or just discard it if it was never wired.
void CAudioProcess::cleanupLinks()
{
    for (int i = 0; i < childOrder.getCount(); ++i) {
        CProcessDef* record = childOrder[i];
        if (!record->isEnabled || isDefLinkValid(record))
            continue;
        for (int k = 0; k < record->srcLinks.getCount(); ++k)
            record->srcLinks[k].refCount = 0;
    }
}

void CAudioProcess::updateProcessLinks()
{
    for (auto it = children.begin(); it != children.end(); ++it) {
        CProcessDef* record = it.value();
        if (!record->isJunction) {
            updateLinkList(record);
            continue;
        }
        // Links into a junction are never wired; dead ones are only dropped, so that the list
        // does not grow with every relink nor keep sources that were removed.
        for (int i = record->srcLinks.getCount() - 1; i >= 0; --i)
            if (record->srcLinks[i].refCount == 0)
                record->srcLinks.erase(i);
    }
    updateLinkList(nullptr);
}

// Brings the wiring into dst, or into the output if dst is null, in line with the counts. Each
// wired link holds one count on its dst and one on its source, unless that source is the
// container's input. Dead links go first, so a meter whose only link moves from A to B falls to
// zero, is freed, and is created again for the new link.
void CAudioProcess::updateLinkList(CProcessDef* dst)
{
    CArray<CSrcLink, 4>& links = linksInto(dst);
    for (int i = 0; i < links.getCount();) {
        // Copied, because erasing the entry below would leave a reference pointing at another
        // link.
        const CSrcLink link = links[i];
        if (link.refCount != 0) {
            ++i;
            continue;
        }
        links.erase(i);
        // The link was made and zeroed within this same relink, so it was never attached and holds
        // no counts to give back.
        if (link.prevRefCount == 0)
            continue;
        // Detaching comes before the counts are released, because removeActiveProcess may free the
        // very processes the detach call needs.
        if (link.src != nullptr) {
            if (dst != nullptr)
                link.src->process->detachDownlink(dst->process.get(), link.dstPort, link.srcPort);
            else
                detachChildOutput(link.src->process.get());
            removeActiveProcess(link.src);
        } else if (dst != nullptr)
            removeInputRoute(link.srcPort, dst->process.get(), link.dstPort);
        removeActiveProcess(dst);
    }

    for (int i = 0; i < links.getCount();) {
        const CSrcLink link = links[i];
        // Already wired by an earlier relink, so attaching it or counting its ends again would be
        // wrong.
        if (link.prevRefCount >= 1) {
            ++i;
            continue;
        }
        // A link none of whose ends could be made is dropped: the next relink makes it anew.
        if (!addActiveProcess(dst)) {
            links.erase(i);
            continue;
        }
        if (link.src != nullptr) {
            if (!addActiveProcess(link.src)) {
                // Gives back the count just taken on dst; otherwise dst would stay alive for a
                // link that was not made.
                removeActiveProcess(dst);
                links.erase(i);
                continue;
            }
            if (dst != nullptr)
                link.src->process->attachDownlink(dst->process.get(), link.dstPort, link.srcPort);
            else
                attachChildOutput(link.src->process.get());
        } else if (dst != nullptr)
            addInputRoute(link.srcPort, dst->process.get(), link.dstPort);
        ++i;
    }
}

// Takes one count on the child and creates its process at the first. In a plain chain A, B, C, B
// holds 2, one for each side. Returns false, with no count taken, if no process results. An error
// is logged, but the link fails only if the process pointer is null.
bool CAudioProcess::addActiveProcess(CProcessDef* child)
{
    if (auto* entry = activeCounts.findNode(child)) {
        ++entry->value;
        return true;
    }
    if (child != nullptr) {
        // createProcess adds the child definition's "stack-index-shift" to the element.
        const long error =
            child->def->createProcess(child->process, &child->name, env, group, element, blockManager, false, false);
        if (error != 0) {
            CErrorCodeInfo::fromHandle(error)->echoLines();
            isError(error);
        }
        if (child->process.get() == nullptr)
            return false;
    }
    activeCounts[child] = 1;
    return true;
}

// Releases one count and frees the process at the last. Bypassing B in A, B, C removes A to B and
// B to C, taking B from 2 to 0, while A and C each lose one count and gain one from the new link A
// to C.
void CAudioProcess::removeActiveProcess(CProcessDef* child)
{
    auto* entry = activeCounts.findNode(child);
    if (entry == nullptr)
        return;
    if (--entry->value > 0)
        return;
    activeCounts.erase(child);
    if (child != nullptr && child->process.get() != nullptr) {
        child->process->disconnect();
        child->process.reset();
    }
}

// ---- Processing order ----

void CAudioProcess::updateSequence()
{
    // Sorts by repeated passes: an entry is placed once its sources have been. With A feeding B
    // and B feeding C, held in the order C, B, A, the first pass places A, the second B and the
    // third C.
    const int total = activeCounts.getCount();
    CArray<CProcessDef*, 16> entries;
    CArray<bool, 16> placed;
    for (auto it = activeCounts.begin(); it != activeCounts.end(); ++it) {
        // The index is the record's position in entries and placed. It holds good only for records
        // active in this run.
        if (it.key() != nullptr)
            it.key()->index = entries.getCount();
        entries.add(it.key());
        placed.add(false);
    }
    sequence.clear();
    int placedCount = 0;
    bool progress = true;
    while (progress && placedCount < total) {
        progress = false;
        for (int e = 0; e < total; ++e) {
            if (placed[e])
                continue;
            const CArray<CSrcLink, 4>& links = linksInto(entries[e]);
            bool ready = true;
            for (int i = 0; i < links.getCount() && ready; ++i) {
                const CProcessDef* src = links[i].src;
                if (src == nullptr)
                    continue;
                // A source outside the active set has no node and never runs.
                const auto* active = activeCounts.findNode(src);
                // The test for activity comes first, because an inactive record's index may be
                // left over from an earlier relink.
                ready = active != nullptr && placed[src->index];
            }
            if (!ready)
                continue;
            placed[e] = true;
            ++placedCount;
            progress = true;
            // The null entry for the output is counted as placed but has nothing to run.
            if (entries[e] != nullptr)
                sequence.add(entries[e]->process.get());
        }
    }
    sequenceCount = sequence.getCount();
    // A pass without progress ends the loop, as happens with children feeding each other in a
    // ring. Those left unplaced are logged as an error and not run.
    if (placedCount < total)
        CConsole::logText(nameOf(name), "process seq err");
}

} // namespace lumo
