#pragma once
// The four switches of the editor's look ("ui:style", one per editor as "ui.style"): flat
// panels, shadows, spotlight and textures, each a live link to a global shared attribute, so the
// look is common to every editor of the process. Views do not read the switches: they link their
// own attributes to the derived attributes updateStyle writes on this object ("is-hidden",
// "draw-opacity", "spread", "color" ...), after which every open window is redrawn whole.
//
// "ui-flat-meters" and "button-image-set" are plain attributes of this object that views link
// to; they run no style code.
//
// UI thread only.
#include "CObject.h"
#include "CTarget.h"

namespace lumo {

class CWindowSharedData;

class CStyle : public CObject {
public:
    static constexpr const char* Tag = "ui:style";

    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);
    static long _attrUIFlatPanels(CObject* object, CAttribute& attr);
    static long _attrUIShadows(CObject* object, CAttribute& attr);
    static long _attrUISpotlight(CObject* object, CAttribute& attr);
    static long _attrUITextures(CObject* object, CAttribute& attr);

    ~CStyle() override;

    // Binds the window manager ("ui.window-shared-data"); a failed lookup is logged when used.
    long init() override;

    // Each ignores the value it is given: updateStyle reads all four switches back.
    virtual long attrUIFlatPanels(CAttribute& attr);
    virtual long attrUIShadows(CAttribute& attr);
    virtual long attrUISpotlight(CAttribute& attr);
    virtual long attrUITextures(CAttribute& attr);

    // Sets the eight derived attributes in order, followers told at once, then asks every window
    // of the window manager to redraw whole. The first failing write ends the run with its error,
    // before the redraw.
    virtual long updateStyle();

private:
    // redrawAll on the parent view of every registered window renderer that still resolves.
    void redrawWindows();

    CTarget<CWindowSharedData*> windowManager;
};

} // namespace lumo
