/*
 * Gathers log lines in a bounded list that callers read under one lock, while the object's own
 * thread merely waits.
 */
#include "CConsoleWindow.h"

#include "CSyncKeeper.h"

namespace lumo {

CConsoleWindow::CConsoleWindow(int options) : CThread(CString("console")), options(options) {}

CConsoleWindow::~CConsoleWindow()
{
    // The thread must end here, while the lock it uses still exists.
    finishThread();
}

void CConsoleWindow::echo(const char* line)
{
    CSyncKeeper keeper(sync);
    lines.add(CString(line));
    if (lines.getCount() > MaxLines)
        lines.erase(0);
}

long CConsoleWindow::execute()
{
    {
        CSyncKeeper keeper(sync);
    }
    while (waitForUpdate()) {
    }
    return 0;
}

int CConsoleWindow::getLineCount()
{
    CSyncKeeper keeper(sync);
    return lines.getCount();
}

CString CConsoleWindow::getLine(int i)
{
    CSyncKeeper keeper(sync);
    return lines[i];
}

} // namespace lumo
