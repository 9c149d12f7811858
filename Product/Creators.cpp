// The creator table of the plug-in: every tag that a description may use, in ascending bytewise
// order, with the function that makes its objects and the one that fills its handler table.
#include "CApplication.h"
#include "CAttrDoubler.h"
#include "CAudioCCTable.h"
#include "CAudioEnv.h"
#include "CAudioExtParam.h"
#include "CAudioExtParamList.h"
#include "CAudioParamRegistry.h"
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
#include "CGraph.h"
#include "CGraphLogLines.h"
#include "CGraphSampleRate.h"
#include "CGradientBase.h"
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

namespace lumo {

// Put a new row at its bytewise place: capitals sort before small letters, so modREZuze precedes
// modRouter and modOSReverb precedes modOutput, and a tag precedes longer tags that begin with it,
// as ui:knob does ui:knob-labels. The two functions of a row may come from different classes:
// ui:frame is made by CFrame but takes its handlers from CView. Several tags may share one class,
// as ui:frame and ui:shadow do, or ui:param-data and ui:state-data, which make plain CObjects. The
// closing row has null functions, so it must stay last and must not be called through.
const CApplication::CCreatorInfo CApplication::Creators[] = {
    {"audio:audio-env", &CAudioEnv::create, &CObject::registerHandlers},
    {"audio:cctable", &CAudioCCTable::create, &CObject::registerHandlers},
    {"audio:cvt-bw", &CAudioParamConverterBW::create, &CObject::registerHandlers},
    {"audio:cvt-enum", &CAudioParamConverterEnum::create, &CAudioParamConverterEnum::registerHandlers},
    {"audio:cvt-freq", &CAudioParamConverterFreq::create, &CObject::registerHandlers},
    {"audio:cvt-gain", &CAudioParamConverterGain::create, &CObject::registerHandlers},
    {"audio:cvt-percent", &CAudioParamConverterPercent::create, &CObject::registerHandlers},
    {"audio:cvt-ratio", &CAudioParamConverterRatio::create, &CObject::registerHandlers},
    {"audio:cvt-real", &CAudioParamConverterReal::create, &CObject::registerHandlers},
    {"audio:cvt-text", &CAudioParamConverterText::create, &CObject::registerHandlers},
    {"audio:cvt-time", &CAudioParamConverterTime::create, &CObject::registerHandlers},
    {"audio:ext-param", &CAudioExtParam::create, &CObject::registerHandlers},
    {"audio:ext-param-list", &CAudioExtParamList::create, &CObject::registerHandlers},
    {"audio:fltgen-array", &CAudioFilterGenArray::create, &CObject::registerHandlers},
    {"audio:fltgen-array-item", &CAudioFilterGenArrayItem::create, &CObject::registerHandlers},
    {"audio:fltgen-bypass", &CAudioFilterBypassGen::create, &CObject::registerHandlers},
    {"audio:fltgen-lphp1", &CAudioFilterLPHP1Gen::create, &CObject::registerHandlers},
    {"audio:fltgen-magnus", &CAudioFilterMagnusGen::create, &CObject::registerHandlers},
    {"audio:fltgen-rbj", &CAudioFilterRBJGen::create, &CObject::registerHandlers},
    {"audio:fltgen-serial", &CAudioFilterSerialGen::create, &CObject::registerHandlers},
    {"audio:fltgen-serial-item", &CAudioFilterSerialGenItem::create, &CObject::registerHandlers},
    {"audio:interface-base", &CAudioInterfaceBase::create, &CAudioInterfaceBase::registerHandlers},
    {"audio:interface-client", &CAudioInterfaceClient::create, &CAudioInterfaceClient::registerHandlers},
    {"audio:modAbs", &CModAbs_create, &CModAbs_registerHandlers},
    {"audio:modBankedConvolver", &CModBankedConvolver_create, &CModBankedConvolver_registerHandlers},
    {"audio:modBypass", &CModBypass_create, &CModBypass_registerHandlers},
    {"audio:modDenormNoise", &CModDenormNoise_create, &CModDenormNoise_registerHandlers},
    {"audio:modDualMono", &CModDualMono_create, &CModDualMono_registerHandlers},
    {"audio:modFilterIIR", &CModFilterIIR_create, &CModFilterIIR_registerHandlers},
    {"audio:modForceMono", &CModForceMono_create, &CModForceMono_registerHandlers},
    {"audio:modGain", &CModGain_create, &CModGain_registerHandlers},
    {"audio:modMeter", &CModMeter_create, &CModMeter_registerHandlers},
    {"audio:modMix", &CModMix_create, &CModMix_registerHandlers},
    {"audio:modMult", &CModMult_create, &CModMult_registerHandlers},
    {"audio:modNode", &CModNode_create, &CModNode_registerHandlers},
    {"audio:modOSReverb", &CModOSReverb_create, &CModOSReverb_registerHandlers},
    {"audio:modOutput", &CModOutput_create, &CModOutput_registerHandlers},
    {"audio:modREZuze", &CModREZuze_create, &CModREZuze_registerHandlers},
    {"audio:modRouter", &CModRouter_create, &CModRouter_registerHandlers},
    {"audio:modSpectrum", &CModSpectrum_create, &CModSpectrum_registerHandlers},
    {"audio:modTransComp", &CModTransComp_create, &CModTransComp_registerHandlers},
    {"audio:modVizUvez", &CModVizUvez_create, &CModVizUvez_registerHandlers},
    {"audio:param", &CAudioParamDef::create, &CObject::registerHandlers},
    {"audio:param-alloc", &CAudioParamAllocDef::create, &CObject::registerHandlers},
    {"audio:param-collector", &CAudioParamCollector::create, &CObject::registerHandlers},
    {"audio:param-filter-bypass-group-solo", &CAudioParamFilterBypassGroupSoloDef::create, &CObject::registerHandlers},
    {"audio:param-filter-invert", &CAudioParamFilterInvertDef::create, &CObject::registerHandlers},
    {"audio:param-registry", &CAudioParamRegistry::create, &CObject::registerHandlers},
    {"audio:param-remap", &CAudioParamRemapDef::create, &CObject::registerHandlers},
    {"audio:param-shared-storage", &CAudioParamSharedStorage::create, &CObject::registerHandlers},
    {"audio:process-bypass-state", &CAudioProcessBypassStateDef::create, &CObject::registerHandlers},
    {"audio:process-def", &CAudioProcessDef::create, &CObject::registerHandlers},
    {"audio:process-link", &CAudioProcessLinkDef::create, &CObject::registerHandlers},
    {"audio:viz-collector", &CAudioVizCollector::create, &CObject::registerHandlers},
    {"brushset", &CBrushSetObject::create, &CBrushSetObject::registerHandlers},
    {"core:attr-doubler", &CAttrDoubler::create, &CAttrDoubler::registerHandlers},
    {"core:object", &CObject::create, &CObject::registerHandlers},
    {"core:shared-attribute", &CSharedAttribute::create, &CSharedAttribute::registerHandlers},
    {"core:timer", &CTimer::create, &CTimer::registerHandlers},
    {"fileset", &CFileSetObject::create, &CFileSetObject::registerHandlers},
    {"font", &CFontObject::create, &CObject::registerHandlers},
    {"imageset", &CImageSetObject::create, &CImageSetObject::registerHandlers},
    {"other:param-interface-base-connector-uni", &CParamInterfaceBaseConnectorUni::create, &CObject::registerHandlers},
    {"other:param-interface-client-connector-uni", &CParamInterfaceClientConnectorUni::create,
     &CParamInterfaceClientConnectorUni::registerHandlers},
    {"ui:button-ab", &CButtonAB::create, &CButtonAB::registerHandlers},
    {"ui:button-base", &CButton::create, &CButton::registerHandlers},
    {"ui:cab-selector", &CCabSelector::create, &CCabSelector::registerHandlers},
    {"ui:caption", &CCaption::create, &CCaption::registerHandlers},
    {"ui:color-fill", &CColorFill::create, &CView::registerHandlers},
    {"ui:color-picker", &CColorPicker::create, &CColorPicker::registerHandlers},
    {"ui:color-swatch", &CColorSwatch::create, &CObject::registerHandlers},
    {"ui:control-array", &CControlArray::create, &CControlArray::registerHandlers},
    {"ui:control-surface", &CControlSurface::create, &CControlSurfaceEvents::registerHandlers},
    {"ui:control-surface-layer", &CControlSurfaceLayer::create, &CControlSurfaceLayer::registerHandlers},
    {"ui:dynamic-color", &CDynamicColor::create, &CDynamicColor::registerHandlers},
    {"ui:dynamic-palette", &CDynamicPalette::create, &CDynamicPalette::registerHandlers},
    {"ui:dynlist-presets", &CDynListPresets::create, &CDynListPresets::registerHandlers},
    {"ui:dynlist-value-list", &CDynListValueList::create, &CDynListValueList::registerHandlers},
    {"ui:dynlist-whats-new", &CDynListWhatsNew::create, &CObject::registerHandlers},
    {"ui:filter-response", &CFilterResponse::create, &CFilterResponse::registerHandlers},
    {"ui:frame", &CFrame::create, &CView::registerHandlers},
    {"ui:frame-band", &CFrameBand::create, &CView::registerHandlers},
    {"ui:global-settings", &CGlobalSettings::create, &CGlobalSettings::registerHandlers},
    {"ui:gradient-base", &CGradientBase::create, &CView::registerHandlers},
    {"ui:graph", &CGraph::create, &CGraph::registerHandlers},
    {"ui:graph-log-lines", &CGraphLogLines::create, &CGraphLogLines::registerHandlers},
    {"ui:graph-sample-rate", &CGraphSampleRate::create, &CGraphSampleRate::registerHandlers},
    {"ui:history", &CHistory::create, &CHistory::registerHandlers},
    {"ui:interval-timer", &CIntervalTimer::create, &CIntervalTimer::registerHandlers},
    {"ui:knob", &CKnob::create, &CKnob::registerHandlers},
    {"ui:knob-labels", &CKnobLabels::create, &CKnobLabels::registerHandlers},
    {"ui:knob-multichange-item", &CView::create, &CView::registerHandlers},
    {"ui:last-check-date", &CLastCheckDate::create, &CLastCheckDate::registerHandlers},
    {"ui:level-meter", &CLevelMeter::create, &CLevelMeter::registerHandlers},
    {"ui:level-meter-base", &CLevelMeterBase::create, &CLevelMeterBase::registerHandlers},
    {"ui:level-meter-listener", &CLevelMeterListener::create, &CLevelMeterListener::registerHandlers},
    {"ui:min-max", &CMinMax::create, &CMinMax::registerHandlers},
    {"ui:param-bridge", &CParamBridge::create, &CParamBridge::registerHandlers},
    {"ui:param-data", &CObject::create, &CObject::registerHandlers},
    {"ui:param-group-controller", &CParamGroupController::create, &CParamGroupController::registerHandlers},
    {"ui:param-group-selector", &CParamGroupSelector::create, &CParamGroupSelector::registerHandlers},
    {"ui:picture", &CPicture::create, &CView::registerHandlers},
    {"ui:plugin-control", &CPluginControl::create, &CPluginControl::registerHandlers},
    {"ui:plugin-infolist", &CPluginInfoList::create, &CPluginInfoList::registerHandlers},
    {"ui:preset-manager", &CPresetManager::create, &CPresetManager::registerHandlers},
    {"ui:quick-preset-selector", &CQuickPresetSelector::create, &CQuickPresetSelector::registerHandlers},
    {"ui:readout", &CReadOut::create, &CReadOut::registerHandlers},
    {"ui:ruler", &CRuler::create, &CRuler::registerHandlers},
    {"ui:sample-rate-monitor", &CSampleRateMonitor::create, &CSampleRateMonitor::registerHandlers},
    {"ui:scroller-bar", &CScrollerBar::create, &CScrollerBar::registerHandlers},
    {"ui:selector-fps", &CSelectorFPS::create, &CSelectorFPS::registerHandlers},
    {"ui:selector-scale", &CSelectorScale::create, &CSelectorScale::registerHandlers},
    {"ui:shadow", &CFrame::create, &CView::registerHandlers},
    {"ui:simple-slider", &CSimpleSlider::create, &CSimpleSlider::registerHandlers},
    {"ui:spectrum", &CSpectrum::create, &CSpectrum::registerHandlers},
    {"ui:spectrum-container", &CSpectrumContainer::create, &CSpectrumContainer::registerHandlers},
    {"ui:spotlight-base", &CSpotlightBase::create, &CView::registerHandlers},
    {"ui:state-data", &CObject::create, &CObject::registerHandlers},
    {"ui:state-switch", &CStateSwitch::create, &CObject::registerHandlers},
    {"ui:status-line-controller", &CStatusLineController::create, &CView::registerHandlers},
    {"ui:style", &CStyle::create, &CStyle::registerHandlers},
    {"ui:textview", &CTextView::create, &CTextView::registerHandlers},
    {"ui:textview-p", &CObject::create, &CObject::registerHandlers},
    {"ui:ui-event-bridge", &CStdEventBridge::create, &CObject::registerHandlers},
    {"ui:ui-param", &CUIParam::create, &CUIParam::registerHandlers},
    {"ui:ui-param-controller", &CUIParamController::create, &CUIParamController::registerHandlers},
    {"ui:ui-param-converter", &CUIParamConverter::create, &CObject::registerHandlers},
    {"ui:update-timer", &CUpdateTimer::create, &CUpdateTimer::registerHandlers},
    {"ui:update-timer-group", &CUpdateTimerGroup::create, &CUpdateTimerGroup::registerHandlers},
    {"ui:url-opener", &CURLOpener::create, &CURLOpener::registerHandlers},
    {"ui:value-list", &CValueListAudio::create, &CValueListAudio::registerHandlers},
    {"ui:value-list-manual", &CValueList::create, &CValueList::registerHandlers},
    {"ui:view", &CView::create, &CView::registerHandlers},
    {"ui:view-color-slot", &CViewColorSlot::create, &CObject::registerHandlers},
    {"ui:view-command", &CViewCommand::create, &CObject::registerHandlers},
    {"ui:view-state", &CViewState::create, &CObject::registerHandlers},
    {"ui:viz-exchange", &CVizExchange::create, &CVizExchange::registerHandlers},
    {"ui:win-error-message", &CWinErrorMessage::create, &CWinErrorMessage::registerHandlers},
    {"ui:window-closer", &CWindowCloser::create, &CWindowCloser::registerHandlers},
    {"ui:window-drag", &CWinDrag::create, &CView::registerHandlers},
    {"ui:window-opener", &CWindowOpener::create, &CWindowOpener::registerHandlers},
    {"ui:window-renderer", &CWindowRenderer::create, &CWindowRenderer::registerHandlers},
    {"ui:window-shared-data", &CWindowSharedData::create, &CObject::registerHandlers},
    {"", nullptr, nullptr},
};

} // namespace lumo
