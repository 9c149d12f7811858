/*
 * Builds the message for a refused file: the path is cut to its last part, a window's name is
 * shortened if too long, and one helper then quotes it.
 */
#include "RefusedFileText.h"

#include "ShownName.h"

namespace lumo {

namespace {

CString toldAs(const CString& name, const CString& why)
{
    return "File \"" + shownname::inMessage(name) + "\": " + why;
}

} // namespace

CString fileNameOf(const CString& path)
{
    // A path that ends in "/" gives an empty name.
    int start = path.getLength();
    while (start > 0 && path[start - 1] != '/')
        --start;
    return path.substr(start);
}

CString refusedFileText(const CString& path, const CString& why)
{
    return toldAs(fileNameOf(path), why);
}

CString refusedFileWindowText(const CString& path, const CString& why)
{
    const CString name = fileNameOf(path);
    if (name.getLength() <= MostNamedInWindow)
        return toldAs(name, why);
    // Codes are whole characters, so neither cut parts one.
    constexpr int Ending = 20;
    // 64 - 20 - 3 = 41, so a 70-character name shows 41 characters, the dots and the last 20.
    constexpr int Starting = MostNamedInWindow - Ending - 3;
    return toldAs(name.substr(0, Starting) + "..." + name.substr(name.getLength() - Ending), why);
}

} // namespace lumo
