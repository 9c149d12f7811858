#pragma once
// The equalizer surface wired as the product wires it, on the graph fixture's engine side: the
// five band parameters (and the previous-mode, selection and hover parameters the surface adds)
// through their bridges, the group selector, the frequency range, the graph as the surface's
// sibling, a colour swatch and an image set of known sizes. The surface's layer "group1" carries
// the product's attributes and UI params; the surface records the popups it is asked for.
//
// The y range spans the gain parameter's own display values, so a visual y is the automation
// value; the x range is the equalizer's 20..16000 Hz logarithmic range.
#include "CColorSwatch.h"
#include "CControlSurface.h"
#include "CControlSurfaceLayer.h"
#include "CImageSetObject.h"
#include "CIntervalTimer.h"
#include "CValueList.h"
#include "TestGraphFixture.h"
#include "ViewImageSupport.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace lumo::cstest {

using namespace graphtest;

// Marker images of the test set: every image is a centred block of the given size.
struct SurfaceImageSize {
    int index;
    int width;
    int height;
};
inline const std::vector<SurfaceImageSize> SurfaceImages = {
    {0, 20, 20},  {10, 24, 24}, {20, 24, 24}, {30, 20, 20},  {40, 24, 24}, {50, 4, 2},   {60, 2, 4},
    {100, 20, 12}, {101, 20, 12}, {102, 12, 4}, {103, 12, 4}, {104, 12, 4}, {105, 22, 14},
    {200, 12, 20}, {201, 12, 20}, {202, 4, 12}, {203, 4, 12}, {204, 4, 12}, {205, 14, 22}};

// The surface with the popup it was last asked to open written down instead of opened.
class CSurfaceUnderTest : public CControlSurface {
public:
    static CObject* create() { return new CSurfaceUnderTest; }
    long onPopupToggle(CAttributeMap& params) override
    {
        popups.emplace_back();
        for (auto it = params.begin(); it != params.end(); ++it)
            popups.back()[str(it.key())] = str(it.value().getString());
        return 0;
    }
    static std::string str(const CString& s) { return std::string(s.getASCIIPtr(), static_cast<size_t>(s.getLength())); }
    // The brush set the product gives the editor by name.
    void useBrushes(const CBrushSet* set) { brushSet = set; }

    std::vector<std::map<std::string, std::string>> popups;
};

// Writes down the surface's events in order.
class CSurfaceEventLog : public CObject {
public:
    static CObject* create() { return new CSurfaceEventLog; }
    static void registerHandlers(CObjectHandlers& handlers)
    {
        CObject::registerHandlers(handlers);
        handlers.regEvent(CString("on-ready"), &_onReady);
        handlers.regEvent(CString("on-colorized"), &_onColorized);
        handlers.regEvent(CString("on-band-mode"), &_onBandMode);
    }
    std::vector<std::string> heard;

private:
    static long _onReady(CObject* object)
    {
        static_cast<CSurfaceEventLog*>(object)->heard.push_back("control-surface-ready");
        return 0;
    }
    static long _onColorized(CObject* object)
    {
        static_cast<CSurfaceEventLog*>(object)->heard.push_back("colorized-bands-enable-changed");
        return 0;
    }
    static long _onBandMode(CObject* object, CAttributeMap& params)
    {
        CAttribute* index = params.findNode(CString("index")) != nullptr ? &params[CString("index")] : nullptr;
        static_cast<CSurfaceEventLog*>(object)->heard.push_back(
            "band-mode-changed " + std::to_string(index != nullptr ? index->getInt(-99) : -99));
        return 0;
    }
};

using AttrList = std::vector<std::pair<std::string, std::string>>;

