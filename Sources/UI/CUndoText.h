#pragma once
// One paragraph's text in a text editor's undo snapshot (CTextEditor::CUndoText): the first
// `length` characters of a shared text. The snapshots taken while typing at the end share one
// text that only grows after what they hold, so a snapshot copies nothing already typed.
#include "CPtrKeeperRef.h"
#include "CString.h"

#include <cstdint>

namespace lumo {

class CUndoText {
public:
    struct CShared {
        int32_t refCount = 0;
        CString text;
    };

    CUndoText() = default;
    // A copy of its own.
    explicit CUndoText(const CString& text) : shared(new CShared{0, text}), length(text.getLength()) {}
    // The first length characters of text, which may only grow after them.
    CUndoText(CShared* text, int length) : shared(text), length(length) {}

    CString get() const
    {
        if (shared.get() == nullptr)
            return CString();
        return length == shared->text.getLength() ? shared->text : shared->text.substr(0, length);
    }
    int getLength() const { return length; }
    bool equals(const CString& text) const { return text.getLength() == length && get() == text; }

private:
    CPtrKeeperRef<CShared*> shared;
    int length = 0;
};

} // namespace lumo
