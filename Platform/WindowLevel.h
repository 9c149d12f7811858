#pragma once
// Window levels, lowest first: a window is always in front of every window of a lower level,
// whatever the order in which they were brought forward.

namespace lumo {

enum class WindowLevel : int {
    Normal = 0,
    ModalPanel = 1,
    PopUpMenu = 2,
};

} // namespace lumo
