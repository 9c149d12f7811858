#pragma once
// The product information list ("ui:plugin-infolist"): pages through entries given as the
// children of its child ".plugins" (each with "text", "title" and "url", read once at set-up, in
// child order) and publishes the current one as "current-text", "current-title" and
// "current-url", which other views show and a URL opener opens. Set-up shows the first entry;
// "sel-next" and "sel-prev" step with wrap-around. Without entries set-up reports an error and the
// steps change nothing.
//
// UI thread.
#include "CStructArray.h"
#include "CView.h"

namespace lumo {

class CPluginInfoList : public CView {
public:
    static constexpr const char* Tag = "ui:plugin-infolist";

    struct CPluginInfoStruct {
        CString text;
        CString title;
        CString url;
    };

    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);
    static long _onSelNext(CObject* object);
    static long _onSelPrev(CObject* object);

    long initChilds() override;
    virtual long onSelNext();
    virtual long onSelPrev();

    // Moves the current index by step, wrapping at both ends, and publishes that entry's text,
    // title and URL in this order; the first error stops it. Nothing happens without entries.
    long selectNextPlugin(int step);

    int getCurrentIndex() const { return currentIndex; }
    int getEntryCount() const { return entries.getCount(); }

private:
    int currentIndex = 0;
    CStructArray<CPluginInfoStruct> entries;
};

} // namespace lumo
