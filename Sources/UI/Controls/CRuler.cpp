/*
 * Gathers a ruler's settings from attributes, parameters and bound objects into a calculator, and
 * asks for a new layout when one of them changes. init registers the parameter slots, binds the
 * views and readouts and reads the sizes; initChilds adds the titles and routing labels and then
 * announces "ruler-ready". From then on the handlers store what changed and end in
 * requestLayoutUpdate, which flags the view area and does no drawing itself. Stepping text, from
 * the attribute or from a parameter, passes through parseRulerStepping. The hint has its own path,
 * which rebuilds a text and asks for no layout.
 */
#include "CRuler.h"

#include "CMinMax.h"
#include "CUIParam.h"
#include "CValueList.h"
#include "CViewArea.h"
#include "ErrorCodes.h"
#include "NumericHelpers.h"

#include <cmath>

LUMO_SOURCE_FILE("Sources/UI/Controls/CRuler")

namespace lumo {

namespace {

constexpr const char* BadSteppingMessage = "@lumostr_CRuler_init_BadRulerStepping Invalid ruler-stepping format.";

// The member is a template argument, so each instance is an ordinary function that fits the
// handler table. The cast is unchecked and relies on the handlers being registered for CRuler
// objects.
template <long (CRuler::*Member)(CAttribute&)>
long forwardAttr(CObject* object, CAttribute& attr)
{
    if (const long error = (static_cast<CRuler*>(object)->*Member)(attr))
        return LUMO_ERROR_PASS(error, object->getFullName());
    return 0;
}

template <long (CRuler::*Member)()>
long forwardEvent(CObject* object)
{
    if (const long error = (static_cast<CRuler*>(object)->*Member)())
        return LUMO_ERROR_PASS(error, object->getFullName());
    return 0;
}

} // namespace

CObject* CRuler::create()
{
    return new CRuler;
}

void CRuler::registerHandlers(CObjectHandlers& handlers)
{
    CView::registerHandlers(handlers);
    handlers.regAttribute(CString("label-format"), &_attrLabelFormat);
    handlers.regAttribute(CString("label-shift"), &_attrLabelShift);
    handlers.regAttribute(CString("label-size"), &_attrLabelSize);
    handlers.regAttribute(CString("min-max"), &_attrMinMax);
    handlers.regAttribute(CString("ruler-stepping"), &_attrRulerStepping);
    // These event names must match the ones init and initChilds pass to bindByAttr and listen; a
    // name changed on one side alone cuts the event off from its handler.
    handlers.regEvent(CString("readout-editbox-shown"), &_onReadoutEditboxShown);
    handlers.regEvent(CString("readout-editbox-hidden"), &_onReadoutEditboxHidden);
    handlers.regEvent(CString("titles-update"), &_onTitlesUpdate);
    handlers.regEvent(CString("update-hint"), &_onUpdateHint);
    handlers.regEvent(CString("update-ruler"), &_onUpdateRuler);
}

long CRuler::_attrLabelFormat(CObject* o, CAttribute& a) { return forwardAttr<&CRuler::attrLabelFormat>(o, a); }
long CRuler::_attrLabelShift(CObject* o, CAttribute& a) { return forwardAttr<&CRuler::attrLabelShift>(o, a); }
long CRuler::_attrLabelSize(CObject* o, CAttribute& a) { return forwardAttr<&CRuler::attrLabelSize>(o, a); }
long CRuler::_attrMinMax(CObject* o, CAttribute& a) { return forwardAttr<&CRuler::attrMinMax>(o, a); }
long CRuler::_attrRulerStepping(CObject* o, CAttribute& a) { return forwardAttr<&CRuler::attrRulerStepping>(o, a); }
long CRuler::_onReadoutEditboxShown(CObject* o) { return forwardEvent<&CRuler::onReadoutEditboxShown>(o); }
long CRuler::_onReadoutEditboxHidden(CObject* o) { return forwardEvent<&CRuler::onReadoutEditboxHidden>(o); }
long CRuler::_onTitlesUpdate(CObject* o) { return forwardEvent<&CRuler::onTitlesUpdate>(o); }
long CRuler::_onUpdateHint(CObject* o) { return forwardEvent<&CRuler::onUpdateHint>(o); }
long CRuler::_onUpdateRuler(CObject* o) { return forwardEvent<&CRuler::onUpdateRuler>(o); }

CRuler::CRuler() = default;

CRuler::~CRuler() = default;

// ---- The stepping grammar ----

double CRuler::convertPercentStep(const CString& text)
{
    // Drops the last character without looking at it, so the caller must have matched "*%" first.
    // "25%" gives 0.25.
    return text.substr(0, text.getLength() - 1).getDouble(0.0) / 100.0;
}

// Reads items separated by blanks, each made of two or three fields separated by "/". Any other
// number of fields refuses the whole text and leaves out empty, so no partial list remains. Text
// without items succeeds with an empty list, which callers have to tell apart themselves.
bool CRuler::parseRulerStepping(const CString& text, Stepping& out)
{
    out.clear();
    CStructArray<CString, 32> pieces;
    text.split(pieces, ' ', true, true);
    for (int p = 0; p < pieces.getCount(); ++p) {
        CStructArray<CString, 32> fields;
        pieces[p].split(fields, '/', true, true);
        if (fields.getCount() == 2) {
            // Two fields stand for three with the first one doubled: "10/50" is read as
            // "10/10/50". The copy is taken first because the insertion shifts the element it
            // comes from.
            const CString first = fields[0];
            fields.insert(0) = first;
        }
        if (fields.getCount() != 3) {
            out.clear();
            return false;
        }
        CRulerCalc::CRulerSteppingItem& item = out.add();
        // Each field below fills either percent or step, so the rest of the item must start from
        // its defaults.
        item = CRulerCalc::CRulerSteppingItem();
        for (int k = 0; k < 3; ++k) {
            const CString& field = fields[k];
            // "5%/10" becomes 5%, 5% and 10: the first two positions are marked as percent and
            // hold 0.05, the third holds the plain step 10.
            if (field.doPatternMatch(CString("*%"))) {
                item.isPercent[k] = true;
                item.percent[k] = convertPercentStep(field);
            } else
                item.step[k] = field.getDouble(0.0);
        }
    }
    return true;
}

long CRuler::badSteppingError()
{
    return LUMO_ERROR(0, getFullName(), BadSteppingMessage);
}

// ---- Start-up ----

long CRuler::init()
{
    if (const long error = CView::init())
        return LUMO_ERROR_PASS(error, getFullName());
    // The slots are kept so that handleUIParam can tell which of the two parameters changed.
    scaleParamSlot = registerUIParam(CString(ScaleParamName), false);
    steppingParamSlot = registerUIParam(CString(SteppingParamName), false);
    const CString updateRuler("update-ruler");
    minMax.bindByAttr(this, CString("min-max"), updateRuler, nullptr);
    minMax.listen(CString("min-max-update"), updateRuler);
    readoutMax.bindByAttr(this, CString("readout-max"), updateRuler, nullptr);
    readoutMaxTitle.bindByAttr(this, CString("readout-max-title"), updateRuler, nullptr);
    // Both readout titles send their edit box events to the same two handlers, so one flag covers
    // the pair.
    readoutMaxTitle.listen(CString("editbox-shown"), CString("readout-editbox-shown"));
    readoutMaxTitle.listen(CString("editbox-hidden"), CString("readout-editbox-hidden"));
    readoutMin.bindByAttr(this, CString("readout-min"), updateRuler, nullptr);
    readoutMinTitle.bindByAttr(this, CString("readout-min-title"), updateRuler, nullptr);
    readoutMinTitle.listen(CString("editbox-shown"), CString("readout-editbox-shown"));
    readoutMinTitle.listen(CString("editbox-hidden"), CString("readout-editbox-hidden"));
    ruledView.bindByAttr(this, CString("ruled-view"), updateRuler, nullptr);
    ruledView.listen(CString("view-area-update"), updateRuler);
    // The ruled view may not exist yet when the ruler starts. Its "view-ready" event, awaited by
    // name, then brings the layout up to date.
    if (ruledView.get() == nullptr)
        listenObject(buildObjectName(getStringAttribute(CString("ruled-view"))), CString("view-ready"), updateRuler);

    CStructArray<CString, 32> lengths;
    getStringAttribute(CString("hairline-lengths")).split(lengths, ' ', true, true);
    // The count must be exactly HairlineLevels; otherwise start-up fails here, before the label
    // settings are read.
    if (lengths.getCount() != HairlineLevels)
        return LUMO_ERROR(0, getFullName(), "@lumostr_CRuler_init_InvalidHairlineLengths Invalid 'hairline-lengths' value.");
    hairlineLengths.clear();
    for (int i = 0; i < lengths.getCount(); ++i)
        hairlineLengths.add(roundToIntSaturated(applyScale(lengths[i].getDouble(0.0))));

    // Checked here too: the handler that runs next sees the same text and leaves it.
    labelFormatGiven = getStringAttribute(CString("label-format"));
    calc.setLabelFormat(labelFormatGiven, getFullName());
    // Scaled and rounded the same way as in attrLabelSize, so that giving the same size again
    // compares as equal there.
    calc.labelSize = roundToIntSaturated(applyScale(getDoubleAttribute(CString("label-size"))));
    labelShift = getDoubleAttribute(CString("label-shift"));
    labelFontHeight = getDoubleAttribute(CString("label-font-height"));
    labelTag = getStringAttribute(CString("label-tag"));
    rulerSize = getDoubleAttribute(CString("ruler-size"));
    isShowHairlines = getBoolAttribute(CString("is-show-hairlines"));
    isShowLabels = getBoolAttribute(CString("is-show-labels"));
    calc.isLabelsLinear = getBoolAttribute(CString("is-labels-linear"));
    calc.isWaveform = getBoolAttribute(CString("is-waveform"));
    isExportChannelsToHint = getBoolAttribute(CString("is-export-channels-to-hint"));
    // The attribute is optional, and 0 stands for a count not given.
    calc.lineCount = findAttribute(CString("line-count")) != nullptr ? getIntAttribute(CString("line-count")) : 0;
    isEndsSetByOwner = false;
    isReadoutEditboxShown = false;
    isMouseInside = false;
    isVertical = true;
    calc.minLabelDistance = MinLabelDistanceFactor * calc.labelSize;
    return 0;
}

long CRuler::initChilds()
{
    if (const long error = CView::initChilds())
        return LUMO_ERROR_PASS(error, getFullName());
    calc.titles.bindByAttr(this, CString("titles"), CString(), nullptr);
    // With "is-ignore-titles-update" the titles are still bound, but a change of their values does
    // not ask for a layout.
    if (!getBoolAttribute(CString("is-ignore-titles-update")))
        calc.titles.listen(CString("values-changed"), CString("titles-update"));
    if (isExportChannelsToHint) {
        // onUpdateHint overwrites the "hint" attribute, so the text with its "%s" places is kept
        // here for later updates.
        hintTemplate = getStringAttribute(CString("hint"));
        routingLabels.bindByAttr(this, CString("audio-routing-labels"), CString(), nullptr);
        routingLabels.listen(CString("values-changed"), CString("update-hint"));
        // Called once directly, since the event reports later changes and the hint needs its first
        // text now.
        if (const long error = onUpdateHint())
            return LUMO_ERROR_PASS(error, getFullName());
    }
    // Sent last, so that listeners find the titles bound and the hint filled in.
    if (const long error = sendEvent(CString("ruler-ready"), false))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// ---- Attributes and events ----

void CRuler::requestLayoutUpdate()
{
    // Without a view area the request is dropped, not remembered.
    if (CViewArea* area = getViewArea())
        area->flagForReport();
}

long CRuler::attrLabelFormat(CAttribute& attr)
{
    const CString text = attr.getText();
    // Compared with the text last given: a refused one is stored as the fallback.
    if (text == labelFormatGiven)
        return 0;
    labelFormatGiven = text;
    calc.setLabelFormat(text, getFullName());
    requestLayoutUpdate();
    return 0;
}

long CRuler::attrLabelShift(CAttribute& attr)
{
    const double value = attr.getText().getDouble(0.0);
    if (std::fabs(value - labelShift) <= CRulerCalc::Epsilon)
        return 0;
    labelShift = value;
    requestLayoutUpdate();
    return 0;
}

long CRuler::attrLabelSize(CAttribute& attr)
{
    // Rounding comes before the comparison, so texts that end at the same whole size cause no new
    // layout. Where scaling changes nothing, "12" and "12.3" both give 12.
    const double value = roundToIntSaturated(applyScale(attr.getText().getDouble(0.0)));
    if (std::fabs(value - calc.labelSize) <= CRulerCalc::Epsilon)
        return 0;
    calc.labelSize = value;
    requestLayoutUpdate();
    return 0;
}

long CRuler::attrMinMax(CAttribute&)
{
    // The value is not read here: init binds minMax to this attribute by name, and what remains is
    // to ask for the layout.
    requestLayoutUpdate();
    return 0;
}

long CRuler::attrRulerStepping(CAttribute& attr)
{
    // Parsed straight into the calculator: a refused text leaves the stepping empty and returns
    // the error before a layout is requested.
    if (!parseRulerStepping(attr.getText(), calc.stepping))
        return badSteppingError();
    requestLayoutUpdate();
    return 0;
}

long CRuler::onReadoutEditboxShown()
{
    isReadoutEditboxShown = true;
    requestLayoutUpdate();
    return 0;
}

long CRuler::onReadoutEditboxHidden()
{
    isReadoutEditboxShown = false;
    requestLayoutUpdate();
    return 0;
}

long CRuler::onMouseEnter()
{
    if (const long error = CView::onMouseEnter())
        return LUMO_ERROR_PASS(error, getFullName());
    // Set once the base class has accepted the event; if it fails, the flag keeps its old value
    // and no layout is requested.
    isMouseInside = true;
    requestLayoutUpdate();
    return 0;
}

long CRuler::onMouseExit()
{
    if (const long error = CView::onMouseExit())
        return LUMO_ERROR_PASS(error, getFullName());
    isMouseInside = false;
    requestLayoutUpdate();
    return 0;
}

long CRuler::onTitlesUpdate()
{
    requestLayoutUpdate();
    return 0;
}

long CRuler::onUpdateRuler()
{
    requestLayoutUpdate();
    return 0;
}

long CRuler::onUpdateHint()
{
    CValueList* list = routingLabels.get();
    // Without a list the hint stays as it was.
    if (list == nullptr)
        return 0;
    const CValueList::Strings& names = list->getValues(false);
    CString joined;
    for (int i = 0; i < names.getCount(); ++i) {
        if (i > 0)
            joined += ", ";
        joined += names[i];
    }
    // Tests the number of names, not the joined text, so a list holding one empty name does not
    // become "N/A".
    if (names.getCount() == 0)
        joined = "N/A";
    // Each update starts from the kept template. With "Inputs: %s" and the names "L" and "R" the
    // hint becomes "Inputs: L, R".
    CString hint = hintTemplate;
    // The search goes on after the inserted text, so names holding "%s" are left alone.
    for (int at = hint.find("%s"); at >= 0; at = hint.find("%s", at + joined.getLength())) {
        hint.replace(at, 2, joined);
    }
    if (const long error = setAttribute(CString("hint"), hint, true))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CRuler::handleUIParam(const CUIParamChangeData& change)
{
    // The scale is not read here; a change of it just makes the layout out of date.
    if (change.slot == scaleParamSlot) {
        requestLayoutUpdate();
        return 0;
    }
    if (change.slot != steppingParamSlot)
        return 0;
    // Parsed into a local list first, so that an unusable parameter text does not replace the
    // current stepping by itself.
    Stepping fresh;
    CString text;
    if (change.param != nullptr)
        change.param->getStringValue(0, text, 0, -1, 0);
    // The parameter wins when it yields at least one item; otherwise the "ruler-stepping"
    // attribute is parsed instead. "10/50" gives one item and is used, while a lone "10" has too
    // few fields and falls back. A null parameter leaves the text empty and takes the fallback as
    // well. The count is tested because text without items also parses successfully.
    if (parseRulerStepping(text, fresh) && fresh.getCount() > 0)
        calc.stepping = fresh;
    else if (!parseRulerStepping(getStringAttribute(CString("ruler-stepping")), calc.stepping))
        return badSteppingError();
    requestLayoutUpdate();
    return 0;
}

} // namespace lumo
