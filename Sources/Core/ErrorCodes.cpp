/*
 * Builds error chains line by line and releases them at the end. createErrorCode appends to the
 * chain behind the handle it gets, or to a new one, and returns that chain's handle. The other
 * functions turn a handle back into its chain, take what they need from its lines and delete it,
 * so a handle is good for one such call. A handle of 0 has no chain and is answered before any
 * lookup.
 */
#include "ErrorCodes.h"

#include "CErrorCodeInfo.h"

namespace lumo {

long createErrorCode(long previous, const CString& file, int line, const CString& objectFullName,
                     const CString& message, const CString& a1, const CString& a2, const CString& a3,
                     const CString& a4, const CString& a5)
{
    CErrorCodeInfo* chain = previous != 0 ? CErrorCodeInfo::fromHandle(previous) : new CErrorCodeInfo;

    if (!message.isEmpty()) {
        CString text;
        // "@id Disk full" becomes "Disk full"; a message such as "@id" with no blank is kept
        // whole.
        const int blank = message[0] == '@' ? message.findChar(' ', 0) : -1;
        if (blank >= 0)
            text = message.substr(blank + 1, -1);
        else
            text = message;
        const CString* args[] = {&a1, &a2, &a3, &a4, &a5};
        chain->lines.add(text.substArgs(args, 5));
    } else if (chain->lines.getCount() == 0) {
        chain->lines.add(CString::EmptyString);
    }

    CString position = file;
    position += "( ";
    position += CString::itos<int>(line, 0, 10);
    if (objectFullName.isEmpty()) {
        position += " )";
    } else {
        position += " ) // ";
        position += objectFullName;
    }
    chain->lines.add(position);
    return chain->getHandle();
}

bool isError(long handle)
{
    if (handle == 0)
        return false;
    delete CErrorCodeInfo::fromHandle(handle);
    return true;
}

bool isError(long handle, CString& text, bool allLines)
{
    text.clear();
    if (handle == 0)
        return false;
    CErrorCodeInfo* chain = CErrorCodeInfo::fromHandle(handle);
    if (allLines) {
        text = chain->getLines();
    } else if (chain->lines.getCount() > 0) {
        text = chain->lines[0];
        text += '\n';
    }
    delete chain;
    return true;
}

CString echoErrorChain(long handle)
{
    if (handle == 0)
        return CString("<no details>");
    CErrorCodeInfo* chain = CErrorCodeInfo::fromHandle(handle);
    chain->echoLines();
    CString text = chain->getLines();
    delete chain;
    return text;
}

void printErrorChain(long handle)
{
    if (handle == 0)
        return;
    CErrorCodeInfo* chain = CErrorCodeInfo::fromHandle(handle);
    // A chain begun without a message has an empty first line; it prints nothing but is still
    // deleted below.
    if (chain->lines.getCount() > 0 && !chain->lines[0].isEmpty())
        chain->printLines();
    delete chain;
}

CString getErrorChainText(long handle)
{
    if (handle == 0)
        return CString::EmptyString;
    CErrorCodeInfo* chain = CErrorCodeInfo::fromHandle(handle);
    CString text = chain->getLines();
    delete chain;
    return text;
}

} // namespace lumo
