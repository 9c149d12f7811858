// lumo-isgen SET.txt OUTPUT.is   the image set of the description
#include "DataSetBytes.h"
#include "ImageSetRender.h"
#include "ToolMain.h"

#include "CImageSet.h"

#include <iostream>

using namespace lumo;

// The parsed spec drives the renderer, which empties the set before filling it, and the filled set
// is then encoded. argv[1] is also passed to parsing and rendering as the source. After an error,
// later steps are skipped and the output path is not used.
int main(int argc, char** argv)
{
    const char* program = "lumo-isgen";
    if (argc != 3) {
        std::cerr << "usage: " << program << " SET.txt OUTPUT.is\n";
        return 2;
    }
    std::vector<gfx::DescriptionLine> lines;
    gfx::ImageSetSpec spec;
    CImageSet set;
    std::string bytes;
    long error = gfx::readDescription(argv[1], lines);
    if (error == 0)
        error = gfx::parseImageSet(lines, argv[1], spec);
    if (error == 0)
        error = gfx::renderImageSet(spec, argv[1], set);
    if (error == 0)
        error = gfx::encodeDataSet(set, bytes);
    if (error != 0)
        return generators::reportError(program, error, std::cerr);
    return generators::replaceOutput(program, argv[2], bytes, std::cerr);
}
