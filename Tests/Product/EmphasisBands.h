#pragma once
// The emphasis equalizer's bands as the product stores them ("eq-params.*"), for tests that set
// whole stacks of them on the product's core.
#include <cmath>
#include <string>
#include <vector>

namespace lumo::producttest {

// The band types, as "eq-params.mode" numbers them.
enum EqType { Off, Peaking, LoShelf, HiShelf, LoPass6, HiPass6, LoPass12, HiPass12, LoPass24, HiPass24, Bandpass };
inline const char* const EqTypeNames[] = { "Off", "Peaking", "Lo-shelf", "Hi-shelf", "Lo-pass 6", "Hi-pass 6",
    "Lo-pass 12", "Hi-pass 12", "Lo-pass 24", "Hi-pass 24", "Bandpass" };

// One band: its type, frequency (Hz), gain (dB) and bandwidth (octaves).
struct CEqBand {
    int type;
    double freq, gainDb, bw;
};

} // namespace lumo::producttest
