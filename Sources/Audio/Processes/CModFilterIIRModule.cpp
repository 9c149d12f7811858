/*
 * Designs and runs the filter sections of one channel. init binds the design values by name,
 * update reads them and compares them with the last ones, and calcFilter turns them into
 * filterStack, the current design, and stages, the running kernels with their state. process sends
 * the block through the stages in order. In a chain, chainScale also reads the other bands' stored
 * values, and the scale and ring share it yields are kept so that update and updateChain design
 * again only when one of them moves.
 */
#include "CModFilterIIRModule.h"

#include "CAudioParamAllocDef.h"
#include "CAudioProcessDefBase.h"
#include "CAudioProcessTerminalBase.h"
#include "CConsole.h"
#include "CAudioFilterBypassGen.h"
#include "CBuffer.h"
#include "CErrorCodeInfo.h"
#include "ChainLiftBound.h"
#include "CObjectLookup.h"
#include "ModuleSlots.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lumo {

namespace {

// A storage the module may read: bound, and holding values or defaults.
bool holdsValues(const CAudioParamStorage* storage)
{
    return storage != nullptr && (storage->getGroupCount() > 0 || storage->getDefaultValueCount() > 0);
}

double readElement(const CAudioModule& module, const CAudioParamStorage* storage)
{
    return readParamSlot(storage, module.group, module.element, 0.0);
}

bool isReservedName(const CString& name)
{
    return name == CString("count") || name == CString("index") || name == CString("points");
}

} // namespace

CModFilterIIRModule::~CModFilterIIRModule()
{
    filterStack.clear();
    stages.clear();
}

void CModFilterIIRModule::regParam0()
{
    if (slotChangeFlags.getCount() < 1) {
        slotChangeFlags.setItemCount(1);
        slotChangeFlags[0] = &node->dummyChangeFlag;
    }
    bindSlot(0, typeChanged, typeStorage);
}

long CModFilterIIRModule::init()
{
    // Later calls return here, so names and bindings are made once and no value is registered
    // twice.
    if (!firstInitPending)
        return 0;
    firstInitPending = false;
    const CAudioProcessDefBase* def = node->def;
    if (def == nullptr)
        return 0;

    static const CString GenArrayAttr("gen-array");
    // A failed lookup is reported but does not fail init: without an array update designs nothing,
    // and process hands the input on.
    if (long error = def->findObjectByAttr(genArray, GenArrayAttr, false)) {
        CErrorCodeInfo::fromHandle(error)->echoLines();
        isError(error);
        genArray = nullptr;
    }
    if (genArray.get() == nullptr)
        CConsole::log(node->name != nullptr ? *node->name : CString::EmptyString, "The 'gen-array' '%s' not found.",
                      def->getStringAttribute(GenArrayAttr).getASCIIPtr());

    // Slot 0 is the type whatever it is called; the rest take positions in slot order.
    for (auto it = def->allocDefs.begin(); it != def->allocDefs.end(); ++it) {
        const int slot = it.key();
        const CAudioParamAllocDef* alloc = it.value();
        if (slot == 0 || alloc == nullptr || isReservedName(alloc->paramName))
            continue;
        // Positions count only the bound slots: if slots 1, 2 and 3 exist and slot 2 is called
        // "count", slots 1 and 3 get positions 0 and 1. The same position indexes valueStorages
        // and values.
        const int position = valueStorages.getCount();
        valueNames[alloc->paramName] = position;
        if (slot >= slotChangeFlags.getCount()) {
            const int had = slotChangeFlags.getCount();
            slotChangeFlags.setItemCount(slot + 1);
            // Slots skipped while growing get the node's dummy flag, so no entry is left without a
            // flag to point at.
            for (int s = had; s < slot + 1; ++s)
                slotChangeFlags[s] = &node->dummyChangeFlag;
        }
        slotChangeFlags[slot] = &valuesChanged;
        const CAudioParamStorage*& entry = valueStorages.add();
        entry = nullptr;
        node->regModuleParam(slot, entry);
    }
    if (const int32_t* at = CObject::valueOf(valueNames, CString("gain")))
        gainPosition = *at;
    return 0;
}

