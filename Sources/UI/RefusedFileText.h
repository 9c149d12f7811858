#pragma once
// A refused file told by its name: of the many files a user may pick, the message says which one
// it was, as the name stands on the disk (every character shown, a control character as a space,
// no "[" read as mark-up), before why it was refused.
#include "CString.h"

namespace lumo {

// The most characters of a file's name a message window shows: a longer name keeps its start and
// its end (where its kind shows) around "...", so that the reason after it stays in the window.
inline constexpr int MostNamedInWindow = 64;

// The last part of a path, or the path when it has no "/".
CString fileNameOf(const CString& path);
// why, told of the file at path: "File "NAME": why", the whole name (for the log).
CString refusedFileText(const CString& path, const CString& why);
// The same for a window: a name past MostNamedInWindow characters cut in its middle.
CString refusedFileWindowText(const CString& path, const CString& why);

} // namespace lumo
