/*
 * Renders an error chain's lines in three forms: to the log, to standard output, or joined in one
 * string. Each walks the lines from first to last and leaves the chain unchanged.
 */
#include "CErrorCodeInfo.h"

#include "CConsole.h"

#include <cstdio>

namespace lumo {

void CErrorCodeInfo::echoLines() const
{
    for (int i = 0; i < lines.getCount(); ++i) {
        const CString& line = lines[i];
        // Narrow lines go out directly; wide ones need a converted copy first.
        if (line.isWideChar())
            CConsole::logText(CString::EmptyString, line.convertToASCII().getASCIIPtr());
        else
            CConsole::logText(CString::EmptyString, line.getASCIIPtr());
    }
}

void CErrorCodeInfo::printLines() const
{
    std::puts("");
    CBuffer<unsigned char, 48, CLumoMemAllocator> bytes;
    for (int i = 0; i < lines.getCount(); ++i) {
        lines[i].convertToUTF8(bytes);
        std::puts(reinterpret_cast<const char*>(bytes.getPtr()));
    }
    std::fflush(stdout);
}

CString CErrorCodeInfo::getLines() const
{
    CString text;
    for (int i = 0; i < lines.getCount(); ++i) {
        text.append(lines[i]);
        text += '\n';
    }
    return text;
}

} // namespace lumo
