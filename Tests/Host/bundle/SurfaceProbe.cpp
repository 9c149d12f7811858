// The entry points of SurfaceProbe.h, compiled into the probed product bundle.
#include "CAudioInterfaceClient.h"
#include "CAudioParam.h"
#include "CAudioParamChangeData.h"
#include "CAudioParamCollector.h"
#include "CAudioParamInfo.h"
#include "CAudioWrapperAAX.h"
#include "CControlSurface.h"
#include "CControlSurfaceSelection.h"
#include "CGraph.h"
#include "CInputStream.h"
#include "CRuler.h"
#include "CUIParam.h"
#include "CView.h"
#include "EditorTreeAccess.h"
#include "SurfaceProbe.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using namespace lumo;

// Searches depth first and returns the first surface in child order. The surface entry points
// below go through this search, so with several surfaces in a tree they still talk about the same
// one. A null object is allowed, which lets callers pass on a missing root.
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
    // Reads with group -1, where DravelSurfaceGroup names a group. A layer may lack a param, and
    // -1.0 is then reported in its place.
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
    // A tree without a surface, or a surface without a layer 0, is not an error: the call returns
    // true with the state at its defaults.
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
    // The two counts differ in scope: the first is the length of the whole draw list, whose
    // entries can name other layers, the second belongs to layer 0.
    state->drawnCount = surface->getDrawPoints().getCount();
    state->pointCount = layer->pointCount;
    // A marker's place in the draw list is not its band number, so the list is searched for layer
    // 0 and the band. If the band has no marker, found stays 0, and the values below are read all
    // the same.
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
    // The hold is read from the param of the x axis alone and reported for the surface as a whole.
    state->held = layer->paramX != nullptr && layer->paramX->areUpdatesHeld() ? 1 : 0;
    state->selected = surface->getSelection() != nullptr &&
                              surface->getSelection()->isPointSelected(CControlSurfaceStructs::CCSPointIndex(0, band))
                          ? 1
                          : 0;
    state->isButtonDown = surface->getIsButtonDown() ? 1 : 0;
    state->hairlineViews = surface->getHairlineViewCount();
    state->rulerTargets = surface->getRulers().getCount();
    // The root is not null at this point, since the surface was found beneath it.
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
    // A word that matches none of the names gives null and ends in false, like a layer that lacks
    // the param. For "count" the band is still used as the element, so the caller passes 0.
    CUIParam* param = std::strcmp(what, "mode") == 0   ? layer->paramFilterMode
                      : std::strcmp(what, "freq") == 0 ? layer->paramX
                      : std::strcmp(what, "gain") == 0 ? layer->paramY
                      // ---- the band count (index 0), for the surface drag benchmarks ----
                      : std::strcmp(what, "count") == 0 ? layer->paramCount
                                                        : nullptr;
    return param != nullptr && param->setRealValue(band, CSubDouble(value), -1) == 0;
}

// ---- Gestures: bandwidth, band count per channel group, the sweep, a view's rectangle ----
extern "C" __attribute__((visibility("default"))) bool DravelSurfaceGroup(lumo::HostEffectGUI* editor, int band, int group,
                                                                        DravelSurfaceGroupState* state)
{
    if (editor == nullptr || state == nullptr)
        return false;
    *state = DravelSurfaceGroupState{};
    CControlSurface* surface = findSurface(bundleprobe::editorRoot(editor));
    const CControlSurfaceStructs::CCSLayerStruct* layer = surface != nullptr ? surface->getLayer(0) : nullptr;
    // The band count is needed to bound the loop below, so a layer without that param is treated
    // like a missing surface: true, with found left 0.
    if (layer == nullptr || layer->paramCount == nullptr)
        return true;
    state->found = 1;
    // Values come back as doubles, so the count is rounded rather than cut: 4.9999 has to mean 5
    // bands, where a plain cast would give 4.
    state->count = static_cast<int>(std::lround(layer->paramCount->getRealValue(0, group)[0]));
    state->typeTen = 0;
    // Only bands inside this group's own count are looked at. With a count of 3 and modes 10, 3,
    // 10 the result is 2, whatever the bands beyond hold.
    for (int i = 0; i < state->count && layer->paramFilterMode != nullptr; ++i)
        if (std::lround(layer->paramFilterMode->getRealValue(i, group)[0]) == 10)
            ++state->typeTen;
    // The counterpart of surfaceRealValue for one group: it reads the requested band in the
    // requested group and gives -1.0 for a param the layer lacks.
    auto value = [&](CUIParam* param) { return param != nullptr ? param->getRealValue(band, group)[0] : -1.0; };
    state->bw = value(layer->paramBW);
    state->mode = value(layer->paramFilterMode);
    state->prevMode = value(layer->paramPrevFilterMode);
    state->freq = value(layer->paramX);
    // A hovered point of another layer is reported as -1, because its number would otherwise be
    // taken for a band of layer 0.
    state->hovered = surface->getHoveredPoint().layer == 0 ? surface->getHoveredPoint().point : -1;
    state->sweeping = surface->getSweep().isRunning() ? 1 : 0;
    state->sweepGroups = surface->getSweep().getAudioGroups().getCount();
    return true;
}

