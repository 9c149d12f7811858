// The shared banks' store file, or any file of one compressed block, read back as the editors
// left it.
#pragma once

#include "TestAppDataFolders.h"

#include "CAudioPresetBank.h"
#include "CBuffer.h"
#include "CInputStream.h"
#include "CMemoryReader.h"

#include <filesystem>
#include <string>
#include <vector>

namespace dravelhost::test {

// Reads the store's banks; "" when it reads, else what went wrong ("<no store>" when the file
// holds no list block, "<damaged store>" when the list does not read); a block longer than
// maxLength is none.
inline std::string readStoredBanks(const std::filesystem::path& file, lumo::CAudioPresetBank::CBankList& banks,
                                   int maxLength = lumo::CInputStream::MaxBlockLength)
{
    using namespace lumo;
    const std::string bytes = apptest::fileBytes(file);
    CMemoryReader reader(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    CBuffer<unsigned char, 48> block;
    if (reader.readCompressedData(block, CAudioPresetBank::ListTag, maxLength) != 0)
        return "<no store>";
    CMemoryReader list(block.getPtr(), block.getCapacity());
    if (CAudioPresetBank::importList(list, banks) != 0)
        return "<damaged store>";
    return "";
}

// The form the file's one block of the tag holds (a store's: its list); "<unreadable>" when it
// does not read.
inline std::string storedForm(const std::filesystem::path& file, int tag = lumo::CAudioPresetBank::ListTag,
                              int maxLength = lumo::CInputStream::MaxBlockLength)
{
    using namespace lumo;
    const std::string bytes = apptest::fileBytes(file);
    CMemoryReader reader(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    CBuffer<unsigned char, 48> block;
    if (reader.readCompressedData(block, tag, maxLength) != 0)
        return "<unreadable>";
    return std::string(reinterpret_cast<const char*>(block.getPtr()), static_cast<size_t>(block.getCapacity()));
}

// Each bank as "name:" and its presets' names (past their registry's "ID:"), " " before each.
inline std::vector<std::string> bankAndPresetNames(const lumo::CAudioPresetBank::CBankList& banks)
{
    std::vector<std::string> names;
    for (int k = 0; k < banks.getCount(); ++k) {
        std::string line = std::string(banks[k].name.convertToASCII().getASCIIPtr()) + ":";
        for (int p = 0; p < banks[k].getItemCount(); ++p) {
            const std::string full = banks[k][p].name.convertToASCII().getASCIIPtr();
            line += " " + full.substr(full.find(':') + 1);
        }
        names.push_back(line);
    }
    return names;
}

} // namespace dravelhost::test
