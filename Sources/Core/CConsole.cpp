#include "CConsole.h"
#include "StaticInitOrder.h"

#include "CString.h"
#include "CSyncKeeper.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

namespace lumo {

CConsole* CConsole::Console = nullptr;
char CConsole::LogFileName[CConsole::MaxFileNameBytes + 1] = {};
bool CConsole::NeedsClearLog = true;
FILE* CConsole::LogFile = nullptr;
// Built with the pools, before any static object that might log.
LUMO_STATIC_ORDER(LUMO_ORDER_LOG) CSyncObject CConsole::StateSync;

CConsole::~CConsole() = default;

void CConsole::writeToLog(const char* line)
{
    // The console is used under the lock that attachConsole takes, so a console being detached
    // on another thread is never called after its detach returns. The lock is recursive: an
    // echo that logs comes back here on the same thread.
    CSyncKeeper keeper(StateSync);
    if (Console != nullptr)
        Console->echo(line);

    FILE* out = stderr;
    if (LogFileName[0] != 0) {
        if (LogFile == nullptr || NeedsClearLog) {
            if (LogFile != nullptr)
                std::fclose(LogFile);
            LogFile = std::fopen(LogFileName, NeedsClearLog ? "wb" : "ab");
            NeedsClearLog = false;
        }
        // A log file that cannot be opened does not silence the log.
        if (LogFile != nullptr)
            out = LogFile;
    }
    std::fputs(line, out);
    std::fputc('\n', out);
    std::fflush(out);
}

void CConsole::log(const CString& fullName, const char* format, ...)
{
    char text[MaxLineBytes + 1];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (fullName.isEmpty()) {
        writeToLog(text);
        return;
    }
    // text, " // " and the name, cut to the line limit.
    const CString name = fullName.convertToASCII();
    char line[MaxLineBytes + 1];
    size_t used = 0;
    for (const char* part : {static_cast<const char*>(text), " // ", name.getASCIIPtr()}) {
        const size_t n = std::min(std::strlen(part), sizeof line - 1 - used);
        std::memcpy(line + used, part, n);
        used += n;
    }
    line[used] = 0;
    writeToLog(line);
}

void CConsole::logText(const CString& fullName, const char* text)
{
    log(fullName, "%s", text);
}

CConsole* CConsole::attachConsole(CConsole* console)
{
    CSyncKeeper keeper(StateSync);
    CConsole* previous = Console;
    Console = console;
    return previous;
}

bool CConsole::setLogFileName(const char* path)
{
    CSyncKeeper keeper(StateSync);
    if (LogFile != nullptr) {
        std::fclose(LogFile);
        LogFile = nullptr;
    }
    NeedsClearLog = true;
    if (path == nullptr || std::strlen(path) > static_cast<size_t>(MaxFileNameBytes)) {
        LogFileName[0] = 0;
        return path == nullptr;
    }
    std::memcpy(LogFileName, path, std::strlen(path) + 1);
    return true;
}

} // namespace lumo
