// The entry points of MeterProbe.h, compiled into a bundle that is otherwise the product.
#include "CLevelMeter.h"
#include "CLevelMeterBase.h"
#include "CParamGroupSelector.h"
#include "CSpectrum.h"
#include "CSector.h"
#include "CSpectrumContainer.h"
#include "EditorTreeAccess.h"
#include "MeterProbe.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using namespace lumo;

// Tests an object before its children and the children in order, so the first match in depth-first
// order wins. The caller puts a "." before the name, which makes "in" match "ui.a.in" but not
// "ui.a.main".
CObject* meterProbeFind(CObject* object, const CString& suffix)
{
    if (object == nullptr)
        return nullptr;
    const CString& full = object->getFullName();
    // The length test comes first, or the start of substr would be negative for a short name. For
    // "ui.a.in" and ".in" the start is 7 - 3 = 4.
    if (full.getLength() >= suffix.getLength() &&
        full.substr(full.getLength() - suffix.getLength(), suffix.getLength()) == suffix)
        return object;
    const CObject::CChildArray& childs = object->getChilds();
    for (int i = 0; i < childs.getCount(); ++i)
        if (CObject* found = meterProbeFind(childs[i].get(), suffix))
            return found;
    return nullptr;
}

// The same walk by type instead of name; an object of a class derived from T matches too.
template <class T>
T* meterProbeFirst(CObject* object)
{
    if (object == nullptr)
        return nullptr;
    if (auto* typed = dynamic_cast<T*>(object))
        return typed;
    const CObject::CChildArray& childs = object->getChilds();
    for (int i = 0; i < childs.getCount(); ++i)
        if (T* found = meterProbeFirst<T>(childs[i].get()))
            return found;
    return nullptr;
}

} // namespace

extern "C" __attribute__((visibility("default"))) bool DravelMeter(lumo::HostEffectGUI* editor, const char* name,
                                                                 DravelMeterState* state)
{
    if (editor == nullptr || name == nullptr || state == nullptr)
        return false;
    *state = DravelMeterState{};
    auto* meter = dynamic_cast<CLevelMeterBase*>(
        meterProbeFind(bundleprobe::editorRoot(editor), CString(".") + CString(name)));
    // The state was reset above, so a missing meter is reported as true with found 0; false is
    // kept for null arguments. The first object of that name decides: if it is no meter, the
    // search does not go on.
    if (meter == nullptr)
        return true;
    state->found = 1;
    state->sumValue = meter->getSumValue();
    state->sumPeak = meter->getSumPeak();
    state->activeChannels = meter->getActiveChannelCount();
    bundleprobe::copyText(state->sumValueText, sizeof state->sumValueText,
                          meter->getStringAttribute(CString("sum-value")));
    // For a meter of another kind the lamp fields keep their -1 defaults, which tells "not a lamp
    // meter" from a real count of 0.
    if (auto* lamps = dynamic_cast<CLevelMeter*>(meter)) {
        state->lampMeter = 1;
        state->rows = lamps->getLampRowCount();
        state->lampCount = lamps->getLampCount();
        state->densityMode = lamps->getBoolAttribute(CString("is-density-mode")) ? 1 : 0;
        state->queueEntries = lamps->getDrawQueue().getCount();
        // The sum starts at 0 only when slot 0 has densities, so -1 means there are none and 0 is
        // a genuine sum.
        if (const CArray<double, 32>* d = lamps->getDensities(0)) {
            state->densitySum = 0.0;
            for (int i = 0; i < d->getCount(); ++i)
                state->densitySum += (*d)[i];
        }
    }
    return true;
}

