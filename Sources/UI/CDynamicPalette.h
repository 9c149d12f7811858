#pragma once
// The editor's colour theme ("ui:dynamic-palette"): its children are the dynamic colours, the UI
// parameter ".ui-param-palette" that carries the theme, and the colour list. It owns every colour
// record, finds ramps by name for the views, keeps the user's theme in the UI parameter, caches the
// built ramps in application data ("ui-palette-cache") so that the editor opens without
// rebuilding them, and announces every theme change with "dynamic-palette-updated".
//
// The theme parameter is kept in a file by the engine, so a gesture (a picker drag) holds the
// theme store: colours change and are announced at once, and the theme reaches the parameter
// once, when the hold is released (by the gesture's end, else at the latest when the editor
// goes). Other instances follow the parameter and so see the colour at the gesture's end.
//
// Cache bytes: int32 version 1; int32 count; per entry name and colour record (CDynamicColorData).
// Theme bytes: int32 version 1; per editable colour name (key order) float64 brightness, contrast,
// opacity and int32 tone, tone2, tone3; the empty string ends them.
//
// One check judges every theme before any colour takes it, whether it comes from a file, a list
// of schemes or the stored theme: each value finite and in its range, and the writing readable.
// "readable-pairs" names the writing colours and the grounds they are drawn on, with the shades
// that draw them ("Text:Panel@90-170 Text:Selection@255 ...", see themereadability), over one
// or more lines; "readable-base" the ground the others lie over (the panels); a theme under
// which one pair falls below the minimum contrast (themereadability) is refused whole, so a
// scheme that would hide the editor, and with it the way to another scheme, never shows. A theme
// is refused rather than repaired: what the editor shows stays what was chosen and stored.
// A theme the parameter brings and the check refuses leaves the colours as they were (at opening,
// their defaults) and the stored theme as it is; the user is told once, in a window of the view
// "message-view" names. So is a stored theme that does not read at all (cut, damaged, empty):
// the store keeps its file aside, the parameter brings nothing, and the colours take their
// defaults, never the cached ramps of the theme that was lost. The ramps drawn are always those
// of the colours' values: a refusal rebuilds every record the cache restored from another theme,
// and a cache whose own values the check refuses (built from a theme an earlier version stored)
// is not drawn at all. An edit (the colour editor) asks checkEdit first and is never stored when
// refused.
//
// UI thread only.
#include "CColor.h"
#include "CMap.h"
#include "CObject.h"
#include "CPresetChecker.h"
#include "CPtrKeeper.h"
#include "CUIParamUpdateHandler.h"

#include <vector>

namespace lumo {

class CDynamicColor;
class CDynamicColorData;
class CInputStream;
class COutputStream;

class CDynamicPalette : public CObject, public CUIParamUpdateHandler, public CPresetChecker {
public:
    // Ranges of a theme record's values: brightness is an offset of the CIE lightness (0 ... 100),
    // contrast and opacity are fractions, and a tone is 0xRRGGBB or -1 for unset. A value outside
    // them (NaN and infinities included) builds ramps that draw nothing sensible.
    static constexpr double MaxBrightness = 100.0;
    static constexpr int MaxTone = 0xFFFFFF;

    struct CThemeRecord {
        CString name;
        double brightness = 0, contrast = 0, opacity = 0;
        int tone = -1, tone2 = -1, tone3 = -1;
    };

    static constexpr int CacheTag = 0x74616461; // "adat"
    // Application-data keys of the cache and of the theme (the latter kept by the engine's shared
    // storage of the theme parameter, in a block of the same tag).
    static constexpr const char* CacheKey = "ui-palette-cache";
    static constexpr const char* ThemeKey = "uicolor-palette";
    // The shade of every channel of a ramp that was never built.
    static constexpr int UnbuiltShade = 0x44;

    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);

    CDynamicPalette();
    ~CDynamicPalette() override;

    long init() override;
    long initChilds() override;
    void performRelease() override;
    long handleUIParam(const CUIParamChangeData& change) override;
    // Stores a held theme change while the colours and the parameter are still there.
    void releaseListeners() override;

    // The ramp of a colour name, else of a hover name, else the default ramp (logged). Never null.
    const CColor* findColor(const CString& name, double position);
    const CColor& getDefaultColor() const { return defaultColor; }
    // The record of the name for the colour that takes it, replaced by a fresh one when its shape
    // differs. A record is held by one colour: a second colour of the same name is refused with
    // an error naming both, and a record a colour holds is never replaced under it.
    long getColorData(const CString& name, int rampCount, bool hoverable, const CDynamicColor* holder,
                      CDynamicColorData*& out);
    // The colour gives up the records it holds (they stay, for the cache).
    void releaseColorData(const CDynamicColor* holder);
    void registerColor(CDynamicColor* color, const CString& name, const CString& hoverName);
    long updateColorData();

