/*
 * Gives the default answers to a layout area's reports: a log line in UTF-8 when debugging is on,
 * otherwise nothing. Both calls return 0, so neither stops a drain.
 */
#include "CViewAreaUpdateHandler.h"

#include "CConsole.h"

namespace lumo {

CViewAreaUpdateHandler::~CViewAreaUpdateHandler() = default;

long CViewAreaUpdateHandler::handleViewAreaUpdate(const CRectangle& total, const CRectangle& clip)
{
    // Tested first, so no string is built while the flag is off.
    if (!debugViewArea)
        return 0;
    CString line("handleViewAreaUpdate \"");
    line += viewAreaName;
    line += "\" Total=";
    line += CString(total);
    line += " Clip=";
    line += clip != total ? CString(clip) : CString("no");
    CBuffer<unsigned char, 48, CLumoMemAllocator> utf8;
    line.convertToUTF8(utf8);
    CConsole::writeToLog(reinterpret_cast<const char*>(utf8.getPtr()));
    return 0;
}

long CViewAreaUpdateHandler::updateCompactSize()
{
    return 0;
}

} // namespace lumo