int32_t CModFilterIIRModule::roundType(double v)
{
    // 2.5 becomes 3.0 and gives 3, -2.5 gives -3, and 1.4 becomes 1.9 and gives 1. NaN and results
    // outside the int32_t range fail the test below and give -1, since casting them would be
    // undefined.
    const double r = v >= 0.0 ? v + 0.5 : v - 0.5;
    if (!(r > -2147483648.0 && r < 2147483648.0))
        return -1;
    return static_cast<int32_t>(r);
}

void CModFilterIIRModule::sizeValues(int count)
{
    // Up to six values live inside the module; more need a block, which is kept while it is large
    // enough. Old contents are not carried over to a new block, so the caller has to fill the
    // values afterwards, as readValues does.
    if (count <= InlineValues)
        values = inlineValues;
    else if (moreValues.isNull() || valueCount < count)
        values = moreValues.allocSamples(blockManager, count);
    valueCount = count;
}

void CModFilterIIRModule::dropStages()
{
    filterStack.clear();
    stages.clear();
}

void CModFilterIIRModule::update()
{
    // force outlasts the early returns below, so the full read and design happen on the first
    // update that finds the storages filled and an array present.
    if (configChanged) {
        dropStages();
        force = true;
    }
    for (int i = 0; i < valueStorages.getCount(); ++i)
        if (!holdsValues(valueStorages[i]))
            return;
    if (genArray.get() == nullptr)
        return;

    const int32_t t = roundType(readElement(*this, typeStorage));
    bool design = false;
    const int n = valueStorages.getCount();
    if (force) {
        force = false;
        typeIndex = t;
        generator = genArray->getFilterGenerator(t);
        readValues();
        design = true;
    } else {
        // Another type may bring other kernels, so the running stages go and calcFilter starts new
        // ones through their init functions. A mere value change keeps them and their history.
        if (t != typeIndex) {
            typeIndex = t;
            generator = genArray->getFilterGenerator(t);
            dropStages();
            design = true;
        }
        for (int i = 0; i < n; ++i) {
            const double v = readElement(*this, valueStorages[i]);
            // Written so that a NaN on either side counts as a change.
            if (!(v == values[i])) {
                values[i] = v;
                design = true;
            }
        }
    }
    if (generator == nullptr) {
        dropStages();
        return;
    }
    // The scale and ring share are settled before calcFilter because the design reads both. This
    // also has to follow readValues, since chainScale checks gainPosition against valueCount.
    double share = 1.0;
    const double scale = chainScale(share);
    if (!(scale == appliedScale) || !(share == appliedRingShare)) {
        appliedScale = scale;
        appliedRingShare = share;
        design = true;
    }
    if (design)
        calcFilter();
}

void CModFilterIIRModule::updateChain()
{
    // Before a first design there is nothing to redo; the next update reads the values and applies
    // the scale itself.
    if (generator == nullptr || genArray.get() == nullptr || valueCount != valueStorages.getCount())
        return;
    double share = 1.0;
    const double scale = chainScale(share);
    if (scale == appliedScale && share == appliedRingShare)
        return;
    appliedScale = scale;
    appliedRingShare = share;
    calcFilter();
}

double CModFilterIIRModule::chainLiftBound()
{
    if (liftBound == liftBound)
        return liftBound;
    CBuffer<double, 48> temp;
    temp.allocinit(valueCount);
    CAudioFilterGen::CParams params;
    // The bound is worked out on a scratch array, so the values of the running design stay
    // untouched.
    params.nameMap = &valueNames;
    params.values = temp.getPtr();
    params.valueCount = valueCount;
    liftBound = offeredLiftBound(*genArray.get(), sampleRate, params, gainPosition, chain->offeredBands,
                                 chain->gainLow, chain->gainHigh);
    return liftBound;
}