    // The cache and theme in bytes; the application data and the UI parameter only carry them.
    long readCache(CInputStream& stream);
    long writeCache(COutputStream& stream) const;
    long applyTheme(CInputStream& stream, bool* held = nullptr);
    // Reads a whole theme form; a form of another version, a name of negative length, a stream
    // that ends before the empty name or holds bytes after it, and a record with a value outside
    // its range refuse the theme. With holdAtEnds a finite contrast or opacity past an end is
    // taken at that end instead (older versions' sliders stored such values in the stored theme)
    // and held tells whether one was.
    static long readTheme(CInputStream& stream, std::vector<CThemeRecord>& records, bool holdAtEnds = false,
                          bool* held = nullptr);
    static bool isRecordSound(const CThemeRecord& record);
    // The values a colour holds in its attributes, under its name.
    static CThemeRecord recordOf(const CDynamicColor& color);
    // Whether the colour may take the values: 0 when the theme its edit makes (every other
    // editable colour as it is) is sound and readable, else the refusal.
    long checkEdit(const CDynamicColor& color, const CThemeRecord& values) const;
    // Whether the writing stays readable once the records are applied (colours they leave out
    // keep their defaults); an error naming the first pair that does not.
    long checkReadable(const std::vector<CThemeRecord>& records) const;
    // A preset is accepted when it carries a theme and every theme in it reads whole, sound and
    // readable.
    long checkPreset(const CAudioPreset& preset) const override;
    // The presets it judges are colour schemes.
    CString presetKind() const override { return CString("colour scheme"); }
    long writeTheme(COutputStream& stream) const;
    // The embedded defaults of a loaded palette: its theme and its cache, each as the compressed
    // "adat" block that the application-data store reads in place of a missing file.
    long buildAppDataDefaults(CBuffer<unsigned char, 48>& themeBlock, CBuffer<unsigned char, 48>& cacheBlock) const;

    long loadFromCache();
    long storeToCache();
    long loadFromUIParam();
    long storeToUIParam();
    // Shows the refusal of a theme the parameter brought, once the editor's windows are there.
    virtual long onTellRefusedTheme();
    long updateValueList();

    // Until released, theme changes wait in memory instead of reaching the UI parameter.
    void holdThemeStore() { themeStoreHeld = true; }
    // Ends the hold and stores a theme change that waited.
    long releaseThemeStore();
    bool isThemeStoreHeld() const { return themeStoreHeld; }
    bool isThemeStorePending() const { return themeStorePending; }

    bool isCacheDirty() const { return cacheDirty; }
    bool isLoadingTheme() const { return loadingTheme; }
    int getUIParamId() const { return uiParamId; }
    int getColorDataCount() const { return colorDataMap.getCount(); }

private:
    // Puts the defaults back on editable colours the theme left out, then rebuilds every colour.
    long finishThemeLoad();
    // The theme of the editable colours' attributes, with `edited` taking `values` when given.
    void attributeRecords(std::vector<CThemeRecord>& records, const CDynamicColor* edited,
                          const CThemeRecord* values) const;
    // Soundness and readability of the attributes' theme, `edited` taking `values` when given.
    long checkAttributeTheme(const CDynamicColor* edited, const CThemeRecord* values) const;
    // Whether the records restored from the cache hold a theme the check takes.
    bool isCacheUsable() const;
    // Every record built again from its colour's attributes, stored nowhere; then announced.
    long rebuildFromAttributes();

    // The record of a name for the cache: null when a colour holds it.
    CDynamicColorData* getCacheRecord(const CString& name);
    // Logs the refusal of a theme the parameter brought and has the user told of it and why.
    // The default colours are drawn in place of the stored ones: the scheme's name becomes the
    // default scheme's, so that it names what is drawn.
    void nameDefaultScheme();
    void refuseParamTheme(long error);
    // Posts the message telling what waits to be told, unless one is posted already.
    void postTell();
    // Whether the stored theme could not be read at all (the store set its file aside); the user
    // is told, once, where it was kept.
    bool tellDamagedStoredTheme();

    struct CRecordHolder {
        const CDynamicColor* color = nullptr; // compared, never used
        CString fullName;
    };

    CMap<CString, CPtrKeeper<CDynamicColorData*>> colorDataMap;
    CMap<CString, CRecordHolder> recordHolders;
    CMap<CString, CDynamicColor*> colorMap;
    CMap<CString, CDynamicColor*> hoverColorMap;
    CColor defaultColor;
    bool cacheDirty = false;
    bool loadingTheme = false;
    bool themeStoreHeld = false;
    bool themeStorePending = false;
    int uiParamId = -1;
    // The colour scheme's name, which the drop-down shows ("ui-param-name", optional).
    int nameParamId = -1;
    // The default colours are drawn in place of the stored ones: the name follows when told.
    bool isNameToReset = false;
    // The refusal not yet shown; one window at a time tells of it.
    CString refusalToTell;
    // A message is posted and not yet shown.
    bool isTellPosted = false;
};

} // namespace lumo
