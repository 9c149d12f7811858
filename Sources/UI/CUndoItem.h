#pragma once
// One snapshot of a text editor's history (CTextEditor::CUndoItem): every paragraph's text, where
// the cursor stood, and how much of the first paragraph's ends no edit had reached.
#include "CCursor.h"
#include "CStructArray.h"
#include "CUndoText.h"

namespace lumo {

struct CUndoItem {
    CCursor cursor;
    int lineIndex = -1;          // of the cursor's line among all lines; -1 without a line
    int untouchedHead = 0;
    int untouchedTail = 0;
    CStructArray<CUndoText> texts; // as given to the wrapper (a disabled paragraph with its prefix)
};

} // namespace lumo