double CModFilterIIRModule::chainScale(double& ringShare)
{
    ringShare = 1.0;
    if (chain == nullptr || chain->bandCount == nullptr || gainPosition < 0 || gainPosition >= valueCount ||
        genArray.get() == nullptr)
        return 1.0;
    const CAudioParamStorage* count = chain->bandCount;
    // A single-group count is read from group 0 whatever this module's group is. Element 0 is used
    // because the count belongs to the whole chain, not to a band.
    int bands = std::max(
        roundToIntSaturated(count->getElementValue(count->getInfo().isSingleGroup ? 0 : group, 0, 1.0)), 0);
    if (chain->maxBands >= 0)
        bands = std::min(bands, chain->maxBands);
    // No more bands than the editor offers ask no more than the bound, each at most its share (the
    // low- and high-pass whose Q comes from a width no stored value sets aside), and play as set.
    if (bands <= chain->offeredBands)
        return 1.0;
    CBuffer<double, 48> temp;
    temp.allocinit(valueCount);
    double* v = temp.getPtr();
    CAudioFilterGen::CParams params;
    params.nameMap = &valueNames;
    params.values = v;
    params.valueCount = valueCount;
    CChainAsk ask;
    int designing = 0;
    for (int band = 0; band < bands; ++band) {
        const CAudioFilterGen* gen = genArray->getFilterGenerator(roundType(readParamSlot(typeStorage, group, band, 0.0)));
        if (gen == nullptr || dynamic_cast<const CAudioFilterBypassGen*>(gen) != nullptr)
            continue;
        ++designing;
        // The stored gains are summed, not the ones already drawn by a scale, so the result does
        // not depend on what is applied now and does not feed back on itself.
        for (int i = 0; i < valueCount; ++i)
            v[i] = readParamSlot(valueStorages[i], group, band, 0.0);
        addBandAsk(ask, *gen, sampleRate, params, gainPosition);
    }
    // With 4 bands offered and 8 set, of which 3 are bypassed, 5 are designing and the share is 4
    // / 5 = 0.8. With 4 or fewer designing it stays 1, though the scale is still worked out.
    if (designing > chain->offeredBands)
        ringShare = static_cast<double>(chain->offeredBands) / designing;
    return chainLiftScale(ask, chainLiftBound());
}

void CModFilterIIRModule::readValues()
{
    const int n = valueStorages.getCount();
    sizeValues(n);
    for (int i = 0; i < n; ++i)
        values[i] = readElement(*this, valueStorages[i]);
}

dspblk CModFilterIIRModule::coefficients(const CAudioFilterStackItem& section, int& count) const
{
    // A section with its own block shares it. Otherwise numerators come first and denominators
    // follow: 3 and 2 of them fill d[0..2] and d[3..4], and count is 5.
    if (!section.coeffBlock.isNull()) {
        count = section.coeffBlockLength;
        return section.coeffBlock.share();
    }
    const int nums = section.numCoeffs.getCount();
    const int dens = section.denCoeffs.getCount();
    count = nums + dens;
    dspblk block = blockManager->allocSamples(count > 0 ? count : 1);
    double* d = block.data();
    for (int i = 0; i < nums; ++i)
        d[i] = section.numCoeffs[i];
    for (int i = 0; i < dens; ++i)
        d[nums + i] = section.denCoeffs[i];
    return block;
}

