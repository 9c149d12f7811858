// What the editor picture checkers share: the picture read from a PNG, pixels as 0xRRGGBB, the
// distance between two colours, and the "ok"/"FAILED" lines that decide the exit status.
#pragma once

#include "PngWriter.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace picturecheck {

struct Picture {
    lumo::PngImage image;
    int channels = 3;

    // False, with the reason on stderr, when the file does not read as a PNG.
    bool read(const char* path)
    {
        std::string error;
        if (!lumo::readPng(path, image, &error)) {
            std::fprintf(stderr, "cannot read %s: %s\n", path, error.c_str());
            return false;
        }
        channels = image.format == lumo::PngPixels::Rgba ? 4 : 3;
        return true;
    }

    // 0xFFFFFFFF outside the picture, which no pixel is.
    unsigned pixel(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= image.width || y >= image.height)
            return 0xFFFFFFFFu;
        const std::uint8_t* p = &image.pixels[static_cast<size_t>((y * image.width + x) * channels)];
        return (unsigned(p[0]) << 16) | (unsigned(p[1]) << 8) | p[2];
    }
};

// Sum of the three channels' differences.
inline int channelDistance(unsigned a, unsigned b)
{
    int d = 0;
    for (int shift : {0, 8, 16})
        d += std::abs(static_cast<int>((a >> shift) & 255u) - static_cast<int>((b >> shift) & 255u));
    return d;
}

// Prints each finding; the program's exit status is 1 once any failed.
class Checks {
public:
    void operator()(bool ok, const std::string& what)
    {
        std::printf("%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
        if (!ok)
            ++failures;
    }
    int exitStatus() const { return failures == 0 ? 0 : 1; }

private:
    int failures = 0;
};

} // namespace picturecheck
