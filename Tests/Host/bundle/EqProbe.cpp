// The entry points of EqProbe.h, compiled into the probed product bundle.
#include "CAudioFilterGenArray.h"
#include "CFilterResponse.h"
#include "CParamBridge.h"
#include "CSector.h"
#include "CSectorMap.h"
#include "CUIParam.h"
#include "CView.h"
#include "CWindowRenderer.h"
#include "EditorTreeAccess.h"
#include "EqProbe.h"

#include <cmath>
#include <complex>
#include <cstdio>

namespace {

using namespace lumo;

CObject* eqObject(HostEffectGUI* editor, const char* path)
{
    CObject* root = bundleprobe::editorRoot(editor);
    return root != nullptr && path != nullptr ? root->findObject(CString(path)) : nullptr;
}

// The value of one band as the engine holds it.
bool eqBridgeValue(HostEffectGUI* editor, const char* bridgePath, int element, double& value)
{
    // False for a missing bridge, one without parameter info, or a value that is not finite; in
    // the last case value has already been overwritten. The element is the band index, or 0 for a
    // bridge with a single value such as the band count.
    auto* bridge = dynamic_cast<CParamBridge*>(eqObject(editor, bridgePath));
    if (bridge == nullptr || !bridge->hasParamInfo())
        return false;
    CSubDouble held;
    bridge->getRealValue(0, element, held);
    value = held[0];
    return std::isfinite(value);
}

// |H(e^jw)|^2 of the sections, in long double.
long double eqSectionsPower(const CAudioFilterStack& stack, long double omega)
{
    // z1 is one sample of delay at omega, in radians per sample. The sections are in series, so
    // their responses multiply; an empty stack leaves h at 1, which is a flat 0 dB.
    const std::complex<long double> z1 = std::polar(1.0L, -omega);
    std::complex<long double> h = 1.0L;
    for (int i = 0; i < stack.getCount(); ++i) {
        const CAudioFilterStackItem& section = stack[i];
        // The denominator's leading 1 is not stored: numCoeffs[0] belongs to the undelayed term,
        // denCoeffs[0] to one sample of delay. That is why zk starts at 1 here and is set back to
        // z1 for the second loop. With numerator {1} and denominator {-0.5} at omega 0, den is
        // 0.5, h is 2 and the returned power 4.
        std::complex<long double> num = 0.0L, den = 1.0L, zk = 1.0L;
        for (int k = 0; k < section.numCoeffs.getCount(); ++k, zk *= z1)
            num += static_cast<long double>(section.numCoeffs[k]) * zk;
        zk = z1;
        for (int k = 0; k < section.denCoeffs.getCount(); ++k, zk *= z1)
            den += static_cast<long double>(section.denCoeffs[k]) * zk;
        h *= num / den;
    }
    return std::norm(h);
}

} // namespace

// Writes one element in real units through the handle at path. An error from the write is echoed
// before false is returned, which tells it apart from a missing handle or a negative element, both
// refused silently.
extern "C" __attribute__((visibility("default"))) bool DravelEqSetBand(lumo::HostEffectGUI* editor, const char* path,
                                                                     int element, double value)
{
    auto* param = dynamic_cast<CUIParam*>(eqObject(editor, path));
    if (param == nullptr || element < 0)
        return false;
    const long error = param->setRealValue(element, CSubDouble(value), -1);
    if (error != 0) {
        echoErrorChain(error);
        return false;
    }
    return true;
}

// Works out the level of all bands together without reading the drawn curve: it takes each band's
// settings from the bridges, has the generator of its mode design the filter anew, and multiplies
// the powers. The response object supplies only the sample rate. A failure inside the loop returns
// false with bands and sampleRate already filled in.
extern "C" __attribute__((visibility("default"))) bool DravelEqSumLevel(lumo::HostEffectGUI* editor,
                                                                      const char* responsePath, double frequency,
                                                                      DravelEqSumState* state)
{
    auto* response = dynamic_cast<CFilterResponse*>(eqObject(editor, responsePath));
    auto* designers = CObject::SharedObject.get() != nullptr
                          ? dynamic_cast<CAudioFilterGenArray*>(CObject::SharedObject->findObject(CString("audio.drvfilters")))
                          : nullptr;
    if (response == nullptr || designers == nullptr || state == nullptr)
        return false;
    *state = DravelEqSumState{};
    double count = 0;
    if (!eqBridgeValue(editor, "ui.eq-band-count-bridge", 0, count))
        return false;
    // Counts and modes arrive as doubles, so they are rounded: 3.9999 becomes 4, where a plain
    // cast would give 3.
    state->bands = static_cast<int>(std::lround(count));
    state->sampleRate = response->getSampleRate();
    // Maps each name to its index in values below; the two orders must stay in step, or a
    // generator would read a gain as a frequency.
    CMap<CString, int32_t> names;
    names[CString("freq")] = 0;
    names[CString("gain")] = 1;
    names[CString("bw")] = 2;
    long double power = 1.0L;
    for (int band = 0; band < state->bands; ++band) {
        double mode = 0;
        double values[3] = {};
        if (!eqBridgeValue(editor, "ui.eq-mode-bridge", band, mode) ||
            !eqBridgeValue(editor, "ui.eq-freq-bridge", band, values[0]) ||
            !eqBridgeValue(editor, "ui.eq-gain-bridge", band, values[1]) ||
            !eqBridgeValue(editor, "ui.eq-bw-bridge", band, values[2]))
            return false;
        const CAudioFilterGen* designer = designers->getFilterGenerator(static_cast<int>(std::lround(mode)));
        if (designer == nullptr)
            return false;
        // params only points at names and values, so both must outlive the generate call.
        CAudioFilterGen::CParams params;
        params.nameMap = &names;
        params.values = values;
        params.valueCount = 3;
        // A new stack for each band, so that no section of an earlier band is multiplied in twice.
        CAudioFilterStack stack;
        designer->generate(stack, state->sampleRate, params, nullptr);
        // The frequency becomes radians per sample: 12000 Hz at a rate of 48000 gives π/2.
        // Multiplying powers is the same as adding the bands' decibels.
        power *= eqSectionsPower(stack, 2.0L * 3.14159265358979323846L * frequency / state->sampleRate);
    }
    // The factor is 10 and not 20 because power is already squared: a power of 4, a gain of 2,
    // gives about 6.02 dB.
    state->level = static_cast<double>(10.0L * std::log10(power));
    return true;
}

// Sets the worker count first, so that a refused value returns before the sector map is touched.
extern "C" __attribute__((visibility("default"))) bool DravelEqRedraw(lumo::HostEffectGUI* editor, int threads)
{
    auto* renderer = dynamic_cast<CWindowRenderer*>(eqObject(editor, "ui.main-window.window-renderer"));
    CSectorMap* map = renderer != nullptr ? renderer->getSectorMap() : nullptr;
    CView* root = renderer != nullptr ? renderer->getRootViewTyped() : nullptr;
    if (map == nullptr || root == nullptr)
        return false;
    // snprintf, not std::to_string: the latter's digit table is a unique symbol, which would keep
    // the bundle mapped after it is closed.
    char count[16];
    std::snprintf(count, sizeof count, "%d", threads);
    if (renderer->setAttribute(CString("num-threads"), CString(count), true) != 0)
        return false;
    // The rectangle covers whole sectors from the origin, columns × SectorSize by rows ×
    // SectorSize, so it takes in each sector of the map.
    map->updateSectors(CRectangle{0.0, 0.0, map->getColumnCount() * double(CSector::SectorSize),
                                  map->getRowCount() * double(CSector::SectorSize)}, root);
    return true;
}
