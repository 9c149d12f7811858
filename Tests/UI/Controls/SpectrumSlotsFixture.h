#pragma once
// The spectrum container with its stored and imported spectra driven by real UI params: the
// engine side holds fixture parameters with per-element values, texts and raw data, bridges to
// them sit under "ui", and the container "switched-view" carries the product's attributes with
// the eight handles as XML children, made between the container's init and initChilds as the
// loader makes them. Around it: the product's spectrum colour swatch ("CustomSpec1".."16"), the
// visualisation exchange "ui.viz-exchange" (slot names are handed to it as the client would),
// and the two title lists. The views are made from a class that starts with the values the
// product's "ui:spectrum" template gives, so creation attributes land over them as they do over
// the template's. The views read the product's two ranges (20..16000 Hz logarithmic, -36..36 dB)
// from "ui.main"; a live view gets its routing lists from liveChannels and records from liveFeed.
//
// Parameters (plugin.modMain.spec-*), four static slots, three import slots:
//   static-enable  0..1,  "0,0,0,0"          static-color  0..15, "0,1,2,3"
//   static-shift   texts, "0,0,0,0"          static-name   texts, "A,B,C,D"
//   static-data    raw data, four empty elements
//   import-slots   0..33, "0,0,0"            import-color  0..15, "0,0,0,0,0"
//   show-import    0..1,  "0"            spec-underlay-group  0..3, "0" (a channel group + 1)
#include "CColorSwatch.h"
#include "CIntervalTimer.h"
#include "CMinMax.h"
#include "CSpectrum.h"
#include "CSpectrumContainer.h"
#include "CValueList.h"
#include "CVizExchange.h"
#include "ThemedLayerTest.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace lumo::bridgetest {

// A spectrum view with the product template's values preset.
class CSpectrumSlotsView : public CSpectrum {
public:
    static CObject* create() { return new CSpectrumSlotsView; }
    CSpectrumSlotsView()
    {
        const std::pair<const char*, const char*> preset[] = {
            {"is-static", "false"},
            {"viz-name", "plugin.modMain.modSpectrum"},
            {"export-slot", "-1"},           {"export-group", "-1"},
            {"inactive-timeout", "0.6"},     {"interval-timer-tag", "ui:interval-timer"},
            {"ui-param-tag", "ui:ui-param"}, {"color-swatch", "ui.color-swatch-spectrum"},
            {"color-index", "0"},            {"gain-shift", "0"},
            {"min-max", "ui.main.spectrum-levels"}, {"min-max-freq", "ui.main.spectrum-freq"}};
        for (const auto& [key, value] : preset)
            attributes[CString(key)] = CString(value);
    }

    // The placement goes through its handlers, or the view is never laid out and draws nothing.
    long init() override
    {
        if (long error = CSpectrum::init())
            return error;
        for (const auto& [key, value] : {std::pair<const char*, const char*>{"placement", "overlay"},
                                         {"width", "100%"}, {"height", "100%"}})
            if (long error = setAttribute(CString(key), CString(value), true))
                return error;
        return 0;
    }
};

class SpectrumSlotsTest : public ThemedLayerTest {
protected:
    using AttrPairs = std::vector<std::pair<std::string, std::string>>;

    static CObjectHandlers& slotsHandlers(int which)
    {
        static CObjectHandlers tables[9];
        return tables[which];
    }

    void slotsCreator(int which, const char* tag, CObject* (*create)(), void (*registerFn)(CObjectHandlers&))
    {
        CObjectHandlers& table = slotsHandlers(which);
        if (table.attrHandlers.isEmpty() && table.eventHandlers.isEmpty())
            registerFn(table);
        creator(tag, create, &table);
        slotsTags.push_back(tag);
    }

