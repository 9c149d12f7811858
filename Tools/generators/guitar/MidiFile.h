#pragma once
// The riff as a standard MIDI file (format 0, one track): tempo, two programs of the General
// MIDI set (clean electric guitar on channel 1, muted electric guitar on channel 2 for the
// palm-muted notes), the notes, end of track.
#include "Riff.h"

#include <string>

namespace lumo::guitar {

std::string encodeRiffMidi(const std::vector<RiffNote>& notes);

} // namespace lumo::guitar
