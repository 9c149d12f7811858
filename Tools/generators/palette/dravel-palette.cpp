// dravel-palette USERINTERFACE.xml OUT_FOLDER
//
// Writes the embedded defaults of the editor's colours into OUT_FOLDER, from the palette that
// the editor description authors:
//   AppDataLocal_uicolor-palette   the theme: every editable colour at its authored values;
//   AppDataLocal_ui-palette-cache  the ramps of every colour record, built from that theme;
//   uicolor-schemes                the ten colour schemes, which dravel-bank captures as the
//                                  colour-scheme selector's preset list.
// Equal inputs give equal bytes.
#include "FileIO.h"
#include "PaletteDefaults.h"
#include "ToolMain.h"

#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    using namespace lumo;
    const char* const program = "dravel-palette";
    if (argc != 3) {
        std::cerr << "usage: " << program << " USERINTERFACE.xml OUT_FOLDER\n";
        return 2;
    }
    xmlc::ignoreFileSizeSignal();
    std::string source, error;
    if (!xmlc::readWholeFile(argv[1], source, error)) {
        std::cerr << program << ": " << error << "\n";
        return 1;
    }
    generators::PaletteDefaults defaults;
    if (!generators::makePaletteDefaults(source, argv[1], defaults, error)) {
        std::cerr << program << ": " << error << "\n";
        return 1;
    }
    const std::string folder = argv[2];
    if (generators::replaceOutput(program, folder + "/AppDataLocal_uicolor-palette", defaults.theme, std::cerr) != 0
        || generators::replaceOutput(program, folder + "/AppDataLocal_ui-palette-cache", defaults.cache, std::cerr) != 0
        || generators::replaceOutput(program, folder + "/uicolor-schemes", generators::writeSchemeFile(defaults.schemes),
                                     std::cerr) != 0)
        return 1;
    return 0;
}
