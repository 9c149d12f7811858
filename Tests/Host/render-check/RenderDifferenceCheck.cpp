// Compares what two dravel-host runs left behind, for CTest scripts:
//   png-differ A.png B.png X Y W H   a box (pixels from the top-left) differs in at least
//                                    MinDifferingPixels pixels
//   png-same A.png B.png X Y W H     the box is the same in both, pixel for pixel
//   wave-differ A.wav B.wav          the renders differ (length, channels or any sample)
//   wave-same A.wav B.wav            the renders are the same, sample for sample
//   wave-sound A.wav                 the render holds sound: every sample finite, one above
//                                    the silence floor
// Prints what it found; exits 0 when it holds, 1 when not, 2 when a file does not read.
#include "CString.h"
#include "CWaveFile.h"
#include "ErrorCodes.h"
#include "PngWriter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A handful of pixels: a moved needle, a lit lamp, not a stray anti-aliasing step.
constexpr int MinDifferingPixels = 8;
// Below -100 dBFS a render counts as silence.
constexpr double SilenceFloor = 1e-5;

struct Picture {
    lumo::PngImage image;
    int channels = 3;

    bool read(const char* path)
    {
        std::string error;
        if (!lumo::readPng(path, image, &error)) {
            std::fprintf(stderr, "%s: %s\n", path, error.c_str());
            return false;
        }
        channels = image.format == lumo::PngPixels::Rgba ? 4 : image.format == lumo::PngPixels::Grey ? 1 : 3;
        return true;
    }

    // The pixel's bytes as one number; outside the picture a value no pixel has.
    unsigned long long pixel(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= image.width || y >= image.height)
            return ~0ull;
        const std::uint8_t* p = &image.pixels[static_cast<size_t>((y * image.width + x) * channels)];
        unsigned long long value = 0;
        for (int c = 0; c < channels; ++c)
            value = (value << 8) | p[c];
        return value;
    }
};

struct Render {
    std::vector<std::vector<double>> samples;

    bool read(const char* path)
    {
        lumo::CString name;
        name.assignUTF8(reinterpret_cast<const unsigned char*>(path));
        lumo::CWaveFile file;
        const auto failed = [&](long error) {
            lumo::isError(error);
            std::fprintf(stderr, "%s: the wave file does not read\n", path);
            return false;
        };
        if (const long error = file.loadFile(name))
            return failed(error);
        if (file.channelCount < 1 || file.frameCount < 0 || file.frameCount > (1ll << 31)) {
            std::fprintf(stderr, "%s: no channels or an unusable length\n", path);
            return false;
        }
        samples.assign(static_cast<size_t>(file.channelCount),
                       std::vector<double>(static_cast<size_t>(file.frameCount)));
        std::vector<double*> channels;
        for (auto& channel : samples)
            channels.push_back(channel.data());
        int delivered = 0;
        if (file.frameCount > 0)
            if (const long error = file.readData(channels.data(), static_cast<int>(file.frameCount), delivered))
                return failed(error);
        for (auto& channel : samples)
            channel.resize(static_cast<size_t>(std::max(delivered, 0)));
        return true;
    }
};

int pictures(const std::string& mode, char** argv)
{
    Picture a, b;
    if (!a.read(argv[2]) || !b.read(argv[3]))
        return 2;
    const int x0 = std::atoi(argv[4]), y0 = std::atoi(argv[5]);
    const int x1 = x0 + std::atoi(argv[6]), y1 = y0 + std::atoi(argv[7]);
    if (x0 < 0 || y0 < 0 || x1 <= x0 || y1 <= y0 || x1 > a.image.width || y1 > a.image.height ||
        x1 > b.image.width || y1 > b.image.height) {
        std::printf("FAILED: the box %d,%d to %d,%d lies outside a picture (%d x %d, %d x %d)\n", x0, y0, x1, y1,
                    a.image.width, a.image.height, b.image.width, b.image.height);
        return 1;
    }
    int differing = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            differing += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    const bool holds = mode == "png-same" ? differing == 0 : differing >= MinDifferingPixels;
    std::printf("%s: %d of %d pixels differ in the box %d,%d to %d,%d (%s)\n", holds ? "ok" : "FAILED", differing,
                (x1 - x0) * (y1 - y0), x0, y0, x1, y1, mode.c_str());
    return holds ? 0 : 1;
}

int renders(const std::string& mode, int argc, char** argv)
{
    Render a;
    if (!a.read(argv[2]))
        return 2;
    if (mode == "wave-sound") {
        double peak = 0.0;
        long long faults = 0;
        for (const auto& channel : a.samples)
            for (const double v : channel) {
                if (!std::isfinite(v))
                    ++faults;
                else
                    peak = std::max(peak, std::fabs(v));
            }
        const bool holds = faults == 0 && peak > SilenceFloor;
        std::printf("%s: peak %g, %lld non-finite samples\n", holds ? "ok" : "FAILED", peak, faults);
        return holds ? 0 : 1;
    }
    if (argc != 4)
        return 2;
    Render b;
    if (!b.read(argv[3]))
        return 2;
    long long differing = 0;
    const bool sameShape = a.samples.size() == b.samples.size() &&
                           (a.samples.empty() || a.samples[0].size() == b.samples[0].size());
    if (sameShape)
        for (size_t c = 0; c < a.samples.size(); ++c)
            for (size_t i = 0; i < a.samples[c].size(); ++i)
                differing += a.samples[c][i] != b.samples[c][i] ? 1 : 0;
    const bool holds = mode == "wave-same" ? sameShape && differing == 0 : !sameShape || differing > 0;
    std::printf("%s: %s, %lld samples differ (%s)\n", holds ? "ok" : "FAILED",
                sameShape ? "same channels and length" : "different channels or length", differing, mode.c_str());
    return holds ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if ((mode == "png-differ" || mode == "png-same") && argc == 8)
        return pictures(mode, argv);
    if (((mode == "wave-differ" || mode == "wave-same") && argc == 4) || (mode == "wave-sound" && argc == 3))
        return renders(mode, argc, argv);
    std::fprintf(stderr,
                 "usage: %s png-differ|png-same A.png B.png X Y W H\n"
                 "       %s wave-differ|wave-same A.wav B.wav\n"
                 "       %s wave-sound A.wav\n",
                 argv[0], argv[0], argv[0]);
    return 2;
}
