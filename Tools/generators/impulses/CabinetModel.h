#pragma once
// The cabinet model behind the impulse set (README.md beside this file): a speaker, the box it
// sits in, a microphone at a place in front of it, and the room between them. Every impulse is
// a unit impulse sent through that chain, so it is minimum-phase-like and causal, like a
// measured close-miked cabinet. Pure functions; equal entries give equal samples.
#include <vector>

namespace lumo::impulses {

constexpr double ImpulseRate = 44100.0;
constexpr int MinFrames = 10048;
constexpr int MaxFrames = 30208;
constexpr double SpeedOfSound = 343.0;

// The driver: cone resonance (a resonant high-pass), the dip where the cone's rim moves
// against its centre, the cone's breakup peak and the roll-off above it (two second-order
// low-passes).
struct Speaker {
    const char* model;         // size, magnet and voicing, for the README
    double resonanceHz;
    double resonanceQ;
    double dipHz;
    double dipDb;
    double breakupHz;
    double breakupDb;
    double breakupQ;
    double rollOffHz;
};

// The enclosure. A closed back adds the air spring (a second high-pass below the cone
// resonance) and keeps the rear wave in; an open back loses the low end to the dipole and
// sends the inverted rear wave round to the microphone by way of the wall behind it.
struct Cabinet {
    char label;                // the character after "Cab "
    const char* description;
    Speaker speaker;
    bool openBack;
    double widthM, heightM, depthM;  // inside; each gives a standing-wave resonance
    double modeDb;
    double rearWallM;          // from the back of the box to the wall behind it
    double speakerHeightM;     // speaker centre above the floor
    double roomDecayS;         // T60 of the room tail
};

// A microphone type: its low cut, its proximity effect at 2.5 cm, two response peaks (the
// second may be a shelf) and its top roll-off.
struct Microphone {
    const char* name;
    double lowCutHz;
    double proximityDb;
    double presenceHz, presenceDb, presenceQ;
    double colourHz, colourDb, colourQ;  // colourQ 0: a high shelf instead of a peak
    double topHz;
};

// Where the microphone stands: radial offset from the dust cap (0) to the cone edge (1), angle
// to the speaker axis, distance from the grille.
struct Placement {
    double offset;
    double angleDeg;
    double distanceCm;
};

struct ImpulseEntry {
    int id;
    const char* name;
    const Cabinet* cabinet;
    const Microphone* microphone;
    Placement placement;
};

// The frame count of an entry: the room tail and the distance lengthen it, within
// MinFrames .. MaxFrames and in whole steps of 64.
int impulseFrames(const ImpulseEntry& entry);

// The impulse at ImpulseRate: impulseFrames() samples, peak at -1 dBFS, the last quarter faded
// to exactly zero.
std::vector<double> renderImpulse(const ImpulseEntry& entry);

} // namespace lumo::impulses
