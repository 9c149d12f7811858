/*
 * Writes pixel rows to a PNG file through libpng and reads such files back into a packed image.
 * The public functions check arguments, own the file and build the error text; writeRows and
 * readRows hold the libpng calls, where an error jumps back to the setjmp point, frees the libpng
 * structures and returns false.
 */
#include "PngWriter.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace lumo {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Returns false in every case, so a caller can record the reason and leave in one statement.
bool fail(std::string* error, const std::string& reason)
{
    if (error)
        *error = reason;
    return false;
}

int bytesPerPixel(PngPixels format)
{
    switch (format) {
    case PngPixels::Grey: return 1;
    case PngPixels::Rgb: return 3;
    case PngPixels::Rgba:
    case PngPixels::Rgbx: return 4;
    }
    return 0;
}

// libpng reports errors by longjmp; everything that needs unwinding lives outside these calls.
bool writeRows(std::FILE* file, const std::uint8_t* pixels, int width, int height, int stride, PngPixels format)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    // setjmp gives 0 when first reached and non-zero when a later libpng call fails, so this one
    // branch cleans up for every call below. A null info is caught first.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    // The pictures are for looking at and for tests to read back: writing them fast matters more
    // than a few more kilobytes on disk.
    png_set_compression_level(png, 1);
    const int colorType = format == PngPixels::Grey ? PNG_COLOR_TYPE_GRAY
        : format == PngPixels::Rgba                 ? PNG_COLOR_TYPE_RGBA
                                                    : PNG_COLOR_TYPE_RGB;
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, colorType,
        PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // The header already declares three channels for Rgbx; this makes png_write_row take four
    // bytes per pixel from memory and skip the last.
    if (format == PngPixels::Rgbx)
        png_set_filler(png, 0, PNG_FILLER_AFTER); // drop the fourth byte of each pixel
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(pixels + static_cast<std::ptrdiff_t>(y) * stride));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool writePng(const std::string& path, const std::uint8_t* pixels, int width, int height, int stride,
    PngPixels format, std::string* error)
{
    // The width limit keeps width times 4 within int: 536870911 * 4 is 2147483644. These checks
    // come before fopen, so bad arguments leave an existing file as it was.
    if (width <= 0 || height <= 0 || width > 0x7FFF'FFFF / 4 || !pixels)
        return fail(error, "no pixels to write");
    // Stride may exceed the row for padded rasters: 10 Rgb pixels need at least 30 bytes, and 32
    // is fine.
    if (stride < width * bytesPerPixel(format))
        return fail(error, "row stride shorter than a row");
    FilePtr file(std::fopen(path.c_str(), "wb"));
    if (!file)
        return fail(error, "cannot create " + path);
    const bool written = writeRows(file.get(), pixels, width, height, stride, format);
    // Closed by hand because buffered data may only reach the disk here, and a failure must count
    // as a failed write. release keeps FileCloser from closing the file a second time.
    const bool closed = std::fclose(file.release()) == 0;
    if (!written || !closed) {
        std::remove(path.c_str());
        return fail(error, "cannot write " + path);
    }
    return true;
}

namespace {

bool readRows(std::FILE* file, PngImage& image, std::string& reason)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        reason = "damaged PNG data";
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int depth = png_get_bit_depth(png, info);
    const int colorType = png_get_color_type(png, info);
    const int interlace = png_get_interlace_type(png, info);
    int channels = 0;
    if (colorType == PNG_COLOR_TYPE_GRAY)
        channels = 1, image.format = PngPixels::Grey;
    else if (colorType == PNG_COLOR_TYPE_RGB)
        channels = 3, image.format = PngPixels::Rgb;
    else if (colorType == PNG_COLOR_TYPE_RGBA)
        channels = 4, image.format = PngPixels::Rgba;
    // Palette and grey-with-alpha files leave channels at 0 and are refused here, as are 16-bit
    // ones. The size is checked before the header's numbers decide how much memory to allocate.
    if (depth != 8 || channels == 0 || interlace != PNG_INTERLACE_NONE || width == 0 || height == 0
        || width > 65536 || height > 65536) {
        png_destroy_read_struct(&png, &info, nullptr);
        reason = "not an 8-bit grey, RGB or RGBA PNG of at most 65536 pixels a side";
        return false;
    }
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    // Computed in size_t and without padding, so a 3-pixel RGB row takes 9 bytes and row 2 starts
    // at byte 18.
    const std::size_t rowBytes = static_cast<std::size_t>(width) * channels;
    image.pixels.assign(rowBytes * height, 0);
    for (png_uint_32 y = 0; y < height; ++y)
        png_read_row(png, image.pixels.data() + rowBytes * y, nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

} // namespace

bool readPng(const std::string& path, PngImage& image, std::string* error)
{
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return fail(error, "cannot open " + path);
    // The default reason, which stays when readRows fails before it has set one of its own.
    std::string reason = "cannot read " + path;
    if (!readRows(file.get(), image, reason)) {
        // readRows may have filled in the size and some rows before failing; the caller gets an
        // empty image instead.
        image = PngImage();
        return fail(error, reason);
    }
    return true;
}

} // namespace lumo