void CModFilterIIRModule::calcFilter()
{
    filterStack.clear();
    CAudioFilterGen::CParams params;
    params.nameMap = &valueNames;
    params.values = values;
    params.valueCount = valueCount;
    params.ringShare = appliedRingShare;
    // Past the chain's bound the band designs from its gain drawn by the scale; the values stay.
    CBuffer<double, 48> scaled;
    // The drawn gain goes into a copy, because update compares the stored gain with values and
    // would otherwise see a change each time. The buffer is declared outside this block so that
    // params.values stays valid during generate.
    if (appliedScale != 1.0 && gainPosition >= 0 && gainPosition < valueCount) {
        scaled.allocinit(valueCount);
        for (int i = 0; i < valueCount; ++i)
            scaled.getPtr()[i] = values[i];
        scaled.getPtr()[gainPosition] = scaledGain(values[gainPosition], generator->neutralGain(params), appliedScale);
        params.values = scaled.getPtr();
    }
    generator->generate(filterStack, sampleRate, params, dspContext);
    // Each section is checked before any stage is touched, so a design with a missing descriptor
    // never starts in part; the channel passes its input through instead.
    for (int j = 0; j < filterStack.getCount(); ++j)
        if (filterStack[j].filterDescr == nullptr) {
            dropStages();
            return;
        }
    for (int j = 0; j < filterStack.getCount(); ++j) {
        const CAudioFilterStackItem& section = filterStack[j];
        int count = 0;
        dspblk coeffs = coefficients(section, count);
        // Sections beyond the running stages are started, the others updated: with one stage
        // running and two sections designed, section 0 glides on and section 1 begins from init.
        if (j == stages.getCount()) {
            CFilterStage& stage = stages.add();
            stage.descr = *section.filterDescr;
            stage.state.attach(blockManager->alloc(stage.descr.stateBytes));
            dspContext->scheduleFunctionVal1w1r(*stage.descr.initFunction, count, sampleRate, stage.state.get(),
                                                coeffs);
        } else {
            CFilterStage& stage = stages[j];
            dspContext->scheduleFunctionVal1w1r(*stage.descr.updateFunction, count, sampleRate, stage.state.get(),
                                                coeffs);
        }
        // coefficients hands out a reference on both of its paths, so it is given back once per
        // section.
        coeffs.release();
    }
}

void CModFilterIIRModule::clear()
{
    // Only sections present in both lists restart: with two designed and three running, the third
    // has no current coefficients to start from and is left as it is.
    const int sections = filterStack.getCount() < stages.getCount() ? filterStack.getCount() : stages.getCount();
    for (int j = 0; j < sections; ++j) {
        int count = 0;
        dspblk coeffs = coefficients(filterStack[j], count);
        CFilterStage& stage = stages[j];
        stage.state.attach(blockManager->alloc(stage.descr.stateBytes));
        dspContext->scheduleFunctionVal1w1r(*stage.descr.initFunction, count, sampleRate, stage.state.get(), coeffs);
        coeffs.release();
    }
}

void CModFilterIIRModule::process()
{
    const double* x = inputData(0);
    if (x == nullptr) {
        outputs[0].data = nullptr;
        return;
    }
    const int n = stages.getCount();
    if (n == 0) {
        // The output needs a reference of its own here, as the block belongs to the input; a
        // filtered block already carries the one from its allocation.
        dspblk(const_cast<double*>(x)).addRef();
        outputs[0].data = const_cast<double*>(x);
        return;
    }
    // in starts as the borrowed input, which is why the loop releases it only from the second
    // stage on. With three stages, the blocks written by the first two are released once read, and
    // the third keeps its reference and becomes the output.
    dspblk in(const_cast<double*>(x));
    for (int j = 0; j < n; ++j) {
        CFilterStage& stage = stages[j];
        dspblk out = blockManager->allocSamples(blockLength);
        CDCDAWSchedule* s = dspContext->takeSchedule(*stage.descr.processFunction, blockLength, sampleRate);
        s->setBlock(0, out);
        s->setBlock(1, stage.state.get());
        s->setBlock(2, in);
        dspContext->runSchedule(s);
        if (j > 0)
            in.release();
        in = out;
    }
    outputs[0].data = in.data();
}

} // namespace lumo
