#pragma once
// Where tests put pictures for people: <build>/snapshots/<suite>/. No test reads them back to
// decide anything; they are there to be looked at.
#include <filesystem>
#include <string>

namespace lumo::testsupport {

// The full path of `fileName` in the suite's snapshot folder, which is created when missing.
inline std::string snapshotPath(const std::string& suite, const std::string& fileName)
{
    const std::filesystem::path folder = std::filesystem::path(LUMO_SNAPSHOT_DIR) / suite;
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return (folder / fileName).string();
}

} // namespace lumo::testsupport
