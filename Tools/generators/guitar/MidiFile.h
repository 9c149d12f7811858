#pragma once
// The riff as a standard MIDI file (format 0, one track): tempo, two programs of the General
// MIDI set (clean electric guitar on channel 1, muted electric guitar on channel 2 for the
// palm-muted notes), the notes, end of track.
#include "Riff.h"

#include <string>

namespace lumo::guitar {

std::string encodeRiffMidi(const std::vector<RiffNote>& notes);

// The same with other General MIDI programs (counted from 0) for the held and the palm-muted
// notes, and the track named name.
std::string encodePhraseMidi(const std::vector<RiffNote>& notes, int heldProgram, int mutedProgram,
                             const std::string& name);

} // namespace lumo::guitar
