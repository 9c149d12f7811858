// The spectrum container's stored spectra: slots whose curves, colours, shifts, titles and
// visibility live in five editor parameters, snapshots of the live curve and reference curves.
#include "CSpectrumContainer.h"

#include "CSpectrumData.h"
#include "CUIParam.h"

#include <cmath>

LUMO_SOURCE_FILE("Sources/UI/Controls/CSpectrumContainer")

namespace lumo {

long CSpectrumContainer::onSpecStaticListReady()
{
    if (long error = updateStaticSpectrums())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// Applies the five parameters to the static records, loads each curve into its view and then
// matches the label list to the visible curves. It does nothing until all five parameters are
// registered.
long CSpectrumContainer::updateStaticSpectrums()
{
    if (staticColorParam == nullptr || staticDataParam == nullptr || staticEnableParam == nullptr ||
        staticNameParam == nullptr || staticShiftParam == nullptr)
        return 0;
    CStructArray<CString, 32> titles;
    CStructArray<CString, 32> colorNames;
    CObject* list = staticList.get();
    for (int i = 0; i < staticRecords.getCount(); ++i) {
        CSpectrumStruct& record = staticRecords[i];
        record.isEnabled = true;
        // Switching a slot off hides its view and keeps it, so switching it on again needs no new
        // view.
        record.isVisible = staticEnableParam->getRealValue(i, -1) > 0.5;
        record.colorIndex = roundedElement(staticColorParam, i);
        CString shift;
        staticShiftParam->getStringValue(i, shift, -1, -1, 0);
        // The whole text must be a number; anything else is no shift.
        record.gainShift = shift.getDouble(0.0);
        // Must come before the data is read, since the first pass creates the view that receives
        // it.
        if (long error = rebuildSingleSpectrum(record))
            return LUMO_ERROR_PASS(error, getFullName());
        CSpectrum* view = record.spectrum;
        if (view == nullptr)
            continue;
        if (long error = view->readFromUIParam(staticDataParam, i))
            return LUMO_ERROR_PASS(error, getFullName());
        // Slots that are hidden or hold no usable curve get no label, so label positions can
        // differ from slot numbers. With slots 0 and 2 showing, slot 2 owns label 1.
        if (list != nullptr && view->getChannelCount() == 1 && view->getChannelHasData(0) && record.isVisible) {
            CString title;
            staticNameParam->getStringValue(i, title, -1, -1, 0);
            titles.add(title);
            colorNames.add(view->getColorName());
        }
    }
    if (list == nullptr)
        return 0;
    // Labels are reused between calls. Which one goes does not matter, because the loop below
    // rewrites them all; this loop ends only because release takes the child out of the list at
    // once.
    while (list->getChilds().getCount() > titles.getCount())
        list->getChilds()[0].get()->release();
    const CString tag = getStringAttribute(CString("export-label-tag"));
    while (list->getChilds().getCount() < titles.getCount()) {
        CObject* label = nullptr;
        if (long error = list->createChild(label, tag, CString("label"), false, nullptr, nullptr))
            return LUMO_ERROR_PASS(error, getFullName());
    }
    for (int j = 0; j < titles.getCount(); ++j) {
        CObject* label = list->getChilds()[j].get();
        long error = label->setAttribute(CString("title"), titles[j], true);
        if (error == 0)
            error = label->setAttribute(CString("color"), colorNames[j], true);
        if (error != 0)
            return LUMO_ERROR_PASS(error, getFullName());
    }
    return 0;
}

// Gives null for an index out of range, and also for a valid slot whose view has not been made
// yet.
CSpectrum* CSpectrumContainer::getStaticSpectrum(int i)
{
    if (i < 0 || i >= staticRecords.getCount())
        return nullptr;
    return staticRecords[i].spectrum;
}

// Tests the same source view and summed data that takeSnapshot requires, so callers can tell
// beforehand whether a snapshot would be skipped.
bool CSpectrumContainer::isReadyToTakeSnapshot(bool useSecondary)
{
    CSpectrum* source = useSecondary ? mainRecord.secondarySpectrum : mainRecord.spectrum;
    return source != nullptr && source->isSpectrumSumAvailable();
}

long CSpectrumContainer::takeSnapshot(int slot, bool useSecondary)
{
    CSpectrum* source = useSecondary ? mainRecord.secondarySpectrum : mainRecord.spectrum;
    // A view with nothing summed stores nothing: switching the slot on would show the curve it
    // held before as if it were the new snapshot.
    if (source == nullptr || staticDataParam == nullptr || !source->isSpectrumSumAvailable())
        return 0;
    if (long error = source->storeToUIParam(staticDataParam, slot))
        return LUMO_ERROR_PASS(error, getFullName());
    // The slot is switched on only after the store reported no error, so a failed store leaves its
    // enable state as it was.
    if (staticEnableParam != nullptr)
        if (long error = staticEnableParam->setRealValue(slot, 1.0, -1))
            return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// The result is in decibels. The constants 2.0, 0.17 and 0.06 lift the weighting curves so that
// they pass through about -45 dB at 1 kHz like the sloped lines. An unknown type leaves level
// unchanged.
bool CSpectrumContainer::referenceLevel(int type, double f, double& level)
{
    constexpr double Ln2 = 0.6931471805599453;
    constexpr double Ln10 = 2.3025850929940455;
    constexpr double High2 = 148840000.0;          // 12200 Hz squared
    constexpr double Low2 = 424.36000000000007;    // 20.6 Hz squared
    constexpr double MidA2 = 11599.29;             // 107.7 Hz squared
    constexpr double MidB2 = 544496.4099999999;    // 737.9 Hz squared
    constexpr double WeightB2 = 25122.25;          // 158.5 Hz squared
    const double f2 = f * f;
    switch (type) {
    case 0:
    case 1:
    case 2: {
        const double slope = type == 0 ? 0.0 : (type == 1 ? -3.0 : -6.0);
        // The logarithm to base 2 counts octaves from 1 kHz. For type 1, 2000 Hz is one octave up
        // and gives -48 dB, and 500 Hz gives -42 dB.
        level = slope * (std::log(f / 1000.0) / Ln2) + ReferenceLevel;
        return true;
    }
    case 3: {
        // At 1000 Hz r is about 0.794, or -2.0 dB, which the added 2.0 cancels.
        const double r = High2 * (f2 * f2) / ((f2 + Low2) * std::sqrt((f2 + MidA2) * (f2 + MidB2)) * (f2 + High2));
        level = 20.0 * (std::log(r) / Ln10) + ReferenceLevel + 2.0;
        return true;
    }
    case 4: {
        // The numerator grows with the cube of f. At 1000 Hz r is about 0.981, or -0.17 dB.
        const double r = High2 * f * f2 / ((f2 + Low2) * std::sqrt(f2 + WeightB2) * (f2 + High2));
        level = 20.0 * (std::log(r) / Ln10) + ReferenceLevel + 0.17;
        return true;
    }
    case 5: {
        // At 1000 Hz r is about 0.993, or -0.06 dB.
        const double r = High2 * f2 / ((f2 + Low2) * (f2 + High2));
        level = 20.0 * (std::log(r) / Ln10) + ReferenceLevel + 0.06;
        return true;
    }
    default:
        return false;
    }
}

// Computes a reference curve as a spectrum record, stores it in the slot's data element and
// switches the slot on. An unknown type or a missing data parameter changes nothing and returns 0.
long CSpectrumContainer::predefSnapshot(int slot, int type)
{
    if (staticDataParam == nullptr)
        return 0;
    double probe = 0.0;
    // Only the return value matters here: it rejects an unknown type before anything is built, so
    // the loop below can ignore the result.
    if (!referenceLevel(type, 1000.0, probe))
        return 0;
    // A block of 4096 samples has 4096 / 2 + 1 = 2049 bins, from 0 Hz up to half the sample rate.
    const int bins = ReferenceBlockLength / 2 + 1;
    CAudioVizDataSpectrum record;
    record.type = CAudioVizData::TypeSpectrum;
    record.sampleRate = ReferenceRate;
    record.blockSize = ReferenceBlockLength;
    record.mode = 2;
    record.timeSpan = 60.0;
    record.sizeValues(bins);
    // Bin k lies at k * 22050 / 2048 Hz, so bin 1 is about 10.77 Hz and bin 2048 is 22050 Hz. The
    // loop starts at 1 because the logarithm has no finite value at 0 Hz.
    for (int k = 1; k < bins; ++k)
        referenceLevel(type, k * ReferenceRate / 2.0 / (bins - 1), record.values[k]);
    // Bin 0 takes its neighbour's level, which keeps the stored curve finite.
    record.values[0] = record.values[1];
    CSpectrumData data;
    data.set(record, CString("1"), CString("C"), false);
    CBuffer<unsigned char, 48> bytes;
    if (long error = data.storeSet(bytes))
        return LUMO_ERROR_PASS(error, getFullName());
    if (long error = staticDataParam->moveRawDataValue(slot, 0, bytes))
        return LUMO_ERROR_PASS(error, getFullName());
    // As in takeSnapshot, the slot is enabled last, once its data is stored.
    if (staticEnableParam != nullptr)
        if (long error = staticEnableParam->setRealValue(slot, 1.0, -1))
            return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

} // namespace lumo
