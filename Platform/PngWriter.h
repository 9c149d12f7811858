#pragma once
// PNG files for people to look at: editor snapshots, contact sheets of graphic sets, layout
// scenarios. 8 bits per channel, no interlace. The reader exists so that tests can check what
// was written; it takes only what the writer makes (8-bit grey, RGB or RGBA).
#include <cstdint>
#include <string>
#include <vector>

namespace lumo {

enum class PngPixels {
    Grey, // 1 byte per pixel
    Rgb,  // 3 bytes per pixel
    Rgba, // 4 bytes per pixel
    Rgbx, // 4 bytes per pixel in memory (the raster's R, G, B and an ignored byte); written as RGB
};

// Writes `height` rows of `width` pixels, each row `stride` bytes after the previous one, top row
// first. False, with a reason in `error` when given, when the arguments are unusable or the file
// cannot be written; a file left half-written is removed.
bool writePng(const std::string& path, const std::uint8_t* pixels, int width, int height, int stride,
    PngPixels format, std::string* error = nullptr);

struct PngImage {
    int width = 0;
    int height = 0;
    PngPixels format = PngPixels::Grey; // Grey, Rgb or Rgba
    std::vector<std::uint8_t> pixels;   // rows packed without padding
};

// Reads an 8-bit grey, RGB or RGBA file. False, with a reason, for anything else.
bool readPng(const std::string& path, PngImage& image, std::string* error = nullptr);

} // namespace lumo