// The product's attributes of the surface (those init reads) plus the fixture's references.
inline AttrList productSurfaceAttrs()
{
    return {{"placement", "overlay"}, {"width", "100%"}, {"height", "100%"}, {"ruler", ""},
            {"brush-size-horizon-segment", "1.5"}, {"brush-size-hovered-segment", "3.5"},
            {"brush-size-segment", "2.5"}, {"freehand-right-button-delta", "3"}, {"copy-freq-to-clipboard", "false"},
            {"is-dblclick-add-point", "false"}, {"is-draw-segments", "false"}, {"is-export-x", "true"},
            {"is-export-y", "true"}, {"is-export-bw", "true"}, {"is-export-dyn", "false"},
            {"is-freehand-mode-allowed", "false"}, {"is-gain-shown", "true"}, {"is-readout-position-fixed", "true"},
            {"is-scale-multiple-points", "true"}, {"is-selection-area-enabled", "true"},
            {"is-simple-xy-ignore-minmax", "true"}, {"is-simple-xy-param-mode", "false"}, {"is-snap-add-band", "false"},
            {"is-sweeping-enabled", "true"}, {"is-zooming-enabled", "false"}, {"max-point-number-shown", "0"},
            {"max-point-number-shown-groups", "0"}, {"is-show-hairlines", "false"},
            {"segment-underlay-color", "/CSSegmentUnderlay"}, {"colorized-bands-color-modifier", "/CSPointMod"},
            {"add-band-auto-types", "0,100,2, 100,7000,1,  7000,96000,3"}, {"graph", "^graph"},
            {"interface-client", "ui.interface-client"}, {"color-swatch", "ui.color-swatch-csurface"},
            {"image-set", "shared::is.csurface"}, {"unhold-time", "0.2"}, {"interval-timer-tag", "ui:interval-timer"},
            {"popup-list-tag", "ui:window-app-popup-list"}, {"point-num-tag", "ui:control-surface-point-num"}};
}

class ControlSurfaceTest : public GraphTest {
protected:
    static CObjectHandlers& surfaceHandlers(int which)
    {
        static CObjectHandlers tables[6];
        return tables[which];
    }

    void SetUp() override
    {
        GraphTest::SetUp();
        if (HasFatalFailure())
            return;
        addTable(0, CControlSurface::Tag, &CSurfaceUnderTest::create, &CControlSurfaceEvents::registerHandlers);
        addTable(1, CControlSurfaceLayer::Tag, &CControlSurfaceLayer::create, &CControlSurfaceLayer::registerHandlers);
        addTable(2, CColorSwatch::Tag, &CColorSwatch::create, &CObject::registerHandlers);
        addTable(3, CIntervalTimer::Tag, &CIntervalTimer::create, &CIntervalTimer::registerHandlers);
        addTable(4, "imageset", &CImageSetObject::create, &CImageSetObject::registerHandlers);
        addTable(5, "test:surface-events", &CSurfaceEventLog::create, &CSurfaceEventLog::registerHandlers);

        // The engine side resolves its converters in its own shared tree.
        CObject::SharedObject.detach();
        CObject::SharedObject = engineShared;
        describe(prevModeInfo, 1, 0, 0.0, 10.0, "0,0,0,0,0");
        describe(bandSelInfo, 1, 0, 0.0, 32.0, "0");
        describe(bandHoverInfo, 1, 0, 0.0, 32.0, "0");
        defined(PrevMode, prevModeInfo);
        defined(BandSel, bandSelInfo);
        defined(BandHover, bandHoverInfo);
        prevModeBridge = bridge("eq-prevmode-bridge", PrevMode);
        selBridge = bridge("eq-band-sel-bridge", BandSel);
        hoverBridge = bridge("eq-band-hover-bridge", BandHover);
        CObject::SharedObject.detach();
        CObject::SharedObject = filterShared;
        ASSERT_NE(prevModeBridge, nullptr);

        graphics = std::make_unique<viewtest::SharedGraphics>(CObject::SharedObject.get());
        CImageSet set;
        for (const SurfaceImageSize& size : SurfaceImages) {
            std::vector<unsigned char> pixels(static_cast<size_t>(size.width * size.height * 4), 255);
            ASSERT_EQ(set.createImage(size.index)->addLayer().compile(0, pixels.data(), size.width, size.height, 32,
                                                                      -(size.width / 2), -(size.height / 2), 0, 0,
                                                                      size.width, 1, 1.0, false, 0),
                      0);
        }
        graphics->addImageSet("csurface", set);

        swatch = addInitialised(ui, CColorSwatch::Tag, "color-swatch-csurface", {});
        gainDisplayRange = dynamic_cast<CMinMax*>(addInitialised(
            ui, CMinMax::Tag, "eq-gain-display", {{"min", "0.17"}, {"max", "5.7"}, {"is-log", "false"}, {"scale-power", "1"}}));
        ASSERT_NE(gainDisplayRange, nullptr);
        events = dynamic_cast<CSurfaceEventLog*>(addInitialised(ui, "test:surface-events", "surface-events", {}));
        ASSERT_NE(events, nullptr);
        surface->release();
        surface = nullptr;
        console.take();
    }

