// The product's creator table as every later class adds its row: ascending bytewise order, no
// tag twice, complete rows, and the closing row.
#include "CApplication.h"
#include "CButtonAB.h"
#include "CCabSelector.h"
#include "CCaption.h"
#include "CColorFill.h"
#include "CColorPicker.h"
#include "CColorSwatch.h"
#include "CControlArray.h"
#include "CControlSurface.h"
#include "CControlSurfaceLayer.h"
#include "CDynListPresets.h"
#include "CDynListValueList.h"
#include "CDynListWhatsNew.h"
#include "CFilterResponse.h"
#include "CFrameBand.h"
#include "CGraph.h"
#include "CGraphLogLines.h"
#include "CGraphSampleRate.h"
#include "CKnob.h"
#include "CKnobLabels.h"
#include "CLevelMeter.h"
#include "CLevelMeterBase.h"
#include "CLevelMeterListener.h"
#include "CMinMax.h"
#include "CObject.h"
#include "CHistory.h"
#include "CPicture.h"
#include "CPluginControl.h"
#include "CPresetManager.h"
#include "CQuickPresetSelector.h"
#include "CReadOut.h"
#include "CRuler.h"
#include "CScrollerBar.h"
#include "CSelectorFPS.h"
#include "CSelectorScale.h"
#include "CSimpleSlider.h"
#include "CSpectrum.h"
#include "CSpectrumContainer.h"
#include "CStateSwitch.h"
#include "CValueListAudio.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <typeinfo>
#include <vector>

