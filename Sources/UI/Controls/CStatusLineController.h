#pragma once
// The status line ("ui:status-line-controller"): the frame that carries the editor's hint line.
// Each time the pointer enters it, it jumps to the other edge of its parent: a "placement" of
// exactly "bottom" becomes "top", anything else (also "Bottom" or none) becomes "bottom", so the
// line never covers what the user points at. It registers the view's handlers only.
//
// UI thread.
#include "CFrame.h"

namespace lumo {

class CStatusLineController : public CFrame {
public:
    static constexpr const char* Tag = "ui:status-line-controller";

    static CObject* create();

    long onMouseEnter() override;
};

} // namespace lumo
