/*
 * Turns the lines of an image set description into the images of a CImageSet. parseImageSet checks
 * the lines and builds blocks of layers, each layer a list of shapes. renderImageSet draws the
 * blocks in layer pixels, giving the coverage canvas a distance function and a paint function per
 * shape, and compiles the pixels into image layers. It relies on the sizes, number counts and
 * indices that parsing has checked, so a spec has to come from a successful parse. In a run of
 * frames, numbers written a..b move from a to b.
 */
#include "ImageSetRender.h"

#include "Coverage.h"
#include "FontRender.h"

#include "CImageSet.h"
#include "CString.h"
#include "ErrorCodes.h"

#include <algorithm>
#include <cmath>
#include <set>

LUMO_SOURCE_FILE("Tools/gfx/ImageSetRender")

namespace lumo::gfx {

namespace {

constexpr double Pi = 3.14159265358979323846;

// The gate for recipe names. A new recipe also needs its count in numberCount, which otherwise
// answers 4, and a branch in makeShape, without which its shape gets no distance function.
const std::set<std::string> Recipes = {"rect", "disc", "arc", "line", "ray", "poly", "vgrad", "hgrad",
                                       "noise", "hue", "whiteramp", "blackramp", "glow"};

// Numbers each recipe takes (poly: an even count of at least 6).
int numberCount(const std::string& recipe)
{
    if (recipe == "disc")
        return 3;
    if (recipe == "line" || recipe == "glow")
        return 5;
    if (recipe == "ray" || recipe == "noise" || recipe == "arc" || recipe == "vgrad" || recipe == "hgrad")
        return 6;
    if (recipe == "poly")
        return -1;
    return 4; // rect, hue, whiteramp, blackramp
}

// Converts view units to whole layer pixels and refuses sizes that would fall between pixels: 16
// gives 24, while 15 would give 22.5 and fails. The small tolerance absorbs floating-point error,
// and pixels is set only on success.
bool layerPixels(double units, int& pixels)
{
    const double p = units * LayerScale;
    if (units <= 0 || p > 32767 || std::fabs(p - std::round(p)) > 1e-9)
        return false;
    pixels = static_cast<int>(std::round(p));
    return true;
}

// A number of a shape line at frame position t (0 first frame, 1 last).
bool numberAt(const std::string& token, double t, double& value)
{
    const size_t dots = token.find("..");
    if (dots == std::string::npos)
        return parseDouble(token, value);
    // For example, "4..10" is 4 in the first frame, 7 at t = 0.5 and 10 in the last. Blocks other
    // than frames are drawn at t = 0 and so use the number before the dots.
    double a, b;
    if (!parseDouble(token.substr(0, dots), a) || !parseDouble(token.substr(dots + 2), b))
        return false;
    value = a + (b - a) * t;
    return true;
}

// Builds the paint a recipe starts from. Color is applied after shade and replaces it when a line
// gives both. Some recipes overwrite the channels or the alpha again for each point.
Paint basePaint(const ShapeSpec& s)
{
    Paint p;
    auto it = s.options.find("shade");
    if (it != s.options.end()) {
        int shade = 255;
        parseInt(it->second, shade);
        p.blue = p.green = p.red = shade;
    }
    it = s.options.find("color");
    if (it != s.options.end()) {
        // Six hex digits in the order red, green, blue: ff8000 gives 255, 128, 0.
        const unsigned long rgb = std::strtoul(it->second.c_str(), nullptr, 16);
        p.red = static_cast<int>(rgb >> 16 & 255);
        p.green = static_cast<int>(rgb >> 8 & 255);
        p.blue = static_cast<int>(rgb & 255);
    }
    it = s.options.find("alpha");
    if (it != s.options.end())
        parseDouble(it->second, p.alpha);
    return p;
}

// The fallback also stands when the option's text is no number, because parseDouble then leaves v
// alone.
double option(const ShapeSpec& s, const char* name, double fallback)
{
    const auto it = s.options.find(name);
    double v = fallback;
    if (it != s.options.end())
        parseDouble(it->second, v);
    return v;
}

// Hash noise in 0..1, fixed for a seed and a pixel.
double noiseAt(int seed, int x, int y)
{
    // The casts to unsigned keep the multiplications well defined, since unsigned arithmetic wraps
    // where int would overflow. The result depends on nothing but the three arguments, so the same
    // description gives the same noise on each run.
    uint32_t h = static_cast<uint32_t>(seed) * 0x9E3779B9u ^ static_cast<uint32_t>(x) * 0x85EBCA6Bu ^
                 static_cast<uint32_t>(y) * 0xC2B2AE35u;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return (h & 0xFFFFFF) / 16777215.0;
}

// The shape of a line at frame position t, in layer pixels.
bool makeShape(const ShapeSpec& s, double t, Shape& shape, std::string& problem)
{
    // Every number is scaled to layer pixels here, whatever it means. The branches below divide by
    // LayerScale again for values that are not lengths, such as angles, shades and the noise seed.
    // Their fixed indices into v rely on the count check in parseImageSet.
    std::vector<double> v;
    for (const std::string& token : s.numbers) {
        double x;
        if (!numberAt(token, t, x)) {
            problem = "\"" + token + "\" is no number";
            return false;
        }
        v.push_back(x * LayerScale);
    }
    const Paint paint = basePaint(s);
    const double line = option(s, "line", 0) * LayerScale;
    const double radius = option(s, "r", 0) * LayerScale;
    // An outline keeps the band of the given width inside the shape's edge.
    auto outlined = [line](std::function<double(double, double)> d) -> std::function<double(double, double)> {
        // Distances are negative inside a shape. With a line of 3 layer pixels, a point 1 inside
        // the edge gives max(-1, -2) = -1 and stays in, while one 5 inside gives max(-5, 2) = 2
        // and falls out. Without a line option the shape stays filled.
        if (line <= 0)
            return d;
        return [d, line](double x, double y) {
            const double e = d(x, y);
            return std::max(e, -e - line);
        };
    };
    // The functions stored in the shape are called after makeShape has returned, so the lambdas
    // capture by value; a reference to a local would dangle.
    shape.paint = [paint](double, double) { return paint; };
    const std::string& r = s.recipe;
    if (r == "rect" || r == "vgrad" || r == "hgrad" || r == "noise" || r == "hue" || r == "whiteramp" ||
        r == "blackramp") {
        const double x0 = v[0], y0 = v[1], w = v[2], h = v[3];
        shape.distance = outlined([=](double x, double y) { return roundedRectDistance(x, y, x0, y0, w, h, radius); });
        if (r == "vgrad" || r == "hgrad") {
            const double from = v[4] / LayerScale, to = v[5] / LayerScale;
            const bool vertical = r == "vgrad";
            // The shade replaces all three channels of the base paint, and its alpha is kept. From
            // 100 to 200, the middle of the box gets 150. The clamp holds the end shades for
            // points sampled just outside the box.
            shape.paint = [=](double x, double y) {
                const double f = std::clamp(vertical ? (y - y0) / h : (x - x0) / w, 0.0, 1.0);
                Paint p = paint;
                p.blue = p.green = p.red = static_cast<int>(std::floor(from + (to - from) * f + 0.5));
                return p;
            };
        } else if (r == "noise") {
            const int seed = static_cast<int>(v[4] / LayerScale);
            const double amount = v[5] / LayerScale;
            // Shifts the shade by up to amount either way: shade 128 with amount 10 and a noise
            // value of 0.75 gives 133. The blue channel serves as the base shade, and the result
            // is grey. Cutting the coordinates to int gives all points of one pixel the same
            // noise.
            shape.paint = [=](double x, double y) {
                Paint p = paint;
                const int shade = static_cast<int>(std::floor(
                    p.blue + (noiseAt(seed, static_cast<int>(x), static_cast<int>(y)) - 0.5) * 2 * amount + 0.5));
                p.blue = p.green = p.red = std::clamp(shade, 0, 255);
                return p;
            };
        } else if (r == "hue") {
            // Hue 1 (red) at the top falling to 0 (red) at the bottom, through magenta, blue, cyan,
            // green and yellow: the colour picker reads a press at height y as hue 1 - y / h.
            shape.paint = [=](double, double y) {
                const double hue = (1.0 - std::clamp((y - y0) / h, 0.0, 1.0)) * 6;
                // At the very top hue is 6, which would index past the table. Capped to sector 5
                // it leaves f = 1, so up is 255, down is 0 and the colour is red. Halfway down hue
                // is 3, the start of sector 3, which gives cyan (0, 255, 255).
                const int sector = std::min(5, static_cast<int>(hue));
                const double f = hue - sector;
                const int up = static_cast<int>(std::floor(255 * f + 0.5));
                const int down = 255 - up;
                const int rgb[6][3] = {{255, up, 0}, {down, 255, 0}, {0, 255, up},
                                       {0, down, 255}, {up, 0, 255}, {255, 0, down}};
                Paint p = paint;
                p.red = rgb[sector][0];
                p.green = rgb[sector][1];
                p.blue = rgb[sector][2];
                return p;
            };
        } else if (r == "whiteramp" || r == "blackramp") {
            const bool white = r == "whiteramp";
            // White fades from opaque at the left edge to clear at the right, black from clear at
            // the top to opaque at the bottom. Both overwrite the shade, color and alpha options
            // of the line.
            shape.paint = [=](double x, double y) {
                Paint p = paint;
                p.blue = p.green = p.red = white ? 255 : 0;
                p.alpha = white ? 1 - std::clamp((x - x0) / w, 0.0, 1.0) : std::clamp((y - y0) / h, 0.0, 1.0);
                return p;
            };
        }
    } else if (r == "disc") {
        const double cx = v[0], cy = v[1], rr = v[2];
        shape.distance = outlined([=](double x, double y) { return discDistance(x, y, cx, cy, rr); });
    } else if (r == "arc") {
        const double cx = v[0], cy = v[1], rr = v[2], w = v[3];
        const double from = v[4] / LayerScale, to = v[5] / LayerScale;
        // The first term is a ring w wide, centred on the radius rr. Taking the larger of two
        // distances intersects the shapes, so only the part of the ring within the sector remains.
        shape.distance = [=](double x, double y) {
            return std::max(std::fabs(discDistance(x, y, cx, cy, rr)) - w / 2, sectorDistance(x, y, cx, cy, from, to));
        };
    } else if (r == "line") {
        const double x0 = v[0], y0 = v[1], x1 = v[2], y1 = v[3], w = v[4];
        shape.distance = [=](double x, double y) { return segmentDistance(x, y, x0, y0, x1, y1) - w / 2; };
    } else if (r == "ray") {
        const double cx = v[0], cy = v[1], r0 = v[2], r1 = v[3], a = v[4] / LayerScale * Pi / 180, w = v[5];
        // The angle is in degrees, with 0 pointing up and 90 to the right, as y grows downwards.
        // The stroke runs from radius r0 to radius r1 along that direction.
        const double dx = std::sin(a), dy = -std::cos(a);
        shape.distance = [=](double x, double y) {
            return segmentDistance(x, y, cx + r0 * dx, cy + r0 * dy, cx + r1 * dx, cy + r1 * dy) - w / 2;
        };
    } else if (r == "poly") {
        // The polygon takes the numbers whole, as x and y in turn, which is why parsing insists on
        // an even count.
        shape.distance = outlined([v](double x, double y) { return polygonDistance(x, y, v); });
    } else if (r == "glow") {
        // A soft shadow: full inside the rounded rectangle, fading to nothing over `blur`.
        const double x0 = v[0], y0 = v[1], w = v[2], h = v[3], blur = v[4];
        // The outline is pushed out by blur so that the fading zone is covered at all; the paint
        // below then does the fading.
        shape.distance = [=](double x, double y) { return roundedRectDistance(x, y, x0, y0, w, h, radius) - blur; };
        shape.paint = [=](double x, double y) {
            Paint p = paint;
            const double d = std::max(0.0, roundedRectDistance(x, y, x0, y0, w, h, radius));
            // With a blur of 12 layer pixels, a point 6 outside the rectangle has f = 0.5 and
            // keeps a quarter of the alpha. A blur of 0 takes the full alpha instead of dividing
            // by zero.
            const double f = blur > 0 ? std::clamp(1 - d / blur, 0.0, 1.0) : 1.0;
            p.alpha *= f * f;
            return p;
        };
    }
    return true;
}

// A drawn layer or a piece of one, stored row by row without gaps; cut and addLayer compute their
// offsets from width alone.
struct Rendered {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels; // 4 bytes per pixel
};

// Draws the shapes of one layer onto a single canvas in the order of their lines. The
// description's tokens are gone by now, so an error rebuilds a line from the number the shape has
// kept.
long renderLayer(const LayerSpec& layer, double t, int width, int height, const std::string& source,
                 Rendered& out)
{
    CoverageCanvas canvas(width, height);
    for (const ShapeSpec& s : layer.shapes) {
        Shape shape;
        std::string problem;
        if (!makeShape(s, t, shape, problem)) {
            DescriptionLine line;
            line.number = s.line;
            return descriptionError(source, line, problem);
        }
        canvas.draw(shape);
    }
    out.width = width;
    out.height = height;
    out.pixels = canvas.toSource();
    return 0;
}

// The part [x, x + w) x [y, y + h) of a rendered layer.
Rendered cut(const Rendered& r, int x, int y, int w, int h)
{
    Rendered piece;
    piece.width = w;
    piece.height = h;
    // Copies row by row, since a piece narrower than the layer is not contiguous in it. The
    // rectangle is not checked, so it must lie within the layer.
    for (int row = y; row < y + h; ++row)
        piece.pixels.insert(piece.pixels.end(), r.pixels.begin() + (static_cast<size_t>(row) * r.width + x) * 4,
                            r.pixels.begin() + (static_cast<size_t>(row) * r.width + x + w) * 4);
    return piece;
}

// Compiles one drawn layer into a new layer of the image. With crop the pixels shrink to the
// visible box, but the origin moves by the cut margin and the removed width and height are passed
// along. If columns 5 to 24 of a 30 wide layer are visible, the part is 20 wide, starts 5 further
// right and passes 10 as the rest.
long addLayer(CImage& image, int colorSlot, const Rendered& r, int bytesPerPixel, bool crop, bool centredX = false,
              bool centredY = false)
{
    // A centred box starts half its size before the drawing position.
    const int originX = centredX ? -(r.width / 2) : 0;
    const int originY = centredY ? -(r.height / 2) : 0;
    int left = 0, top = 0, right = r.width, bottom = r.height;
    if (crop) {
        // Cut to the pixels that are not clear (coverage above 5).
        left = r.width, top = r.height, right = 0, bottom = 0;
        for (int y = 0; y < r.height; ++y)
            for (int x = 0; x < r.width; ++x)
                if (r.pixels[(static_cast<size_t>(y) * r.width + x) * 4 + 3] > 5) {
                    left = std::min(left, x);
                    right = std::max(right, x + 1);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y + 1);
                }
    }
    CImageLayer& layer = image.addLayer();
    long error;
    // An empty layer is still added, without pixels but with its full size as the rest, so the
    // image has as many layers as its block.
    if (right <= left || bottom <= top)
        error = layer.compile(colorSlot, nullptr, 0, 0, 32, originX, originY, r.width, r.height, 0, bytesPerPixel,
                              LayerScale, true, 0);
    else {
        const Rendered part = cut(r, left, top, right - left, bottom - top);
        error = layer.compile(colorSlot, part.pixels.data(), part.width, part.height, 32, originX + left, originY + top,
                              r.width - part.width, r.height - part.height, 0, bytesPerPixel, LayerScale, true, 0);
    }
    return error != 0 ? LUMO_ERROR_PASS(error, getFullName()) : 0;
}

} // namespace

