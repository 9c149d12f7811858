#pragma once
// The application-data defaults of the editor's colours, made from the editor description at
// build time: the theme ("uicolor-palette": every editable colour at its authored values) and
// the ramp cache ("ui-palette-cache": every colour record built from that theme), each as the
// compressed "adat" block the application-data store reads in place of a missing file. An editor
// that opens with both builds no ramp and shows the authored colours at once.
#include "ColorSchemes.h"

#include <string>
#include <vector>

namespace lumo::generators {

struct PaletteDefaults {
    std::string theme;
    std::string cache;
    int colorRecords = 0; // cache entries
    // The colour schemes made from the theme, "Gray" being the theme itself.
    std::vector<ColorScheme> schemes;
};

// Takes the object "ui.palette" out of the description source (the XML text of
// UserInterface.xml) and loads it alone into a framework started for it, so that nothing else
// of the editor is made. The framework must not be running already; it is shut down again.
// False with a message when the source holds no palette or the palette does not load.
bool makePaletteDefaults(const std::string& source, const std::string& fileName, PaletteDefaults& out,
                         std::string& error);

} // namespace lumo::generators
