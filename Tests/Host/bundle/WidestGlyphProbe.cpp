// The entry point of WidestGlyphProbe.h, compiled into the probed product bundle.
#include "WidestGlyphProbe.h"

#include "EditorTreeAccess.h"

#include "CFontObject.h"
#include "CImage.h"
#include "CView.h"
#include "CViewArea.h"

#include <cmath>

extern "C" __attribute__((visibility("default"))) bool DravelProductWidestGlyph(lumo::HostEffectGUI* editor,
                                                                              const char* path, double uiScale,
                                                                              int* codePoint, double* advance)
{
    using namespace lumo;
    auto* view = dynamic_cast<CView*>(bundleprobe::editorObject(editor, path));
    if (view == nullptr || codePoint == nullptr || advance == nullptr)
        return false;
    auto* fonts = dynamic_cast<CFontObject*>(view->findObject(view->getStringAttribute(CString("font-name"))));
    const CFont* font = fonts != nullptr ? fonts->getFont(CFontObject::Regular) : nullptr;
    const CViewArea* area = view->getViewArea();
    // A positive uiScale wins; otherwise the view's area supplies the scale, and without an area
    // the 0 makes the call fail below.
    const double scale = uiScale > 0 ? uiScale : area != nullptr ? area->getUIScale() : 0;
    if (font == nullptr || !(scale > 0))
        return false;
    int best = -1;
    double bestAdvance = -1, bestReach = -1e300;
    // Starting at 33 leaves out the control characters and the space.
    for (int code = 33; code < font->getImageCount(); ++code) {
        const CImage* glyph = font->getGlyph(code);
        const CImageLayer* layer = glyph != nullptr ? glyph->getFirstLayer() : nullptr;
        // The layer's scale is a divisor below, so a glyph without a positive one is passed over.
        if (layer == nullptr || !(layer->primary.scale > 0))
            continue;
        const CImageLayerData& data = layer->primary;
        // The advance is stored at the layer's own scale: 21 at layer scale 2 and UI scale 1.5
        // gives 15.75, rounded to 16.
        const double pen = std::round(data.advance * scale / data.scale);
        const double reach = (data.offsetX + data.width) / data.scale;
        // Rounding makes equal advances common, so reach decides between them; if that is equal
        // too, the lower code point stays.
        if (pen > bestAdvance || (pen == bestAdvance && reach > bestReach)) {
            best = code;
            bestAdvance = pen;
            bestReach = reach;
        }
    }
    // Both outputs are written only after a glyph was found, so a failed call leaves the caller's
    // values untouched.
    if (best < 0)
        return false;
    *codePoint = best;
    *advance = bestAdvance;
    return true;
}
