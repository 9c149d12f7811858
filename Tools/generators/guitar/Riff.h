#pragma once
// The riff the DI plays: four bars of 4/4 at 120 beats per minute (8 s). Bar 1 and 2: power
// chords between palm-muted eighths on the low E; bar 3: a single-note pentatonic line; bar
// 4: an open E major chord left ringing. Chords are strummed downwards, string by string.
#include <vector>

namespace lumo::guitar {

constexpr int TicksPerBeat = 480;
constexpr int BeatsPerMinute = 120;
constexpr int RiffTicks = 16 * TicksPerBeat;

struct RiffNote {
    int startTick;
    int lengthTicks;
    int midiNote;
    int velocity;   // 1 .. 127
    bool palmMuted;
};

// In start order.
const std::vector<RiffNote>& riffNotes();

// A short phrase of its own, in start order: four palm-muted eighths on the low E, then an E5 and
// a G5 chord struck hard (two beats).
std::vector<RiffNote> palmMutedRiffNotes();

constexpr double secondsOfTicks(int ticks)
{
    return ticks * 60.0 / (BeatsPerMinute * TicksPerBeat);
}

} // namespace lumo::guitar
