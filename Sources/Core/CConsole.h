#pragma once
// The process-wide log. A line goes to the attached console object, if any, and then to the log
// file when one is named, else to standard error. The first line written to a newly named log
// file truncates it; later lines are appended.
#include "CCheckedObject.h"
#include "CSyncObject.h"

#include <cstdio>

namespace lumo {

class CString;

class CConsole : public CCheckedObject {
public:
    // A log line is cut to this many bytes before and after the object's full name is added.
    static constexpr int MaxLineBytes = 1023;
    static constexpr int MaxFileNameBytes = 1023;

    CConsole() = default;
    virtual ~CConsole();
    CConsole(const CConsole&) = delete;
    CConsole& operator=(const CConsole&) = delete;

    // Receives every log line, from any thread, under the log's lock: an echo must not wait
    // for a thread that may be logging.
    virtual void echo(const char* line) = 0;

    // Writes one line (without its line feed).
    static void writeToLog(const char* line);

    // A log line: the formatted text, then " // " and the full name when a name is given.
    // Data (names, paths, texts from outside) goes through "%s", never into the format.
    static void log(const CString& fullName, const char* format, ...) __attribute__((format(printf, 2, 3)));
    static void logText(const CString& fullName, const char* text);

    // Names the log file (empty or null: standard error again). Its next line truncates it.
    // A path longer than MaxFileNameBytes is refused (false) and leaves the log on standard
    // error rather than on a shortened name.
    static bool setLogFileName(const char* path);

    // Attaches a console (null detaches) and returns the one attached before. Once it returns,
    // no thread is still inside the previous console's echo, so that console may be deleted.
    static CConsole* attachConsole(CConsole* console);

    // The attached console, or null. Set it through attachConsole while other threads may log.
    static CConsole* Console;
    // The log file's path; empty while the log goes to standard error.
    static char LogFileName[MaxFileNameBytes + 1];
    // True until a line has been written to the named log file.
    static bool NeedsClearLog;
    // Guards the console, the log file and its name.
    static CSyncObject StateSync;

private:
    static FILE* LogFile;
};

// Kept for callers of the console interface; there is no terminal window to open.
inline long openConsole()
{
    return 0;
}
inline void closeConsole() {}

} // namespace lumo
