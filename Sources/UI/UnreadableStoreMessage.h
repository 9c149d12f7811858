#pragma once
// What the user is told of stored files that are there and could not be opened or read: one
// message naming each file and why, whichever reader met it and however many met it. Each file is
// told once (until it reads, or fails for another cause): an opening that meets several such
// files, or the same one through several lists, opens one window, not one per reader.
#include "CString.h"

namespace lumo::unreadablestore {

// The message window's title.
constexpr const char* Title = "Stored files";

// Whether a stored file of the editor's stores is waiting to be told.
bool isWaiting();

// The message for every stored file waiting to be told, which then counts as told; empty when
// none waits.
CString takeMessage();

} // namespace lumo::unreadablestore