extern "C" __attribute__((visibility("default"))) int DravelSurfaceSweepGroups(lumo::HostEffectGUI* editor, int* groups,
                                                                             int size)
{
    CControlSurface* surface = editor != nullptr ? findSurface(bundleprobe::editorRoot(editor)) : nullptr;
    if (surface == nullptr)
        return -1;
    const auto& found = surface->getSweep().getAudioGroups();
    // Writes at most size entries but returns the full number: with 5 groups and a size of 3,
    // three are written and 5 comes back, which tells the caller that the list was cut. Null
    // groups can be passed just to ask for the number.
    for (int i = 0; i < found.getCount() && i < size && groups != nullptr; ++i)
        groups[i] = found[i];
    return found.getCount();
}

extern "C" __attribute__((visibility("default"))) bool DravelSurfaceViewRect(lumo::HostEffectGUI* editor, const char* path,
                                                                           double* rect)
{
    // The root is fetched only when both arguments are there, so the null checks further down
    // cover every way this can fail.
    CObject* root = editor != nullptr && path != nullptr ? bundleprobe::editorRoot(editor) : nullptr;
    auto* view = root != nullptr ? dynamic_cast<CView*>(root->findObject(CString(path))) : nullptr;
    if (view == nullptr || rect == nullptr)
        return false;
    // The caller's array must have room for four doubles, in the order x, y, width, height. It is
    // left alone when the function returns false.
    const CRectangle& r = view->getLayoutRect();
    rect[0] = r.x;
    rect[1] = r.y;
    rect[2] = r.width;
    rect[3] = r.height;
    return true;
}
// ---- end of gestures ----

// ---- Sending without the mouse; hovering (the equalizer display benchmarks) ----
namespace {

// Listens to one band parameter beside its bridge and keeps the runs the engine echoes.
class SurfaceRunRecorder : public lumo::CParamInterfaceParamListener {
public:
    long onParamInfoChange(lumo::CInputStream& stream) override
    {
        // The stream starts with a flag, and a non-zero flag means the param's info follows. The
        // info is loaded only to take it from the stream; the keeper drops it when the function
        // ends. A read or load error goes back to the sender.
        int flag = 0;
        if (const long error = stream.readInt32(flag))
            return error;
        lumo::CPtrKeeper<lumo::CAudioParamInfo*> info;
        return flag != 0 ? lumo::CAudioParamInfo::createAndLoad(info, stream) : 0;
    }
    void onParamChange(const lumo::CAudioParamChangeData& change) override
    {
        // Runs are dropped while no vector is attached, which is the case during registration and
        // after "unlisten". The cap of 256 keeps a long drag from growing the vector without end,
        // so a test clears it between measurements.
        if (runs != nullptr && runs->size() < 256)
            runs->push_back(DravelSurfaceRun{param, change.group, change.elementOffset, change.elementCount});
    }
    // Position of the param in the list of "listen", 0 for freq, 1 for gain and 2 for bw. It is
    // copied into each run to tell the three apart.
    int param = -1;
    int listenerId = -1;
    // Not owned: it points at the vector of the one recording, or is null while nothing shall be
    // kept.
    std::vector<DravelSurfaceRun>* runs = nullptr;
};

// One recording at a time, for the probed editor's main thread only.
struct SurfaceRunRecording {
    // Not owned, and kept from "listen" to "unlisten". The latter calls through it, so it has to
    // come while the editor's client still exists.
    lumo::CAudioInterfaceClient* client = nullptr;
    SurfaceRunRecorder recorders[3];
    std::vector<DravelSurfaceRun> runs;
    bool on = false;
};

SurfaceRunRecording& surfaceRunRecording()
{
    // Made on first use and never moved, so the recorders' pointers to its vector and the
    // addresses given to the client stay valid between calls.
    static SurfaceRunRecording recording;
    return recording;
}

} // namespace

