// The entry points of BenchProbe.h, compiled into the probed product bundle.
#include "BenchProbe.h"

#include "CAppDataLocal.h"
#include "CSectorMap.h"
#include "CView.h"
#include "CWindowRenderer.h"
#include "EditorTreeAccess.h"

namespace {

using namespace lumo;

CView* benchMainWindow(HostEffectGUI* editor)
{
    CObject* root = bundleprobe::editorRoot(editor);
    return root != nullptr ? dynamic_cast<CView*>(root->findObject(CString("ui.main-window"))) : nullptr;
}

CWindowRenderer* benchRenderer(CView* window)
{
    return window != nullptr ? dynamic_cast<CWindowRenderer*>(window->findObject(CString("ui.main-window.window-renderer")))
                             : nullptr;
}

void benchFillState(CView* window, CWindowRenderer* renderer, DravelBenchWindowState* state)
{
    if (state == nullptr)
        return;
    const CRectangle& clip = window->getClipRect();
    state->found = 1;
    state->width = static_cast<int>(clip.width);
    state->height = static_cast<int>(clip.height);
    state->threads = renderer->getIntAttribute(CString("num-threads"));
    state->frameNumber = renderer->getFrameNumber();
    CSectorMap* map = renderer->getSectorMap();
    state->sectors = map != nullptr ? map->getRenderedList().getCount() : 0;
}

} // namespace

extern "C" __attribute__((visibility("default"))) bool DravelBenchStoreScale(const char* scale)
{
    if (scale == nullptr)
        return false;
    AppDataLocal.setString(CString("ui-scale"), CString(scale), nullptr);
    return true;
}

extern "C" __attribute__((visibility("default"))) bool DravelBenchThreads(lumo::HostEffectGUI* editor, int threads)
{
    CWindowRenderer* renderer = benchRenderer(benchMainWindow(editor));
    return renderer != nullptr && renderer->setAttribute(CString("num-threads"), threads, true) == 0;
}

extern "C" __attribute__((visibility("default"))) bool DravelBenchFullRedraw(lumo::HostEffectGUI* editor,
                                                                           DravelBenchWindowState* state)
{
    CView* window = benchMainWindow(editor);
    CWindowRenderer* renderer = benchRenderer(window);
    if (renderer == nullptr)
        return false;
    window->redrawAll();
    window->redrawAllChilds();
    if (const long error = renderer->render()) {
        echoErrorChain(error);
        return false;
    }
    benchFillState(window, renderer, state);
    return true;
}

extern "C" __attribute__((visibility("default"))) bool DravelBenchWindow(lumo::HostEffectGUI* editor,
                                                                       DravelBenchWindowState* state)
{
    CView* window = benchMainWindow(editor);
    CWindowRenderer* renderer = benchRenderer(window);
    if (renderer == nullptr || state == nullptr)
        return false;
    benchFillState(window, renderer, state);
    return true;
}
