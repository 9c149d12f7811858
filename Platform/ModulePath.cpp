#include "ModulePath.h"

#include <climits>
#include <dlfcn.h>
#include <unistd.h>

namespace lumo {

bool ModulePath::objectPathOf(const void* address, std::string& path)
{
    Dl_info info;
    if (address == nullptr || dladdr(address, &info) == 0 || info.dli_fname == nullptr || info.dli_fname[0] == '\0')
        return false;
    std::string name = info.dli_fname;
    if (name[0] != '/') {
        // A program started through a relative path is named as it was started. Symbolic links
        // are kept as they are: the bundle folder is where the object was loaded from.
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof cwd) == nullptr)
            return false;
        std::string base = cwd;
        if (base.empty() || base.back() != '/')
            base += '/';
        if (name.compare(0, 2, "./") == 0)
            name.erase(0, 2);
        name = base + name;
    }
    path = name;
    return true;
}

bool ModulePath::objectFolderOf(const void* address, std::string& folder)
{
    std::string path;
    if (!objectPathOf(address, path))
        return false;
    folder = folderOf(path);
    return true;
}

std::string ModulePath::folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace lumo