    void TearDown() override
    {
        GraphTest::TearDown();
        graphics.reset();
    }

    void addTable(int which, const char* tag, CObject* (*create)(), void (*registerFn)(CObjectHandlers&))
    {
        CObjectHandlers& table = surfaceHandlers(which);
        if (table.attrHandlers.isEmpty() && table.eventHandlers.isEmpty())
            registerFn(table);
        creator(tag, create, &table);
        tags.push_back(tag);
    }

    // Every phase of the loader over a subtree: attributes are set, then init and the attribute
    // handlers, the children in order, and initChilds.
    static long initTree(CObject* object)
    {
        if (long error = object->init())
            return error;
        if (long error = object->initAttrs())
            return error;
        for (int i = 0; i < object->getChilds().getCount(); ++i)
            if (long error = initTree(object->getChilds()[i].get()))
                return error;
        return object->initChilds();
    }

    // A child with its attributes and the uninitialised children makeChildren adds, initialised
    // as the loader does it.
    static long makeWithChildren(CObject*& out, CObject* parent, const char* tag, const char* name, const AttrList& attrs,
                                 const std::function<void(CObject*)>& makeChildren)
    {
        if (long error = parent->addChild(out, CString(tag), CString(name), false))
            return error;
        CObject::CAttributeMap map;
        for (const auto& [key, value] : attrs)
            map[CString(key.c_str())] = CString(value.c_str());
        if (long error = out->setAttributes(map, false))
            return error;
        if (makeChildren)
            makeChildren(out);
        return initTree(out);
    }

    // A plain child with attributes, not yet initialised (its parent's initChilds does that).
    static CObject* plainChild(CObject* parent, const char* tag, const char* name, const AttrList& attrs)
    {
        CObject* child = nullptr;
        EXPECT_EQ(parent->addChild(child, CString(tag), CString(name), false), 0);
        CObject::CAttributeMap map;
        for (const auto& [key, value] : attrs)
            map[CString(key.c_str())] = CString(value.c_str());
        EXPECT_EQ(child->setAttributes(map, false), 0);
        return child;
    }

    // The swatch's colour entries, index to colour name.
    void swatchColors(const std::vector<std::pair<int, const char*>>& entries)
    {
        for (const auto& [index, name] : entries) {
            const std::string child = "c" + std::to_string(index);
            plainChild(swatch, "core:object", child.c_str(),
                       {{"is-color", "true"}, {"index", std::to_string(index)}, {"color", name}});
        }
        for (int i = 0; i < swatch->getChilds().getCount(); ++i)
            ASSERT_EQ(firstLine(initTree(swatch->getChilds()[i].get())), "");
        ASSERT_EQ(firstLine(swatch->initChilds()), "");
    }

    static void replace(AttrList& attrs, const AttrList& more)
    {
        for (const auto& [key, value] : more) {
            bool found = false;
            for (auto& entry : attrs)
                if (entry.first == key) {
                    entry.second = value;
                    found = true;
                }
            if (!found)
                attrs.emplace_back(key, value);
        }
    }

    // The layer "group1" as the product describes it, with the attributes given replacing its own.
    static AttrList productLayerAttrs(const AttrList& more = {})
    {
        AttrList attrs = {{"base-point-num", "1"}, {"color", "1"}, {"color-swatch", ""},
                          {"freeform-drawing-distance-threshold", "0.05"}, {"freeform-drawing-point-count", "60"},
                          {"is-balanced", "false"}, {"is-drag-segments", "false"}, {"is-editable", "true"},
                          {"is-fixed-x", "false"}, {"is-fixed-y", "false"}, {"is-hidden", "false"},
                          {"is-sorted", "false"}, {"is-vertical", "true"}, {"linked-layer", ""}, {"kind", "point"},
                          {"min-distance", "-1"}, {"min-max-x", "ui.eq-freq-range"}, {"min-max-y", "ui.eq-gain-display"},
                          {"min-max-y-alt", "ui.eq-gain-range"}, {"point-count", "0"},
                          {"filter-mode-value-list", ".filter-mode-values"}};
        replace(attrs, more);
        return attrs;
    }

