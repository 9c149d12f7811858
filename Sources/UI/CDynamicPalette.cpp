#include "CDynamicPalette.h"

#include "CAppDataLocal.h"
#include "CAudioParamData.h"
#include "CAudioPreset.h"
#include "CConsole.h"
#include "CDynamicColor.h"
#include "CDynamicColorData.h"
#include "CInputStream.h"
#include "CMemoryReader.h"
#include "CObjectLookup.h"
#include "CParamBridge.h"
#include "COutputStream.h"
#include "CSystem.h"
#include "CTextWrapper.h"
#include "CUIParam.h"
#include "CValueList.h"
#include "CView.h"
#include "CWriteSeqBuffer.h"
#include "ErrorCodes.h"
#include "LoggedText.h"
#include "ShownName.h"
#include "ThemeReadability.h"
#include "UnreadableStoreMessage.h"
#include "ViewHandlers.h"

#include <algorithm>
#include <cmath>
#include <vector>

LUMO_SOURCE_FILE("Sources/UI/CDynamicPalette")

namespace lumo {

namespace {

// Restores isLoadingTheme and the readiness of every colour on each way out of a theme load, so
// that a damaged theme never leaves colours that ignore their attributes.
class CThemeLoadGuard {
public:
    CThemeLoadGuard(bool& flag, CMap<CString, CDynamicColor*>& colors) : flag(flag), colors(colors) { flag = true; }
    ~CThemeLoadGuard()
    {
        flag = false;
        for (auto it = colors.begin(); it != colors.end(); ++it)
            it.value()->isReady = true;
    }
    CThemeLoadGuard(const CThemeLoadGuard&) = delete;
    CThemeLoadGuard& operator=(const CThemeLoadGuard&) = delete;

private:
    bool& flag;
    CMap<CString, CDynamicColor*>& colors;
};

long setColorAttributes(CDynamicColor& color, int tone, int tone2, int tone3, double brightness, double contrast,
    double opacity)
{
    long error = color.setAttribute(CString("tone"), CColor::convertColorToHex(tone), true);
    if (error == 0)
        error = color.setAttribute(CString("tone2"), CColor::convertColorToHex(tone2), true);
    if (error == 0)
        error = color.setAttribute(CString("tone3"), CColor::convertColorToHex(tone3), true);
    if (error == 0)
        error = color.setAttribute(CString("brightness"), brightness, true);
    if (error == 0)
        error = color.setAttribute(CString("contrast"), contrast, true);
    if (error == 0)
        error = color.setAttribute(CString("opacity"), opacity, true);
    return error;
}

} // namespace

CObject* CDynamicPalette::create()
{
    return new CDynamicPalette;
}

void CDynamicPalette::registerHandlers(CObjectHandlers& handlers)
{
    CObject::registerHandlers(handlers);
    using Forward = viewhandlers::Forwarders<LUMO_SOURCE_FILE_NAME>;
    using C = CDynamicPalette;
    handlers.regEvent(CString("tell-refused-theme"), &Forward::plain<C, &C::onTellRefusedTheme>);
}

CDynamicPalette::CDynamicPalette() = default;
CDynamicPalette::~CDynamicPalette() = default;

long CDynamicPalette::init()
{
    const TClock start = CSystem::getClock();
    if (const long error = CObject::init())
        return LUMO_ERROR_PASS(error, getFullName());
    cacheDirty = false;
    loadingTheme = false;
    themeStoreHeld = false;
    themeStorePending = false;
    // A damaged cache only costs start-up time: the theme load builds the ramps it would have held.
    if (const long error = loadFromCache()) {
        echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
        colorDataMap.clear();
        cacheDirty = false;
    }
    uiParamId = registerUIParam(CString(".ui-param-palette"), true);
    nameParamId = registerUIParam(CString(".ui-param-name"), false);
    CConsole::log(getFullName(), "Dynamic palette init time 1: %.4f s @ %.4f s", CSystem::getClockDiffSec(start),
        CSystem::getClockDiffSec(CSystem::AppInitClock));
    defaultColor.assign(69, 69, 69, 0.5, 1.0, 0.0);
    return 0;
}

long CDynamicPalette::initChilds()
{
    const TClock start = CSystem::getClock();
    if (const long error = CObject::initChilds())
        return LUMO_ERROR_PASS(error, getFullName());
    // The cache draws until the theme arrives, which may be after the first picture. A stored
    // theme that could not be read at all reaches the parameter as nothing: the cache holds the
    // ramps of a theme that is no longer stored, and the colours keep their defaults.
    const bool storedThemeLost = tellDamagedStoredTheme();
    if (storedThemeLost || !isCacheUsable()) {
        if (!storedThemeLost)
            CConsole::log(getFullName(), "The cached colour ramps hold a theme the check refuses: built again.");
        if (const long error = rebuildFromAttributes())
            return LUMO_ERROR_PASS(error, getFullName());
    }
    // A stored scheme that could not be read (not damaged) is still the user's, its name with it:
    // the name is left as stored, so that the pair agrees again once it reads.
    CString unreadFile;
    CString why;
    bool isDefaultDrawn = storedThemeLost && !AppDataLocal.getUnreadable(CString(ThemeKey), unreadFile, why);
    if (const long error = loadFromUIParam()) {
        // A damaged theme must not keep the editor shut: the colours not yet set get their defaults.
        refuseParamTheme(error);
        isDefaultDrawn = true;
        CThemeLoadGuard guard(loadingTheme, colorMap);
        if (const long next = finishThemeLoad())
            return LUMO_ERROR_PASS(next, getFullName());
    }
    // Once the windows are there, when the told refusal is shown: the name's handle is not active
    // before.
    isNameToReset = isDefaultDrawn;
    // Every stored file the opening met there and could not read (the settings, the colours, the
    // lists read so far) is told in one window once the windows are there.
    if (unreadablestore::isWaiting())
        postTell();
    if (const long error = updateValueList())
        return LUMO_ERROR_PASS(error, getFullName());
    CConsole::log(getFullName(), "Dynamic palette init time 2: %.4f s @ %.4f s", CSystem::getClockDiffSec(start),
        CSystem::getClockDiffSec(CSystem::AppInitClock));
    return 0;
}

void CDynamicPalette::releaseListeners()
{
    // Children go before performRelease: a change still held must be written now or be lost.
    if (const long error = releaseThemeStore())
        echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
    CObject::releaseListeners();
}

void CDynamicPalette::performRelease()
{
    storeToCache();
    CObject::performRelease();
}

const CColor* CDynamicPalette::findColor(const CString& name, double position)
{
    const CColor* ramp = nullptr;
    if (const auto* node = colorMap.findNode(name))
        ramp = node->value->getColor(position);
    else if (const auto* hover = hoverColorMap.findNode(name))
        ramp = hover->value->getColorHover(position);
    if (ramp == nullptr) {
        CConsole::log(getFullName(), "Color not found: '%s'", name.convertToASCII().getASCIIPtr());
        return &defaultColor;
    }
    if (ramp->getTable() == nullptr)
        const_cast<CColor*>(ramp)->assignConstant(UnbuiltShade);
    return ramp;
}

long CDynamicPalette::getColorData(const CString& name, int rampCount, bool hoverable, const CDynamicColor* holder,
                                   CDynamicColorData*& out)
{
    out = nullptr;
    const CString holderName = holder != nullptr ? holder->getFullName() : CString();
    CRecordHolder& held = recordHolders.insertNode(name)->value;
    // Two colours sharing a record would write each other's ramps, and a shape change of the
    // second would free the record under the first.
    if (held.color != nullptr && held.color != holder)
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CDynamicPalette_getColorData_NameTaken Dynamic colours '%1' and '%2' both take the "
                          "palette name '%3'.",
                          held.fullName, holderName, name);
    held.color = holder;
    held.fullName = holderName;
    CPtrKeeper<CDynamicColorData*>& slot = colorDataMap.insertNode(name)->value;
    if (slot.get() == nullptr || slot->getRampCount() != rampCount || slot->isHoverable() != hoverable)
        slot = new CDynamicColorData(rampCount, hoverable);
    out = slot.get();
    return 0;
}

