#pragma once
// Error handles. A fallible operation returns a long: 0 for success, else the handle of an error
// chain (CErrorCodeInfo). A handle has exactly one owner: returning it or passing it to
// createErrorCode hands it on; isError and the chain sinks below release it.
//
// Position lines name our own source file without its extension and our own line:
//
//     LUMO_SOURCE_FILE("Sources/Core/CThread")
//     ...
//     return LUMO_ERROR(0, getFullName(), "@lumostr_CThread_runThread_AlreadyRunning Thread is already running.");
//     ...
//     if (long err = start())
//         return LUMO_ERROR_PASS(err, getFullName());
#include "CString.h"

namespace lumo {

// Adds to previous (a new chain when 0) the message line, when there is a message, and then the
// position line: file, "( ", line, " )" or " ) // " and the object's full name. A message that
// starts with '@' loses its identifier (up to and including its first blank); %1 to %5 take the
// arguments, %6 to %9 vanish and "%%" becomes '%'. A new chain always starts with a message line
// (empty when there is no message). Returns the chain's handle.
long createErrorCode(long previous, const CString& file, int line, const CString& objectFullName,
                     const CString& message = CString::EmptyString, const CString& a1 = CString::EmptyString,
                     const CString& a2 = CString::EmptyString, const CString& a3 = CString::EmptyString,
                     const CString& a4 = CString::EmptyString, const CString& a5 = CString::EmptyString);

// False for 0; otherwise releases the chain and returns true.
bool isError(long handle);
// As isError, and sets text to the first line (or, with allLines, every line), each followed by
// a line feed; text is emptied first.
bool isError(long handle, CString& text, bool allLines);

// The top-level sinks of a chain nobody else handles; each releases the chain, after which the
// caller's handle must be dropped.
// Writes the chain to the log and returns its lines, each followed by a line feed (for a
// message window); "<no details>" for 0.
CString echoErrorChain(long handle);
// Prints the chain to standard output when its first line is not empty.
void printErrorChain(long handle);
// The lines each followed by a line feed; empty for 0.
CString getErrorChainText(long handle);

// The full name for code that is not inside an object: the empty string, so that its lines
// carry no " // " part. Inside an object, the object's own getFullName() is found instead.
inline const CString& getFullName()
{
    return CString::EmptyString;
}

} // namespace lumo

// Names this source file in position lines: its path from the checkout without the extension.
// In a unity build several sources share one translation unit, and the build defines
// LUMO_UNITY_ID anew for each of them: each name then lives in a namespace of its own source.
#ifdef LUMO_UNITY_ID
#define LUMO_SOURCE_FILE(path)                                                                                         \
    namespace {                                                                                                        \
    namespace LUMO_UNITY_ID {                                                                                          \
    [[maybe_unused]] constexpr const char LumoSourceFile[] = path;                                                     \
    }                                                                                                                  \
    }
#define LUMO_SOURCE_FILE_NAME LUMO_UNITY_ID::LumoSourceFile
#else
#define LUMO_SOURCE_FILE(path)                                                                                         \
    namespace {                                                                                                        \
    [[maybe_unused]] constexpr const char LumoSourceFile[] = path;                                                     \
    }
#define LUMO_SOURCE_FILE_NAME LumoSourceFile
#endif
// A new chain, or a message added to a chain, at this line: LUMO_ERROR(previous, fullName, message, args...).
#define LUMO_ERROR(previous, fullName, ...) ::lumo::createErrorCode((previous), LUMO_SOURCE_FILE_NAME, __LINE__, (fullName), __VA_ARGS__)
// Passes a chain on with this level's position only.
#define LUMO_ERROR_PASS(previous, fullName) ::lumo::createErrorCode((previous), LUMO_SOURCE_FILE_NAME, __LINE__, (fullName))
