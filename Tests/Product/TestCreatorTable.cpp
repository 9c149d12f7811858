// The product's creator table as every later class adds its row: ascending bytewise order, no
// tag twice, complete rows, and the closing row.
#include "CApplication.h"
#include "CAttrDoubler.h"
#include "CAudioCCTable.h"
#include "CAudioEnv.h"
#include "CAudioExtParam.h"
#include "CAudioExtParamList.h"
#include "CAudioFilterBypassGen.h"
#include "CAudioFilterGenArray.h"
#include "CAudioFilterLPHP1Gen.h"
#include "CAudioFilterMagnusGen.h"
#include "CAudioFilterRBJGen.h"
#include "CAudioFilterSerialGen.h"
#include "CAudioInterfaceBase.h"
#include "CAudioInterfaceClient.h"
#include "CAudioParamAllocDef.h"
#include "CAudioParamCollector.h"
#include "CAudioParamConverterBW.h"
#include "CAudioParamConverterEnum.h"
#include "CAudioParamConverterFreq.h"
#include "CAudioParamConverterGain.h"
#include "CAudioParamConverterPercent.h"
#include "CAudioParamConverterRatio.h"
#include "CAudioParamConverterReal.h"
#include "CAudioParamConverterText.h"
#include "CAudioParamConverterTime.h"
#include "CAudioParamDef.h"
#include "CAudioParamFilterBypassGroupSoloDef.h"
#include "CAudioParamFilterInvertDef.h"
#include "CAudioParamRegistry.h"
#include "CAudioParamRemapDef.h"
#include "CAudioParamSharedStorage.h"
#include "CAudioProcessBypassStateDef.h"
#include "CAudioProcessDef.h"
#include "CAudioProcessLinkDef.h"
#include "CAudioVizCollector.h"
#include "CBrushSetObject.h"
#include "CButton.h"
#include "CButtonAB.h"
#include "CCabSelector.h"
#include "CCaption.h"
#include "CColorFill.h"
#include "CColorPicker.h"
#include "CColorSwatch.h"
#include "CControlArray.h"
#include "CControlSurface.h"
#include "CControlSurfaceEvents.h"
#include "CControlSurfaceLayer.h"
#include "CDynListPresets.h"
#include "CDynListValueList.h"
#include "CDynListWhatsNew.h"
#include "CDynamicColor.h"
#include "CDynamicPalette.h"
#include "CFileSetObject.h"
#include "CFilterResponse.h"
#include "CFontObject.h"
#include "CFrame.h"
#include "CFrameBand.h"
#include "CGlobalSettings.h"
#include "CGradientBase.h"
#include "CGraph.h"
#include "CGraphLogLines.h"
#include "CGraphSampleRate.h"
#include "CHistory.h"
#include "CImageSetObject.h"
#include "CIntervalTimer.h"
#include "CKnob.h"
#include "CKnobLabels.h"
#include "CLastCheckDate.h"
#include "CLevelMeter.h"
#include "CLevelMeterBase.h"
#include "CLevelMeterListener.h"
#include "CMinMax.h"
#include "CModAbsDef.h"
#include "CModBankedConvolverDef.h"
#include "CModBypassDef.h"
#include "CModDenormNoiseDef.h"
#include "CModDualMonoDef.h"
#include "CModFilterIIRDef.h"
#include "CModForceMonoDef.h"
#include "CModGainDef.h"
#include "CModMeterDef.h"
#include "CModMixDef.h"
#include "CModMultDef.h"
#include "CModNodeDef.h"
#include "CModOSReverbDef.h"
#include "CModOutputDef.h"
#include "CModREZuzeDef.h"
#include "CModRouterDef.h"
#include "CModSpectrumDef.h"
#include "CModTransCompDef.h"
#include "CModVizUvezDef.h"
#include "CObject.h"
#include "CParamBridge.h"
#include "CParamGroupController.h"
#include "CParamGroupSelector.h"
#include "CParamInterfaceUni.h"
#include "CPicture.h"
#include "CPluginControl.h"
#include "CPluginInfoList.h"
#include "CPresetManager.h"
#include "CQuickPresetSelector.h"
#include "CReadOut.h"
#include "CRuler.h"
#include "CSampleRateMonitor.h"
#include "CScrollerBar.h"
#include "CSelectorFPS.h"
#include "CSelectorScale.h"
#include "CSharedAttribute.h"
#include "CSimpleSlider.h"
#include "CSpectrum.h"
#include "CSpectrumContainer.h"
#include "CSpotlightBase.h"
#include "CStateSwitch.h"
#include "CStatusLineController.h"
#include "CStdEventBridge.h"
#include "CStyle.h"
#include "CTextView.h"
#include "CTimer.h"
#include "CUIParam.h"
#include "CUIParamController.h"
#include "CUIParamConverter.h"
#include "CURLOpener.h"
#include "CUpdateTimer.h"
#include "CUpdateTimerGroup.h"
#include "CValueList.h"
#include "CValueListAudio.h"
#include "CView.h"
#include "CViewColorSlot.h"
#include "CViewCommand.h"
#include "CViewState.h"
#include "CVizExchange.h"
#include "CWinDrag.h"
#include "CWinErrorMessage.h"
#include "CWindowCloser.h"
#include "CWindowOpener.h"
#include "CWindowRenderer.h"
#include "CWindowSharedData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <typeinfo>
#include <vector>

