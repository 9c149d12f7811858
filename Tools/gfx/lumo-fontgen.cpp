// lumo-fontgen FONTS.txt NAME OUTPUT.fnt   the font of that row of the table
// lumo-fontgen FONTS.txt --probe           every row's glyph extents against its metrics
#include "DataSetBytes.h"
#include "FontRender.h"
#include "ToolMain.h"

#include "CFont.h"

#include <cstring>
#include <iostream>

using namespace lumo;

// Reads and parses the whole table first, then walks its rows. With --probe it prints a
// measurement line for each row and writes no font; otherwise it renders, checks and writes the
// one row whose name was given.
int main(int argc, char** argv)
{
    const char* program = "lumo-fontgen";
    // argc counts the program name, so --probe is recognised only as the second of exactly two
    // arguments. With three arguments the same word is looked up as a font name.
    const bool probe = argc == 3 && std::strcmp(argv[2], "--probe") == 0;
    if (!probe && argc != 4) {
        std::cerr << "usage: " << program << " FONTS.txt NAME OUTPUT.fnt | FONTS.txt --probe\n";
        return 2;
    }
    std::vector<gfx::DescriptionLine> lines;
    std::vector<gfx::FontRow> rows;
    long error = gfx::readDescription(argv[1], lines);
    if (error == 0)
        error = gfx::parseFontTable(lines, argv[1], rows);
    if (error != 0)
        return generators::reportError(program, error, std::cerr);
    // Without --probe the first row with the wanted name ends the program on every path below, so
    // a second row of that name is not reached. Leaving the loop therefore means either a finished
    // probe or an unknown name.
    for (const gfx::FontRow& row : rows) {
        if (!probe && row.name != argv[2])
            continue;
        CFont font;
        if ((error = gfx::renderFont(row, font)) != 0)
            return generators::reportError(program, error, std::cerr);
        const gfx::FontExtents e = gfx::measureFont(font);
        const std::string fault = gfx::checkFontExtents(e, row);
        if (probe) {
            std::cout << row.name << " " << row.pixelSize << " px: capitals " << e.lowestCapitalTop << ".."
                      << e.highestCapitalTop << " (want " << (row.ascent - row.topGap) * gfx::LayerScale
                      << "), accented " << e.highestAccentedTop << " (max " << row.ascent * gfx::LayerScale
                      << "), depth " << e.lowestBottom << " (max " << row.descent * gfx::LayerScale + 1 << ") "
                      << (fault.empty() ? "ok" : fault) << "\n";
            continue;
        }
        // Users place text by these metrics: a font that breaks them is not written.
        if (!fault.empty()) {
            std::cerr << program << ": font " << row.name << ": " << fault << "\n";
            return 1;
        }
        std::string bytes;
        if ((error = gfx::encodeDataSet(font, bytes)) != 0)
            return generators::reportError(program, error, std::cerr);
        return generators::replaceOutput(program, argv[3], bytes, std::cerr);
    }
    // A fault found by the probe shows in its row's text and does not change this exit code.
    if (probe)
        return 0;
    std::cerr << program << ": no font " << argv[2] << " in " << argv[1] << "\n";
    return 1;
}
