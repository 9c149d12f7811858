/*
 * Extracts the palette object from an editor description and turns it into the theme block, the
 * ramp cache block and the colour schemes. makePaletteDefaults parses the source, copies the
 * palette into a minimal description of its own, starts the framework on that and passes the
 * loaded object to build, which does the exporting. The preference variables in the process
 * environment are redirected for the whole run, so they are set before the framework starts and
 * put back after it has shut down.
 */
#include "PaletteDefaults.h"

#include "DescriptionWriter.h"
#include "SourceParser.h"

#include "Application.h"
#include "CDynamicColor.h"
#include "CDynamicPalette.h"
#include "CMemoryReader.h"
#include "CObject.h"
#include "CValueList.h"
#include "CWriteSeqBuffer.h"
#include "ErrorCodes.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

namespace lumo::generators {

namespace {

using xmlc::Record;

// Only what the palette's subtree holds. Its theme handle stays a plain object: the defaults are
// the colours' own values, and no engine is there to bind it to.
const CApplication::CCreatorInfo PaletteCreators[] = {
    {"core:object", &CObject::create, &CObject::registerHandlers},
    {"ui:dynamic-color", &CDynamicColor::create, &CDynamicColor::registerHandlers},
    {"ui:dynamic-palette", &CDynamicPalette::create, &CDynamicPalette::registerHandlers},
    {"ui:ui-param", &CObject::create, &CObject::registerHandlers},
    {"ui:value-list-manual", &CValueList::create, &CValueList::registerHandlers},
    {"", nullptr, nullptr},
};

// Looks at direct children only and returns the first match, passing over templates of the same
// name. The result points into parent, so parent must outlive it.
const Record* findChild(const Record& parent, const std::string& name)
{
    for (const Record& child : parent.node.children)
        if (child.name == name && !child.node.isTemplate())
            return &child;
    return nullptr;
}

std::string chainText(long error)
{
    CBuffer<unsigned char, 48, CLumoMemAllocator> utf8;
    getErrorChainText(error).convertToUTF8(utf8);
    return reinterpret_cast<const char*>(utf8.getPtr());
}

// Takes the buffer's capacity as its byte count, so zero bytes inside the block are kept rather
// than ending the string.
std::string bytesOf(const CBuffer<unsigned char, 48>& buffer)
{
    return std::string(reinterpret_cast<const char*>(buffer.getPtr()), static_cast<size_t>(buffer.getCapacity()));
}

// Points both preference folders at an empty scratch folder while it lives, so that no stored
// cache of this machine is read and the palette's release writes nowhere that matters.
class ScratchPreferences {
public:
    ScratchPreferences()
    {
        // mkdtemp replaces the X characters in place, so this has to be a writable array. If it
        // fails, folder stays empty, the environment is left alone and ready() returns false.
        char pattern[] = "/tmp/dravel-palette-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            return;
        folder = pattern;
        for (const char* name : {"LUMO_PREFS_USER", "LUMO_PREFS_LOCAL"}) {
            // The old value is copied into a string before setenv, which may invalidate the
            // pointer from getenv. An empty optional records a variable that was not set, as
            // distinct from one set to an empty text.
            const char* old = std::getenv(name);
            saved.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
            setenv(name, folder.c_str(), 1);
        }
    }
    ~ScratchPreferences()
    {
        for (const auto& [name, value] : saved) {
            if (value)
                setenv(name, value->c_str(), 1);
            else
                unsetenv(name);
        }
        // The overload with an error code is used because an exception leaving a destructor would
        // end the program.
        std::error_code ignored;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ignored);
    }
    // A copy would restore the environment and delete the folder while the other object still
    // relied on them.
    ScratchPreferences(const ScratchPreferences&) = delete;
    ScratchPreferences& operator=(const ScratchPreferences&) = delete;
    bool ready() const { return !folder.empty(); }

private:
    std::string folder;
    std::vector<std::pair<const char*, std::optional<std::string>>> saved;
};

// Fills out from a loaded palette. The schemes are stored before they are checked, so after a
// false return out may be partly filled.
bool build(CDynamicPalette& palette, PaletteDefaults& out, std::string& error)
{
    // The authored values, applied as a theme: every colour record is built from them.
    CWriteSeqBuffer themeForm(4096);
    if (const long failed = palette.writeTheme(themeForm)) {
        error = chainText(failed);
        return false;
    }
    CBuffer<unsigned char, 48> theme;
    themeForm.moveToBuffer(theme);
    std::vector<ThemeRecord> records;
    if (!readThemeForm(bytesOf(theme), records)) {
        error = "the palette wrote a theme it cannot read back";
        return false;
    }
    out.schemes = makeColorSchemes(records);
    // A shipped scheme the palette's own check would refuse could never be picked: the build
    // stops on it.
    for (const ColorScheme& scheme : out.schemes) {
        std::vector<CDynamicPalette::CThemeRecord> checked;
        CMemoryReader form(scheme.theme.data(), static_cast<int>(scheme.theme.size()));
        long failed = CDynamicPalette::readTheme(form, checked);
        // Only a form that parsed goes on to the readability check, and failed keeps whichever
        // error came first.
        if (failed == 0)
            failed = palette.checkReadable(checked);
        if (failed != 0) {
            error = "the colour scheme \"" + scheme.name + "\" is refused by the palette: " + chainText(failed);
            return false;
        }
    }
    // Applies the bytes the palette wrote itself, not the rewritten "Gray" scheme. This must come
    // before buildAppDataDefaults, so that the cache is built from the applied theme.
    CMemoryReader reader(theme);
    if (const long failed = palette.applyTheme(reader)) {
        error = chainText(failed);
        return false;
    }
    CBuffer<unsigned char, 48> themeBlock, cacheBlock;
    if (const long failed = palette.buildAppDataDefaults(themeBlock, cacheBlock)) {
        error = chainText(failed);
        return false;
    }
    out.theme = bytesOf(themeBlock);
    out.cache = bytesOf(cacheBlock);
    out.colorRecords = palette.getColorDataCount();
    return true;
}

} // namespace

