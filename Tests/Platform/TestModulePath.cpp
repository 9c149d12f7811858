/*
 * Checks the lookup from an address to the file and folder of the object loaded there, and the
 * table that maps bundle identifiers to paths. The address tests compare the answer with a second
 * source, the kernel's list of mappings or /proc/self/exe, after both sides have gone through
 * realpath. The bundle tests hold no registry object and share one table through static calls.
 * They therefore use different identifiers and take out again what they put in.
 */
#include "BundleRegistry.h"
#include "ModulePath.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace lumo;

namespace {

// Follows symbolic links and removes dot segments, so two spellings of one file compare equal. A
// path that can't be resolved gives an empty string.
std::string resolved(const std::string& path)
{
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) != nullptr ? std::string(buffer) : std::string();
}

// The file mapped at an address according to the kernel, independently of dladdr.
std::string mappedFileOf(const void* address)
{
    const auto a = reinterpret_cast<uintptr_t>(address);
    std::ifstream maps("/proc/self/maps");
    std::string line;
    // A line reads like "7f00-7f80 r-xp ...", with both bounds in hexadecimal. Anonymous mappings
    // have no last column and leave path empty.
    while (std::getline(maps, line)) {
        std::istringstream in(line);
        std::string range, perms, offset, device, inode, path;
        in >> range >> perms >> offset >> device >> inode >> path;
        const size_t dash = range.find('-');
        const uintptr_t from = std::stoull(range.substr(0, dash), nullptr, 16);
        const uintptr_t to = std::stoull(range.substr(dash + 1), nullptr, 16);
        // The upper bound is exclusive: an address equal to it belongs to the next mapping, if
        // there is one.
        if (a >= from && a < to)
            return path;
    }
    return {};
}

int functionInThisProgram()
{
    return 42;
}

} // namespace

TEST(ModulePath, FindsTheSharedLibraryHoldingAnAddress)
{
    // The address must lie in a shared library and not in the test program, or the test would
    // repeat the one below.
    const void* inLibrary = reinterpret_cast<const void*>(&dladdr);
    std::string path;
    ASSERT_TRUE(ModulePath::objectPathOf(inLibrary, path));
    EXPECT_EQ(path.front(), '/');
    const std::string mapped = mappedFileOf(inLibrary);
    ASSERT_FALSE(mapped.empty());
    // The loader and the kernel may name the library through different links, so the resolved
    // files are compared, not the strings.
    EXPECT_EQ(resolved(path), resolved(mapped));
}

TEST(ModulePath, FindsTheProgramForAnAddressInIt)
{
    std::string path;
    ASSERT_TRUE(ModulePath::objectPathOf(reinterpret_cast<const void*>(&functionInThisProgram), path));
    EXPECT_EQ(path.front(), '/');
    EXPECT_EQ(resolved(path), resolved("/proc/self/exe"));
}

TEST(ModulePath, FolderIsTheObjectsFolderWithItsSlash)
{
    const void* inLibrary = reinterpret_cast<const void*>(&dladdr);
    std::string path, folder;
    ASSERT_TRUE(ModulePath::objectPathOf(inLibrary, path));
    ASSERT_TRUE(ModulePath::objectFolderOf(inLibrary, folder));
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    // The folder must be a literal prefix of the path, and no slash may follow it. For
    // "/usr/lib/libx.so" this leaves just "/usr/lib/".
    EXPECT_EQ(path.compare(0, folder.size(), folder), 0);
    EXPECT_EQ(path.find('/', folder.size()), std::string::npos);
    struct stat info;
    EXPECT_TRUE(stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode));
}