extern "C" __attribute__((visibility("default"))) bool DravelSpectrumColumn(lumo::HostEffectGUI* editor, int secondary,
                                                                          double frequency,
                                                                          DravelSpectrumColumnState* state)
{
    if (editor == nullptr || state == nullptr)
        return false;
    *state = DravelSpectrumColumnState{};
    auto* container = meterProbeFirst<CSpectrumContainer>(bundleprobe::editorRoot(editor));
    if (container == nullptr)
        return true;
    CSpectrum* view = secondary != 0 ? container->mainRecord.secondarySpectrum : container->mainRecord.spectrum;
    CSpectrumBuilder* builder = view != nullptr ? view->getBuilder() : nullptr;
    // These tests protect the arithmetic below: pointCount - 1 is a divisor, and both frequencies
    // go into a logarithm.
    if (builder == nullptr || builder->points.getCount() < 2 || builder->pointCount < 2 ||
        builder->minFrequency <= 0.0 || frequency <= 0.0)
        return true;
    // Columns are evenly spaced in log frequency and ratio is the step between two. From 20 to
    // 20000 Hz with 4 points it is ln(1000) / 3 = 2.303, so 300 Hz gives ln(15) / 2.303 = 1.18 and
    // rounds to column 1, whose centre is 200 Hz.
    const double ratio = std::log(builder->maxFrequency / builder->minFrequency) / (builder->pointCount - 1);
    int column = static_cast<int>(std::lround(std::log(frequency / builder->minFrequency) / ratio));
    // A frequency outside the curve lands on a column below 0 or past the end; it is answered with
    // found 0 rather than moved to the nearest edge.
    if (column < 0 || column >= builder->points.getCount() || column >= builder->levelCorrection.getCount())
        return true;
    state->found = 1;
    state->column = column;
    state->columns = builder->points.getCount();
    state->columnFrequency = builder->minFrequency * std::exp(ratio * column);
    builder->getLevelAt(column, state->level);
    state->correction = builder->levelCorrection[column];
    state->gainShift = builder->gainShift;
    state->slope = builder->slope;
    state->smoothing = builder->smoothing;
    state->sampleRate = builder->sampleRate;
    state->binCount = builder->binCount;
    const CAudioVizDataSpectrum* record = nullptr;
    // Takes the first enabled channel that has a record. The index is checked against
    // channelEnabled as well, because the two arrays are counted separately.
    for (int i = 0; i < builder->channelSpectra.getCount() && record == nullptr; ++i)
        if (i < builder->channelEnabled.getCount() && builder->channelEnabled[i] != 0)
            record = builder->channelSpectra[i].get();
    // found is already 1 here: without a record the curve's fields are valid and the bin fields
    // keep their defaults.
    if (record == nullptr || builder->sampleRate <= 0.0)
        return true;
    state->blockLength = record->blockSize;
    // The bins run from 0 Hz to half the sample rate in binCount - 1 steps. With 1025 bins at
    // 48000 Hz, a centre of 1000 Hz lies at 1000 * 1024 * 2 / 48000 = 42.67, so the loop reads
    // bins 41 to 44.
    state->binPosition = state->columnFrequency * (builder->binCount - 1) * 2.0 / builder->sampleRate;
    const int at = static_cast<int>(std::floor(state->binPosition));
    for (int k = 0; k < 4; ++k) {
        const int b = at - 1 + k;
        // The added 1e-20 keeps the logarithm finite: a bin of 0 reads -400 dB, the same as the
        // default left for a bin outside the record.
        if (b >= 0 && b < record->getValueCount())
            state->binLevels[k] = 20.0 * std::log10(std::fabs(record->values.getPtr()[b]) + 1e-20);
    }
    return true;
}

