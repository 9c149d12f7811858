/*
 * Maps a key press to an answer, and that answer to a list of button paths. Both functions keep no
 * state, and the lists are static, so a returned pointer stays valid and belongs to no caller.
 */
#include "ModalWindowKeys.h"

#include "CTextEditor.h"

namespace lumo::modalkeys {

namespace {

// The buttons of the product's message, error and confirmation windows.
const char* const DefaultButtons[] = {".content.buttons.confirm", ".content.buttons.close", ".title-frame.close-button",
                                      nullptr};
const char* const CancelButtons[] = {".content.buttons.cancel", ".content.buttons.close", ".title-frame.close-button",
                                     nullptr};
// Just the null end: a caller walking the list for None stops at once and needs no null test.
const char* const NoButtons[] = {nullptr};

} // namespace

EAnswer answerOf(int keycode, bool typed, bool ctrl, bool alt)
{
    if (typed || ctrl || alt)
        return EAnswer::None;
    if (keycode == CTextEditor::KeyReturn)
        return EAnswer::Default;
    if (keycode == CTextEditor::KeyEscape)
        return EAnswer::Cancel;
    return EAnswer::None;
}

const char* const* buttonsFor(EAnswer answer)
{
    switch (answer) {
    case EAnswer::Default: return DefaultButtons;
    case EAnswer::Cancel: return CancelButtons;
    case EAnswer::None: break;
    }
    return NoButtons;
}

} // namespace lumo::modalkeys
