// Loads arbitrary bytes as a wave file through a memory stream, then reads, skips, repositions
// and walks the metadata (WaveFuzzExercise.h). A refused file must only return an error.
#include "CMemoryReader.h"
#include "WaveFuzzExercise.h"

using namespace lumo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < wavefuzz::ParamBytes)
        return 0;
    CMemoryReader stream(data + wavefuzz::ParamBytes, static_cast<int>(size - wavefuzz::ParamBytes));
    CWaveFile wave;
    if (const long error = wave.loadFile(&stream)) {
        isError(error);
        return 0;
    }
    wavefuzz::exercise(wave, data);
    return 0;
}
