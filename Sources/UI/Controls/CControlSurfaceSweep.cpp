/*
 * Puts temporary bands into the equalizer for the length of a sweep and takes them out again. A
 * surface must be set first, since start and stop do nothing without one. The start notes what the
 * value parameters held, inserts band after band and retitles the unit labels, while tempPoints,
 * formerCounts, unitsRetitled and savedEditLayer record how far it got. Both the stop and a failed
 * start go through restore, which undoes exactly what those records say.
 */
#include "CControlSurfaceSweep.h"

#include "CControlSurfaceBase.h"
#include "CObjectLookup.h"
#include "ErrorCodes.h"
#include "CUIParam.h"
#include "CValueList.h"
#include "NumericHelpers.h"

LUMO_SOURCE_FILE("Sources/UI/Controls/CControlSurfaceSweep")

namespace lumo {

namespace {

CString sweepOwnerName(const CControlSurfaceBase* surface)
{
    return surface != nullptr ? surface->getFullName() : CString();
}

} // namespace

long CControlSurfaceSweep::setControlSurface(CControlSurfaceBase* owner)
{
    surface = owner;
    if (surface == nullptr)
        return 0;
    // A missing attribute gives 0, not the member's default of -1. The value -1 has to be written
    // out; it leaves the group list unbound here and makes isRemovable accept a band of whatever
    // type.
    tempFilterMode = surface->findAttribute(CString("temp-point-filter-mode")) != nullptr
                         ? surface->getIntAttribute(CString("temp-point-filter-mode"))
                         : 0;
    if (tempFilterMode != -1) {
        audioGroupsList.bindByAttr(surface, CString("temp-point-audio-groups"), CString(), nullptr);
        audioGroupsList.setRequired(true);
    }
    const CString& layerName = surface->getStringAttribute(CString("temp-point-layer-name"));
    // The first layer of that name wins; without a match tempLayer keeps its former value.
    for (int i = 0; i < surface->getLayerCount(); ++i)
        if (surface->getLayer(i)->name == layerName) {
            tempLayer = i;
            break;
        }
    return 0;
}

void CControlSurfaceSweep::updateAudioGroups()
{
    // Without a list the method returns before it reaches the edit layer's group, so the groups
    // stay empty and a start inserts no band.
    audioGroups.clear();
    CValueList* list = audioGroupsList.get();
    if (list == nullptr || surface == nullptr)
        return;
    const CValueList::Strings& values = list->getValues(false);
    for (int i = 0; i < values.getCount(); ++i) {
        const CString& value = values[i];
        // The last ";" counts, and a value without one is skipped. "x;3" gives number 3 and so
        // group 2; text that does not parse gives group -1.
        const int separator = value.rfindChar(';');
        if (separator < 0)
            continue;
        bool ok = false;
        const int number = value.substr(separator + 1).getInt(0, &ok);
        const int group = ok ? number - 1 : -1;
        // tempPoints holds one band per group, so a group named twice must not be swept twice.
        if (audioGroups.find(group) < 0)
            audioGroups.add(group);
    }
    const CControlSurfaceStructs::CCSLayerStruct* edit = surface->getLayer(surface->getEditLayer());
    if (edit != nullptr && edit->paramCount != nullptr && audioGroups.find(edit->paramCount->getGroup()) < 0)
        audioGroups.add(edit->paramCount->getGroup());
}

void CControlSurfaceSweep::valueParams(const CControlSurfaceStructs::CCSLayerStruct& layer,
                                       CUIParam* (&out)[CFormerElementCounts::ParamCount])
{
    // The position in this array is the position in CFormerElementCounts::counts. insertFor and
    // trimToFormerCounts both come through here so that they agree; a parameter added here needs
    // ParamCount and the initialiser of counts to grow with it.
    CUIParam* params[] = {layer.paramXY, layer.paramX,          layer.paramY,
                          layer.paramBW, layer.paramDyn,        layer.paramFilterMode,
                          layer.paramPrevFilterMode};
    for (int i = 0; i < CFormerElementCounts::ParamCount; ++i)
        out[i] = params[i];
}

long CControlSurfaceSweep::insertFor(int group, double x, double y, bool& inserted)
{
    inserted = false;
    const int layer = surface->getEditLayer();
    const CControlSurfaceStructs::CCSLayerStruct* record = surface->getLayer(layer);
    if (record != nullptr) {
        CUIParam* params[CFormerElementCounts::ParamCount];
        valueParams(*record, params);
        CFormerElementCounts& former = formerCounts[group];
        // Taken before the insert, because afterwards the new band's values would count as former
        // ones. A parameter the layer lacks gets -1, which the trim skips.
        for (int i = 0; i < CFormerElementCounts::ParamCount; ++i)
            former.counts[i] = params[i] != nullptr ? params[i]->getElementCount(group) : -1;
    }
    CUIParam* count = record != nullptr ? record->paramCount : nullptr;
    const int before = count != nullptr ? roundToIntSaturated(count->getRealValue(0, group)) : -1;
    if (long error = surface->insertPointAt(layer, x, y, true, group)) {
        // The band may be written before the insert fails: it is the sweep's to remove then.
        if (count != nullptr && roundToIntSaturated(count->getRealValue(0, group)) == before + 1)
            tempPoints[group] = CCSPointIndex(layer, before);
        return LUMO_ERROR_PASS(error, sweepOwnerName(surface));
    }
    // An insert can succeed without leaving a point; then nothing is recorded and inserted stays
    // false.
    if (surface->getLastInsertedPoint().isDefined()) {
        tempPoints[group] = surface->getLastInsertedPoint();
        inserted = true;
    }
    return 0;
}

bool CControlSurfaceSweep::isRemovable(const CCSPointIndex& point, int group) const
{
    // Band index 4 passes only while the count is 5: with more bands behind it, or with the band
    // already gone, it stays untouched.
    const CControlSurfaceStructs::CCSLayerStruct* layer = surface->getLayer(point.layer);
    if (layer == nullptr || layer->paramCount == nullptr)
        return false;
    // The last band, still of the sweep's type: a band that stayed (its type changed while the
    // sweep ran) keeps its values.
    if (roundToIntSaturated(layer->paramCount->getRealValue(0, group)) != point.point + 1)
        return false;
    return tempFilterMode == -1 || layer->paramFilterMode == nullptr ||
           roundToIntSaturated(layer->paramFilterMode->getRealValue(point.point, group)) == tempFilterMode;
}

long CControlSurfaceSweep::trimToFormerCounts(const CCSPointIndex& point, int group)
{
    const auto* node = formerCounts.findNode(group);
    const CControlSurfaceStructs::CCSLayerStruct* layer = surface->getLayer(point.layer);
    if (node == nullptr || layer == nullptr)
        return 0;
    CUIParam* params[CFormerElementCounts::ParamCount];
    valueParams(*layer, params);
    for (int i = 0; i < CFormerElementCounts::ParamCount; ++i) {
        // The parameters' own element counts follow the engine a frame late: the cut is sent
        // whatever they say now, and it changes nothing where nothing grew.
        const int keep = node->value.counts[i];
        if (params[i] == nullptr || keep < point.point)
            continue;
        if (long error = params[i]->setAutomationValues(keep, 0, nullptr, true, group))
            return LUMO_ERROR_PASS(error, sweepOwnerName(surface));
    }
    return 0;
}

long CControlSurfaceSweep::findUnitLabels(CObject*& labelX, CObject*& labelY) const
{
    cptr<CObject*> x;
    cptr<CObject*> y;
    if (long error = surface->findObjectByAttr(x, CString("label-units-x"), true))
        return LUMO_ERROR_PASS(error, sweepOwnerName(surface));
    if (long error = surface->findObjectByAttr(y, CString("label-units-y"), true))
        return LUMO_ERROR_PASS(error, sweepOwnerName(surface));
    // Written after both labels were found, so a failure leaves the caller's pointers as they
    // were.
    labelX = x.get();
    labelY = y.get();
    return 0;
}

long CControlSurfaceSweep::startSweepingMode(double x, double y)
{
    if (surface == nullptr)
        return 0;
    if (surface->getIsSimpleXYParamMode()) {
        // Saved before the switch, for restore to put back. What follows, the groups included,
        // then works on the temporary layer.
        savedEditLayer = surface->getEditLayer();
        surface->setEditLayer(tempLayer);
    }
    // Cleared before the first step that can fail, so that abandon undoes this start and nothing
    // from an earlier one.
    tempPoints.clear();
    formerCounts.clear();
    tempPoint = CCSPointIndex();
    unitsRetitled = false;
    updateAudioGroups();

    // A start that fails halfway leaves no temporary band behind and the labels as they were:
    // the release that would have cleaned up never comes for a sweep that did not start.
    const auto abandon = [this](long error) {
        // A failure of the cleanup itself is just echoed; the caller gets the error that stopped
        // the start.
        if (long again = restore())
            echoErrorChain(again);
        return LUMO_ERROR_PASS(error, sweepOwnerName(surface));
    };
    const int own = surface->getAudioGroup(surface->getEditLayer());
    for (int i = 0; i < audioGroups.getCount(); ++i) {
        if (audioGroups[i] == own)
            continue;
        bool inserted = false;
        if (long error = insertFor(audioGroups[i], x, y, inserted))
            return abandon(error);
    }
    if (audioGroups.find(own) >= 0) {
        bool inserted = false;
        if (long error = insertFor(own, x, y, inserted))
            return abandon(error);
        if (inserted) {
            // The own group's band is the one whose bandwidth restore keeps and whose pending
            // changes it drops.
            tempPoint = tempPoints[own];
            if (CControlSurfaceSelection* selection = surface->getSelection()) {
                selection->clearSelectedPoints(true);
                selection->selectPoint(tempPoint, true);
            }
        }
    }
    CObject* labelX = nullptr;
    CObject* labelY = nullptr;
    if (long error = findUnitLabels(labelX, labelY))
        return abandon(error);
    // Both titles are saved and the flag is set before the first label changes, so a failure at
    // either label still brings both titles back.
    savedUnitsXTitle = labelX->getStringAttribute(CString("title"));
    savedUnitsYTitle = labelY->getStringAttribute(CString("title"));
    unitsRetitled = true;
    if (long error = labelX->setAttribute(CString("title"), CString("Hz"), true))
        return abandon(error);
    if (long error = labelY->setAttribute(CString("title"), CString("dB"), true))
        return abandon(error);
    return 0;
}

long CControlSurfaceSweep::stopSweepingMode()
{
    if (surface == nullptr)
        return 0;
    if (long error = restore())
        return LUMO_ERROR_PASS(error, sweepOwnerName(surface));
    return 0;
}

long CControlSurfaceSweep::restore()
{
    // An entry leaves the map after its band was dealt with. If a delete or a cut fails, the entry
    // stays, isRunning remains true and a further stop takes up from there.
    while (tempPoints.getCount() > 0) {
        auto it = tempPoints.begin();
        const int group = it.key();
        const CCSPointIndex point = it.value();
        if (surface->isLayer(point.layer)) {
            const CControlSurfaceStructs::CCSLayerStruct* layer = surface->getLayer(point.layer);
            // Read while the band still exists; getTempBandwidth then hands out the width the user
            // left.
            if (point == tempPoint && layer->paramBW != nullptr)
                tempBandwidth = layer->paramBW->getRealValue(point.point, layer->paramBW->getGroup());
            // The delete removes the band only while it is still the sweep's type; the parameters
            // answer with their new values only after the hold, so that is asked before.
            const bool removed = isRemovable(point, group);
            if (long error = surface->deletePoint(point, true, group))
                return LUMO_ERROR_PASS(error, sweepOwnerName(surface));
            if (removed) {
                // What the drag marked of the band would write it back at the next send.
                if (point == tempPoint)
                    surface->forgetPendingPoint(point);
                if (long error = trimToFormerCounts(point, group))
                    return LUMO_ERROR_PASS(error, sweepOwnerName(surface));
            }
        }
        tempPoints.erase(it);
    }
    // Not earlier: trimToFormerCounts reads these counts for each band in the loop above.
    formerCounts.clear();
    tempPoint = CCSPointIndex();
    // Without the flag the saved titles may stem from an earlier sweep and must not be written. It
    // is cleared after both labels succeeded, so a failed attempt can be repeated.
    if (unitsRetitled) {
        CObject* labelX = nullptr;
        CObject* labelY = nullptr;
        if (long error = findUnitLabels(labelX, labelY))
            return LUMO_ERROR_PASS(error, sweepOwnerName(surface));
        if (long error = labelX->setAttribute(CString("title"), savedUnitsXTitle, true))
            return LUMO_ERROR_PASS(error, sweepOwnerName(surface));
        if (long error = labelY->setAttribute(CString("title"), savedUnitsYTitle, true))
            return LUMO_ERROR_PASS(error, sweepOwnerName(surface));
        unitsRetitled = false;
    }
    if (surface->getIsSimpleXYParamMode() && savedEditLayer >= 0) {
        surface->setEditLayer(savedEditLayer);
        // Back to -1, so that a second restore does not move the edit layer again.
        savedEditLayer = -1;
    }
    return 0;
}

} // namespace lumo
