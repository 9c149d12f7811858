#pragma once
// The keys a message, error or confirmation window answers while it holds its editor's keyboard.
// Return (the keypad's Enter too) presses its default button: a question's confirming one, a
// message's only one. Escape presses the button that closes it and does nothing else: a
// question's Cancel, a message's Close. Every other key, Space included, is taken and does
// nothing: a user typing a name when a refusal opens would otherwise close it mid-word and send
// the rest of the name to the host. A key held with Ctrl, Alt or Command is no answer either.
namespace lumo::modalkeys {

enum class EAnswer { None, Default, Cancel };

// keycode is the framework's (CTextEditor's key codes for the virtual keys); typed says whether
// the key typed a character (U+7F06 typed is a letter, not Return).
EAnswer answerOf(int keycode, bool typed, bool ctrl, bool alt);

// The buttons that answer, as paths below the window's root view, most particular first and
// ending in null: the first one there, shown and enabled is pressed. The title bar's close box
// stands last, so that a window of other buttons still closes.
const char* const* buttonsFor(EAnswer answer);

} // namespace lumo::modalkeys