extern "C" __attribute__((visibility("default"))) bool DravelSurfaceSendStep(lumo::HostEffectGUI* editor, const char* step)
{
    // With a missing editor or step the root stays null, findSurface passes that on, and one check
    // covers it. The recording steps need a surface in the tree too, though they do not use it.
    CObject* root = editor != nullptr && step != nullptr ? bundleprobe::editorRoot(editor) : nullptr;
    CControlSurface* surface = findSurface(root);
    if (surface == nullptr)
        return false;
    SurfaceRunRecording& recording = surfaceRunRecording();
    if (std::strcmp(step, "listen") == 0) {
        auto* client = dynamic_cast<CAudioInterfaceClient*>(root->findObject(CString("ui.interface-client")));
        // A second "listen" is refused while one is on, since it would overwrite the listener ids
        // that "unlisten" needs.
        if (client == nullptr || recording.on)
            return false;
        static const char* const paths[] = {"plugin.modMain.modDravel.eq-params.freq",
                                            "plugin.modMain.modDravel.eq-params.gain",
                                            "plugin.modMain.modDravel.eq-params.bw"};
        recording.client = client;
        recording.on = true;
        for (int i = 0; i < 3; ++i) {
            SurfaceRunRecorder& recorder = recording.recorders[i];
            recorder.param = i;
            // Without a vector, changes that arrive while the params are being registered are
            // thrown away. The vector is attached only after the loop, so the recording starts for
            // all three at the same point.
            recorder.runs = nullptr;
            recorder.listenerId = client->listenParam(CString(paths[i]), &recorder);
            if (recorder.listenerId < 0)
                return false;
        }
        for (SurfaceRunRecorder& recorder : recording.recorders)
            recorder.runs = &recording.runs;
        recording.runs.clear();
        return true;
    }
    // Empties the runs but leaves the listeners in place. The result says whether a recording is
    // on.
    if (std::strcmp(step, "clear") == 0) {
        recording.runs.clear();
        return recording.on;
    }
    // The runs have to be fetched before this step, as DravelSurfaceRuns answers -1 once the
    // recording is off.
    if (std::strcmp(step, "unlisten") == 0) {
        if (!recording.on)
            return false;
        for (SurfaceRunRecorder& recorder : recording.recorders) {
            recording.client->unlistenParam(recorder.listenerId);
            recorder.runs = nullptr;
        }
        recording.on = false;
        return true;
    }
    // This step and "unhold" are separate calls, so a test can put any number of sends between
    // them; each hold needs its own "unhold" afterwards.
    if (std::strcmp(step, "hold") == 0) {
        surface->holdEditableLayers();
        return true;
    }
    if (std::strcmp(step, "unhold") == 0)
        return surface->unholdEditableLayers() == 0;
    // Submits the group undo whose params DravelSurfaceSendState counts, so reading that state
    // just before shows what goes into it.
    if (std::strcmp(step, "submit") == 0) {
        surface->getGroupUndo().submit(CString("Control point position change"));
        return true;
    }
    return false;
}

