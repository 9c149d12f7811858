#include "RefusedFileText.h"

#include "ShownName.h"

namespace lumo {

CString fileNameOf(const CString& path)
{
    int start = path.getLength();
    while (start > 0 && path[start - 1] != '/')
        --start;
    return path.substr(start);
}

CString refusedFileText(const CString& path, const CString& why)
{
    return "File \"" + shownname::inMessage(fileNameOf(path)) + "\": " + why;
}

} // namespace lumo
