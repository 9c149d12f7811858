// Loads arbitrary bytes as a wave file from disk (the reader's own file), then reads, skips,
// repositions and walks the metadata (WaveFuzzExercise.h).
#include "WaveFuzzExercise.h"

#include <cstdio>
#include <string>
#include <unistd.h>

using namespace lumo;

namespace {

// A scratch file of this process, written for each input and removed after it.
const std::string& scratchPath()
{
    static const std::string path = "/tmp/lumo-fuzz-wave-" + std::to_string(getpid()) + ".wav";
    return path;
}

void loadAndExercise(const uint8_t* data)
{
    CWaveFile wave;
    if (const long error = wave.loadFile(CString(scratchPath().c_str()))) {
        isError(error);
        return;
    }
    wavefuzz::exercise(wave, data);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < wavefuzz::ParamBytes)
        return 0;
    FILE* file = std::fopen(scratchPath().c_str(), "wb");
    if (file == nullptr)
        return 0;
    std::fwrite(data + wavefuzz::ParamBytes, 1, size - wavefuzz::ParamBytes, file);
    std::fclose(file);
    loadAndExercise(data);
    unlink(scratchPath().c_str());
    return 0;
}
