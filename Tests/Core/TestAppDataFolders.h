#pragma once
// Temporary user, local and module folders for application-data tests, with the Preferences
// variables and the module path pointed at them; everything is put back afterwards.
#include "CAppData.h"
#include "CString.h"
#include "CSystem.h"
#include "CWriteSeqBuffer.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace lumo::apptest {

class SavedEnv {
public:
    explicit SavedEnv(const char* name) : name(name)
    {
        if (const char* value = std::getenv(name))
            saved = value;
    }
    ~SavedEnv()
    {
        if (saved)
            setenv(name, saved->c_str(), 1);
        else
            unsetenv(name);
    }

private:
    const char* name;
    std::optional<std::string> saved;
};

// A fresh folder under base holding the "local" Preferences folder ("user" is made on first
// write), with the environment pointing at both; empty when the folder could not be made.
inline std::filesystem::path makePrefsFolders(const char* prefix,
                                              const std::filesystem::path& base = std::filesystem::temp_directory_path())
{
    std::string pattern = (base / (std::string(prefix) + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr)
        return {};
    const std::filesystem::path root = pattern;
    std::filesystem::create_directories(root / "local");
    setenv("LUMO_PREFS_USER", (root / "user").c_str(), 1);
    setenv("LUMO_PREFS_LOCAL", (root / "local").c_str(), 1);
    return root;
}

// A file's bytes, empty when it cannot be read; and a file written whole, its folders made.
inline std::string fileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeFileBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// One compressed block, as a key file or an embedded default holds it.
inline std::string compressedBlock(const std::string& payload, int tag)
{
    CAppData::CByteBuffer blob;
    if (!payload.empty()) {
        blob.allocinit(static_cast<int>(payload.size()));
        std::memcpy(blob.getPtr(), payload.data(), payload.size());
    }
    CWriteSeqBuffer out(256);
    EXPECT_EQ(out.writeCompressedData(blob, tag), 0);
    CAppData::CByteBuffer block;
    out.moveToBuffer(block);
    return std::string(reinterpret_cast<const char*>(block.getPtr()), static_cast<size_t>(block.getCapacity()));
}

// The ways a key's file fails to read as a block: a file of one compressed block (tag, length,
// the length's checksum, a zlib stream) damaged so.
enum class BlockDamage { FlippedByte, Truncated, SizeFieldOff, ZeroLength, BadHeader };

struct BlockDamageCase {
    const char* name;
    BlockDamage damage;
};

inline constexpr BlockDamageCase BlockDamages[] = {
    {"flipped byte in the stream", BlockDamage::FlippedByte},
    {"truncated", BlockDamage::Truncated},
    {"size field off by one", BlockDamage::SizeFieldOff},
    {"zero length", BlockDamage::ZeroLength},
    {"bad header", BlockDamage::BadHeader},
};

inline std::string damagedBlock(const std::string& block, BlockDamage damage)
{
    constexpr size_t head = 12;
    std::string bytes = block;
    if (bytes.size() <= head + 2) {
        ADD_FAILURE() << "no stream to damage";
        return bytes;
    }
    const size_t middle = head + (bytes.size() - head) / 2;
    switch (damage) {
    case BlockDamage::FlippedByte:
        bytes[middle] = static_cast<char>(bytes[middle] ^ 0x5a);
        break;
    case BlockDamage::Truncated:
        bytes.resize(middle);
        break;
    case BlockDamage::SizeFieldOff: {
        // One more than the stream holds, under a checksum that matches it: intact data behind a
        // header that disagrees with it.
        uint32_t n = 0;
        std::memcpy(&n, bytes.data() + 4, 4);
        ++n;
        std::memcpy(bytes.data() + 4, &n, 4);
        const uint32_t sum = static_cast<uint32_t>(adler32(1, reinterpret_cast<const Bytef*>(bytes.data() + 4), 4));
        std::memcpy(bytes.data() + 8, &sum, 4);
        break;
    }
    case BlockDamage::ZeroLength:
        bytes.clear();
        break;
    case BlockDamage::BadHeader:
        bytes[1] = static_cast<char>(bytes[1] ^ 0x20);
        break;
    }
    return bytes;
}

class AppDataFolders : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "lumo-appdata-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        user = root / "user";
        local = root / "local";
        module = root / "module";
        std::filesystem::create_directories(local);
        std::filesystem::create_directories(module);
        setenv("LUMO_PREFS_USER", user.c_str(), 1);
        setenv("LUMO_PREFS_LOCAL", local.c_str(), 1);
        savedModulePath = CSystem::AppModulePath;
        CSystem::AppModulePath = CString((module.string() + "/").c_str());
    }

    void TearDown() override
    {
        CSystem::AppModulePath = savedModulePath;
        std::filesystem::remove_all(root);
    }

    static void fillBlob(CAppData::CByteBuffer& blob, const std::string& bytes)
    {
        blob.freeData();
        if (!bytes.empty()) {
            blob.allocinit(static_cast<int>(bytes.size()));
            std::memcpy(blob.getPtr(), bytes.data(), bytes.size());
        }
    }

    static std::string bytesOf(const CAppData::CByteBuffer& blob)
    {
        return std::string(reinterpret_cast<const char*>(blob.getPtr()), static_cast<size_t>(blob.getCapacity()));
    }

    // One compressed block, as a key file or an embedded default holds it.
    static std::string blockOf(const std::string& payload, int tag) { return compressedBlock(payload, tag); }

    // The block of a stored string ("dstr").
    static std::string stringBlockOf(const char* text)
    {
        CWriteSeqBuffer out(256);
        EXPECT_EQ(out.writeString(CString(text)), 0);
        CAppData::CByteBuffer payload;
        out.moveToBuffer(payload);
        return blockOf(bytesOf(payload), CAppData::StringTag);
    }

    static void writeFile(const std::filesystem::path& path, const std::string& bytes)
    {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }

    static std::string readFile(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Every file below the root, relative to it.
    std::vector<std::string> filesBelowRoot() const
    {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
            if (entry.is_regular_file())
                found.push_back(std::filesystem::relative(entry.path(), root).string());
        return found;
    }

    SavedEnv savedUser{"LUMO_PREFS_USER"};
    SavedEnv savedLocal{"LUMO_PREFS_LOCAL"};
    CString savedModulePath;
    std::filesystem::path root, user, local, module;
};

} // namespace lumo::apptest