    // The layer's UI params of the product. The fixture's engine has no group selection
    // parameter: the handles stay in channel group 0 without the product's selector.
    static void productParams(CObject* layer)
    {
        const std::vector<std::pair<const char*, const char*>> params = {
            {"ui-param-x", "ui.eq-freq-bridge"},          {"ui-param-y", "ui.eq-gain-bridge"},
            {"ui-param-bw", "ui.eq-bw-bridge"},           {"ui-param-filter-mode", "ui.eq-mode-bridge"},
            {"ui-param-prev-filter-mode", "ui.eq-prevmode-bridge"}, {"ui-param-count", "ui.eq-band-count-bridge"},
            {"ui-param-sel", "ui.eq-band-sel-bridge"},    {"ui-param-hover", "ui.eq-band-hover-bridge"}};
        for (const auto& [name, bridgePath] : params)
            plainChild(layer, CUIParam::Tag, name,
                       {{"bridge", bridgePath}, {"element", "0"}});
    }

    // The surface over the root's full area with the product's attributes (those given replace
    // them) and the layers made by makeLayers; laid out.
    CSurfaceUnderTest* makeSurface(const AttrList& more = {}, const std::function<void(CObject*)>& makeLayers = nullptr)
    {
        if (made == nullptr)
            graph = makeGraph();
        AttrList attrs = productSurfaceAttrs();
        replace(attrs, more);
        CObject* object = nullptr;
        const long error = makeWithChildren(object, root, CControlSurface::Tag, "control-surface", attrs, [&](CObject* s) {
            const std::string path = str(s->getFullName());
            events->listenObject(CString(path.c_str()), CString("control-surface-ready"), CString("on-ready"));
            events->listenObject(CString(path.c_str()), CString("colorized-bands-enable-changed"), CString("on-colorized"));
            events->listenObject(CString(path.c_str()), CString("band-mode-changed"), CString("on-band-mode"));
            if (makeLayers)
                makeLayers(s);
        });
        EXPECT_EQ(firstLine(error), "");
        made = dynamic_cast<CSurfaceUnderTest*>(object);
        layoutError = firstLine(root->updateDelayedOperations());
        return made;
    }

    // The product's surface with its band layer.
    CSurfaceUnderTest* makeProductSurface(const AttrList& more = {}, const AttrList& layerMore = {})
    {
        return makeSurface(more, [&](CObject* s) {
            CObject* layer = plainChild(s, CControlSurfaceLayer::Tag, "group1", productLayerAttrs(layerMore));
            productParams(layer);
            CObject* list = plainChild(layer, CValueList::Tag, "filter-mode-values", {{"add-empty-value", "false"}});
            (void)list;
        });
    }

    static std::string str(const CString& s) { return CSurfaceUnderTest::str(s); }

    // A band's values written as another control of the editor writes them (through the bridges,
    // to the engine and back to every handle), then settled.
    void writeBand(int band, double mode, double freq, double gain)
    {
        modeBridge->setRealValue(0, band, CSubDouble(mode));
        freqBridge->setRealValue(0, band, CSubDouble(freq));
        gainBridge->setRealValue(0, band, CSubDouble(gain));
        settle();
    }
    void writeBandCount(double count)
    {
        countBridge->setRealValue(0, 0, CSubDouble(count));
        settle();
    }

    // Engine records delivered and the layout that follows done.
    void settle()
    {
        drain();
        pumpEvents();
        layout();
    }

    const CControlSurfaceStructs::CCSLayerStruct& layer0() { return *made->getLayer(0); }

    // The fixture's frequency parameter is linear over 20..16000 Hz: its automation value, which
    // the logarithmic range maps through its own span back to the same visual x.
    static double freqX(double hz) { return (hz - 20.0) / (16000.0 - 20.0); }

    static constexpr const char* PrevMode = "plugin.modMain.eq-params.prevmode";
    static constexpr const char* BandSel = "plugin.modMain.eq-params.band-sel";
    static constexpr const char* BandHover = "plugin.modMain.eq-params.band-hover";

    CAudioParamInfo prevModeInfo, bandSelInfo, bandHoverInfo;
    CParamBridge *prevModeBridge = nullptr, *selBridge = nullptr, *hoverBridge = nullptr;
    std::unique_ptr<viewtest::SharedGraphics> graphics;
    CObject* swatch = nullptr;
    CMinMax* gainDisplayRange = nullptr;
    CSurfaceEventLog* events = nullptr;
    CGraphUnderTest* graph = nullptr;
    CSurfaceUnderTest* made = nullptr;
    std::string layoutError;
};

} // namespace lumo::cstest
