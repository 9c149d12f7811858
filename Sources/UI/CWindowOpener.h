#pragma once
// The window opener ("ui:window-opener"), the window manager's child "window-opener": opens a
// popup once the window it replaces has gone. Declared so that the manager can hold its reference;
// delayed opening completes it.
#include "CObject.h"

namespace lumo {

class CWindowOpener : public CObject {
public:
    static constexpr const char* Tag = "ui:window-opener";
};

} // namespace lumo
