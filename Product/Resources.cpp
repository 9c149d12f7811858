// The resource directory of the plug-in: the embedded files by the names that descriptions and
// the application-data store open them by. Each bundle embeds its files under symbols that begin
// with its own prefix (DRAVEL_RESOURCE_PREFIX), since the embedding is generated per bundle.
#include "CApplication.h"
#include "GfxResources.h"

#include <cstddef>

// The paste sits one level down because ## does not expand its operands: DRAVEL_JOIN expands its
// arguments first, so the symbol starts with the value of DRAVEL_RESOURCE_PREFIX and not with that
// macro's name.
#define DRAVEL_JOIN2(a, b) a##b
#define DRAVEL_JOIN(a, b) DRAVEL_JOIN2(a, b)
#define DRAVEL_RESOURCE(name) DRAVEL_JOIN(DRAVEL_RESOURCE_PREFIX, name)
// With a prefix of P_, SharedData gives P_SharedData for the bytes and P_SharedData_size for their
// length.
#define DRAVEL_RESOURCE_SIZE(name) DRAVEL_JOIN(DRAVEL_RESOURCE(name), _size)

// The name goes unused here, but the lists pass two arguments to whichever macro they are given.
#define DRAVEL_DECLARE_RESOURCE(symbol, name)                                                      \
    extern const unsigned char DRAVEL_RESOURCE(symbol)[];                                           \
    extern const size_t DRAVEL_RESOURCE_SIZE(symbol);
// The row stores the address of the size, since its value is defined elsewhere and cannot be read
// here at compile time. The trailing comma lets rows follow each other without separators.
#define DRAVEL_RESOURCE_ROW(symbol, name) {DRAVEL_RESOURCE(symbol), &DRAVEL_RESOURCE_SIZE(symbol), name},

extern "C" {
DRAVEL_GFX_RESOURCES(DRAVEL_DECLARE_RESOURCE)
extern const unsigned char DRAVEL_RESOURCE(SharedData)[];
extern const size_t DRAVEL_RESOURCE_SIZE(SharedData);
extern const unsigned char DRAVEL_RESOURCE(UserInterface)[];
extern const size_t DRAVEL_RESOURCE_SIZE(UserInterface);
extern const unsigned char DRAVEL_RESOURCE(Impulses)[];
extern const size_t DRAVEL_RESOURCE_SIZE(Impulses);
// Symbol and name are given separately because an identifier cannot hold a hyphen or a dot. An
// entry added here is both declared and listed in the table, so its symbol must also be embedded
// or linking fails.
#define DRAVEL_PRESET_RESOURCES(X)                                                                 \
    X(AppDataLocal_vizuvez_presets, "AppDataLocal_vizuvez-presets")                                \
    X(AppDataLocal_rezuze_presets, "AppDataLocal_rezuze-presets")                                  \
    X(FactoryROM, "FactoryROM.cbf")                                                                \
    X(AppDataGlobal_routing_presets_sys, "AppDataGlobal_routing-presets-sys")                      \
    X(AppDataGlobal_spectrum_presets, "AppDataGlobal_spectrum-presets")                            \
    X(AppDataLocal_uicolor_name, "AppDataLocal_uicolor-name")                                      \
    X(AppDataGlobal_uicolor_presets, "AppDataGlobal_uicolor-presets")                              \
    X(AppDataLocal_uicolor_palette, "AppDataLocal_uicolor-palette")                                \
    X(AppDataLocal_ui_palette_cache, "AppDataLocal_ui-palette-cache")
DRAVEL_PRESET_RESOURCES(DRAVEL_DECLARE_RESOURCE)
}

namespace lumo {

// The table is handed to AppInit without a count, so the row of null pointers must stay last.
const CApplication::CResourceInfo CApplication::Resources[] = {
    DRAVEL_GFX_RESOURCES(DRAVEL_RESOURCE_ROW)
    DRAVEL_PRESET_RESOURCES(DRAVEL_RESOURCE_ROW)
    {DRAVEL_RESOURCE(Impulses), &DRAVEL_RESOURCE_SIZE(Impulses), "Impulses/DravelImpulses.fs"},
    {DRAVEL_RESOURCE(SharedData), &DRAVEL_RESOURCE_SIZE(SharedData), "SharedData.xml"},
    {DRAVEL_RESOURCE(UserInterface), &DRAVEL_RESOURCE_SIZE(UserInterface), "UserInterface.xml"},
    {nullptr, nullptr, ""},
};

} // namespace lumo
