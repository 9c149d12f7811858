#pragma once
// The window closer ("ui:window-closer"), the window manager's child "window-closer": runs the
// agreement of the windows inside a closing window before it closes. Declared so that the manager
// can hold its reference; closing completes it.
#include "CObject.h"

namespace lumo {

class CWindowCloser : public CObject {
public:
    static constexpr const char* Tag = "ui:window-closer";
};

} // namespace lumo
