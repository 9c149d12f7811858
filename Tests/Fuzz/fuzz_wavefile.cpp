// Loads arbitrary bytes as a wave file from disk (the reader's own file), then reads, skips,
// repositions and walks the metadata (WaveFuzzExercise.h).
#include "WaveFuzzExercise.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

using namespace lumo;

namespace {

// One scratch file per process, rewritten for every input.
const std::string& scratchPath()
{
    static const std::string path = [] {
        char pattern[] = "/tmp/lumo-fuzz-wave-XXXXXX";
        const int fd = mkstemp(pattern);
        if (fd >= 0)
            close(fd);
        return std::string(pattern);
    }();
    return path;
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
    CWaveFile wave;
    if (const long error = wave.loadFile(CString(scratchPath().c_str()))) {
        isError(error);
        return 0;
    }
    wavefuzz::exercise(wave, data);
    return 0;
}
