#pragma once
// Whole-file reading and replacing for the command-line tools.
#include <string>
#include <string_view>

namespace lumo::xmlc {

bool readWholeFile(const std::string& path, std::string& data, std::string& error);

// Writes a temporary file beside the target and renames it over the target, so a failed
// run never leaves a partial file behind (a build would take it for up to date).
bool replaceFile(const std::string& path, std::string_view data, std::string& error);

} // namespace lumo::xmlc