TEST(ModulePath, AddressOutsideAnyObjectIsNotFound)
{
    int onStack = 0;
    auto onHeap = std::make_unique<int>(0);
    // The casts give the three elements one type, which a braced list in a range-for needs.
    for (const void* address : {static_cast<const void*>(nullptr), static_cast<const void*>(&onStack),
             static_cast<const void*>(onHeap.get())}) {
        // The marker text shows that a failed lookup leaves the caller's string alone, neither
        // cleared nor half written.
        std::string path = "untouched", folder = "untouched";
        EXPECT_FALSE(ModulePath::objectPathOf(address, path));
        EXPECT_FALSE(ModulePath::objectFolderOf(address, folder));
        EXPECT_EQ(path, "untouched");
        EXPECT_EQ(folder, "untouched");
    }
}

TEST(ModulePath, FolderOfKeepsEverythingUpToTheLastSlash)
{
    // The slash stays in the result, so a file name can be appended directly. Without a slash the
    // folder is empty, and a path ending in one comes back whole.
    const std::pair<const char*, const char*> cases[] = {
        {"/x/y/Dravel.so", "/x/y/"},
        {"/Dravel.so", "/"},
        {"Dravel.so", ""},
        {"a/b/", "a/b/"},
        {"", ""},
    };
    for (const auto& [path, folder] : cases)
        EXPECT_EQ(ModulePath::folderOf(path), folder) << path;
}

TEST(BundleRegistry, RegisteredBundleIsFoundByItsExactIdentifier)
{
    ASSERT_TRUE(BundleRegistry::registerBundle("com.example.test-a", "/x/y/A.bundle"));
    std::string path = "untouched";
    EXPECT_TRUE(BundleRegistry::findBundle("com.example.test-a", path));
    EXPECT_EQ(path, "/x/y/A.bundle");

    path = "untouched";
    // Differs from the registered identifier in case alone; the next one is a mere prefix of it.
    // Both must miss and leave path as it was.
    EXPECT_FALSE(BundleRegistry::findBundle("com.example.TEST-A", path)) << "identifiers compare exactly";
    EXPECT_FALSE(BundleRegistry::findBundle("com.example.test", path));
    EXPECT_EQ(path, "untouched");
    EXPECT_TRUE(BundleRegistry::unregisterBundle("com.example.test-a"));
}

TEST(BundleRegistry, RegisteringAgainReplacesAndUnregisteringRemoves)
{
    BundleRegistry::registerBundle("com.example.test-b", "/old");
    BundleRegistry::registerBundle("com.example.test-b", "/new");
    std::string path;
    EXPECT_TRUE(BundleRegistry::findBundle("com.example.test-b", path));
    EXPECT_EQ(path, "/new");
    EXPECT_TRUE(BundleRegistry::unregisterBundle("com.example.test-b"));
    // The second removal finds nothing and says so by returning false.
    EXPECT_FALSE(BundleRegistry::unregisterBundle("com.example.test-b"));
    EXPECT_FALSE(BundleRegistry::findBundle("com.example.test-b", path));
}

TEST(BundleRegistry, EmptyIdentifierIsRefused)
{
    EXPECT_FALSE(BundleRegistry::registerBundle("", "/somewhere"));
    std::string path;
    EXPECT_FALSE(BundleRegistry::findBundle("", path));
}

TEST(BundleRegistry, ConcurrentRegistrationsAllLand)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // t is captured by value because the loop goes on changing its own copy while the threads
        // run.
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) {
                const std::string id = "com.example.c" + std::to_string(t) + "." + std::to_string(i);
                BundleRegistry::registerBundle(id, "/b/" + id);
            }
        });
    }
    // Joining first makes all 8 x 200 = 1600 registrations complete before the first lookup.
    for (std::thread& t : threads)
        t.join();
    for (int t = 0; t < 8; ++t) {
        for (int i = 0; i < 200; ++i) {
            const std::string id = "com.example.c" + std::to_string(t) + "." + std::to_string(i);
            std::string path;
            ASSERT_TRUE(BundleRegistry::findBundle(id, path)) << id;
            EXPECT_EQ(path, "/b/" + id);
            BundleRegistry::unregisterBundle(id);
        }
    }
}
