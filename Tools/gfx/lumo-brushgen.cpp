// lumo-brushgen BRUSHES.txt OUTPUT.bs   the brush set of the table
#include "BrushStamps.h"
#include "DataSetBytes.h"
#include "ToolMain.h"

#include "CBrushSet.h"

#include <iostream>

using namespace lumo;

// Each step runs only while error is still 0, so the first failure skips the rest and its code
// goes to reportError. The output path is used only by the last call, after the whole set is
// encoded in memory. A wrong argument count returns 2.
int main(int argc, char** argv)
{
    const char* program = "lumo-brushgen";
    if (argc != 3) {
        std::cerr << "usage: " << program << " BRUSHES.txt OUTPUT.bs\n";
        return 2;
    }
    std::vector<gfx::DescriptionLine> lines;
    std::vector<gfx::BrushRow> rows;
    CBrushSet set;
    std::string bytes;
    long error = gfx::readDescription(argv[1], lines);
    if (error == 0)
        error = gfx::parseBrushTable(lines, argv[1], rows);
    if (error == 0)
        error = gfx::buildBrushSet(rows, set);
    if (error == 0)
        error = gfx::encodeDataSet(set, bytes);
    if (error != 0)
        return generators::reportError(program, error, std::cerr);
    return generators::replaceOutput(program, argv[2], bytes, std::cerr);
}
