// dravel-guitar OUTPUT.wav OUTPUT.mid: the guitar DI and its riff as MIDI.
#include "GuitarDI.h"
#include "MidiFile.h"
#include "MonoWave.h"
#include "ToolMain.h"

#include <iostream>

using namespace lumo;

int main(int argc, char** argv)
{
    const char* program = "dravel-guitar";
    // A leading dash is not accepted as a file name, so an option in either place prints the usage
    // and returns 2.
    if (argc != 3 || argv[1][0] == '-' || argv[2][0] == '-') {
        std::cerr << "usage: " << program << " OUTPUT.wav OUTPUT.mid\n";
        return 2;
    }
    const std::string wavePath = argv[1];
    std::string wave;
    if (const long error = generators::encodeMonoWave24(guitar::renderGuitarDI(), guitar::DIRate, 1,
                                                        generators::folderOf(wavePath), wave))
        return generators::reportError(program, error, std::cerr);
    // The wave goes out first; if that fails, its status ends the run and the MIDI output is not
    // attempted.
    if (const int status = generators::replaceOutput(program, wavePath, wave, std::cerr))
        return status;
    // The status of this last output becomes the exit code.
    return generators::replaceOutput(program, argv[2], guitar::encodeRiffMidi(guitar::riffNotes()), std::cerr);
}
