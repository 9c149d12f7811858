#pragma once
// A refused file told by its name: of the many files a user may pick, the message says which one
// it was, as the name stands on the disk (every character shown, a control character as a space,
// no "[" read as mark-up), before why it was refused.
#include "CString.h"

namespace lumo {

// The last part of a path, or the path when it has no "/".
CString fileNameOf(const CString& path);
// why, told of the file at path: "File "NAME": why".
CString refusedFileText(const CString& path, const CString& why);

} // namespace lumo
