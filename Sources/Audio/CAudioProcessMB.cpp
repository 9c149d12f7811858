/*
 * Keeps a small graph of crossover and band nodes inside one node and runs it as a flat list. init
 * resolves the definitions and attaches the two parameters; update reacts to a change by
 * recounting the bands, bringing the present bands to the current input ports, adding or removing
 * bands and then rebuilding the list. process, clear and disconnect walk that list up to its null
 * entry, so it must be rebuilt whenever sub-nodes were made or deleted.
 */
#include "CAudioProcessMB.h"

#include "CAudioParamStorage.h"
#include "CAudioProcessDefBase.h"
#include "CErrorCodeInfo.h"
#include "ErrorCodes.h"
#include "NumericHelpers.h"
#include "cptr.h"

#include <algorithm>

LUMO_SOURCE_FILE("Sources/Audio/CAudioProcessMB")

namespace lumo {

namespace {

const CString& nameOf(const CString* name)
{
    return name != nullptr ? *name : CString::EmptyString;
}

// The group whose values a node of group reads from storage.
int readGroup(const CAudioParamStorage* storage, int group)
{
    return storage->getInfo().isSingleGroup ? 0 : group;
}

// The per-port lists grow only as far as a port needs, so a port past the end means the same as a
// null entry: no such node.
template <class T>
T* nodeAt(const CArray<T*, 4>& list, int i)
{
    return i < list.getCount() ? list[i] : nullptr;
}

} // namespace

// The lone null entry lets the loops over the sequence stop at once while there are no bands. The
// node has no output of its own because the band nodes are attached as its outputs.
CAudioProcessMB::CAudioProcessMB()
{
    hasOwnOutput = false;
    sequence.add(nullptr);
}

// The subscriptions go first, since they were given the addresses of this object's update flags.
CAudioProcessMB::~CAudioProcessMB()
{
    dropParamSubscriptions();
    for (int i = bands.getCount() - 1; i >= 0; --i)
        deleteBand(bands[i]);
    bands.clear();
    ports.clear();
    sequence.clear();
}

// Frees the band without unwiring it. While the graph lives on, removeBand has to come first so
// that neighbours and inputs let go of these nodes.
void CAudioProcessMB::deleteBand(CBand* band)
{
    delete band->node;
    for (int i = band->hp.getCount() - 1; i >= 0; --i)
        delete band->hp[i];
    for (int i = band->lp.getCount() - 1; i >= 0; --i)
        delete band->lp[i];
    for (int i = band->pre.getCount() - 1; i >= 0; --i)
        delete band->pre[i];
    delete band;
}

long CAudioProcessMB::init()
{
    if (def->multibandFreqParam.isEmpty())
        return LUMO_ERROR(0, nameOf(name),
                          "@lumostr_CAudioProcessMB_init_NoMBFreqParamDefined No 'multiband-freq-param' attribute defined.");
    if (def->multibandCountParam.isEmpty())
        return LUMO_ERROR(0, nameOf(name),
                          "@lumostr_CAudioProcessMB_init_NoMBCountParamDefined No 'multiband-count-param' attribute defined.");
    attachParamByName(def->expandParamName(def->multibandFreqParam, nameOf(name)), freqStorage, &freqUpdateFlag, false,
                      true);
    attachParamByName(def->expandParamName(def->multibandCountParam, nameOf(name)), countStorage, &countUpdateFlag,
                      false, false);
    sequence.clear();
    sequence.add(nullptr);

    // The two optional lookups turn a failure into null. The variable is reused, so without the
    // reset a failed high-pass lookup could leave the low-pass definition in hpDef.
    cptr<CAudioProcessDefBase*> found;
    if (isError(def->findObjectByAttr(found, "multiband-pre", false)))
        found = nullptr;
    preDef = found.get();
    if (long error = def->findObjectByAttr(found, "multiband-lp", true))
        return LUMO_ERROR_PASS(error, nameOf(name));
    lpDef = found.get();
    if (isError(def->findObjectByAttr(found, "multiband-hp", false)))
        found = nullptr;
    hpDef = found.get();

    // These are members because sub-nodes are given their addresses; they must be set before the
    // first band is made and outlive the bands. A node "main" names its low-passes "main.lp".
    lpName = nameOf(name) + ".lp";
    hpName = nameOf(name) + ".hp";
    preName = nameOf(name) + ".pre";
    bandName = nameOf(name) + ".mod";
    return 0;
}

void CAudioProcessMB::createProcess(const CAudioProcessDefBase* subDef, const CString& nodeName,
                                    CPtrKeeper<CAudioProcessBase*>& keeper, int subElement)
{
    if (long error = subDef->createProcess(keeper, &nodeName, env, group, subElement, blockManager, true, true)) {
        CErrorCodeInfo::fromHandle(error)->echoLines();
        isError(error);
    }
}

// Ownership passes to the caller, which stores the node in a band; deleteBand or
// removeBandInputPort frees it later.
CAudioProcessBase* CAudioProcessMB::makeSubNode(const CAudioProcessDefBase* subDef, const CString& nodeName,
                                                int subElement)
{
    CPtrKeeper<CAudioProcessBase*> keeper;
    createProcess(subDef, nodeName, keeper, subElement);
    return keeper.detach();
}

// ---- Per sub-block ----

void CAudioProcessMB::process()
{
    acquireInputData();
    closeInputData();
    for (int i = 0; sequence[i] != nullptr; ++i)
        sequence[i]->process();
}

void CAudioProcessMB::clear()
{
    CAudioProcessBase::clear();
    for (int i = 0; sequence[i] != nullptr; ++i)
        sequence[i]->clear();
}

void CAudioProcessMB::disconnect()
{
    for (int i = 0; sequence[i] != nullptr; ++i)
        sequence[i]->disconnect();
    CAudioProcessBase::disconnect();
}

// With a count of 4, a rate of 48000 and frequencies 200, 2000 and 1000, the first two are
// accepted and 1000 ends the scan because it lies below 2000, so the result is 3 bands. The result
// is at least 1, also when the count is zero, negative or undefined.
int CAudioProcessMB::getBandCount() const
{
    double c = 1.0;
    if (countStorage != nullptr && countStorage->isDefined()) {
        const int g = readGroup(countStorage, group);
        const double* run = countStorage->getGroupValues(g);
        if (countStorage->getElementCount(g) > 0 && run != nullptr)
            c = run[0];
        else if (const double* first = countStorage->getDefaultValues())
            c = first[0];
    }
    const int count = roundToIntSaturated(c);

    int accepted = 0;
    if (freqStorage != nullptr && freqStorage->isDefined()) {
        const int g = readGroup(freqStorage, group);
        // An element can be several doubles wide and its first one is the frequency, hence the
        // stride by size below. The default count is in doubles and is divided by size to get
        // elements.
        const int size = std::max(freqStorage->getInfo().elementSize, 1);
        const double* values = freqStorage->getGroupValues(g);
        int n = freqStorage->getElementCount(g);
        if (n == 0 || values == nullptr) {
            values = freqStorage->getDefaultValues();
            n = values != nullptr ? freqStorage->getDefaultValueCount() / size : 0;
        }
        double previous = 0.0;
        for (int i = 0; i < n && accepted < count - 1; ++i) {
            const double f = values[i * size];
            // The negated comparison also stops at NaN. A frequency equal to the previous one is
            // accepted.
            if (!(f < 0.5 * sampleRate) || f < previous)
                break;
            previous = f;
            ++accepted;
        }
    }
    return 1 + accepted;
}

void CAudioProcessMB::update()
{
    if (!inputConfigChanged && freqUpdateFlag == 0 && countUpdateFlag == 0)
        return;
    const int count = getBandCount();
    int highest = 0;
    for (int p = 0; p < inputPorts.getCount(); ++p)
        highest = std::max(highest, inputPorts[p]->index);
    // Input indices 0 and 2 give true, false, true. The member is kept because addBand wires new
    // bands to the same set.
    ports.clear();
    for (int p = 0; p <= highest; ++p)
        ports.add(false);
    for (int p = 0; p < inputPorts.getCount(); ++p)
        if (inputPorts[p]->index >= 0)
            ports[inputPorts[p]->index] = true;
    for (int b = bands.getCount() - 1; b >= 0; --b)
        updateBandInputPorts(*bands[b], b == bands.getCount() - 1, ports);
    updateBandCount(count);
    updateProcessSeq();
}

// ---- Bands ----

void CAudioProcessMB::unwireBand(CBand& band, bool isLast)
{
    // An empty wanted set turns every port off, which also deletes the band's crossover nodes.
    updateBandInputPorts(band, isLast, CArray<bool, 4>());
    detachChildOutput(band.node);
    band.node->disconnect();
}

void CAudioProcessMB::removeBand(int index)
{
    unwireBand(*bands[index], index == bands.getCount() - 1);
}

void CAudioProcessMB::updateBandCount(int count)
{
    const int present = bands.getCount();
    if (count == present)
        return;
    if (count < present) {
        // In a cascade the last band has no crossover nodes, so the band that becomes last must be
        // made anew. Going from 4 bands to 2 drops bands 3, 2 and 1 and adds a new band 1. Without
        // a high-pass, bands 0 and 1 simply stay, unless one band is left, which takes the input
        // unfiltered and is rebuilt too.
        const int from = hpDef != nullptr || count < 2 ? count - 1 : count;
        // Unwiring is a loop of its own because removeBand tells the last band by the list's
        // length; erasing in between would make a middle band pass for the last and be unwired the
        // wrong way. Running downwards detaches each band from the previous high-pass before that
        // is deleted.
        for (int b = present - 1; b >= from; --b)
            removeBand(b);
        for (int b = present - 1; b >= from; --b) {
            deleteBand(bands[b]);
            bands.erase(b);
        }
        if (hpDef != nullptr || count == 1)
            addBand(true);
        return;
    }
    // The old last band was wired without crossover nodes and cannot become a middle band, so it
    // is replaced: a cascade going from 2 to 4 bands drops band 1 and adds 1, 2 and 3. Without a
    // high-pass this concerns only a single band.
    if (present == 1 || (hpDef != nullptr && present > 0)) {
        removeBand(present - 1);
        deleteBand(bands[present - 1]);
        bands.erase(present - 1);
    }
    while (bands.getCount() < count)
        addBand(bands.getCount() == count - 1);
}

void CAudioProcessMB::addBand(bool isLast)
{
    auto* band = new CBand;
    band->index = bands.getCount();
    bands.add(band);
    // The node is made before the ports are wired because the chain of each port ends in it.
    band->node = makeSubNode(def, bandName, band->index);
    updateBandInputPorts(*band, isLast, ports);
    attachChildOutput(band->node);
}

// Only ports whose state differs are touched: a band with port 0 that is now to have 0 and 1 gains
// port 1 and keeps the nodes of port 0.
void CAudioProcessMB::updateBandInputPorts(CBand& band, bool isLast, const CArray<bool, 4>& wanted)
{
    const int length = std::max(wanted.getCount(), band.ports.getCount());
    for (int p = 0; p < length; ++p) {
        const bool want = p < wanted.getCount() && wanted[p];
        const bool have = p < band.ports.getCount() && band.ports[p];
        if (want == have)
            continue;
        while (band.ports.getCount() <= p)
            band.ports.add(false);
        band.ports[p] = want;
        if (want)
            addBandInputPort(band, p, isLast);
        else
            removeBandInputPort(band, p, isLast);
    }
    // Trailing unused ports are cut, so true, false, false becomes a single true, and the node
    // lists are cut to match. The entries dropped are already null, since removing a port clears
    // them.
    int used = band.ports.getCount();
    while (used > 0 && !band.ports[used - 1])
        --used;
    band.ports.setItemCount(used);
    for (CArray<CAudioProcessBase*, 4>* list : { &band.lp, &band.pre, &band.hp }) {
        for (int i = list->getCount() - 1; i >= used; --i)
            delete (*list)[i];
        if (list->getCount() > used)
            list->setItemCount(used);
    }
}

// A crossover node serves one port and uses its own input 0; the band node receives the result on
// the real port number. In a cascade of three, the input feeds the low-pass and high-pass of band
// 0, that high-pass feeds both filters of band 1, and band 1's high-pass feeds the node of band 2
// directly.
void CAudioProcessMB::addBandInputPort(CBand& band, int port, bool isLast)
{
    for (CArray<CAudioProcessBase*, 4>* list : { &band.lp, &band.pre, &band.hp })
        while (list->getCount() <= port)
            list->add(nullptr);
    CAudioProcessBase* node = band.node;
    CAudioProcessBase* previousHp = band.index > 0 ? nodeAt(bands[band.index - 1]->hp, port) : nullptr;
    if (isLast && (hpDef != nullptr || band.index == 0)) {
        if (band.index == 0)
            addInputRoute(port, node, port);
        else if (previousHp != nullptr)
            previousHp->attachDownlink(node, port, 0);
        return;
    }
    CAudioProcessBase* lp = band.lp[port] = makeSubNode(lpDef, lpName, band.index);
    // Without a high-pass there is no cascade: each low-pass takes the input itself, and the pre
    // node is not used.
    if (hpDef == nullptr) {
        addInputRoute(port, lp, 0);
        lp->attachDownlink(node, port, 0);
        return;
    }
    CAudioProcessBase* hp = band.hp[port] = makeSubNode(hpDef, hpName, band.index);
    if (band.index == 0) {
        addInputRoute(port, lp, 0);
        addInputRoute(port, hp, 0);
    } else if (previousHp != nullptr) {
        previousHp->attachDownlink(lp, 0, 0);
        previousHp->attachDownlink(hp, 0, 0);
    }
    if (preDef != nullptr) {
        CAudioProcessBase* pre = band.pre[port] = makeSubNode(preDef, preName, band.index);
        lp->attachDownlink(pre, 0, 0);
        pre->attachDownlink(node, port, 0);
    } else
        lp->attachDownlink(node, port, 0);
}

// Undoes addBandInputPort link by link. isLast must have the value the port was added with, or the
// wrong branch is taken and links stay behind.
void CAudioProcessMB::removeBandInputPort(CBand& band, int port, bool isLast)
{
    CAudioProcessBase* node = band.node;
    CAudioProcessBase* previousHp = band.index > 0 ? nodeAt(bands[band.index - 1]->hp, port) : nullptr;
    if (isLast && (hpDef != nullptr || band.index == 0)) {
        if (band.index == 0)
            removeInputRoute(port, node, port);
        else if (previousHp != nullptr)
            previousHp->detachDownlink(node, port, 0);
    } else {
        CAudioProcessBase* lp = nodeAt(band.lp, port);
        CAudioProcessBase* hp = nodeAt(band.hp, port);
        CAudioProcessBase* pre = nodeAt(band.pre, port);
        if (lp != nullptr && hpDef == nullptr) {
            removeInputRoute(port, lp, 0);
            lp->detachDownlink(node, port, 0);
        } else if (lp != nullptr) {
            if (band.index == 0) {
                removeInputRoute(port, lp, 0);
                if (hp != nullptr)
                    removeInputRoute(port, hp, 0);
            } else if (previousHp != nullptr) {
                previousHp->detachDownlink(lp, 0, 0);
                if (hp != nullptr)
                    previousHp->detachDownlink(hp, 0, 0);
            }
            if (pre != nullptr) {
                lp->detachDownlink(pre, 0, 0);
                pre->detachDownlink(node, port, 0);
            } else
                lp->detachDownlink(node, port, 0);
        }
    }
    // The nodes are deleted only after their links are undone, and the slot is cleared so that
    // deleteBand does not free them a second time.
    for (CArray<CAudioProcessBase*, 4>* list : { &band.pre, &band.hp, &band.lp })
        if (port < list->getCount() && (*list)[port] != nullptr) {
            (*list)[port]->disconnect();
            delete (*list)[port];
            (*list)[port] = nullptr;
        }
}

// Lists the nodes in the order the signal needs: within a band low-pass, pre, high-pass and then
// the band node, with bands ascending, so the high-pass that feeds a band has run before it.
void CAudioProcessMB::updateProcessSeq()
{
    sequence.clear();
    for (int b = 0; b < bands.getCount(); ++b) {
        const CBand& band = *bands[b];
        for (const CArray<CAudioProcessBase*, 4>* list : { &band.lp, &band.pre, &band.hp })
            for (int i = 0; i < list->getCount(); ++i)
                if ((*list)[i] != nullptr)
                    sequence.add((*list)[i]);
        sequence.add(band.node);
    }
    sequence.add(nullptr);
}

} // namespace lumo
