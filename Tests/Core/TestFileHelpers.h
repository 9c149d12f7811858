#pragma once
// Helpers of the file, system, resource and data-set tests: a temporary folder removed with
// everything in it, whole-file reads and writes, and the lines of an error chain.
#include "ErrorCodes.h"
#include "CString.h"
#include "TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace lumo::testfiles {

class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "lumo-files-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            path_ = pattern;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    bool ok() const { return !path_.empty(); }
    // The folder, without a final "/".
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Restores the working folder on destruction.
class WorkingFolderKeeper {
public:
    WorkingFolderKeeper() : saved_(std::filesystem::current_path()) {}
    ~WorkingFolderKeeper()
    {
        std::error_code ignored;
        std::filesystem::current_path(saved_, ignored);
    }

private:
    std::filesystem::path saved_;
};

inline void writeWholeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string readWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline CString str(const std::string& text)
{
    CString s;
    s.assign(text.data(), static_cast<int>(text.size()));
    return s;
}

inline std::string std8(const CString& s)
{
    return testsupport::str(s);
}

using testsupport::errorLines;

// The first line of the chain (released), or "" for 0.
inline std::string firstErrorLine(long error)
{
    const std::vector<std::string> lines = errorLines(error);
    return lines.empty() ? std::string() : lines.front();
}

} // namespace lumo::testfiles
