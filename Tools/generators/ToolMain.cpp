/*
 * Joins the generators' std::string world to the framework's strings and error chains, and turns
 * failures into a message and an exit status.
 */
#include "ToolMain.h"

#include "FileIO.h"

#include "CString.h"
#include "ErrorCodes.h"

#include <ostream>

namespace lumo::generators {

CString textOf(const std::string& utf8)
{
    CString text;
    text.assignUTF8(reinterpret_cast<const unsigned char*>(utf8.c_str()));
    return text;
}

int reportError(const char* program, long error, std::ostream& err)
{
    CBuffer<unsigned char, 48, CLumoMemAllocator> utf8;
    getErrorChainText(error).convertToUTF8(utf8);
    err << program << ": " << reinterpret_cast<const char*>(utf8.getPtr());
    return 1;
}

std::string folderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    // "out/a.wav" gives "out", "/a.wav" gives "/" and "a.wav" gives ".".
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

int replaceOutput(const char* program, const std::string& path, const std::string& bytes, std::ostream& err)
{
    std::string message;
    // replaceFile() returns true on success, the reverse of the 0 returned here.
    if (xmlc::replaceFile(path, bytes, message))
        return 0;
    err << program << ": " << message << "\n";
    return 1;
}

} // namespace lumo::generators