extern "C" __attribute__((visibility("default"))) bool DravelSurfaceSend(lumo::HostEffectGUI* editor, int band, double x,
                                                                       double y, double bandwidth)
{
    CControlSurface* surface = editor != nullptr ? findSurface(bundleprobe::editorRoot(editor)) : nullptr;
    CControlSurfaceStructs::CCSLayerStruct* layer = surface != nullptr ? surface->getLayer(0) : nullptr;
    // The band is used as an index into the layer's points, so it must lie between 0 and
    // pointCount - 1.
    if (layer == nullptr || band < 0 || band >= layer->pointCount)
        return false;
    // A reference, so the new position and bandwidth land in the surface's own point. They must be
    // stored before updateLayerPoint is told which point changed, and sendLayerUpdates comes last
    // because it sends what was updated.
    CControlSurfaceStructs::CCSPointStruct& point = layer->getPoint(band);
    point.x = x;
    point.y = y;
    point.bandwidth = bandwidth;
    surface->updateLayerPoint(CControlSurfaceStructs::CCSPointIndex(0, band));
    const long error = surface->sendLayerUpdates();
    if (error != 0)
        echoErrorChain(error);
    return error == 0;
}

extern "C" __attribute__((visibility("default"))) bool DravelSurfaceSendState(lumo::HostEffectGUI* editor, int band,
                                                                            DravelSurfaceSendState* state)
{
    CControlSurface* surface = editor != nullptr ? findSurface(bundleprobe::editorRoot(editor)) : nullptr;
    CControlSurfaceStructs::CCSLayerStruct* layer = surface != nullptr ? surface->getLayer(0) : nullptr;
    // Here a missing surface or a band out of range gives false and leaves the state untouched,
    // unlike DravelSurfaceBand, which returns true and clears it.
    if (layer == nullptr || state == nullptr || band < 0 || band >= layer->pointCount)
        return false;
    state->unholdArmed = surface->hasUnholdTimer() ? 1 : 0;
    state->undoParams = surface->getGroupUndo().getParamCount();
    state->bandwidth = layer->getPoint(band).bandwidth;
    return true;
}

extern "C" __attribute__((visibility("default"))) int DravelSurfaceRuns(lumo::HostEffectGUI*, DravelSurfaceRun* runs,
                                                                      int size)
{
    const SurfaceRunRecording& recording = surfaceRunRecording();
    // Keeps "not recording" (-1) apart from "recording, but nothing heard yet" (0).
    if (!recording.on)
        return -1;
    const int count = static_cast<int>(recording.runs.size());
    // The result is the number held, not the number copied, so a result above size means that runs
    // were left out.
    for (int i = 0; i < count && i < size && runs != nullptr; ++i)
        runs[i] = recording.runs[static_cast<size_t>(i)];
    return count;
}

extern "C" __attribute__((visibility("default"))) long DravelSurfaceHoverAt(lumo::HostEffectGUI* editor, double x0,
                                                                           double x1, double y, int times)
{
    CControlSurface* surface = editor != nullptr ? findSurface(bundleprobe::editorRoot(editor)) : nullptr;
    if (surface == nullptr)
        return -1;
    long first = 0;
    // Alternating between the two x values makes each call a move: 4 times gives x0, x1, x0, x1.
    // An error does not stop the loop, which keeps the number of calls the same for a benchmark;
    // only the first error is returned.
    for (int i = 0; i < times; ++i)
        if (const long error = surface->hoverAt(i % 2 == 0 ? x0 : x1, y); error != 0 && first == 0)
            first = error;
    return first;
}
// ---- end of sending without the mouse ----

// ---- Engine side of the bands (helper hF) ----
extern "C" __attribute__((visibility("default"))) bool DravelSurfaceEngineValue(lumo::HostEffectParameters* instance,
                                                                              const char* what, int band, int group,
                                                                              double* value)
{
    // Starts from the effect instance and not the editor, so it reads the engine's own storage and
    // works without going through a bridge. A null instance or one of another wrapper type ends as
    // null here.
    auto* wrapper = dynamic_cast<lumo::CAudioWrapperAAX*>(instance);
    CAudioParamCollector* params = wrapper != nullptr ? wrapper->getParamCollector() : nullptr;
    if (params == nullptr || what == nullptr || value == nullptr)
        return false;
    // The short word completes the full name: "freq" becomes
    // "plugin.modMain.modDravel.eq-params.freq".
    CString name("plugin.modMain.modDravel.eq-params.");
    name += CString(what);
    // The storage read below takes the group first and then the band, the reverse of getRealValue
    // on the editor side. Swapping them would compile without a word, since both are ints.
    CAudioParam* param = params->getParam(name);
    if (param == nullptr)
        return false;
    *value = param->getAudioStorage().getElementValue(group, band, -1.0);
    return true;
}

