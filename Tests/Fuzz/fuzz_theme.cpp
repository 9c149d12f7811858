// Arbitrary bytes as the theme of the palette fixture tree (Tests/UI/data/palette.xml), given as
// the raw value of its theme parameter, as presets and files deliver it. Whatever the bytes, the
// load ends with the palette out of its loading state, every colour ready and every name
// answering a ramp with shades; and the theme the palette then writes applies again and writes
// the same bytes.
#include "CConsole.h"
#include "CDynamicColor.h"
#include "CDynamicPalette.h"
#include "CObject.h"
#include "CResourceReader.h"
#include "CValueList.h"
#include "CWriteSeqBuffer.h"
#include "ErrorCodes.h"
#include "../UI/FixtureThemeParam.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

extern "C" const unsigned char lumo_fuzz_palette_tree[];
extern "C" const size_t lumo_fuzz_palette_tree_size;

using namespace lumo;

namespace {

using Bytes = std::vector<unsigned char>;

using CThemeParam = uitest::CFixtureThemeParam;

CObject* createThemeParam()
{
    return new CThemeParam;
}

// Every colour and hover name of the fixture, and one no colour has.
const char* const Names[] = {"Panel", "Panel_Hover", "PanelText", "PanelText_Hover", "Button_Active",
    "Button_ActiveHover", "Shadow", "Shadow_Hover", "Alarm", "Alarm_Hover", "meter", "meter_Hover", "Nowhere"};

class Environment {
public:
    Environment()
    {
        CConsole::setLogFileName("/dev/null");
        CObject::registerHandlers(CObject::DefHandlers);
        CObject::registerHandlers(plainHandlers);
        CDynamicPalette::registerHandlers(paletteHandlers);
        CDynamicColor::registerHandlers(colorHandlers);
        CValueList::registerHandlers(listHandlers);
        CObject::Creators[CString("ui:dynamic-palette")] = {&CDynamicPalette::create, &paletteHandlers};
        CObject::Creators[CString("ui:dynamic-color")] = {&CDynamicColor::create, &colorHandlers};
        CObject::Creators[CString("ui:value-list-manual")] = {&CValueList::create, &listHandlers};
        CObject::Creators[CString("test:ui-param")] = {&createThemeParam, &plainHandlers};
        CObject::Creators[CString("core:object")] = {&CObject::create, &plainHandlers};
        CResourceReader::addMemoryResource(CString("palette.xml"), lumo_fuzz_palette_tree,
            static_cast<int>(lumo_fuzz_palette_tree_size));
        // An editor tree beside a shared tree, as the editor has them.
        auto* shared = new CObject;
        shared->initRoot(nullptr);
        CObject::SharedObject = shared;
        auto* root = new CObject;
        root->initRoot(nullptr);
        rootKeeper = root;
        CObject* ui = nullptr;
        check(root->addChild(ui, CString("core:object"), CString("ui"), false) == 0);
        const long error = ui->loadXMLData(CString("palette.xml"), true);
        if (error != 0) {
            // The log goes nowhere, so a broken fixture says itself what broke.
            CBuffer<unsigned char, 48> text;
            getErrorChainText(error).convertToUTF8(text);
            std::fprintf(stderr, "%.*s\n", text.getCapacity(), reinterpret_cast<const char*>(text.getPtr()));
            __builtin_trap();
        }
        palette = dynamic_cast<CDynamicPalette*>(ui->findObject(CString("ui.palette")));
        check(palette != nullptr);
        param = dynamic_cast<CThemeParam*>(palette->findObject(CString(".ui-param-palette")));
        check(param != nullptr);
        // The theme that puts every default back, so that each input starts from the same colours.
        CWriteSeqBuffer out(64);
        check(out.writeInt32(1) == 0 && out.writeString(CString()) == 0);
        CBuffer<unsigned char, 48> bytes;
        out.moveToBuffer(bytes);
        reset.assign(bytes.getPtr(), bytes.getPtr() + bytes.getCapacity());
    }

    ~Environment()
    {
        rootKeeper.reset();
        CObject::SharedObject = nullptr;
    }

    static void check(bool ok)
    {
        if (!ok)
            __builtin_trap();
    }

    // Loads the theme through the parameter, as the palette does when its value changes.
    long apply(const Bytes& theme)
    {
        param->setValue(theme.data(), theme.size());
        return palette->loadFromUIParam();
    }

    Bytes writtenTheme() const
    {
        CWriteSeqBuffer out(4096);
        check(!isError(palette->writeTheme(out)));
        CBuffer<unsigned char, 48> bytes;
        out.moveToBuffer(bytes);
        return Bytes(bytes.getPtr(), bytes.getPtr() + bytes.getCapacity());
    }

    // The state every load must leave, failed or not.
    void checkSettled()
    {
        check(!palette->isLoadingTheme());
        for (const char* name : Names) {
            const CColor* ramp = palette->findColor(CString(name), 0.5);
            check(ramp != nullptr && ramp->getTable() != nullptr);
        }
        const auto& children = palette->getChilds();
        for (int i = 0; i < children.getCount(); ++i) {
            const CObject* child = children[i];
            if (const auto* color = dynamic_cast<const CDynamicColor*>(child))
                check(color->isReady);
        }
    }

    CObjectHandlers plainHandlers, paletteHandlers, colorHandlers, listHandlers;
    // Released at exit, before the leak check looks.
    CObjectKeeper<CObject*> rootKeeper;
    CDynamicPalette* palette = nullptr;
    CThemeParam* param = nullptr;
    Bytes reset;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Environment env;
    if (size > (1u << 16))
        return 0;
    Environment::check(!isError(env.apply(env.reset)));
    // An exact heap copy, so any read past the bytes is caught.
    const Bytes theme(data, data + size);
    isError(env.apply(theme));
    env.checkSettled();

    const Bytes once = env.writtenTheme();
    Environment::check(!isError(env.apply(once)));
    env.checkSettled();
    Environment::check(env.writtenTheme() == once);
    return 0;
}