// Maps a place in the 3 x 3 grid to the offset from the block's first image: 0 to 3 are the
// bottom, left, right and top edges, 4 to 7 the corners and 8 the centre. Row and column must be 0
// to 2.
int ninePieceIndex(int row, int column)
{
    static const int indices[3][3] = {{6, 3, 7}, {1, 8, 2}, {4, 0, 5}};
    return indices[row][column];
}

// Reads the lines in order into a fresh spec. A layer line belongs to the latest image block and
// an also line to that block's latest layer, so the order of lines matters. The first fault ends
// the parse with an error that names its line.
long parseImageSet(const std::vector<DescriptionLine>& lines, const std::string& source, ImageSetSpec& spec)
{
    spec = ImageSetSpec();
    std::set<int> used;
    for (const DescriptionLine& line : lines) {
        const std::vector<std::string>& t = line.tokens;
        // Safe to index because parseDescription keeps only lines with at least one token.
        const std::string& word = t[0];
        if (word == "bytes") {
            if (t.size() != 2 || !parseInt(t[1], spec.bytesPerPixel) ||
                (spec.bytesPerPixel != 2 && spec.bytesPerPixel != 4))
                return descriptionError(source, line, "bytes per pixel is 2 or 4");
        } else if (word == "crop") {
            spec.crop = true;
        } else if (word == "range") {
            int first, last;
            if (t.size() != 4 || !parseInt(t[2], first) || !parseInt(t[3], last) || first < 0 || last < first)
                return descriptionError(source, line, "a range is a name, its first and its last image");
            if (!spec.ranges.emplace(t[1], std::make_pair(first, last)).second)
                return descriptionError(source, line, "range \"" + t[1] + "\" is given twice");
        } else if (word == "image" || word == "frames" || word == "ninepiece") {
            ImageBlock block;
            block.line = line.number;
            bool ok;
            if (word == "image") {
                if (t.size() == 5) {
                    block.centredX = t[4] == "centred" || t[4] == "centred-x";
                    block.centredY = t[4] == "centred" || t[4] == "centred-y";
                }
                // A fifth token that is none of the three centring words leaves both flags false,
                // and the line is refused. The size test comes first so that missing tokens are
                // not read.
                ok = (t.size() == 4 || block.centredX || block.centredY) && parseInt(t[1], block.first) &&
                     parseDouble(t[2], block.width) &&
                     parseDouble(t[3], block.height);
                block.last = block.first;
            } else if (word == "frames") {
                block.kind = BlockKind::Frames;
                // Requiring the last frame to lie above the first also keeps the division by last
                // - first in renderImageSet from being by zero.
                ok = t.size() == 5 && parseInt(t[1], block.first) && parseInt(t[2], block.last) &&
                     parseDouble(t[3], block.width) && parseDouble(t[4], block.height) && block.last > block.first;
            } else {
                block.kind = BlockKind::NinePiece;
                ok = t.size() == 4 && parseInt(t[1], block.first) && parseDouble(t[2], block.corner) &&
                     parseDouble(t[3], block.edge);
                block.last = block.first + 8;
                block.width = block.height = 2 * block.corner + block.edge;
            }
            int pixels;
            // Corner and edge are tested apart from the total, because a fitting total can hide
            // parts that do not fit: corner 5 and edge 6 make 16, or 24 layer pixels, but the
            // corner alone would be 7.5.
            if (!ok || block.first < 0 || block.last > CImageSet::MaxImageIndex || !layerPixels(block.width, pixels) ||
                !layerPixels(block.height, pixels) ||
                (block.kind == BlockKind::NinePiece && (!layerPixels(block.corner, pixels) || !layerPixels(block.edge, pixels))))
                return descriptionError(source, line,
                                        "image INDEX W H [centred|centred-x|centred-y], frames FIRST LAST W H or "
                                        "ninepiece FIRST CORNER EDGE, each size a whole number of layer pixels");
            // Claims every index of the block, all nine for a ninepiece, so that no two blocks
            // create the same image. It runs after the limit check, which bounds the loop.
            for (int i = block.first; i <= block.last; ++i)
                if (!used.insert(i).second)
                    return descriptionError(source, line, "image " + std::to_string(i) + " is described twice");
            spec.blocks.push_back(block);
        } else if (word == "layer" || word == "also") {
            if (spec.blocks.empty() || (word == "also" && spec.blocks.back().layers.empty()))
                return descriptionError(source, line, word + " before its image");
            // Position of the recipe name: 1 after "also", 2 after "layer", where the colour slot
            // comes first.
            size_t at = 1;
            if (word == "layer") {
                LayerSpec layer;
                if (t.size() < 3 || !parseInt(t[1], layer.colorSlot) || layer.colorSlot < 0 || layer.colorSlot > 32767)
                    return descriptionError(source, line, "layer SLOT RECIPE NUMBERS... OPTION=VALUE...");
                spec.blocks.back().layers.push_back(layer);
                at = 2;
            }
            ShapeSpec shape;
            shape.line = line.number;
            shape.recipe = at < t.size() ? t[at] : std::string();
            if (Recipes.count(shape.recipe) == 0)
                return descriptionError(source, line, "unknown recipe \"" + shape.recipe + "\"");
            for (size_t i = at + 1; i < t.size(); ++i) {
                // A token with an equals sign is an option wherever it stands and does not count
                // as a number. If an option is repeated, the last value wins.
                const size_t eq = t[i].find('=');
                if (eq == std::string::npos)
                    shape.numbers.push_back(t[i]);
                else
                    shape.options[t[i].substr(0, eq)] = t[i].substr(eq + 1);
            }
            const int count = numberCount(shape.recipe);
            const int given = static_cast<int>(shape.numbers.size());
            if (count >= 0 ? given != count : given < 6 || given % 2 != 0)
                return descriptionError(source, line, shape.recipe + " takes " +
                                                          (count >= 0 ? std::to_string(count) : "an even count of, at least 6,") +
                                                          " numbers");
            spec.blocks.back().layers.back().shapes.push_back(shape);
        } else
            return descriptionError(source, line, "unknown word \"" + word + "\"");
    }
    // This can be checked only after the last line, since layers follow their image.
    for (const ImageBlock& block : spec.blocks)
        if (block.layers.empty()) {
            DescriptionLine line;
            line.number = block.line;
            return descriptionError(source, line, "an image without layers");
        }
    return 0;
}

