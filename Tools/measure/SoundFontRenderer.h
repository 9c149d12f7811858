#pragma once
// Sampled-instrument renders of the project's phrases: a standard MIDI file played through a
// General MIDI sound font by the fluidsynth program, in a temporary folder of its own. Reverb
// and chorus are off, so what is heard is the instrument's samples alone. The program runs
// with an argument list, never through a shell. Main thread only.
#include <string>
#include <vector>

namespace dravelmeasure {

class SoundFontRenderer {
public:
    // The fluidsynth program (a path or a name looked up in PATH) and the sound font file.
    SoundFontRenderer(std::string program, std::string soundFont);
    ~SoundFontRenderer();
    SoundFontRenderer(const SoundFontRenderer&) = delete;
    SoundFontRenderer& operator=(const SoundFontRenderer&) = delete;

    // The first channel of the MIDI file's render at rate; empty with error() set when the font
    // cannot be read, or the program cannot run, fails or leaves no readable wave file.
    std::vector<float> render(const std::string& midiFile, double rate);
    const std::string& error() const { return lastError; }

private:
    bool makeFolder();

    std::string program;
    std::string soundFont;
    std::string folder;
    std::string lastError;
};

} // namespace dravelmeasure
