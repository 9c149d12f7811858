#pragma once
// One snapshot of a text editor's history (CTextEditor::CUndoItem): every paragraph's text and
// where the cursor stood.
#include "CCursor.h"
#include "CStructArray.h"
#include "CUndoText.h"

namespace lumo {

struct CUndoItem {
    CCursor cursor;
    int lineIndex = -1;          // of the cursor's line among all lines; -1 without a line
    CStructArray<CUndoText> texts; // as given to the wrapper (a disabled paragraph with its prefix)
};

} // namespace lumo