// Fills the set from a parsed spec, block by block. A failure partway returns at once and leaves
// the images created up to then in the set.
long renderImageSet(const ImageSetSpec& spec, const std::string& source, CImageSet& set)
{
    set.reset();
    for (const auto& [name, range] : spec.ranges) {
        CString text;
        text.assignUTF8(reinterpret_cast<const unsigned char*>(name.c_str()));
        set.setRange(text, range.first, range.second);
    }
    for (const ImageBlock& block : spec.blocks) {
        int width = 0, height = 0;
        // The results are ignored because parseImageSet has already refused sizes that do not
        // convert.
        layerPixels(block.width, width);
        layerPixels(block.height, height);
        // Layers that do not change over a run of frames are drawn once.
        std::map<size_t, Rendered> still;
        for (int index = block.first; index <= block.last; ++index) {
            // A ninepiece is drawn once at full size, and the first pass creates all nine of its
            // images.
            if (block.kind == BlockKind::NinePiece && index > block.first)
                break;
            // Spreads the frames evenly from 0 to 1, both ends included: for frames 10 to 14,
            // image 12 is drawn at 0.5.
            const double t = block.kind == BlockKind::Frames
                                 ? static_cast<double>(index - block.first) / (block.last - block.first)
                                 : 0.0;
            std::vector<Rendered> layers;
            for (size_t i = 0; i < block.layers.size(); ++i) {
                // Looks for the dots in the numbers alone, as options are not interpolated.
                bool steps = false;
                for (const ShapeSpec& s : block.layers[i].shapes)
                    for (const std::string& n : s.numbers)
                        steps = steps || n.find("..") != std::string::npos;
                if (!steps && still.count(i) != 0) {
                    layers.push_back(still[i]);
                    continue;
                }
                Rendered r;
                if (const long error = renderLayer(block.layers[i], t, width, height, source, r))
                    return LUMO_ERROR_PASS(error, getFullName());
                // The copy has to be taken before r is moved into layers, or later frames would
                // reuse an emptied layer.
                if (!steps)
                    still[i] = r;
                layers.push_back(std::move(r));
            }
            if (block.kind != BlockKind::NinePiece) {
                CImage* image = set.createImage(index);
                for (size_t i = 0; i < layers.size(); ++i)
                    if (const long error = addLayer(*image, block.layers[i].colorSlot, layers[i], spec.bytesPerPixel,
                                                    spec.crop, block.centredX, block.centredY))
                        return LUMO_ERROR_PASS(error, getFullName());
                continue;
            }
            int corner = 0, edge = 0;
            layerPixels(block.corner, corner);
            layerPixels(block.edge, edge);
            // With corner 8 and edge 4 these are 12 and 6 layer pixels: the pieces start at 0, 12
            // and 18, measure 12, 6 and 12, and together fill the 30 drawn.
            const int starts[3] = {0, corner, corner + edge};
            const int sizes[3] = {corner, edge, corner};
            for (int row = 0; row < 3; ++row)
                for (int column = 0; column < 3; ++column) {
                    CImage* image = set.createImage(block.first + ninePieceIndex(row, column));
                    for (size_t i = 0; i < layers.size(); ++i) {
                        // Columns select x and rows select y. Each of the nine images gets its
                        // piece of every layer, in the block's layer order.
                        const Rendered piece = cut(layers[i], starts[column], starts[row], sizes[column], sizes[row]);
                        if (const long error = addLayer(*image, block.layers[i].colorSlot, piece, spec.bytesPerPixel, spec.crop))
                            return LUMO_ERROR_PASS(error, getFullName());
                    }
                }
        }
    }
    return 0;
}

} // namespace lumo::gfx
