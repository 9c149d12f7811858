#pragma once
// Image sets drawn from their descriptions in Product/Gfx/imagesets (the format is in the
// README there): every layer rendered at layer scale 1.5 from shapes, registered for packing
// and stored through CImageSet::storeSetToStream.
#include "GfxDescription.h"

#include <map>
#include <string>
#include <vector>

namespace lumo {
class CImageSet;
}

namespace lumo::gfx {

// One shape line: its recipe, its numbers (a token "a..b" steps from a to b over a run of
// frames) and its options.
struct ShapeSpec {
    int line = 0;
    std::string recipe;
    std::vector<std::string> numbers;
    std::map<std::string, std::string> options;
};

struct LayerSpec {
    int colorSlot = 0;
    std::vector<ShapeSpec> shapes; // drawn in order
};

enum class BlockKind { Image, Frames, NinePiece };

struct ImageBlock {
    int line = 0;
    BlockKind kind = BlockKind::Image;
    int first = 0;
    int last = 0;     // = first for a single image; first + 8 for nine pieces
    double width = 0; // image box in view units; the whole frame for nine pieces
    double height = 0;
    double corner = 0; // nine pieces: corner side and edge length in view units
    double edge = 0;
    // The box's centre, not its top-left corner, lies at the drawing position along x, y or both
    // (a bar piece that runs on from its position and sits centred across its bar: one axis).
    bool centredX = false;
    bool centredY = false;
    std::vector<LayerSpec> layers;
};

struct ImageSetSpec {
    int bytesPerPixel = 2;
    bool crop = false; // layers cut to their visible pixels
    std::map<std::string, std::pair<int, int>> ranges;
    std::vector<ImageBlock> blocks;
};

long parseImageSet(const std::vector<DescriptionLine>& lines, const std::string& source, ImageSetSpec& spec);

// Fills the set (emptied first) with the images and ranges of the description.
long renderImageSet(const ImageSetSpec& spec, const std::string& source, CImageSet& set);

// Nine-piece image index of the piece at (row, column), 0 top / left to 2 bottom / right.
int ninePieceIndex(int row, int column);

} // namespace lumo::gfx
