#pragma once
// A text as the log writes it: the UTF-8 of what it says. A name shown in a message or a caption
// carries an invisible mark after each "[" (ShownName.h), which is left out, and a character
// beyond one byte is written whole, never cut to its low byte.
#include "CString.h"
#include "CUTF8Text.h"

namespace lumo {

class LoggedText {
public:
    explicit LoggedText(const CString& text);
    LoggedText(const LoggedText&) = delete;
    LoggedText& operator=(const LoggedText&) = delete;

    // Nul-terminated; lives as long as this object.
    const char* get() const { return utf8.get(); }

private:
    CUTF8Text utf8;
};

} // namespace lumo
