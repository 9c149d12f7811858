#pragma once
// Why a file the user chose could not be read or written, in words a message gives the user ("it
// does not exist", "this account may not write in its folder"). The readers and writers report
// their failures as error chains for the log; what stands at the path, its folder and its disk are
// looked at here once one failed.
#include "CString.h"

namespace lumo {

// Why the file of that name does not open for reading: it does not exist, it is no regular file
// (a folder, a FIFO: never opened), this account may not read it, or the system's error.
CString fileOpenFailureText(const CString& name);
// Why a file could not be written at that name: what stands there, through symbolic links, is no
// regular file; its folder is missing, cannot be written or is on a read-only disk; the disk is
// full; or, when none of these holds, that the system refused the write.
CString fileWriteFailureText(const CString& name);

// Why the file of that name did not open for reading, from the error the system gave (errno;
// ENOENT and ENOTDIR: it does not exist): a folder on its path this account may not search is
// named for the file, too many files open for the program or the system, a disk that failed.
// Nothing is opened again: a failure of a moment would not show then.
CString fileOpenErrorText(const CString& name, int error);
// Why a file could not be written in its folder, from the error the system gave, as a sentence
// that a message follows with ":" and the folder's path: the disk is full, read-only, the folder
// may not be searched or written, too many files are open.
CString folderWriteErrorText(const CString& folder, int error);
// The first folder of the file's path that this account may not search, empty when none.
CString unsearchableFolderOf(const CString& name);

} // namespace lumo