namespace lumo {
namespace {

// The row of a tag, or the closing row when there is none.
const CApplication::CCreatorInfo* rowOf(const char* tag)
{
    const CApplication::CCreatorInfo* row = CApplication::Creators;
    while (row->create != nullptr && std::strcmp(row->tag, tag) != 0)
        ++row;
    return row;
}

// A tag's row makes an object of the class isClass accepts and registers handlers that take the
// events and attributes named; handlers holds them for further checks.
void checkRow(const char* tag, bool (*isClass)(CObject*), const std::vector<const char*>& events,
              const std::vector<const char*>& attributes, CObjectHandlers& handlers)
{
    const CApplication::CCreatorInfo* row = rowOf(tag);
    ASSERT_NE(row->create, nullptr);
    CObject* object = row->create();
    EXPECT_TRUE(isClass(object));
    delete object;
    row->registerHandlers(handlers);
    for (const char* event : events)
        EXPECT_NE(handlers.eventHandlers.findNode(CString(event)), nullptr) << event;
    for (const char* attribute : attributes)
        EXPECT_NE(handlers.attrHandlers.findNode(CString(attribute)), nullptr) << attribute;
}

TEST(CreatorTable, RowsAreSortedUniqueAndComplete)
{
    const CApplication::CCreatorInfo* row = CApplication::Creators;
    std::string previous;
    int rows = 0;
    for (; row->create != nullptr; ++row, ++rows) {
        SCOPED_TRACE(row->tag);
        ASSERT_NE(row->tag, nullptr);
        // Bytewise: std::string compares its characters as unsigned bytes.
        if (rows > 0) {
            EXPECT_LT(previous, std::string(row->tag));
        }
        previous = row->tag;
        EXPECT_NE(row->registerHandlers, nullptr);

        // Each row makes an object and fills a table with at least the object's own handlers.
        CObjectHandlers handlers;
        row->registerHandlers(handlers);
        EXPECT_NE(handlers.eventHandlers.findNode(CString("release-child-bridged")), nullptr);
        CObject* object = row->create();
        ASSERT_NE(object, nullptr);
        delete object;
    }
    EXPECT_GT(rows, 0);
    EXPECT_STREQ(row->tag, "");
    EXPECT_EQ(row->registerHandlers, nullptr);
}

// The list sources and the plug-in control: each tag makes its class and registers the events
// its description and its peers send it.
TEST(CreatorTable, ListSourcesAndThePluginControl)
{
    const struct {
        const char* tag;
        bool (*isClass)(CObject*);
        std::vector<const char*> events;
        std::vector<const char*> attributes;
    } rows[] = {
        {"ui:cab-selector", [](CObject* o) { return dynamic_cast<CCabSelector*>(o) != nullptr; },
         {"load-impulse", "next-impulse", "perform-load-impulse", "prev-impulse", "select-impulse"}, {}},
        {"ui:caption", [](CObject* o) { return dynamic_cast<CCaption*>(o) != nullptr; }, {},
         {"font-name", "text-alignment", "text-alignment-v", "text-color", "title", "placement"}},
        {"ui:color-fill", [](CObject* o) { return dynamic_cast<CColorFill*>(o) != nullptr; }, {}, {"placement"}},
        {"ui:color-picker", [](CObject* o) { return dynamic_cast<CColorPicker*>(o) != nullptr; },
         {"color-index-update", "color-readout-changed", "contrast-update", "opacity-update",
          "palette-updated-from-param", "update-timer", "mouse-press"},
         {"placement"}},
        {"ui:color-swatch", [](CObject* o) { return dynamic_cast<CColorSwatch*>(o) != nullptr; }, {}, {}},
        {"ui:control-array", [](CObject* o) { return dynamic_cast<CControlArray*>(o) != nullptr; },
         {"object-title-list-update", "object-value-list-update", "set-object-value-by-string", "toggle-default-value",
          "popup-result"},
         {"element", "selected-object", "is-disabled"}},
        {"ui:control-surface", [](CObject* o) { return dynamic_cast<CControlSurface*>(o) != nullptr; },
         {"auto-scroll-timer", "min-max-update", "perform-csv-load", "perform-csv-save", "unhold-timer", "popup-result"},
         {"colorized-bands-enable", "is-band-hiding-enabled", "is-crosshair-shown", "is-glued-mode", "is-slider-mode",
          "ui-style-shadow-hidden", "update-fps", "placement"}},
        {"ui:control-surface-layer", [](CObject* o) { return dynamic_cast<CControlSurfaceLayer*>(o) != nullptr; }, {},
         {"base-point-num", "color", "color-swatch", "freeform-drawing-distance-threshold", "freeform-drawing-point-count",
          "is-balanced", "is-drag-segments", "is-editable", "is-fixed-x", "is-fixed-y", "is-hidden", "is-sorted",
          "is-vertical", "kind", "linked-layer", "min-distance", "min-max-x", "min-max-y", "min-max-y-alt"}},
        {"ui:dynlist-presets", [](CObject* o) { return dynamic_cast<CDynListPresets*>(o) != nullptr; },
         {"activate-preset", "shared-banks-update"}, {}},
        {"ui:dynlist-value-list", [](CObject* o) { return dynamic_cast<CDynListValueList*>(o) != nullptr; },
         {"values-changed"}, {}},
        {"ui:dynlist-whats-new", [](CObject* o) { return dynamic_cast<CDynListWhatsNew*>(o) != nullptr; }, {}, {}},
        {"ui:filter-response", [](CObject* o) { return dynamic_cast<CFilterResponse*>(o) != nullptr; },
         {"sample-rate-change"}, {}},
        {"ui:frame-band", [](CObject* o) { return dynamic_cast<CFrameBand*>(o) != nullptr; }, {}, {"color"}},
        {"ui:graph", [](CObject* o) { return dynamic_cast<CGraph*>(o) != nullptr; },
         {"band-mode-changed", "colorized-bands-enable-changed", "fade-timer", "filter-response-change", "group-change",
          "min-max-freq-update", "min-max-gain-update"},
         {"current-alt-filter", "current-alt-group", "current-graph", "is-glued-mode", "is-show-all-graphs",
          "summary-alt-group"}},
        {"ui:graph-log-lines", [](CObject* o) { return dynamic_cast<CGraphLogLines*>(o) != nullptr; },
         {"lines-update"}, {}},
        {"ui:graph-sample-rate", [](CObject* o) { return dynamic_cast<CGraphSampleRate*>(o) != nullptr; },
         {"min-max-freq-update", "sample-rate-update"}, {}},
        {"ui:history", [](CObject* o) { return dynamic_cast<CHistory*>(o) != nullptr; },
         {"history-change", "redo-clicked", "undo-clicked"}, {}},
        {"ui:level-meter", [](CObject* o) { return dynamic_cast<CLevelMeter*>(o) != nullptr; },
         {"freeze", "group-change", "min-max-update", "show-ruler-channels"},
         {"accept-single-band", "is-density-mode", "is-flat"}},
        {"ui:level-meter-base", [](CObject* o) { return dynamic_cast<CLevelMeterBase*>(o) != nullptr; },
         {"freeze", "group-change"}, {"accept-single-band"}},
        {"ui:level-meter-listener", [](CObject* o) { return dynamic_cast<CLevelMeterListener*>(o) != nullptr; },
         {"audio-channels-list-update", "group-per-channel-list-update", "update-timer"}, {}},
        {"ui:min-max", [](CObject* o) { return dynamic_cast<CMinMax*>(o) != nullptr; }, {}, {"min", "max"}},
        {"ui:picture", [](CObject* o) { return dynamic_cast<CPicture*>(o) != nullptr; }, {},
         {"image-set", "image-set-range", "color"}},
        {"ui:plugin-control", [](CObject* o) { return dynamic_cast<CPluginControl*>(o) != nullptr; },
         {"on-ab", "on-copy", "on-reset", "default-preset-update"}, {}},
        {"ui:preset-manager", [](CObject* o) { return dynamic_cast<CPresetManager*>(o) != nullptr; },
         {"bank-add", "bank-can-rename", "bank-delete", "bank-load", "bank-rename", "bank-save", "perform-bank-load",
          "perform-bank-save", "perform-preset-load", "perform-preset-save", "preset-activate", "preset-add",
          "preset-can-rename", "preset-delete", "preset-load", "preset-rename", "preset-replace", "preset-save",
          "preset-set-default", "preset-update", "shared-banks-update", "mouse-press", "popup-toggle"},
         {}},
        {"ui:quick-preset-selector", [](CObject* o) { return dynamic_cast<CQuickPresetSelector*>(o) != nullptr; },
         {"load-preset", "perform-load-preset", "perform-save-preset", "save-preset", "shared-banks-update"},
         {"forced-title", "forced-title-filter"}},
        {"ui:readout", [](CObject* o) { return dynamic_cast<CReadOut*>(o) != nullptr; }, {"editbox-text-changed"},
         {"element", "title"}},
        {"ui:ruler", [](CObject* o) { return dynamic_cast<CRuler*>(o) != nullptr; },
         {"readout-editbox-shown", "readout-editbox-hidden", "titles-update", "update-hint", "update-ruler"},
         {"label-format", "label-shift", "label-size", "min-max", "ruler-stepping", "color"}},
        {"ui:scroller-bar", [](CObject* o) { return dynamic_cast<CScrollerBar*>(o) != nullptr; },
         {"change-ratio-by", "scroll-start", "scroll-stop", "scroll-timer", "scrolled-view-changed", "switch-snapshot",
          "update-scroller"},
         {"image-set-range"}},
        {"ui:selector-fps", [](CObject* o) { return dynamic_cast<CSelectorFPS*>(o) != nullptr; },
         {"button-cancelled-r", "button-enter", "button-exit", "button-pressed-r", "button-released",
          "button-released-r", "button-xbutton", "rebuild-buttons"},
         {"active-button", "value"}},
        {"ui:selector-scale", [](CObject* o) { return dynamic_cast<CSelectorScale*>(o) != nullptr; }, {"select-scale"},
         {"scale"}},
        {"ui:simple-slider", [](CObject* o) { return dynamic_cast<CSimpleSlider*>(o) != nullptr; }, {},
         {"ui-style-shadow-hidden", "image-set"}},
        {"ui:spectrum", [](CObject* o) { return dynamic_cast<CSpectrum*>(o) != nullptr; },
         {"audio-channel-list-update", "audio-channel-names-update", "audio-group-name-update", "freeze", "group-change",
          "min-max-update", "min-max-freq-update", "update-timer"},
         {"color-index", "gain-shift"}},
        {"ui:spectrum-container", [](CObject* o) { return dynamic_cast<CSpectrumContainer*>(o) != nullptr; },
         {"freeze", "specimport-list-ready", "specstatic-list-ready", "update-slot-names"}, {}},
        {"ui:state-data", [](CObject* o) { return o != nullptr && typeid(*o) == typeid(CObject); }, {}, {}},
        {"ui:state-switch", [](CObject* o) { return dynamic_cast<CStateSwitch*>(o) != nullptr; }, {}, {}},
        {"ui:value-list", [](CObject* o) { return dynamic_cast<CValueListAudio*>(o) != nullptr; },
         {"update-values", "group-change"}, {"max-capacity", "value-count", "routing-label-show-all-groups"}},
        {"ui:value-list-manual", [](CObject* o) { return dynamic_cast<CValueList*>(o) != nullptr; },
         {"update-values"}, {"max-capacity"}},
    };
    for (const auto& expected : rows) {
        SCOPED_TRACE(expected.tag);
        CObjectHandlers handlers;
        ASSERT_NO_FATAL_FAILURE(checkRow(expected.tag, expected.isClass, expected.events, expected.attributes, handlers));
    }
}

// The picture registers the view's names and nothing of its own.
TEST(CreatorTable, ThePictureTakesTheViewsNames)
{
    const CApplication::CCreatorInfo* row = rowOf(CPicture::Tag);
    ASSERT_NE(row->create, nullptr);
    EXPECT_EQ(row->registerHandlers, &CView::registerHandlers);
}

// The knob and its labels register their own names after the view's; a multi-change item is a
// plain view.
TEST(CreatorTable, TheKnobItsLabelsAndTheMultiChangeItem)
{
    const struct {
        const char* tag;
        bool (*isClass)(CObject*);
        std::vector<const char*> events;
        std::vector<const char*> attributes;
    } rows[] = {
        {"ui:knob", [](CObject* o) { return dynamic_cast<CKnob*>(o) != nullptr; }, {"mouse-press", "mouse-wheel"},
         {"element", "image-set", "color"}},
        {"ui:knob-labels",
         [](CObject* o) { return dynamic_cast<CKnobLabels*>(o) != nullptr && dynamic_cast<CPicture*>(o) != nullptr; },
         {"scale-values-change", "set-state"}, {"image-set-range"}},
        {"ui:knob-multichange-item", [](CObject* o) { return o != nullptr && typeid(*o) == typeid(CView); },
         {"mouse-press"}, {"width"}},
    };
    for (const auto& expected : rows) {
        SCOPED_TRACE(expected.tag);
        CObjectHandlers handlers;
        ASSERT_NO_FATAL_FAILURE(checkRow(expected.tag, expected.isClass, expected.events, expected.attributes, handlers));
    }
    // The knob's element is its own handler, not the view's default.
    EXPECT_EQ(rowOf(CKnob::Tag)->registerHandlers, &CKnob::registerHandlers);
    CObjectHandlers viewOnly;
    CView::registerHandlers(viewOnly);
    EXPECT_EQ(viewOnly.attrHandlers.findNode(CString("element")), nullptr);
    EXPECT_EQ(viewOnly.eventHandlers.findNode(CString("scale-values-change")), nullptr);
}

// The buttons: the A/B button is a button with its own event, and both take the button's names.
TEST(CreatorTable, Buttons)
{
    const std::vector<const char*> buttonEvents = {"item-list-updated", "popup-toggle-check-press",
                                                   "popup-toggle-check-release", "shared-attr-toggle",
                                                   "mouse-press", "mouse-release-r", "popup-toggle"};
    const std::vector<const char*> buttonAttributes = {"image-set-index", "is-item-list-empty", "is-active",
                                                       "is-temp-pushed", "selected-item", "title",
                                                       "ui-style-shadow-hidden", "is-disabled"};
    const struct {
        const char* tag;
        bool (*isClass)(CObject*);
        bool hasCopyReady;
    } rows[] = {
        {"ui:button-ab", [](CObject* o) { return dynamic_cast<CButtonAB*>(o) != nullptr; }, true},
        {"ui:button-base",
         [](CObject* o) { return dynamic_cast<CButton*>(o) != nullptr && dynamic_cast<CButtonAB*>(o) == nullptr; },
         false},
    };
    for (const auto& expected : rows) {
        SCOPED_TRACE(expected.tag);
        CObjectHandlers handlers;
        ASSERT_NO_FATAL_FAILURE(checkRow(expected.tag, expected.isClass, buttonEvents, buttonAttributes, handlers));
        EXPECT_EQ(handlers.eventHandlers.findNode(CString("copy-button-ready")) != nullptr, expected.hasCopyReady);
    }
}

} // namespace
} // namespace lumo
