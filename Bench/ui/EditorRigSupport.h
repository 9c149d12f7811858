#pragma once
// What the editor rigs over ParamBridgeRig share: the creators of the window manager, the
// settings, manual value lists, views and the dynamic palette, and the editor's palette at its
// defaults under the rig's "ui" object.
#include "CDynamicPalette.h"
#include "CGlobalSettings.h"
#include "CValueList.h"
#include "CView.h"
#include "CWindowSharedData.h"
#include "ParamBridgeRig.h"

namespace lumo::benchrig {

// Once per process; the handler tables live as long as the creators do.
inline void registerEditorCreators()
{
    static bool registered = false;
    static CObjectHandlers tables[5];
    if (registered)
        return;
    registered = true;
    CObject::registerHandlers(tables[0]);
    CGlobalSettings::registerHandlers(tables[1]);
    CValueList::registerHandlers(tables[2]);
    CView::registerHandlers(tables[3]);
    CDynamicPalette::registerHandlers(tables[4]);
    CObject::Creators[CString(CWindowSharedData::Tag)] = {&CWindowSharedData::create, &tables[0]};
    CObject::Creators[CString(CGlobalSettings::Tag)] = {&CGlobalSettings::create, &tables[1]};
    CObject::Creators[CString("ui:value-list-manual")] = {&CValueList::create, &tables[2]};
    CObject::Creators[CString(CView::Tag)] = {&CView::create, &tables[3]};
    CObject::Creators[CString("ui:dynamic-palette")] = {&CDynamicPalette::create, &tables[4]};
}

// The root views' colours come from it: an empty colour list, so every slot is at its default.
inline void addDefaultPalette(CObject* ui)
{
    CObject* palette = nullptr;
    ui->addChild(palette, CString("ui:dynamic-palette"), CString("palette"), false);
    palette->setAttribute(CString("color-list"), CString(".color-list"), false);
    palette->init();
    palette->initAttrs();
    child(palette, "ui:value-list-manual", "color-list", {});
    palette->initChilds();
}

} // namespace lumo::benchrig
