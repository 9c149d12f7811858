#pragma once
// The clipboard's text, shared by the text editor, the equalizer surface and the error window.
// Used from the user-interface thread.
#include "CString.h"

namespace lumo {

class ClipboardStore;

class CClipboard {
public:
    CClipboard() = delete;

    // The clipboard this process talks to; null until the first call (or when there is none).
    static ClipboardStore* theClipboard;

    static void init();
    // The text of the first text flavour the clipboard offers (UTF-16, UTF-8 or plain 8-bit
    // text); empty when there is none.
    static void getText(CString& text);
    // Replaces the clipboard's content by the text as UTF-8, up to its first zero character.
    static void setText(const CString& text);
};

} // namespace lumo