namespace lumo {
namespace {

// The row of a tag, or the closing row when there is none.
const CApplication::CCreatorInfo* rowOf(const char* tag)
{
    // The table is a plain array without a stored length, so every walk over it starts here and
    // relies on the closing row, the one whose create is null, to know where to stop.
    const CApplication::CCreatorInfo* row = CApplication::Creators;
    // The create test comes first, so the closing row ends the scan before its tag is compared.
    // The tags are compared by content, not by address, so a caller may pass a literal or a
    // class's Tag constant. The scan stops at the first match, which means a second row with the
    // same tag would not be found here; the sorted-order test below is what rules such a row out.
    while (row->create != nullptr && std::strcmp(row->tag, tag) != 0)
        ++row;
    // The result is never null, so a caller can't tell "not found" from the pointer itself. It has
    // to look at row->create, and do so before calling it.
    return row;
}

// A tag's row makes an object of the class isClass accepts and registers handlers that take the
// events and attributes named; handlers holds them for further checks.
void checkRow(const char* tag, bool (*isClass)(CObject*), const std::vector<const char*>& events,
              const std::vector<const char*>& attributes, CObjectHandlers& handlers)
{
    // The row is found by its tag and not by its position, so the callers' lists may be in any
    // order and need not cover the whole table.
    const CApplication::CCreatorInfo* row = rowOf(tag);
    // An unknown tag gives the closing row, whose create must not be called. A failing ASSERT
    // returns only from checkRow, not from the test that called it, so the callers wrap the call
    // in ASSERT_NO_FATAL_FAILURE.
    ASSERT_NE(row->create, nullptr);
    // The caller of create owns the new object and deletes it below, once its class has been
    // checked.
    CObject* object = row->create();
    // The predicates passed in answer false for a null object, because dynamic_cast of null gives
    // null and the typeid ones test for null first. A create function that returns null is
    // therefore reported as a failure here, and the delete that follows does nothing.
    EXPECT_TRUE(isClass(object));
    delete object;
    // Registration works on the table alone and needs no instance, which is why it can run after
    // the object is gone. The names are put into the caller's table, so the caller can look up
    // more of them after checkRow returns.
    row->registerHandlers(handlers);
    // This checks only that a handler is present under each name, not which function it is. Names
    // registered beyond the list are not reported, and an empty list checks nothing. The streamed
    // name tells which entry failed, since every turn of the loop fails on the same source line.
    for (const char* event : events)
        EXPECT_NE(handlers.eventHandlers.findNode(CString(event)), nullptr) << event;
    // Attributes are kept in a table of their own, so a name registered only as an event doesn't
    // satisfy this loop, nor the other way round.
    for (const char* attribute : attributes)
        EXPECT_NE(handlers.attrHandlers.findNode(CString(attribute)), nullptr) << attribute;
}

TEST(CreatorTable, RowsAreSortedUniqueAndComplete)
{
    // Declared outside the loop because the checks after it need the row on which the walk
    // stopped.
    const CApplication::CCreatorInfo* row = CApplication::Creators;
    // Holds the tag of the row before. One neighbour is enough: if each tag is greater than the
    // one before it, it is greater than all earlier ones too.
    std::string previous;
    int rows = 0;
    // The walk ends at the first row with a null create. If a row in the middle lacked its create
    // function, the walk would stop there, and the checks on the closing row after the loop would
    // then see that row's tag and handler function.
    for (; row->create != nullptr; ++row, ++rows) {
        // Adds the tag to every failure reported inside this turn of the loop; without it a
        // failure would not say which row it belongs to.
        SCOPED_TRACE(row->tag);
        // This has to be fatal, because a std::string is built from the tag further down and
        // building one from a null pointer is undefined.
        ASSERT_NE(row->tag, nullptr);
        // Bytewise: std::string compares its characters as unsigned bytes.
        if (rows > 0) {
            // Strictly less covers both order and uniqueness, as two equal neighbours fail as
            // well. Capitals sort before small letters: "audio:modOSReverb" comes before
            // "audio:modOutput", because after the common "audio:modO" the byte of 'S' (0x53) is
            // below that of 'u' (0x75). A tag that is the beginning of another comes first, as
            // "audio:param" does before "audio:param-alloc". The first row has no predecessor and
            // is skipped.
            EXPECT_LT(previous, std::string(row->tag));
        }
        // Set only after the comparison; moved above it, each tag would be compared with itself
        // and fail.
        previous = row->tag;
        EXPECT_NE(row->registerHandlers, nullptr);

        // Each row makes an object and fills a table with at least the object's own handlers.
        CObjectHandlers handlers;
        // The handler table is declared inside the loop, so it starts anew for each row. With one
        // table shared by all rows, the name looked up next could have been left by an earlier
        // row, and a row that registers nothing would pass.
        row->registerHandlers(handlers);
        EXPECT_NE(handlers.eventHandlers.findNode(CString("release-child-bridged")), nullptr);
        // Creating each object once also shows that every create function can run here on its own,
        // with no parent or window set up by the test.
        CObject* object = row->create();
        ASSERT_NE(object, nullptr);
        delete object;
    }
    // An empty table would skip the loop and all its checks, and the test would pass without
    // having looked at anything. This catches that case.
    EXPECT_GT(rows, 0);
    // The loop left row on the entry with the null create. The three null or empty fields together
    // mark the closing row; STREQ compares the text, where EQ would compare addresses.
    EXPECT_STREQ(row->tag, "");
    EXPECT_EQ(row->registerHandlers, nullptr);
}

// The product's creator table as it must be, all 143 rows: each tag, the class its create
// function makes (exactly, not a class derived from it) and the function that fills its handler
// table. A row whose class is not written yet waits in RowsAwaitingTheirClass instead.
template <class T>
bool isExactly(CObject* object)
{
    // typeid of a dereferenced object gives its dynamic type, so a derived class is refused where
    // dynamic_cast would accept it. The labels of the knob, for example, are also a CPicture, yet
    // isExactly<CPicture> is false for them. The null test must stay first, because typeid of a
    // dereferenced null pointer throws std::bad_typeid.
    return object != nullptr && typeid(*object) == typeid(T);
}

// The row macros fill these fields by position, so a change in the order of the fields has to be
// made in both macros too. Two fields describe the class: create is compared by address, while
// isClass looks at the object that comes out.
struct ExpectedCreatorRow {
    const char* tag;
    // Only for messages: it goes into the trace text and is not compared with anything.
    const char* className;
    // A plain function pointer, which works for the class rows because create is a static member.
    // Comparing it is not enough alone: if a class had no create of its own, &Class::create would
    // name the one it inherits, the addresses would agree, and only isClass would notice that an
    // object of the base class was made.
    CObject* (*create)();
    bool (*isClass)(CObject*);
    // The class that supplies this function need not be the class of the row. CFrame's rows name
    // CView's function, for instance, and the control surface's row names that of
    // CControlSurfaceEvents.
    void (*registerHandlers)(CObjectHandlers&);
};

// A class's own create, and the handler function of the class named.
#define CREATOR_ROW(tag, Class, Handlers) {tag, #Class, &Class::create, &isExactly<Class>, &Handlers::registerHandlers}
// A node type's definition, made and registered by the free functions named after the module.
#define CREATOR_MODULE_ROW(tag, Module)                                                                    \
    {tag, #Module "Def", &Module##_create, &isExactly<Module##Def>, &Module##_registerHandlers}

// The order of entries doesn't matter to the tests, which either sort a copy of the tags or look
// each tag up. Tags must be unique, but classes may repeat: CFrame stands under "ui:frame" and
// "ui:shadow", and CObject under several tags. A module row builds its names by pasting, so
// CModGain stands for the class CModGainDef and the functions CModGain_create and
// CModGain_registerHandlers.
const ExpectedCreatorRow ExpectedCreatorRows[] = {
    CREATOR_ROW("audio:audio-env", CAudioEnv, CObject),
    CREATOR_ROW("audio:cctable", CAudioCCTable, CObject),
    CREATOR_ROW("audio:cvt-bw", CAudioParamConverterBW, CObject),
    CREATOR_ROW("audio:cvt-enum", CAudioParamConverterEnum, CAudioParamConverterEnum),
    CREATOR_ROW("audio:cvt-freq", CAudioParamConverterFreq, CObject),
    CREATOR_ROW("audio:cvt-gain", CAudioParamConverterGain, CObject),
    CREATOR_ROW("audio:cvt-percent", CAudioParamConverterPercent, CObject),
    CREATOR_ROW("audio:cvt-ratio", CAudioParamConverterRatio, CObject),
    CREATOR_ROW("audio:cvt-real", CAudioParamConverterReal, CObject),
    CREATOR_ROW("audio:cvt-text", CAudioParamConverterText, CObject),
    CREATOR_ROW("audio:cvt-time", CAudioParamConverterTime, CObject),
    CREATOR_ROW("audio:ext-param", CAudioExtParam, CObject),
    CREATOR_ROW("audio:ext-param-list", CAudioExtParamList, CObject),
    CREATOR_ROW("audio:fltgen-array", CAudioFilterGenArray, CObject),
    CREATOR_ROW("audio:fltgen-array-item", CAudioFilterGenArrayItem, CObject),
    CREATOR_ROW("audio:fltgen-bypass", CAudioFilterBypassGen, CObject),
    CREATOR_ROW("audio:fltgen-lphp1", CAudioFilterLPHP1Gen, CObject),
    CREATOR_ROW("audio:fltgen-magnus", CAudioFilterMagnusGen, CObject),
    CREATOR_ROW("audio:fltgen-rbj", CAudioFilterRBJGen, CObject),
    CREATOR_ROW("audio:fltgen-serial", CAudioFilterSerialGen, CObject),
    CREATOR_ROW("audio:fltgen-serial-item", CAudioFilterSerialGenItem, CObject),
    CREATOR_ROW("audio:interface-base", CAudioInterfaceBase, CAudioInterfaceBase),
    CREATOR_ROW("audio:interface-client", CAudioInterfaceClient, CAudioInterfaceClient),
    CREATOR_MODULE_ROW("audio:modAbs", CModAbs),
    CREATOR_MODULE_ROW("audio:modBankedConvolver", CModBankedConvolver),
    CREATOR_MODULE_ROW("audio:modBypass", CModBypass),
    CREATOR_MODULE_ROW("audio:modDenormNoise", CModDenormNoise),
    CREATOR_MODULE_ROW("audio:modDualMono", CModDualMono),
    CREATOR_MODULE_ROW("audio:modFilterIIR", CModFilterIIR),
    CREATOR_MODULE_ROW("audio:modForceMono", CModForceMono),
    CREATOR_MODULE_ROW("audio:modGain", CModGain),
    CREATOR_MODULE_ROW("audio:modMeter", CModMeter),
    CREATOR_MODULE_ROW("audio:modMix", CModMix),
    CREATOR_MODULE_ROW("audio:modMult", CModMult),
    CREATOR_MODULE_ROW("audio:modNode", CModNode),
    CREATOR_MODULE_ROW("audio:modOSReverb", CModOSReverb),
    CREATOR_MODULE_ROW("audio:modOutput", CModOutput),
    CREATOR_MODULE_ROW("audio:modRouter", CModRouter),
    CREATOR_MODULE_ROW("audio:modVizUvez", CModVizUvez),
    CREATOR_MODULE_ROW("audio:modSpectrum", CModSpectrum),
    CREATOR_MODULE_ROW("audio:modTransComp", CModTransComp),
    CREATOR_MODULE_ROW("audio:modREZuze", CModREZuze),
    CREATOR_ROW("audio:param", CAudioParamDef, CObject),
    CREATOR_ROW("audio:param-alloc", CAudioParamAllocDef, CObject),
    CREATOR_ROW("audio:param-collector", CAudioParamCollector, CObject),
    CREATOR_ROW("audio:param-filter-bypass-group-solo", CAudioParamFilterBypassGroupSoloDef, CObject),
    CREATOR_ROW("audio:param-filter-invert", CAudioParamFilterInvertDef, CObject),
    CREATOR_ROW("audio:param-registry", CAudioParamRegistry, CObject),
    CREATOR_ROW("audio:param-remap", CAudioParamRemapDef, CObject),
    CREATOR_ROW("audio:param-shared-storage", CAudioParamSharedStorage, CObject),
    CREATOR_ROW("audio:process-bypass-state", CAudioProcessBypassStateDef, CObject),
    CREATOR_ROW("audio:process-def", CAudioProcessDef, CObject),
    CREATOR_ROW("audio:process-link", CAudioProcessLinkDef, CObject),
    CREATOR_ROW("audio:viz-collector", CAudioVizCollector, CObject),
    CREATOR_ROW("brushset", CBrushSetObject, CBrushSetObject),
    CREATOR_ROW("core:attr-doubler", CAttrDoubler, CAttrDoubler),
    CREATOR_ROW("core:object", CObject, CObject),
    CREATOR_ROW("core:shared-attribute", CSharedAttribute, CSharedAttribute),
    CREATOR_ROW("core:timer", CTimer, CTimer),
    CREATOR_ROW("fileset", CFileSetObject, CFileSetObject),
    CREATOR_ROW("font", CFontObject, CObject),
    CREATOR_ROW("imageset", CImageSetObject, CImageSetObject),
    CREATOR_ROW("other:param-interface-base-connector-uni", CParamInterfaceBaseConnectorUni, CObject),
    CREATOR_ROW("other:param-interface-client-connector-uni", CParamInterfaceClientConnectorUni, CParamInterfaceClientConnectorUni),
    CREATOR_ROW("ui:button-ab", CButtonAB, CButtonAB),
    CREATOR_ROW("ui:button-base", CButton, CButton),
    CREATOR_ROW("ui:cab-selector", CCabSelector, CCabSelector),
    CREATOR_ROW("ui:caption", CCaption, CCaption),
    CREATOR_ROW("ui:color-fill", CColorFill, CView),
    CREATOR_ROW("ui:color-picker", CColorPicker, CColorPicker),
    CREATOR_ROW("ui:color-swatch", CColorSwatch, CObject),
    CREATOR_ROW("ui:control-array", CControlArray, CControlArray),
    CREATOR_ROW("ui:control-surface", CControlSurface, CControlSurfaceEvents),
    CREATOR_ROW("ui:control-surface-layer", CControlSurfaceLayer, CControlSurfaceLayer),
    CREATOR_ROW("ui:dynamic-color", CDynamicColor, CDynamicColor),
    CREATOR_ROW("ui:dynamic-palette", CDynamicPalette, CDynamicPalette),
    CREATOR_ROW("ui:dynlist-presets", CDynListPresets, CDynListPresets),
    CREATOR_ROW("ui:dynlist-value-list", CDynListValueList, CDynListValueList),
    CREATOR_ROW("ui:dynlist-whats-new", CDynListWhatsNew, CObject),
    CREATOR_ROW("ui:filter-response", CFilterResponse, CFilterResponse),
    CREATOR_ROW("ui:frame", CFrame, CView),
    CREATOR_ROW("ui:frame-band", CFrameBand, CView),
    CREATOR_ROW("ui:global-settings", CGlobalSettings, CGlobalSettings),
    CREATOR_ROW("ui:gradient-base", CGradientBase, CView),
    CREATOR_ROW("ui:graph", CGraph, CGraph),
    CREATOR_ROW("ui:graph-log-lines", CGraphLogLines, CGraphLogLines),
    CREATOR_ROW("ui:graph-sample-rate", CGraphSampleRate, CGraphSampleRate),
    CREATOR_ROW("ui:history", CHistory, CHistory),
    CREATOR_ROW("ui:interval-timer", CIntervalTimer, CIntervalTimer),
    CREATOR_ROW("ui:knob", CKnob, CKnob),
    CREATOR_ROW("ui:knob-labels", CKnobLabels, CKnobLabels),
    CREATOR_ROW("ui:knob-multichange-item", CView, CView),
    CREATOR_ROW("ui:last-check-date", CLastCheckDate, CLastCheckDate),
    CREATOR_ROW("ui:level-meter", CLevelMeter, CLevelMeter),
    CREATOR_ROW("ui:level-meter-base", CLevelMeterBase, CLevelMeterBase),
    CREATOR_ROW("ui:level-meter-listener", CLevelMeterListener, CLevelMeterListener),
    CREATOR_ROW("ui:min-max", CMinMax, CMinMax),
    CREATOR_ROW("ui:param-bridge", CParamBridge, CParamBridge),
    CREATOR_ROW("ui:param-data", CObject, CObject),
    CREATOR_ROW("ui:param-group-controller", CParamGroupController, CParamGroupController),
    CREATOR_ROW("ui:param-group-selector", CParamGroupSelector, CParamGroupSelector),
    CREATOR_ROW("ui:picture", CPicture, CView),
    CREATOR_ROW("ui:plugin-control", CPluginControl, CPluginControl),
    CREATOR_ROW("ui:plugin-infolist", CPluginInfoList, CPluginInfoList),
    CREATOR_ROW("ui:preset-manager", CPresetManager, CPresetManager),
    CREATOR_ROW("ui:quick-preset-selector", CQuickPresetSelector, CQuickPresetSelector),
    CREATOR_ROW("ui:readout", CReadOut, CReadOut),
    CREATOR_ROW("ui:ruler", CRuler, CRuler),
    CREATOR_ROW("ui:sample-rate-monitor", CSampleRateMonitor, CSampleRateMonitor),
    CREATOR_ROW("ui:scroller-bar", CScrollerBar, CScrollerBar),
    CREATOR_ROW("ui:selector-fps", CSelectorFPS, CSelectorFPS),
    CREATOR_ROW("ui:selector-scale", CSelectorScale, CSelectorScale),
    CREATOR_ROW("ui:shadow", CFrame, CView),
    CREATOR_ROW("ui:simple-slider", CSimpleSlider, CSimpleSlider),
    CREATOR_ROW("ui:spectrum", CSpectrum, CSpectrum),
    CREATOR_ROW("ui:spectrum-container", CSpectrumContainer, CSpectrumContainer),
    CREATOR_ROW("ui:spotlight-base", CSpotlightBase, CView),
    CREATOR_ROW("ui:state-data", CObject, CObject),
    CREATOR_ROW("ui:state-switch", CStateSwitch, CObject),
    CREATOR_ROW("ui:status-line-controller", CStatusLineController, CView),
    CREATOR_ROW("ui:style", CStyle, CStyle),
    CREATOR_ROW("ui:textview", CTextView, CTextView),
    CREATOR_ROW("ui:textview-p", CObject, CObject),
    CREATOR_ROW("ui:ui-event-bridge", CStdEventBridge, CObject),
    CREATOR_ROW("ui:ui-param", CUIParam, CUIParam),
    CREATOR_ROW("ui:ui-param-controller", CUIParamController, CUIParamController),
    CREATOR_ROW("ui:ui-param-converter", CUIParamConverter, CObject),
    CREATOR_ROW("ui:update-timer", CUpdateTimer, CUpdateTimer),
    CREATOR_ROW("ui:update-timer-group", CUpdateTimerGroup, CUpdateTimerGroup),
    CREATOR_ROW("ui:url-opener", CURLOpener, CURLOpener),
    CREATOR_ROW("ui:value-list", CValueListAudio, CValueListAudio),
    CREATOR_ROW("ui:value-list-manual", CValueList, CValueList),
    CREATOR_ROW("ui:view", CView, CView),
    CREATOR_ROW("ui:view-color-slot", CViewColorSlot, CObject),
    CREATOR_ROW("ui:view-command", CViewCommand, CObject),
    CREATOR_ROW("ui:view-state", CViewState, CObject),
    CREATOR_ROW("ui:viz-exchange", CVizExchange, CVizExchange),
    CREATOR_ROW("ui:win-error-message", CWinErrorMessage, CWinErrorMessage),
    CREATOR_ROW("ui:window-closer", CWindowCloser, CWindowCloser),
    CREATOR_ROW("ui:window-drag", CWinDrag, CView),
    CREATOR_ROW("ui:window-opener", CWindowOpener, CWindowOpener),
    CREATOR_ROW("ui:window-renderer", CWindowRenderer, CWindowRenderer),
    CREATOR_ROW("ui:window-shared-data", CWindowSharedData, CObject),
};

#undef CREATOR_ROW
#undef CREATOR_MODULE_ROW

// Rows of the table whose class does not exist yet: {tag, class, whether its header is found}.
// An entry's third field is written as
//   #if __has_include("CFoo.h") ... true ... #else ... false ... #endif
// so that the class's arrival without its row fails below. Empty while every class exists.
struct AwaitedCreatorRow {
    // Must not also appear in ExpectedCreatorRows; the two lists are joined below and a tag in
    // both counts as a duplicate.
    const char* tag;
    const char* className;
    // Settled by the preprocessor when this file is compiled, so a header that is added later
    // shows up only after the file is compiled again.
    bool classLanded;
};
// A vector and not an array like the list above, since standard C++ has no arrays of length zero
// and this list may be empty. While it is empty, the loops over it run no turns.
const std::vector<AwaitedCreatorRow> RowsAwaitingTheirClass = {};

// Counts expected and awaited rows together, so moving an entry from one list to the other leaves
// it unchanged. Adding a tag or dropping one for good means changing it by hand.
constexpr int CreatorTableRowCount = 143;

// Every row is expected or awaited, once, and the table holds exactly the expected ones.
TEST(CreatorTable, HoldsTheExpectedRowsAndNoOthers)
{
    // Both lists are joined here only to check the lists themselves; the product's table is not
    // touched until further down.
    std::vector<std::string> allTags;
    for (const ExpectedCreatorRow& row : ExpectedCreatorRows)
        allTags.push_back(row.tag);
    for (const AwaitedCreatorRow& row : RowsAwaitingTheirClass)
        allTags.push_back(row.tag);
    // Sorting puts equal tags next to each other, which the search for neighbours below depends
    // on.
    std::sort(allTags.begin(), allTags.end());
    // The walk below compares only the list with the table, so a row removed from both at once
    // would go unnoticed there. The fixed count is what catches it. The cast keeps the comparison
    // between unsigned values.
    EXPECT_EQ(allTags.size(), static_cast<size_t>(CreatorTableRowCount));
    // adjacent_find returns the end when no two neighbours are equal. A tag listed twice, or
    // listed as both expected and awaited, makes it stop earlier and the check fails.
    EXPECT_EQ(std::adjacent_find(allTags.begin(), allTags.end()), allTags.end());

    // The table is in bytewise order; the list above keeps the node types in their own order.
    std::vector<std::string> expectedTags;
    // Collected again without the awaited tags, because those must not be in the table yet and
    // would throw the walk out of step.
    for (const ExpectedCreatorRow& expected : ExpectedCreatorRows)
        expectedTags.push_back(expected.tag);
    // std::string sorts by unsigned bytes, the same order the first test demands of the table, so
    // the two can be walked side by side.
    std::sort(expectedTags.begin(), expectedTags.end());
    const CApplication::CCreatorInfo* row = CApplication::Creators;
    // One step in the table for each expected tag. A single row lacking in the table shifts all
    // later pairs: without "ui:knob", that tag would meet "ui:knob-labels" and every following
    // comparison would fail too. The first failure is the one that shows the place.
    for (const std::string& tag : expectedTags) {
        // Fatal so that the walk can't step past the closing row when the table is shorter than
        // the list.
        ASSERT_NE(row->create, nullptr) << "the table ends before " << tag;
        // Compares text, because one side is a std::string; with two char pointers EQ would
        // compare addresses.
        EXPECT_EQ(row->tag, tag);
        ++row;
    }
    // After one step for each expected tag, row must stand on the closing row. If the table is
    // longer, the message names the first surplus row, though after a shift that is the last tag
    // in order and not necessarily the one that was added.
    EXPECT_EQ(row->create, nullptr) << "a row no one expects: " << row->tag;
}

// Each expected row makes exactly its class with the expected create function and fills its
// table with the expected handler function.
TEST(CreatorTable, EachRowMakesItsClassAndNamesItsHandlers)
{
    // Looks up each row by tag instead of walking in parallel, so a surplus row elsewhere in the
    // table doesn't disturb the comparison.
    for (const ExpectedCreatorRow& expected : ExpectedCreatorRows) {
        SCOPED_TRACE(std::string(expected.tag) + " " + expected.className);
        const CApplication::CCreatorInfo* row = rowOf(expected.tag);
        // Fatal because row->create is called below. It ends the whole test, so entries after the
        // first one without a row are not examined in that run.
        ASSERT_NE(row->create, nullptr) << "no row";
        // Compares addresses, so a different function fails even if it makes an object of the same
        // class.
        EXPECT_EQ(row->create, expected.create);
        EXPECT_EQ(row->registerHandlers, expected.registerHandlers);
        // Made through the table's own pointer and not through expected.create, so the class check
        // holds for what the product would really get from this row, even when the comparison
        // above has failed.
        CObject* object = row->create();
        // The message is built only on failure and names the class that was actually made. The
        // text of name() depends on the compiler and may be mangled. Null is handled separately
        // because typeid can't be applied to it.
        EXPECT_TRUE(expected.isClass(object)) << (object != nullptr ? typeid(*object).name() : "null");
        delete object;
    }
}

// An awaited row has no row yet and its class has not landed: when either changes, the entry
// moves into ExpectedCreatorRows.
TEST(CreatorTable, AwaitedRowsWaitForTheirClass)
{
    for (const AwaitedCreatorRow& awaited : RowsAwaitingTheirClass) {
        SCOPED_TRACE(std::string(awaited.tag) + " " + awaited.className);
        // rowOf gives the closing row for an unknown tag, so a null create here means that the
        // table has no such row.
        EXPECT_EQ(rowOf(awaited.tag)->create, nullptr) << "the row landed: expect it";
        EXPECT_FALSE(awaited.classLanded) << "the class landed without its row";
    }
}

// The list sources and the plug-in control: each tag makes its class and registers the events
// its description and its peers send it.
TEST(CreatorTable, ListSourcesAndThePluginControl)
{
    // The initialisers below follow the order of these fields. A list left as {} means that
    // nothing is checked for that kind of name, not that the class registers none.
    const struct {
        const char* tag;
        // The lambdas capture nothing and so convert to this plain pointer. Most use dynamic_cast,
        // which also accepts derived classes; the exact class is the concern of the test over all
        // rows. "ui:state-data" uses typeid instead, because any object at all would pass a cast
        // to CObject.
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
        // A new table for every row, so that a name such as "group-change", which several rows
        // expect, can't be satisfied by what an earlier row registered.
        CObjectHandlers handlers;
        // For "ui:graph-log-lines" this finds the row, makes an object, checks that it casts to
        // CGraphLogLines, and then looks for "lines-update" among the events. The macro turns a
        // fatal failure inside checkRow into the end of this test.
        ASSERT_NO_FATAL_FAILURE(checkRow(expected.tag, expected.isClass, expected.events, expected.attributes, handlers));
    }
}

// The picture registers the view's names and nothing of its own.
TEST(CreatorTable, ThePictureTakesTheViewsNames)
{
    // Looked up by the class's own constant, so this also fails if CPicture::Tag and the tag in
    // the table drift apart.
    const CApplication::CCreatorInfo* row = rowOf(CPicture::Tag);
    ASSERT_NE(row->create, nullptr);
    // Comparing the function is what proves that nothing is added. Looking up names can show that
    // one is present, but not that there are no others.
    EXPECT_EQ(row->registerHandlers, &CView::registerHandlers);
}

// The knob and its labels register their own names after the view's; a multi-change item is a
// plain view.
TEST(CreatorTable, TheKnobItsLabelsAndTheMultiChangeItem)
{
    const struct {
        const char* tag;
        // The labels must pass two casts, to their own class and to CPicture, which ties down
        // their base class as well. The multi-change item is tested with typeid, since a cast to
        // CView would accept any view.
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
    // A table filled by the view alone, for contrast: the two names looked up in it were found for
    // the knob and its labels above, so their absence here shows that they don't come from the
    // view.
    CObjectHandlers viewOnly;
    CView::registerHandlers(viewOnly);
    EXPECT_EQ(viewOnly.attrHandlers.findNode(CString("element")), nullptr);
    EXPECT_EQ(viewOnly.eventHandlers.findNode(CString("scale-values-change")), nullptr);
}

// The buttons: the A/B button is a button with its own event, and both take the button's names.
TEST(CreatorTable, Buttons)
{
    // One list serves both rows below, so an event that only one of the two buttons has doesn't
    // belong in it; that is what hasCopyReady is for.
    const std::vector<const char*> buttonEvents = {"item-list-updated", "popup-toggle-check-press",
                                                   "popup-toggle-check-release", "shared-attr-toggle",
                                                   "mouse-press", "mouse-release-r", "popup-toggle"};
    const std::vector<const char*> buttonAttributes = {"image-set-index", "is-item-list-empty", "is-active",
                                                       "is-temp-pushed", "selected-item", "title",
                                                       "ui-style-shadow-hidden", "is-disabled"};
    const struct {
        const char* tag;
        // The plain button's predicate also demands that the cast to CButtonAB fails. The cast to
        // CButton alone would let an A/B button pass under "ui:button-base".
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
        // Checks presence and absence in one comparison: for "ui:button-ab" the node must be found
        // (true equals true), for "ui:button-base" it must not be (false equals false). It runs
        // after checkRow because that call is what fills the table.
        EXPECT_EQ(handlers.eventHandlers.findNode(CString("copy-button-ready")) != nullptr, expected.hasCopyReady);
    }
}

} // namespace
} // namespace lumo