CDynamicColorData* CDynamicPalette::getCacheRecord(const CString& name)
{
    if (const auto* held = recordHolders.findNode(name); held != nullptr && held->value.color != nullptr)
        return nullptr;
    CPtrKeeper<CDynamicColorData*>& slot = colorDataMap.insertNode(name)->value;
    if (slot.get() == nullptr || slot->getRampCount() != 0 || slot->isHoverable())
        slot = new CDynamicColorData(0, false);
    return slot.get();
}

void CDynamicPalette::releaseColorData(const CDynamicColor* holder)
{
    for (auto it = recordHolders.begin(); it != recordHolders.end(); ++it)
        if (it.value().color == holder)
            it.value() = CRecordHolder();
}

void CDynamicPalette::registerColor(CDynamicColor* color, const CString& name, const CString& hoverName)
{
    colorMap.insertNode(name)->value = color;
    if (!hoverName.isEmpty())
        hoverColorMap.insertNode(hoverName)->value = color;
}

long CDynamicPalette::updateColorData()
{
    cacheDirty = true;
    if (loadingTheme || getInitState() != 4)
        return 0;
    if (themeStoreHeld)
        themeStorePending = true;
    else if (const long error = storeToUIParam())
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = sendEvent(CString("dynamic-palette-updated"), false))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CDynamicPalette::releaseThemeStore()
{
    themeStoreHeld = false;
    if (!themeStorePending || getInitState() != 4)
        return 0;
    themeStorePending = false;
    if (const long error = storeToUIParam())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CDynamicPalette::handleUIParam(const CUIParamChangeData& change)
{
    // The scheme's name changes nothing drawn.
    if (getInitState() != 4 || change.slot == nameParamId)
        return 0;
    if (change.slot == uiParamId)
        if (const long error = loadFromUIParam()) {
            // Nothing of it was applied: the colours, and the picker's read-outs, stay; what the
            // cache restored for another theme is built again from them.
            refuseParamTheme(error);
            if (const long next = rebuildFromAttributes())
                return LUMO_ERROR_PASS(next, getFullName());
            return 0;
        }
    if (const long error = sendEvent(CString("palette-updated-from-param"), false))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CDynamicPalette::readCache(CInputStream& stream)
{
    int version = 0;
    long error = stream.readInt32(version);
    if (error == 0 && version != 1) {
        cacheDirty = false;
        return 0;
    }
    int count = 0;
    if (error == 0)
        error = stream.readInt32(count);
    for (int i = 0; i < count && error == 0; ++i) {
        CString name;
        if ((error = stream.readRecordString(name)) != 0)
            break;
        // A record a colour holds keeps its shape: its entry is read past.
        CDynamicColorData* record = getCacheRecord(name);
        CDynamicColorData skipped(0, false);
        error = (record != nullptr ? record : &skipped)->readFromStream(stream);
    }
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    cacheDirty = false;
    return 0;
}

long CDynamicPalette::writeCache(COutputStream& stream) const
{
    long error = stream.writeInt32(1);
    if (error == 0)
        error = stream.writeInt32(colorDataMap.getCount());
    for (auto it = colorDataMap.begin(); it != colorDataMap.end() && error == 0; ++it)
        if ((error = stream.writeString(it.key())) == 0)
            error = it.value()->writeToStream(stream);
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CDynamicPalette::loadFromCache()
{
    CAppData::CByteBuffer bytes;
    AppDataLocal.getData(CString(CacheKey), bytes, CacheTag, false);
    if (bytes.getCapacity() == 0)
        return 0;
    CMemoryReader reader(bytes);
    if (const long error = readCache(reader))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CDynamicPalette::storeToCache()
{
    if (!cacheDirty)
        return 0;
    cacheDirty = false;
    CWriteSeqBuffer out(16384);
    // A cache whose writes failed would be read back as damage: store nothing then.
    if (const long error = writeCache(out)) {
        echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
        return 0;
    }
    CAppData::CByteBuffer bytes;
    out.moveToBuffer(bytes);
    // The cache only saves the next opening its rebuild: a refused write is logged, not told.
    if (!AppDataLocal.setData(CString(CacheKey), bytes, this, CacheTag))
        CConsole::log(getFullName(), "The colour ramps were not cached; the next opening builds them again.");
    return 0;
}

bool CDynamicPalette::isRecordSound(const CThemeRecord& record)
{
    const auto within = [](double value, double low, double high) { return value >= low && value <= high; };
    const auto tone = [](int value) { return value >= -1 && value <= MaxTone; };
    // The comparisons are false for NaN, so it fails each range.
    return within(record.brightness, -MaxBrightness, MaxBrightness) && within(record.contrast, 0.0, 1.0)
        && within(record.opacity, 0.0, 1.0) && tone(record.tone) && tone(record.tone2) && tone(record.tone3);
}

long CDynamicPalette::readTheme(CInputStream& stream, std::vector<CThemeRecord>& records, bool holdAtEnds,
                                bool* held)
{
    records.clear();
    if (held != nullptr)
        *held = false;
    const CString source("CDynamicPalette");
    int version = 0;
    if (const long error = stream.readInt32(version))
        return LUMO_ERROR_PASS(error, source);
    // Another version's records cannot be told from damage: reading none would put the defaults
    // on every colour as if the theme had asked for them.
    if (version != 1)
        return LUMO_ERROR(0, source,
            "@lumostr_CDynamicPalette_readTheme_Version The colour theme is refused: its form is of version %1, "
            "which this editor does not read.",
            CString::itos(version));
    for (;;) {
        CThemeRecord record;
        // Only the empty name ends the records: a negative length is damage.
        if (const long error = stream.readRecordString(record.name))
            return LUMO_ERROR_PASS(error, source);
        if (record.name.isEmpty())
            break;
        long error = 0;
        if ((error = stream.readDouble(record.brightness)) == 0 && (error = stream.readDouble(record.contrast)) == 0
            && (error = stream.readDouble(record.opacity)) == 0 && (error = stream.readInt32(record.tone)) == 0
            && (error = stream.readInt32(record.tone2)) == 0)
            error = stream.readInt32(record.tone3);
        if (error != 0)
            return LUMO_ERROR_PASS(error, source);
        if (holdAtEnds) {
            const CThemeRecord read = record;
            if (std::isfinite(record.contrast))
                record.contrast = std::clamp(record.contrast, 0.0, 1.0);
            if (std::isfinite(record.opacity))
                record.opacity = std::clamp(record.opacity, 0.0, 1.0);
            if (held != nullptr && (read.contrast != record.contrast || read.opacity != record.opacity))
                *held = true;
        }
        if (!isRecordSound(record))
            return LUMO_ERROR(0, source,
                "@lumostr_CDynamicPalette_readTheme_OutOfRange The colour theme is refused: colour '%1' holds a "
                "value that is not a number or lies outside its range.",
                record.name);
        records.push_back(std::move(record));
    }
    if (const long error = CAudioPreset::checkEnd(stream, "colour theme"))
        return LUMO_ERROR_PASS(error, source);
    return 0;
}

CDynamicPalette::CThemeRecord CDynamicPalette::recordOf(const CDynamicColor& color)
{
    CThemeRecord record;
    record.name = color.getColorName();
    record.brightness = color.getDoubleAttribute(CString("brightness"));
    record.contrast = color.getDoubleAttribute(CString("contrast"));
    record.opacity = color.getDoubleAttribute(CString("opacity"));
    record.tone = CColor::convertHexToColor(color.getStringAttribute(CString("tone")));
    record.tone2 = CColor::convertHexToColor(color.getStringAttribute(CString("tone2")));
    record.tone3 = CColor::convertHexToColor(color.getStringAttribute(CString("tone3")));
    return record;
}

void CDynamicPalette::attributeRecords(std::vector<CThemeRecord>& records, const CDynamicColor* edited,
                                       const CThemeRecord* values) const
{
    records.clear();
    for (auto it = colorMap.begin(); it != colorMap.end(); ++it) {
        const CDynamicColor* color = it.value();
        if (!color->getBoolAttribute(CString("is-editable")))
            continue;
        CThemeRecord record = color == edited && values != nullptr ? *values : recordOf(*color);
        record.name = it.key();
        records.push_back(std::move(record));
    }
}

long CDynamicPalette::checkEdit(const CDynamicColor& color, const CThemeRecord& values) const
{
    if (const long error = checkAttributeTheme(&color, &values))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CDynamicPalette::checkAttributeTheme(const CDynamicColor* edited, const CThemeRecord* values) const
{
    std::vector<CThemeRecord> records;
    attributeRecords(records, edited, values);
    for (const CThemeRecord& record : records)
        if (!isRecordSound(record))
            return LUMO_ERROR(0, getFullName(),
                "@lumostr_CDynamicPalette_checkEdit_OutOfRange The colour theme is refused: colour '%1' would hold a "
                "value that is not a number or lies outside its range.",
                record.name);
    if (const long error = checkReadable(records))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

bool CDynamicPalette::isCacheUsable() const
{
    // The values each editable colour's ramps were built from; a record never built (no cache
    // entry) draws nothing of another theme and counts with its defaults.
    std::vector<CThemeRecord> records;
    for (auto it = colorMap.begin(); it != colorMap.end(); ++it) {
        const CDynamicColor* color = it.value();
        const CDynamicColorData* data = color->getColorData();
        if (data == nullptr || !color->getBoolAttribute(CString("is-editable")) || data->getRampCount() == 0
            || data->getRamp(0)->getTable() == nullptr)
            continue;
        CThemeRecord record;
        record.name = it.key();
        record.brightness = data->getBrightness();
        record.contrast = data->getContrast();
        record.opacity = data->getOpacity();
        record.tone = data->getTone(0);
        record.tone2 = data->getTone(1);
        record.tone3 = data->getTone(2);
        if (!isRecordSound(record))
            return false;
        records.push_back(std::move(record));
    }
    return !isError(checkReadable(records));
}

long CDynamicPalette::rebuildFromAttributes()
{
    {
        // Loading: the records change, but the stored theme is not written from them.
        CThemeLoadGuard guard(loadingTheme, colorMap);
        for (auto it = colorMap.begin(); it != colorMap.end(); ++it)
            if (const long error = it.value()->updateColorData())
                return LUMO_ERROR_PASS(error, getFullName());
    }
    if (const long error = sendEvent(CString("dynamic-palette-updated"), false))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CDynamicPalette::checkReadable(const std::vector<CThemeRecord>& records) const
{
    using themereadability::CColorValues;
    // The values a colour takes from the records, as applyTheme gives them: a record of any name
    // that leads to it (the last one wins), else its defaults. A hover name is its colour drawn
    // lighter where it has a hover ramp.
    const auto valuesOf = [&](const CString& name, CColorValues& out) {
        const auto* node = colorMap.findNode(name);
        const auto* hover = node == nullptr ? hoverColorMap.findNode(name) : nullptr;
        if (node == nullptr && hover == nullptr)
            return false;
        const CDynamicColor* color = node != nullptr ? node->value : hover->value;
        out = {color->initialBrightness, color->initialContrast, color->initialOpacity, color->initialTone};
        if (color->getBoolAttribute(CString("is-editable")))
            for (const CThemeRecord& record : records)
                if (const auto* target = colorMap.findNode(record.name); target != nullptr && target->value == color)
                    out = {record.brightness, record.contrast, record.opacity, record.tone};
        if (hover != nullptr && color->getColorData() != nullptr && color->getColorData()->isHoverable())
            out.brightness += CDynamicColorData::HoverBrightness;
        return true;
    };
    const CString& baseName = getStringAttribute(CString("readable-base"));
    CColorValues base;
    const bool hasBase = valuesOf(baseName, base);
    CStructArray<CString, 32> pairs;
    themereadability::splitPairs(getStringAttribute(CString("readable-pairs")), pairs);
    themereadability::CRampCache ramps;
    for (int i = 0; i < pairs.getCount(); ++i) {
        CString writingName, groundName;
        themereadability::CPairDrawing drawing;
        CColorValues writing, ground;
        // A pair naming a colour the tree lacks, or written otherwise, judges nothing (the
        // product's test reads them all).
        if (!themereadability::parsePair(pairs[i], writingName, groundName, drawing) || !valuesOf(writingName, writing)
            || !valuesOf(groundName, ground))
            continue;
        const bool onBase = !hasBase || groundName == baseName;
        if (themereadability::contrastRatio(writing, ground, onBase ? nullptr : &base, drawing, &ramps)
            < themereadability::MinContrastRatio)
            return LUMO_ERROR(0, getFullName(),
                "@lumostr_CDynamicPalette_checkReadable_Unreadable The colour theme is refused: writing in '%1' "
                "would not be readable on '%2'.",
                writingName, groundName);
    }
    return 0;
}

long CDynamicPalette::checkPreset(const CAudioPreset& preset) const
{
    // Each item: the parameter's definition name, then its data set (version, element size, data
    // type, group count and, for items, their table first). The theme is a raw item.
    const auto damaged = [this] {
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CDynamicPalette_checkPreset_Damaged The colour scheme is refused: its data could not be read.");
    };
    // The theme's item must reach the theme's parameter: under another name the engine would drop
    // it and put the parameter's default in its place.
    const auto lastPart = [](const CString& name) {
        const int dot = name.rfind(CString("."));
        return dot < 0 ? name : name.substr(dot + 1);
    };
    const CUIParam* param = getUIParam(uiParamId);
    const CString themeKey = param != nullptr && param->getBridge() != nullptr
        ? lastPart(param->getBridge()->getStringAttribute(CString("param")))
        : CString();
    int themes = 0;
    for (auto it = preset.items.begin(); it != preset.items.end(); ++it) {
        CMemoryReader reader(it.value().data.getPtr(), it.value().data.getCapacity());
        CString definition;
        int version = 0, elementSize = 0, dataType = 0, groups = 0;
        if (isError(reader.readRecordString(definition)) || isError(reader.readInt32(version))
            || isError(reader.readInt32(elementSize)) || isError(reader.readInt32(dataType))
            || isError(reader.readInt32(groups)) || elementSize < 1 || groups < 1)
            return damaged();
        if (dataType != CAudioParamDataItemRaw::DataType)
            continue;
        if (!themeKey.isEmpty() && (it.key() != themeKey || lastPart(definition) != themeKey))
            return damaged();
        CAudioParamData table;
        if (isError(table.load(reader)))
            return damaged();
        for (auto item = table.getItems().begin(); item != table.getItems().end(); ++item) {
            const auto* raw = dynamic_cast<const CAudioParamDataItemRaw*>(item.value().get());
            if (raw == nullptr)
                return damaged();
            CMemoryReader theme(raw->bytes);
            std::vector<CThemeRecord> records;
            if (const long error = readTheme(theme, records))
                return LUMO_ERROR_PASS(error, getFullName());
            if (const long error = checkReadable(records))
                return LUMO_ERROR_PASS(error, getFullName());
            ++themes;
        }
    }
    if (themes == 0)
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CDynamicPalette_checkPreset_NoTheme The colour scheme is refused: it holds no colours.");
    return 0;
}

long CDynamicPalette::applyTheme(CInputStream& stream, bool* held)
{
    // The whole form is read and checked before any colour changes: a theme cut, damaged or
    // holding an unusable value part-way leaves the colours as they were.
    std::vector<CThemeRecord> records;
    if (const long error = readTheme(stream, records, true, held))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = checkReadable(records))
        return LUMO_ERROR_PASS(error, getFullName());
    long error = 0;

    CThemeLoadGuard guard(loadingTheme, colorMap);
    for (auto it = colorMap.begin(); it != colorMap.end(); ++it) {
        it.value()->isReady = false;
        it.value()->isInThemeData = false;
    }
    for (const CThemeRecord& record : records) {
        const auto* node = colorMap.findNode(record.name);
        if (node == nullptr)
            continue;
        CDynamicColor& color = *node->value;
        color.isInThemeData = true;
        if (!color.getBoolAttribute(CString("is-editable")))
            continue;
        if ((error = setColorAttributes(color, record.tone, record.tone2, record.tone3, record.brightness,
                                        record.contrast, record.opacity)) != 0)
            return LUMO_ERROR_PASS(error, getFullName());
    }
    if (const long next = finishThemeLoad())
        return LUMO_ERROR_PASS(next, getFullName());
    return 0;
}

long CDynamicPalette::finishThemeLoad()
{
    for (auto it = colorMap.begin(); it != colorMap.end(); ++it) {
        CDynamicColor& color = *it.value();
        if (color.isInThemeData || !color.getBoolAttribute(CString("is-editable")))
            continue;
        if (const long error = setColorAttributes(color, color.initialTone, color.initialTone2, color.initialTone3,
                color.initialBrightness, color.initialContrast, color.initialOpacity))
            return LUMO_ERROR_PASS(error, getFullName());
    }
    for (auto it = colorMap.begin(); it != colorMap.end(); ++it) {
        it.value()->isReady = true;
        if (const long error = it.value()->updateColorData())
            return LUMO_ERROR_PASS(error, getFullName());
    }
    loadingTheme = false;
    if (const long error = sendEvent(CString("dynamic-palette-updated"), false))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CDynamicPalette::writeTheme(COutputStream& stream) const
{
    long error = stream.writeInt32(1);
    for (auto it = colorMap.begin(); it != colorMap.end() && error == 0; ++it) {
        const CDynamicColor& color = *it.value();
        if (!color.getBoolAttribute(CString("is-editable")))
            continue;
        if ((error = stream.writeString(it.key())) == 0
            && (error = stream.writeDouble(color.getDoubleAttribute(CString("brightness")))) == 0
            && (error = stream.writeDouble(color.getDoubleAttribute(CString("contrast")))) == 0
            && (error = stream.writeDouble(color.getDoubleAttribute(CString("opacity")))) == 0
            && (error = stream.writeInt32(CColor::convertHexToColor(color.getStringAttribute(CString("tone"))))) == 0
            && (error = stream.writeInt32(CColor::convertHexToColor(color.getStringAttribute(CString("tone2"))))) == 0)
            error = stream.writeInt32(CColor::convertHexToColor(color.getStringAttribute(CString("tone3"))));
    }
    if (error == 0)
        error = stream.writeString(CString());
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CDynamicPalette::buildAppDataDefaults(CBuffer<unsigned char, 48>& themeBlock,
    CBuffer<unsigned char, 48>& cacheBlock) const
{
    auto block = [](CBuffer<unsigned char, 48>& out, auto write) {
        CWriteSeqBuffer form(16384);
        if (const long error = write(form))
            return error;
        CBuffer<unsigned char, 48> payload;
        form.moveToBuffer(payload);
        CWriteSeqBuffer compressed(16384);
        if (const long error = compressed.writeCompressedData(payload, CacheTag))
            return error;
        compressed.moveToBuffer(out);
        return 0L;
    };
    long error = block(themeBlock, [this](COutputStream& out) { return writeTheme(out); });
    if (error == 0)
        error = block(cacheBlock, [this](COutputStream& out) { return writeCache(out); });
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CDynamicPalette::loadFromUIParam()
{
    CUIParam* param = getUIParam(uiParamId);
    const CBuffer<unsigned char, 48>* value = param != nullptr ? param->getRawDataValue(0, 0) : nullptr;
    if (value == nullptr || value->getCapacity() == 0)
        return 0;
    CMemoryReader reader(*value);
    bool held = false;
    if (const long error = applyTheme(reader, &held))
        return LUMO_ERROR_PASS(error, getFullName());
    // The colours are the parameter's now: a held change it replaced has nothing left to store.
    themeStorePending = false;
    // What the editor shows is what is stored: values taken at a slider's end are stored so.
    if (held)
        if (const long error = storeToUIParam())
            return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

void CDynamicPalette::nameDefaultScheme()
{
    // The scheme's name goes with its colours: where the stored colours could not be used and the
    // defaults are drawn, the drop-down names the default scheme, not the one stored before.
    if (CUIParam* name = getUIParam(nameParamId))
        if (const long error = name->reset(0, false, false, -1, -1))
            echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
}

void CDynamicPalette::refuseParamTheme(long error)
{
    // The chain goes to the log; its first line, the reason, to the user. The theme comes from the
    // store (at opening its first value arrives this way) or from another editor's change.
    const CString lines = echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
    const int end = lines.findChar('\n');
    refusalToTell = "The colour scheme kept for the editor cannot be used and was not applied: choose another one "
                    "in the settings.\n" + (end < 0 ? lines : lines.substr(0, end));
    postTell();
}

void CDynamicPalette::postTell()
{
    // Bridged: at opening the windows are not there yet, and a refusal met while a theme change
    // runs is told after it.
    if (isTellPosted)
        return;
    isTellPosted = true;
    CAttributeMap params;
    runEventBridged(getFullName(), CString("tell-refused-theme"), params);
}

bool CDynamicPalette::tellDamagedStoredTheme()
{
    // The store set the file aside when it met the damage (the engine read it first); it is kept
    // there untouched, and nothing is stored in its place until the user picks or edits colours.
    const CString kept = AppDataLocal.takeSetAsideNotice(CString(ThemeKey));
    // A file there that could not be opened or read is left as it is, and nothing is stored over it.
    CString unreadFile;
    CString why;
    const bool isUnread = kept.isEmpty() && AppDataLocal.getUnreadable(CString(ThemeKey), unreadFile, why);
    if (kept.isEmpty() && !isUnread)
        return false;
    // Unread, it is told with every other stored file met by then (postTell at the opening).
    if (!isUnread)
        refusalToTell = "The colour scheme kept for the editor could not be read; the damaged file was kept as '" +
                        shownname::inMessage(kept) + "'.\nThe editor shows its default colours until another scheme is chosen in the settings.";
    postTell();
    return true;
}

long CDynamicPalette::onTellRefusedTheme()
{
    isTellPosted = false;
    if (isNameToReset) {
        isNameToReset = false;
        nameDefaultScheme();
    }
    CString text = refusalToTell;
    refusalToTell = CString();
    // Stored files there that could not be read, whichever reader met them: one window names them
    // all (another reader may have told them already).
    const CString unread = unreadablestore::takeMessage();
    const CString title = text.isEmpty() ? CString(unreadablestore::Title) : CString("Color scheme");
    if (!unread.isEmpty()) {
        CConsole::log(getFullName(), "Stored files not read: %s", LoggedText(unread).get());
        text = text.isEmpty() ? unread : text + "\n" + unread;
    }
    if (text.isEmpty())
        return 0;
    if (auto* view = dynamic_cast<CView*>(findObjectInternal(getStringAttribute(CString("message-view")))))
        view->showError(text, title, false);
    return 0;
}

long CDynamicPalette::storeToUIParam()
{
    CUIParam* param = getUIParam(uiParamId);
    if (param == nullptr)
        return 0;
    // Edits are checked before a colour takes them; this is the last guard, so that a theme the
    // check refuses is never stored whatever path changed a colour.
    if (const long error = checkAttributeTheme(nullptr, nullptr))
        return LUMO_ERROR_PASS(error, getFullName());
    CWriteSeqBuffer out(4096);
    if (const long error = writeTheme(out))
        return LUMO_ERROR_PASS(error, getFullName());
    CBuffer<unsigned char, 48> bytes;
    out.moveToBuffer(bytes);
    const bool bracket = getInitState() == 4;
    long error = bracket ? param->startChange(true, -1, nullptr) : 0;
    if (error == 0)
        error = param->moveRawDataValue(0, 0, bytes);
    if (bracket) {
        const long closing = param->finishChange();
        if (error == 0)
            error = closing;
        else
            isError(closing);
    }
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CDynamicPalette::updateValueList()
{
    cptr<CValueList*> list;
    if (const long error = findObjectByAttr(list, CString("color-list"), true))
        return LUMO_ERROR_PASS(error, getFullName());
    CValueList::Strings rows;
    for (int i = 0; i < childs.getCount(); ++i) {
        const CObject* child = childs[i];
        if (const auto* color = dynamic_cast<const CDynamicColor*>(child)) {
            if (!color->getBoolAttribute(CString("is-editable")))
                continue;
            const CString& name = color->getColorName();
            rows.add() = CString("[IMG=is.button#Color:") + name + "] " + child->getStringAttribute(CString("title"))
                + ";" + name;
        } else if (child->getTag() == "core:object" && !child->getStringAttribute(CString("title")).isEmpty()) {
            CString row = CString("[IMG=is.button#Color:Invisible] [B]") + child->getStringAttribute(CString("title"))
                + "[/B][IMG=is.button#IconCMD:Invisible]";
            if (CTextWrapper::getItemEnabled(row))
                row = CTextWrapper::DisabledPrefix + row;
            rows.add() = row;
        }
    }
    if (const long error = list->setValues(rows))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

} // namespace lumo
