// The entry points of SurfaceProbe.h, compiled into the probed product bundle.
#include "CAudioInterfaceClient.h"
#include "CControlSurface.h"
#include "CControlSurfaceSelection.h"
#include "CUIParam.h"
#include "EditorTreeAccess.h"
#include "SurfaceProbe.h"

#include <cstring>

namespace {

using namespace lumo;

CControlSurface* findSurface(CObject* object)
{
    if (object == nullptr)
        return nullptr;
    if (auto* surface = dynamic_cast<CControlSurface*>(object))
        return surface;
    for (int i = 0; i < object->getChilds().getCount(); ++i)
        if (CControlSurface* found = findSurface(object->getChilds()[i].get()))
            return found;
    return nullptr;
}

double surfaceRealValue(CUIParam* param, int element)
{
    return param != nullptr ? param->getRealValue(element, -1)[0] : -1.0;
}

} // namespace

extern "C" __attribute__((visibility("default"))) bool DravelSurfaceBand(lumo::HostEffectGUI* editor, int band,
                                                                       DravelSurfaceBandState* state)
{
    if (editor == nullptr || state == nullptr)
        return false;
    *state = DravelSurfaceBandState{};
    CObject* root = bundleprobe::editorRoot(editor);
    CControlSurface* surface = findSurface(root);
    const CControlSurfaceStructs::CCSLayerStruct* layer = surface != nullptr ? surface->getLayer(0) : nullptr;
    if (layer == nullptr)
        return true;
    const CRectangle& rect = surface->getLayoutRect();
    state->surfaceX = rect.x;
    state->surfaceY = rect.y;
    const CRectangle& area = surface->getActualArea();
    state->areaX = area.x;
    state->areaY = area.y;
    state->areaWidth = area.width;
    state->areaHeight = area.height;
    state->drawnCount = surface->getDrawPoints().getCount();
    state->pointCount = layer->pointCount;
    for (int i = 0; i < surface->getDrawPoints().getCount(); ++i) {
        const auto& drawn = surface->getDrawPoints()[i];
        if (drawn.index.layer == 0 && drawn.index.point == band) {
            state->found = 1;
            state->markerX = drawn.x;
            state->markerY = drawn.y;
        }
    }
    state->mode = surfaceRealValue(layer->paramFilterMode, band);
    state->prevMode = surfaceRealValue(layer->paramPrevFilterMode, band);
    state->freq = surfaceRealValue(layer->paramX, band);
    state->gain = surfaceRealValue(layer->paramY, band);
    state->held = layer->paramX != nullptr && layer->paramX->areUpdatesHeld() ? 1 : 0;
    state->selected = surface->getSelection() != nullptr &&
                              surface->getSelection()->isPointSelected(CControlSurfaceStructs::CCSPointIndex(0, band))
                          ? 1
                          : 0;
    state->isButtonDown = surface->getIsButtonDown() ? 1 : 0;
    if (auto* client = dynamic_cast<CAudioInterfaceClient*>(root->findObject(CString("ui.interface-client")))) {
        const auto& history = client->getUndoHistory();
        state->undoEntries = history.getCount();
        if (history.getCount() > 0)
            bundleprobe::copyText(state->lastUndo, sizeof state->lastUndo, history[history.getCount() - 1]);
    }
    return true;
}

extern "C" __attribute__((visibility("default"))) bool DravelSurfaceWrite(lumo::HostEffectGUI* editor, const char* what,
                                                                        int band, double value)
{
    if (editor == nullptr || what == nullptr)
        return false;
    CControlSurface* surface = findSurface(bundleprobe::editorRoot(editor));
    const CControlSurfaceStructs::CCSLayerStruct* layer = surface != nullptr ? surface->getLayer(0) : nullptr;
    if (layer == nullptr)
        return false;
    CUIParam* param = std::strcmp(what, "mode") == 0   ? layer->paramFilterMode
                      : std::strcmp(what, "freq") == 0 ? layer->paramX
                      : std::strcmp(what, "gain") == 0 ? layer->paramY
                                                       : nullptr;
    return param != nullptr && param->setRealValue(band, CSubDouble(value), -1) == 0;
}