bool makePaletteDefaults(const std::string& source, const std::string& fileName, PaletteDefaults& out,
                         std::string& error)
{
    Record description;
    if (!xmlc::parseDescriptionSource(source, fileName, description, error))
        return false;
    const Record* ui = findChild(description, "ui");
    const Record* palette = ui != nullptr ? findChild(*ui, "palette") : nullptr;
    // Testing the tag here reports a wrong object with the file name, before any framework is
    // started.
    if (palette == nullptr || palette->tag != "ui:dynamic-palette") {
        error = fileName + ": no \"ui.palette\" of tag ui:dynamic-palette";
        return false;
    }
    // The palette alone, under an object "ui", so that its colours find it as "ui.palette".
    Record alone;
    Record& holder = alone.node.children.emplace_back();
    holder.tag = "core:object";
    holder.name = "ui";
    // The palette record is copied, so the parsed description stays as it was.
    holder.node.children.push_back(*palette);
    // The shared tree holds only the project object that the start-up asks for.
    Record shared;
    Record& project = shared.node.children.emplace_back();
    project.tag = "core:object";
    project.name = "project";
    std::vector<unsigned char> paletteBytes, sharedBytes;
    if (!xmlc::writeDescription(alone, paletteBytes, error) || !xmlc::writeDescription(shared, sharedBytes, error))
        return false;

    // Declared before AppInit and destroyed on return, after AppDeinit, so whatever the palette
    // writes while it is released or shut down still goes to the scratch folder.
    ScratchPreferences preferences;
    if (!preferences.ready()) {
        error = "no scratch folder for the preferences";
        return false;
    }
    // The resource table takes the sizes by address and the bytes by pointer, so all four are
    // locals that live past AppDeinit.
    const size_t paletteSize = paletteBytes.size(), sharedSize = sharedBytes.size();
    const CApplication::CResourceInfo resources[] = {
        {sharedBytes.data(), &sharedSize, CApplication::SharedDataName},
        {paletteBytes.data(), &paletteSize, "Palette.xml"},
        {nullptr, nullptr, ""},
    };
    if (const long failed = AppInit(PaletteCreators, resources)) {
        error = chainText(failed);
        return false;
    }
    // From here on a failure only sets error and leaves made false, so that every path reaches the
    // AppDeinit below.
    bool made = false;
    CObject* root = nullptr;
    if (const long failed = CApplication::initRootObject(root, CString("Palette.xml"))) {
        error = chainText(failed);
    } else {
        // The cast gives null both for a missing object and for one of another class, so both end
        // in the same message.
        if (auto* loaded = dynamic_cast<CDynamicPalette*>(root->findObject(CString("ui.palette"))))
            made = build(*loaded, out, error);
        else
            error = "the palette did not load";
        // The tree goes before the framework does. Nothing refers to loaded afterwards, since
        // build has copied its results into strings.
        root->release();
    }
    AppDeinit();
    return made;
}

} // namespace lumo::generators
