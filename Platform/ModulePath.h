#pragma once
// The file of the loaded object (shared library or program) that holds a given address, and
// its folder. A plug-in passes the address of one of its own functions to find itself.
#include <string>

namespace lumo {

class ModulePath {
public:
    // Absolute path of the object file mapped at the address. False, leaving `path` alone,
    // when the address lies in no loaded object.
    static bool objectPathOf(const void* address, std::string& path);

    // The folder of the object file mapped at the address, ending in "/".
    static bool objectFolderOf(const void* address, std::string& folder);

    // The folder part of a path, up to and including its last "/"; empty when it has none.
    static std::string folderOf(const std::string& path);
};

} // namespace lumo
