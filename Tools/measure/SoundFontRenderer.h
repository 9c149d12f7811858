#pragma once
// Sampled-instrument renders of the project's phrases: a standard MIDI file played through a
// General MIDI sound font by the fluidsynth library, in memory. Reverb and chorus are off, so
// what is heard is the instrument's samples alone. Main thread only.
#include <string>
#include <vector>

namespace dravelmeasure {

class SoundFontRenderer {
public:
    explicit SoundFontRenderer(std::string soundFont);
    SoundFontRenderer(const SoundFontRenderer&) = delete;
    SoundFontRenderer& operator=(const SoundFontRenderer&) = delete;

    // The first channel of the MIDI file's render at rate, until its last event has played; empty
    // with error() set when the font cannot be read or the file plays nothing but silence.
    std::vector<float> render(const std::string& midiFile, double rate);
    const std::string& error() const { return lastError; }

private:
    std::string soundFont;
    std::string lastError;
};

} // namespace dravelmeasure