    void SetUp() override
    {
        ThemedLayerTest::SetUp();
        if (HasFatalFailure())
            return;
        slotsCreator(0, CSpectrumContainer::Tag, &CSpectrumContainer::create, &CSpectrumContainer::registerHandlers);
        slotsCreator(1, CSpectrum::Tag, &CSpectrumSlotsView::create, &CSpectrum::registerHandlers);
        slotsCreator(2, CColorSwatch::Tag, &CColorSwatch::create, &CObject::registerHandlers);
        slotsCreator(3, CVizExchange::Tag, &CVizExchange::create, &CVizExchange::registerHandlers);
        slotsCreator(4, CIntervalTimer::Tag, &CIntervalTimer::create, &CIntervalTimer::registerHandlers);
        slotsCreator(5, CView::Tag, &CView::create, &CView::registerHandlers);
        slotsCreator(6, CWindowSharedData::Tag, &CWindowSharedData::create, &CObject::registerHandlers);
        slotsCreator(7, CMinMax::Tag, &CMinMax::create, &CMinMax::registerHandlers);
        slotsCreator(8, CValueList::Tag, &CValueList::create, &CValueList::registerHandlers);
        creator("test:palette-object", &viewtest::CTestPaletteObject::create, &slotsHandlers(6));
        slotsTags.push_back("test:palette-object");
        addThemedRoot("400", "300");
        ASSERT_NE(rootView, nullptr);
        // The label template of the product is a caption; a view takes the same two attributes.
        creator("ui:spectrum-container-readout", &CView::create, &slotsHandlers(5));
        slotsTags.push_back("ui:spectrum-container-readout");

        describe(enableInfo, 1, 0, 0.0, 1.0, "0,0,0,0");
        describe(colorInfo, 1, 0, 0.0, 15.0, "0,1,2,3");
        textDescription(shiftInfo, CAudioParamStorageInfo::DataTypeString, "0,0,0,0");
        textDescription(nameInfo, CAudioParamStorageInfo::DataTypeString, "A,B,C,D");
        textDescription(dataInfo, CAudioParamStorageInfo::DataTypeRaw, "none,none,none,none");
        describe(slotsInfo, 1, 0, 0.0, 33.0, "0,0,0");
        describe(importColorInfo, 1, 0, 0.0, 15.0, "0,0,0,0,0");
        describe(showInfo, 1, 0, 0.0, 1.0, "0");
        describe(underlayInfo, 1, 0, 0.0, 3.0, "0");
        for (auto& [name, info] : paramTable())
            defined(name, *info);
        for (auto& [name, info] : paramTable())
            bridge((std::string(name).substr(std::string("plugin.modMain.").size()) + "-bridge").c_str(), name);

        swatch = addInitialised(ui, CColorSwatch::Tag, "color-swatch-spectrum", {});
        for (int i = 0; i < 16; ++i) {
            const std::string index = std::to_string(i);
            const std::string color = "CustomSpec" + std::to_string(i + 1);
            CObject* entry = nullptr;
            ASSERT_EQ(swatch->addChild(entry, CString("core:object"), CString(("color" + index).c_str()), false), 0);
            CObject::CAttributeMap map;
            map[CString("is-color")] = CString("true");
            map[CString("index")] = CString(index.c_str());
            map[CString("color")] = CString(color.c_str());
            ASSERT_EQ(entry->setAttributes(map, false), 0);
        }
        ASSERT_EQ(firstLine(swatch->initChilds()), "");
        exchange = dynamic_cast<CVizExchange*>(addInitialised(
            ui, CVizExchange::Tag, "viz-exchange",
            {{"interface-client", "^interface-client"}, {"fps", "40"}, {"timer-tag", "core:timer"}}));
        ASSERT_NE(exchange, nullptr);
        CObject* names = addInitialised(rootView, CView::Tag, "spectrum-names", {});
        ASSERT_NE(names, nullptr);
        importList = addInitialised(names, CView::Tag, "import-spectrums", {});
        staticList = addInitialised(names, CView::Tag, "static-spectrums", {});
        // The product's ranges: the equalizer's frequency axis and the spectrum's level range.
        ASSERT_NE(addInitialised(rootView, CMinMax::Tag, "spectrum-freq",
                                 {{"min", "20"}, {"max", "16000"}, {"is-log", "true"}, {"scale-power", "1.0"}}),
                  nullptr);
        ASSERT_NE(addInitialised(rootView, CMinMax::Tag, "spectrum-levels",
                                 {{"min", "-36"}, {"max", "36"}, {"is-log", "false"}, {"scale-power", "1.0"}}),
                  nullptr);
        drain();
        console.take();
    }

    void TearDown() override
    {
        container = nullptr;
        ThemedLayerTest::TearDown();
        CResourceReader::MemoryResList.erase(CString("plt/test-theme"));
        for (const std::string& tag : slotsTags)
            CObject::Creators.erase(CString(tag.c_str()));
    }

    std::vector<std::pair<const char*, CAudioParamInfo*>> paramTable()
    {
        return {{StaticEnable, &enableInfo}, {StaticColor, &colorInfo},         {StaticShift, &shiftInfo},
                {StaticName, &nameInfo},     {StaticData, &dataInfo},           {ImportSlots, &slotsInfo},
                {ImportColor, &importColorInfo}, {ShowImport, &showInfo}, {UnderlayGroup, &underlayInfo}};
    }