extern "C" __attribute__((visibility("default"))) int DravelSurfaceEngineCount(lumo::HostEffectParameters* instance,
                                                                             const char* what, int group)
{
    auto* wrapper = dynamic_cast<lumo::CAudioWrapperAAX*>(instance);
    CAudioParamCollector* params = wrapper != nullptr ? wrapper->getParamCollector() : nullptr;
    if (params == nullptr || what == nullptr)
        return -1;
    CString name("plugin.modMain.modDravel.eq-params.");
    name += CString(what);
    CAudioParam* param = params->getParam(name);
    // The number of elements is asked per group, so two groups of one param can answer
    // differently. A missing param gives -1, which no count can be.
    return param != nullptr ? param->getAudioStorage().getElementCount(group) : -1;
}

namespace {

// The same depth-first search as findSurface, for the first graph in child order. The graph is
// looked for from the root, so it need not lie under the surface.
lumo::CGraph* findSurfaceGraph(lumo::CObject* object)
{
    if (object == nullptr)
        return nullptr;
    if (auto* graph = dynamic_cast<lumo::CGraph*>(object))
        return graph;
    for (int i = 0; i < object->getChilds().getCount(); ++i)
        if (lumo::CGraph* found = findSurfaceGraph(object->getChilds()[i].get()))
            return found;
    return nullptr;
}

} // namespace

extern "C" __attribute__((visibility("default"))) bool DravelSurfaceGraphValue(lumo::HostEffectGUI* editor, double x,
                                                                             double* value)
{
    lumo::CGraph* graph = editor != nullptr ? findSurfaceGraph(bundleprobe::editorRoot(editor)) : nullptr;
    if (graph == nullptr || value == nullptr)
        return false;
    // Any double could be a real value of the curve, so whether there is one at x comes back
    // through this flag. The caller's value is written in both cases and means something only when
    // the result is true.
    bool found = false;
    *value = graph->getValueAtPosition(x, -1.0, -1, &found);
    return found;
}
// ---- end of engine side ----

// ---- A ruler's shown labels (the zoom) ----
extern "C" __attribute__((visibility("default"))) int DravelRulerLabels(lumo::HostEffectGUI* editor, const char* path,
                                                                      DravelRulerLabel* labels, int size)
{
    lumo::CObject* root = editor != nullptr && path != nullptr ? bundleprobe::editorRoot(editor) : nullptr;
    auto* ruler = root != nullptr ? dynamic_cast<lumo::CRuler*>(root->findObject(lumo::CString(path))) : nullptr;
    // Null labels are accepted only with a size of 0, where the loop does not run; such a call
    // returns 0 if the ruler exists and -1 if not.
    if (ruler == nullptr || (labels == nullptr && size > 0))
        return -1;
    int count = 0;
    // Labels that are not shown take no slot: if view 1 of 4 is transparent, views 0, 2 and 3 fill
    // slots 0 to 2. The loop ends when the slots are full, so the result never exceeds a positive
    // size and does not reveal that more labels exist.
    for (int i = 0; i < ruler->getLabelViewCount() && count < size; ++i) {
        const lumo::CView* view = ruler->getLabelView(i);
        if (view == nullptr || view->getOpacity() <= 0.0)
            continue;
        DravelRulerLabel& label = labels[count++];
        label = DravelRulerLabel{};
        // The attribute's text is a temporary that lives until this call ends, so it is copied
        // here into the label's own array, cut to fit and ended with a zero.
        std::snprintf(label.title, sizeof label.title, "%s", view->getStringAttribute(lumo::CString("title")).getASCIIPtr());
        const lumo::CRectangle& r = view->getLayoutRect();
        label.rect[0] = r.x;
        label.rect[1] = r.y;
        label.rect[2] = r.width;
        label.rect[3] = r.height;
    }
    return count;
}
// ---- end of a ruler's labels ----
