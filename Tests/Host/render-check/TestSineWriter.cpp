// Writes a mono 32-bit float wave file of a sine for CTest scripts that need a signal the
// spectrum shows plainly: dravel-test-sine OUT.wav HZ DBFS SECONDS [RATE]. Exits 0 when written,
// 2 on a bad argument or a file that cannot be written.
#include "CString.h"
#include "CWaveFile.h"
#include "ErrorCodes.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: %s OUT.wav HZ DBFS SECONDS [RATE]\n", argv[0]);
        return 2;
    }
    const double hz = std::atof(argv[2]);
    const double dbfs = std::atof(argv[3]);
    const double seconds = std::atof(argv[4]);
    const double rate = argc == 6 ? std::atof(argv[5]) : 48000.0;
    if (!(rate >= 8000.0 && rate <= 384000.0) || !(hz > 0.0 && hz < rate / 2.0) || !(dbfs <= 0.0 && dbfs > -200.0) ||
        !(seconds > 0.0 && seconds <= 600.0)) {
        std::fprintf(stderr, "%s: a rate of 8000 to 384000 Hz, a frequency below half of it, a level of 0 dBFS or "
                             "less and 0 to 600 seconds\n", argv[0]);
        return 2;
    }
    const int frames = static_cast<int>(std::lround(seconds * rate));
    const double amplitude = std::pow(10.0, dbfs / 20.0);
    std::vector<double> samples(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        samples[static_cast<size_t>(i)] = amplitude * std::sin(2.0 * M_PI * hz * i / rate);
    lumo::CWaveFile out;
    out.isFloat = true;
    out.sampleRate = rate;
    out.channelCount = 1;
    out.physicalBitDepth = out.realBitDepth = 32;
    out.blockAlign = 4;
    lumo::CString path;
    path.assignUTF8(reinterpret_cast<const unsigned char*>(argv[1]));
    const double* channels[] = {samples.data()};
    long error = out.saveFile(path);
    if (error == 0)
        error = out.writeData(channels, frames);
    if (error == 0)
        error = out.finalize();
    if (error != 0) {
        lumo::isError(error);
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 2;
    }
    return 0;
}