    // The product's container attributes, with the lists at the fixture's places.
    static AttrPairs productContainerAttrs()
    {
        return {{"placement", "overlay"},
                {"width", "100%"},
                {"height", "100%"},
                {"color-swatch", "ui.color-swatch-spectrum"},
                {"import-slot-count", "-1"},
                {"is-extract-import-color-from-slot-name", "false"},
                {"is-always-show-import-spectrums", "false"},
                {"use-underlay", "false"},
                {"viz-name-extra", "plugin.modMain.modSpectrum-sec"},
                {"group-selector-extra", ""},
                {"static-spectrum-count-max", "4"},
                {"export-specimport-list", "ui.main.spectrum-names.import-spectrums"},
                {"export-specstatic-list", "ui.main.spectrum-names.static-spectrums"},
                {"spectrum-tag", "ui:spectrum"},
                {"export-label-tag", "ui:spectrum-container-readout"},
                {"viz-name", "plugin.modMain.modSpectrum"}};
    }

    // The container with the named handles as XML children ("ui-param-static-enable" bridged to
    // "ui.static-enable-bridge", …), each phase run as the loader runs it; the first error line.
    // handleMore: further attributes of single handles, by handle name.
    std::string makeContainer(const std::vector<const char*>& handles, const AttrPairs& more = {},
                              const std::map<std::string, AttrPairs>& handleMore = {})
    {
        CObject* made = nullptr;
        if (long error = rootView->addChild(made, CString(CSpectrumContainer::Tag), CString("switched-view"), false))
            return firstLine(error);
        AttrPairs attrs = productContainerAttrs();
        for (const auto& [key, value] : more) {
            bool replaced = false;
            for (auto& [k, v] : attrs)
                if (k == key) {
                    v = value;
                    replaced = true;
                }
            if (!replaced)
                attrs.emplace_back(key, value);
        }
        CObject::CAttributeMap map;
        for (const auto& [key, value] : attrs)
            map[CString(key.c_str())] = CString(value.c_str());
        if (long error = made->setAttributes(map, false))
            return firstLine(error);
        container = dynamic_cast<CSpectrumContainer*>(made);
        if (long error = made->init())
            return firstLine(error);
        if (long error = made->initAttrs())
            return firstLine(error);
        for (const char* handle : handles) {
            const std::string param = handle;
            const std::string bridgePath = "ui." + param.substr(std::string("ui-param-").size()) + "-bridge";
            CObject* child = nullptr;
            CObject::CAttributeMap handleAttrs;
            handleAttrs[CString("bridge")] = CString(bridgePath.c_str());
            if (auto found = handleMore.find(param); found != handleMore.end())
                for (const auto& [key, value] : found->second)
                    handleAttrs[CString(key.c_str())] = CString(value.c_str());
            if (long error = made->createChild(child, CString(CUIParam::Tag), CString(handle), false, nullptr, &handleAttrs))
                return firstLine(error);
        }
        return firstLine(made->initChilds());
    }

    // All five static handles.
    static std::vector<const char*> staticHandles()
    {
        return {"ui-param-static-enable", "ui-param-static-color", "ui-param-static-shift", "ui-param-static-name",
                "ui-param-static-data"};
    }
    static std::vector<const char*> importHandles()
    {
        return {"ui-param-import-slots", "ui-param-import-color", "ui-param-show-import-spectrums"};
    }

    CUIParam* handleOf(const char* name)
    {
        return container != nullptr ? dynamic_cast<CUIParam*>(container->findObject(CString((std::string(".") + name).c_str())))
                                    : nullptr;
    }

    // Writes through the handle as an editor control does, then lets the engine's answer come
    // back (which reaches the container as a change of the param).
    std::string writeReal(const char* name, int element, double value)
    {
        return writeRealIn(name, element, value, -1);
    }
    // The same in a channel group of the param's (-1: the current one).
    std::string writeRealIn(const char* name, int element, double value, int group)
    {
        CUIParam* p = handleOf(name);
        if (p == nullptr)
            return "no handle";
        p->startChange(true, element, nullptr);
        const long error = p->setRealValue(element, value, group);
        p->finishChange();
        drain();
        return firstLine(error);
    }
    std::string writeText(const char* name, int element, const char* text)
    {
        CUIParam* p = handleOf(name);
        if (p == nullptr)
            return "no handle";
        p->startChange(true, element, nullptr);
        const long error = p->setStringValue(element, CString(text), 0);
        p->finishChange();
        drain();
        return firstLine(error);
    }

