#pragma once
// The text view ("ui:text-view"): a view that shows, edits and lists text. Input dispatch tells
// text views apart by type: a right press on one keeps the keyboard focus where it is, and the
// auto-click of a resting pointer goes to the text view under it.
//
// Only the view itself stands here so far; its text, layout, drawing, focus and editing come in
// place, in this class.
#include "CView.h"

namespace lumo {

class CTextView : public CView {
public:
    static constexpr const char* Tag = "ui:text-view";

    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);

    CTextView();
    ~CTextView() override;
};

} // namespace lumo