extern "C" __attribute__((visibility("default"))) bool DravelSpectrumFeed(lumo::HostEffectGUI* editor, int secondary,
                                                                        const double* magnitudes, int count)
{
    // At least two bins are needed for a block length above 0, and the upper bound is the most
    // values a record takes.
    if (editor == nullptr || magnitudes == nullptr || count < 2 || count > CAudioVizDataSpectrum::MaxValueCount)
        return false;
    CObject* root = bundleprobe::editorRoot(editor);
    auto* container = meterProbeFirst<CSpectrumContainer>(root);
    CSpectrum* view = container == nullptr ? nullptr
                      : secondary != 0     ? container->mainRecord.secondarySpectrum
                                           : container->mainRecord.spectrum;
    auto* selector = dynamic_cast<CParamGroupSelector*>(root->findObject(CString("ui.groupsel")));
    if (view == nullptr || selector == nullptr)
        return false;
    CAudioVizDataSpectrum record;
    record.type = CAudioVizData::TypeSpectrum;
    record.channel = 0;
    // Follows the group selector, so that the record belongs to the group the editor shows at the
    // moment.
    record.group = selector->getGroupIndex();
    record.sampleRate = 48000.0;
    // The inverse of bins = block / 2 + 1: 1025 magnitudes stand for a block of 2048 samples.
    record.blockSize = (count - 1) * 2;
    record.mode = 0;
    record.timeSpan = 1.0;
    // The values are sized before the loop writes to them.
    record.sizeValues(count);
    for (int i = 0; i < count; ++i)
        record.values[i] = magnitudes[i];
    // Passes the view's own "viz-name", so the record arrives under the source name the view is
    // set to. The record is a local, so its address is good only during this call.
    view->onData(view->getStringAttribute(CString("viz-name")), &record);
    return true;
}

extern "C" __attribute__((visibility("default"))) int DravelSpectrumFrame(lumo::HostEffectGUI* editor,
                                                                        const double* magnitudes, int count,
                                                                        int smoothing)
{
    auto* container = meterProbeFirst<CSpectrumContainer>(bundleprobe::editorRoot(editor));
    if (container == nullptr)
        return -1;
    CSpectrum* views[] = {container->mainRecord.spectrum, container->mainRecord.secondarySpectrum};
    // Sectors over the views' area, made once per process: the bench calls this in a loop.
    static std::vector<std::unique_ptr<CSector>> sectors;
    // Raised once per call, so both views are asked about the same frame and the next call brings
    // a new number.
    static int frame = 1 << 20;
    // The grid comes from the primary view's rectangle at the first call that has one and is not
    // rebuilt, so the layout must be settled before then. The secondary view is painted into the
    // same sectors.
    if (sectors.empty() && views[0] != nullptr) {
        const CRectangle& r = views[0]->getLayoutRect();
        const int size = CSector::SectorSize;
        // Covers each sector the rectangle touches: with 128-pixel sectors, y 100 and height 200
        // give rows 0 to 2, since 256 is below 300 and 384 is not.
        for (int row = static_cast<int>(r.y) / size; row * size < r.y + r.height; ++row)
            for (int column = static_cast<int>(r.x) / size; column * size < r.x + r.width; ++column) {
                CSector* made = nullptr;
                if (isError(CSector::create(made)))
                    return -1;
                // The index counts sectors, the area is in pixels of the view's coordinates, and
                // the dirty area starts at 0, 0 inside the sector; it spans the full size, so the
                // whole sector is marked for painting.
                made->getIndex() = CPointInt{column, row};
                made->getArea() = CRectangleInt{column * size, row * size, size, size};
                made->getLocalDirtyArea() = CRectangleInt{0, 0, size, size};
                made->setTargetRaster(&made->getDrawingRaster());
                // The static vector owns the sector from here on and keeps it for later calls.
                sectors.emplace_back(made);
            }
    }
    ++frame;
    int points = 0;
    for (int i = 0; i < 2; ++i) {
        // i doubles as the "secondary" argument of the feed, so the order of views must stay
        // primary, then secondary. Either view missing or refusing the record ends the frame with
        // -1.
        if (views[i] == nullptr || !DravelSpectrumFeed(editor, i, magnitudes, count))
            return -1;
        // Set before painting, so that it is in place when this frame is drawn; a negative value
        // leaves the builder's setting alone.
        if (smoothing >= 0 && views[i]->getBuilder() != nullptr)
            views[i]->getBuilder()->smoothing = smoothing;
        for (const auto& sector : sectors)
            if (views[i]->getIsPrepareDraw(frame))
                views[i]->drawAll(*sector);
        // Counted after the view has painted, and added up over both views.
        if (views[i]->getBuilder() != nullptr)
            points += views[i]->getBuilder()->points.getCount();
    }
    return points;
}