    // The titles and colours of a list's labels, in order.
    static std::vector<std::string> labelsOf(CObject* list)
    {
        std::vector<std::string> out;
        for (int i = 0; i < list->getChilds().getCount(); ++i) {
            CObject* label = list->getChilds()[i].get();
            CString title, color;
            if (CAttribute* a = label->findAttribute(CString("title")))
                a->getStringConst(title, CString());
            if (CAttribute* a = label->findAttribute(CString("color")))
                a->getStringConst(color, CString());
            out.push_back(str(title) + "/" + str(color));
        }
        return out;
    }

    // Hands the exchange a list of export slot names as the client would.
    std::string slotNames(const std::vector<std::pair<int, const char*>>& names)
    {
        ByteTable t;
        t.i32(static_cast<int>(names.size()));
        for (const auto& [slot, name] : names)
            t.i32(slot).text(name);
        const Bytes bytes = t;
        CMemoryReader reader(bytes.data(), static_cast<int>(bytes.size()));
        return firstLine(exchange->onExportSlotNames(reader));
    }

    // ---- Live records ----
    // A live view's three routing lists as the product's template gives them, filled as the
    // routing labels fill them for a group of the given channels: the curve indexes
    // ("C", "D", …), the channels' names and the group's name.
    std::string liveChannels(CSpectrum* view, const std::vector<const char*>& names, const char* group)
    {
        CValueList::Strings indexes, channelNames, groupName;
        for (size_t i = 0; i < names.size(); ++i) {
            indexes.add(CString(std::string(1, static_cast<char>('C' + i)).c_str()));
            channelNames.add(CString(names[i]));
        }
        groupName.add(CString(group));
        const std::pair<const char*, const CValueList::Strings*> lists[] = {
            {"audio-channel-list", &indexes}, {"audio-channel-names", &channelNames}, {"audio-group-name", &groupName}};
        for (const auto& [name, values] : lists) {
            auto* list = dynamic_cast<CValueList*>(view->findObject(CString((std::string(".") + name).c_str())));
            if (list == nullptr)
                list = dynamic_cast<CValueList*>(addInitialised(view, CValueList::Tag, name, {}));
            if (list == nullptr)
                return std::string("no list ") + name;
            if (long error = list->setValues(*values))
                return firstLine(error);
        }
        drain();
        return "";
    }

    // Hands the view a record of its own source for channel of group 0 (the fixture has no group
    // selector): 48 kHz, the given block length, bin b holding magnitude(b).
    template <class Magnitude>
    static void liveFeed(CSpectrum* view, int channel, int blockLength, Magnitude magnitude, int mode = 0)
    {
        CAudioVizDataSpectrum record;
        record.type = CAudioVizData::TypeSpectrum;
        record.channel = channel;
        record.group = 0;
        record.sampleRate = 48000.0;
        record.blockSize = blockLength;
        record.mode = mode;
        record.timeSpan = 1.0;
        record.sizeValues(blockLength / 2 + 1);
        for (int b = 0; b <= blockLength / 2; ++b)
            record.values[b] = magnitude(b);
        CString source;
        if (CAttribute* attr = view->findAttribute(CString("viz-name")))
            attr->getStringConst(source, CString());
        view->onData(source, &record);
    }

    static constexpr const char* StaticEnable = "plugin.modMain.static-enable";
    static constexpr const char* StaticColor = "plugin.modMain.static-color";
    static constexpr const char* StaticShift = "plugin.modMain.static-shift";
    static constexpr const char* StaticName = "plugin.modMain.static-name";
    static constexpr const char* StaticData = "plugin.modMain.static-data";
    static constexpr const char* ImportSlots = "plugin.modMain.import-slots";
    static constexpr const char* ImportColor = "plugin.modMain.import-color";
    static constexpr const char* ShowImport = "plugin.modMain.show-import-spectrums";
    static constexpr const char* UnderlayGroup = "plugin.modMain.spec-underlay-group";

    CAudioParamInfo enableInfo, colorInfo, shiftInfo, nameInfo, dataInfo, slotsInfo, importColorInfo, showInfo,
        underlayInfo;
    std::vector<std::string> slotsTags;
    CObject* swatch = nullptr;
    CVizExchange* exchange = nullptr;
    CObject* importList = nullptr;
    CObject* staticList = nullptr;
    CSpectrumContainer* container = nullptr;
};

} // namespace lumo::bridgetest
